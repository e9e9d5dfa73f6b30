/*
 * Wraps a named Qt SQL connection to SQLite or PostgreSQL. Statements run through native statement
 * helpers where available and through Qt queries otherwise, with bound values converted to one
 * text form. Each statement goes through guarded. guarded first reconnects a closed or lost
 * session. When a PostgreSQL session breaks, it reconnects and, outside transactions, runs the
 * statement once more. Transactions nest through a depth counter and savepoints. A session lost
 * inside a transaction sets txLost_, so later statements and commits throw until the scopes
 * unwind. Open SQLite connections keep a shared AccountSetLock in a process-wide map keyed by the
 * Database pointer.
 */
#include "Database.h"

#include "AccountSetLock.h"
#include "SqlResults.h"
#include "PostgresStatements.h"
#include "SqliteStatements.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QScopedValueRollback>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <unordered_map>

namespace storeroom {
namespace {

// Gives each Database a distinct Qt connection name.
QAtomicInteger<int> connectionCounter;
// Caches the reconnect window once reconnectWindow has read it, or once setReconnectWindow sets
// it.
QAtomicInteger<int> reconnectWindowMs = -1; // -1: not read yet

// The shared lock each open SQLite connection holds on its account set, so
// that a restore or deletion can tell that the set is in use.
// Never destroyed: connections may outlive static destruction.
struct SetLocks {
    QMutex mutex;
    std::unordered_map<const Database *, std::unique_ptr<AccountSetLock>> held;
};
SetLocks &setLocks()
{
    static SetLocks *locks = new SetLocks;
    return *locks;
}

void holdAccountSet(const Database *db, const QString &file)
{
    // acquire runs outside the mutex because it may wait for a restore. A null result is stored
    // too, and assigning to the map releases any earlier lock held for the same Database.
    auto lock = AccountSetLock::acquire(file, AccountSetLock::Mode::Shared);
    const QMutexLocker locker(&setLocks().mutex);
    setLocks().held[db] = std::move(lock);
}

void releaseAccountSet(const Database *db)
{
    // Declared before the locker so that it is destroyed after the locker; the lock file is
    // therefore closed outside the mutex.
    std::unique_ptr<AccountSetLock> lock;
    const QMutexLocker locker(&setLocks().mutex);
    if (auto it = setLocks().held.find(db); it != setLocks().held.end()) {
        lock = std::move(it->second);
        setLocks().held.erase(it);
    }
}

// "yyyy-MM-dd HH:mm:ss.zzz", written digit by digit: every movement binds
// its date, and Qt's format parser cost more than the insert.
QString storedDateTimeText(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Years outside 1..9999 do not fit the fixed four-digit field, so Qt formats them.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const int parts[] = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
    const int widths[] = {4, 2, 2, 2, 2, 2, 3};
    const char16_t separators[] = {u'-', u'-', u' ', u':', u':', u'.'};
    // 23 characters: 4+2+2+2+2+2+3 digits and six separators. Each field is filled from the right,
    // so 2021-03-05 09:07:02.004 keeps its leading zeros.
    char16_t text[23];
    int at = 0;
    for (int i = 0; i < 7; ++i) {
        int value = parts[i];
        for (int k = widths[i] - 1; k >= 0; --k, value /= 10) text[at + k] = char16_t(u'0' + value % 10);
        at += widths[i];
        if (i < 6) text[at++] = separators[i];
    }
    return QString(reinterpret_cast<const QChar *>(text), 23);
}

// Values are bound in one canonical form on both backends: flags as 0/1,
// decimals and date-times as text, so that stored dates compare as text in
// SQLite and PostgreSQL parses them into its own types.
QVariant bindable(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) return value;
    // Decimal is a user type, so it is checked before the switch on built-in types.
    if (value.userType() == qMetaTypeId<Decimal>()) return value.value<Decimal>().toString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QDate:
        // A date becomes midnight, e.g. "2021-03-05 00:00:00.000", so dates compare as text with
        // stored date-times.
        return storedDateTimeText(value.toDate().startOfDay());
    case QMetaType::QDateTime:
        return storedDateTimeText(value.toDateTime());
    default:
        return value;
    }
}

} // namespace

Backend ConnectionSettings::backend() const
{
    // Any driver name other than QPSQL, in any letter case, is treated as SQLite.
    return driver.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0 ? Backend::PostgreSQL
                                                                           : Backend::SQLite;
}

QString ConnectionSettings::describe() const
{
    if (backend() == Backend::SQLite) return database;
    return QStringLiteral("%1@%2/%3").arg(user, host, database);
}

int Row::indexOf(const QString &column) const
{
    if (!columns_) return -1;
    // Most rows have a handful of columns: comparing names in place is
    // cheaper than lower-casing the name into a new string to hash it.
    if (columns_->size() > 24) return columns_->value(column.toLower(), -1);
    for (auto it = columns_->cbegin(); it != columns_->cend(); ++it)
        if (it.key().size() == column.size() && it.key().compare(column, Qt::CaseInsensitive) == 0) return it.value();
    return -1;
}

bool Row::has(const QString &column) const
{
    return indexOf(column) >= 0;
}

QVariant Row::value(const QString &column) const
{
    const int i = indexOf(column);
    // An index past the stored values yields an invalid QVariant.
    return i < 0 ? QVariant() : values_.value(i);
}

QDateTime Row::dateTime(const QString &column) const
{
    return variantToDateTime(value(column));
}

namespace {

// "yyyy-MM-dd", optionally followed by " HH:mm:ss" or "THH:mm:ss" and ".zzz":
// the form dates are stored in. Anything else goes to Qt's parsers.
QDateTime parseStoredDateTime(QStringView text)
{
    // Reads count ASCII digits starting at from into out. It fails when the text is too short or
    // holds a non-digit.
    const auto digits = [&](qsizetype from, qsizetype count, int &out) {
        if (from + count > text.size()) return false;
        out = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (!digits(0, 4, y) || text.size() < 10 || text[4] != u'-' || !digits(5, 2, mo) || text[7] != u'-' || !digits(8, 2, d))
        return {};
    if (text.size() > 10) {
        if ((text[10] != u' ' && text[10] != u'T') || text.size() < 19 || !digits(11, 2, h) || text[13] != u':'
            || !digits(14, 2, mi) || text[16] != u':' || !digits(17, 2, sec))
            return {};
        // The fraction must be exactly three digits. A text such as "…:02.5" fails here and goes
        // on to Qt's parsers.
        if (text.size() > 19 && (text.size() != 23 || text[19] != u'.' || !digits(20, 3, ms))) return {};
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    // Refuses field values that do not form a real date or time, e.g. 2021-02-30.
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

} // namespace

QDateTime variantToDateTime(const QVariant &value)
{
    if (value.isNull() || !value.isValid()) return {};
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    if (value.typeId() == QMetaType::QDate) return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    const QDateTime stored = parseStoredDateTime(text);
    if (stored.isValid()) return stored;
    // Tried only when the fast parser fails; the ISO parse is the last resort.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid()) return dt;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

Database::Database(const ConnectionSettings &settings)
    : settings_(settings), dialect_(settings.backend()),
      name_(QStringLiteral("storeroom-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

std::unique_ptr<Database> Database::open(const ConnectionSettings &settings)
{
    std::unique_ptr<Database> db(new Database(settings));
    const bool postgres = db->isPostgres();
    db->db_ = QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), db->name_);
    if (!db->db_.isValid())
        throw DbError(QStringLiteral("数据库驱动 %1 不可用").arg(settings.driver));
    db->db_.setDatabaseName(settings.database);
    if (postgres) {
        if (!settings.host.isEmpty()) db->db_.setHostName(settings.host);
        if (settings.port > 0) db->db_.setPort(settings.port);
        if (!settings.user.isEmpty()) db->db_.setUserName(settings.user);
        if (!settings.password.isEmpty()) db->db_.setPassword(settings.password);
        db->db_.setConnectOptions(QStringLiteral("connect_timeout=5"));
    } else {
        // A new, empty file is nobody's account set yet (an export's file, a
        // set being created): it gets no lock file beside it.
        if (QFileInfo(settings.database).size() > 0) holdAccountSet(db.get(), settings.database);
        // A writer waits up to 60 s for another connection's lock instead of failing at once.
        db->db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    }
    db->db_.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (postgres) {
        try {
            // openSession opens the connection, prepares the native statements and counts the
            // session.
            db->openSession();
        } catch (const DbError &e) {
            throw DbError(QStringLiteral("连接数据库服务器失败: ") + e.message());
        }
        return db;
    }
    if (!db->db_.open())
        throw DbError(sqlErrorText(db->db_.lastError()));
    // Runs through guarded, which passes the statement straight through only while settingUp_ is
    // set.
    db->execRaw(QStringLiteral("pragma journal_mode=wal"));
    db->configureSqlite();
    // Marks the first session as open. openSession's check for a missing file applies only from
    // then on.
    db->session_ = 1;
    return db;
}

void Database::configureSqlite()
{
    execRaw(QStringLiteral("pragma synchronous=normal"));
    // Statement journals (every statement that writes many rows keeps one)
    // stay in memory instead of spilling to a temporary file past 64 KiB.
    execRaw(QStringLiteral("pragma temp_store=memory"));
    attachSqlite();
}

void Database::attachSqlite()
{
    sqlite3 *handle = SqliteStatements::handleOf(db_);
    if (!handle) throw DbError(QStringLiteral("SQLite驱动没有提供数据库连接句柄"));
    sqlite_ = std::make_unique<SqliteStatements>(handle);
}

void Database::attachPostgres()
{
    pg_conn *handle = PostgresStatements::handleOf(db_);
    if (!handle) throw DbError(QStringLiteral("PostgreSQL驱动没有提供数据库连接句柄"));
    postgres_ = std::make_unique<PostgresStatements>(handle);
}

QVariantList Database::bound(const QVariantList &params)
{
    QVariantList out;
    out.reserve(params.size());
    for (const QVariant &p : params) out << bindable(p);
    return out;
}

Database::~Database()
{
    // The statement helpers hold the native handle, so they go before the connection closes.
    sqlite_.reset();
    postgres_.reset();
    if (db_.isOpen()) {
        // A transaction whose session was already lost has nothing left to roll back.
        if (depth_ > 0 && !txLost_) {
            QSqlQuery q(db_);
            q.exec(QStringLiteral("rollback"));
        }
        db_.close();
    }
    // Drops this object's handle to the connection before removeDatabase, which Qt expects to be
    // unused.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    releaseAccountSet(this);
}

bool Database::isOpen() const
{
    return db_.isOpen();
}

void Database::dropSession()
{
    sqlite_.reset();
    postgres_.reset();
    db_.close();
    releaseAccountSet(this);
}

void Database::close()
{
    dropSession();
    // Closing forgets every transaction level and lost state, unlike dropSession, which reconnect
    // uses.
    depth_ = 0;
    txLost_ = false;
    lost_ = false;
}

// A new session on the same settings: the driver's connection and the
// statements prepared on it are both new.
void Database::openSession()
{
    // While settingUp_ is set, guarded runs statements directly, so setup statements cannot start
    // a nested reconnect.
    const QScopedValueRollback<bool> setup(settingUp_, true);
    // Opening a missing file would make a new, empty one.
    if (!isPostgres() && session_ > 0 && !QFileInfo::exists(settings_.database))
        throw DbError(QStringLiteral("数据库文件[%1]不存在").arg(settings_.database));
    // A reopened SQLite set is in use again: restores and deletions must see it.
    if (!isPostgres()) holdAccountSet(this, settings_.database);
    if (!db_.open()) throw DbError(sqlErrorText(db_.lastError()));
    try {
        if (isPostgres()) {
            execSetup(QStringLiteral("set client_min_messages to warning"));
            attachPostgres();
        } else {
            configureSqlite();
        }
    } catch (...) {
        // dropSession closes the half-opened connection and releases the lock before the error is
        // rethrown.
        dropSession();
        throw;
    }
    // session_ changes on every successful open; transaction compares it through interruptedSince.
    ++session_;
    lost_ = false;
}

void Database::reopen()
{
    close();
    openSession();
    failedAttempts_ = 0;
    gaveUp_ = false;
}

void Database::setReconnectWindow(int milliseconds)
{
    // Negative values are clamped to 0, which means a single attempt.
    reconnectWindowMs.storeRelaxed(qMax(0, milliseconds));
}

int Database::reconnectWindow()
{
    int window = reconnectWindowMs.loadRelaxed();
    if (window < 0) {
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("STOREROOM_RECONNECT_SECONDS", &ok);
        // A missing, unreadable or negative setting gives the default of 30 s.
        window = ok && seconds >= 0 ? seconds * 1000 : 30000;
        reconnectWindowMs.storeRelaxed(window);
    }
    return window;
}

bool Database::sessionBroken() const
{
    // An SQLite connection is never reported as broken, so its errors are never retried.
    return isPostgres() && PostgresStatements::isBroken(PostgresStatements::handleOf(db_));
}

QString Database::unreachableText(const QString &reason) const
{
    const QString what = isPostgres()
        ? QStringLiteral("无法连接数据库服务器[%1],请检查网络和数据库服务器是否正常运行,稍后再试。").arg(settings_.describe())
        : QStringLiteral("无法打开帐套数据库[%1],请检查数据库文件是否存在。").arg(settings_.describe());
    return reason.isEmpty() ? what : what + QStringLiteral("\r原因: ") + reason;
}

void Database::ensureSession(const QString &sql)
{
    // reconnecting_ stays set for the whole of reconnect, so a statement that arrives meanwhile is
    // refused instead of starting a second reconnect.
    if (reconnecting_) throw DbError(QStringLiteral("正在重新连接数据库服务器,请稍候再试"), sql);
    if (txLost_) {
        // The rest of a transaction whose session is gone must not run on another one.
        if (lost_) throw ServerUnreachable(lostMessage_, sql);
        throw ConnectionLost(lostMessage_, sql);
    }
    // A closed or lost connection is reopened lazily, just before the next statement.
    if (!db_.isOpen() || lost_) reconnect({});
}

void Database::connectionDropped(const QString &driverText, const QString &sql)
{
    lost_ = true;
    // Outside a transaction, a successful reconnect returns, and guarded then runs the statement
    // again.
    if (depth_ == 0) {
        reconnect(driverText);
        return;
    }
    txLost_ = true;
    // If reconnect throws, this message stays behind for later statements and commits in the same
    // transaction.
    lostMessage_ = unreachableText(driverText);
    reconnect(driverText);
    // Records the number of the session that replaced the lost one.
    rerunSession_ = session_;
    lostMessage_ = QStringLiteral("与数据库服务器的连接中断过,没有完成的操作已经撤销;现已重新连接,请再操作一次。\r原因: ")
        + driverText;
    throw ConnectionLost(lostMessage_, sql);
}

void Database::reconnect(const QString &driverText)
{
    const QScopedValueRollback<bool> busy(reconnecting_, true);
    // A file either opens or not; a server may be restarting, so it gets time.
    const int window = gaveUp_ || !isPostgres() ? 0 : reconnectWindow();
    QElapsedTimer clock;
    clock.start();
    QString reason = driverText;
    for (;;) {
        if (watcher_) watcher_->reconnecting(failedAttempts_ + 1);
        try {
            dropSession();
            openSession();
            failedAttempts_ = 0;
            gaveUp_ = false;
            if (watcher_) watcher_->reconnected();
            return;
        } catch (const DbError &e) {
            reason = e.message();
            ++failedAttempts_;
        }
        const qint64 left = window - clock.elapsed();
        if (left <= 0) break;
        // Pauses at most 500 ms. For example, a 30000 ms window with 29800 ms gone gives a 200 ms
        // pause.
        const int pause = int(qMin<qint64>(left, 500));
        if (watcher_) watcher_->pause(pause);
        else QThread::msleep(ulong(pause));
    }
    // gaveUp_ makes the next reconnect try only once instead of waiting through the window again.
    gaveUp_ = true;
    lost_ = true;
    const QString message = unreachableText(reason);
    if (watcher_) watcher_->unreachable(message);
    throw ServerUnreachable(message);
}

template <class Statement>
auto Database::guarded(const QString &sql, Statement &&statement) -> decltype(statement())
{
    if (settingUp_) return statement();
    ensureSession(sql);
    try {
        return statement();
    } catch (const DbError &e) {
        // Errors on a healthy session, such as constraint failures, propagate unchanged.
        if (!sessionBroken()) throw;
        // Throws inside a transaction, or when the server stays away.
        connectionDropped(e.message(), sql);
    }
    try {
        // Reached only when connectionDropped returned, which means outside a transaction and
        // after a successful reconnect.
        return statement(); // once more, on the new session
    } catch (const DbError &e) {
        if (!sessionBroken()) throw;
        // lost_ makes the next statement's ensureSession reconnect first.
        lost_ = true;
        throw ServerUnreachable(unreachableText(e.message()), sql);
    }
}

// Statements without parameters on PostgreSQL go through Qt's driver in one
// round trip; every other statement takes the native path.
void Database::runUnprepared(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql)) {
        const QString message = sqlErrorText(query.lastError());
        // finish releases the failed query's result before the error is thrown.
        query.finish();
        throw DbError(message, sql);
    }
}

RowSet Database::select(const QString &sql, const QVariantList &params)
{
    const QVariantList values = bound(params);
    return guarded(sql, [&]() -> RowSet {
        if (sqlite_) return sqlite_->select(sql, values);
        // PostgreSQL statements with parameters take the native path. Statements without them go
        // through Qt in one round trip.
        if (!values.isEmpty()) return postgres_->select(sql, values);
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        runUnprepared(query, sql);
        return readRows(query);
    });
}

std::optional<Row> Database::selectOne(const QString &sql, const QVariantList &params)
{
    RowSet rows = select(sql, params);
    if (rows.isEmpty()) return std::nullopt;
    // Rows after the first are ignored.
    return rows.rows.first();
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    const auto row = selectOne(sql, params);
    return row ? row->value(0) : QVariant();
}

int Database::exec(const QString &sql, const QVariantList &params)
{
    const QVariantList values = bound(params);
    return guarded(sql, [&]() -> int {
        if (sqlite_) return sqlite_->exec(sql, values);
        if (!values.isEmpty()) return postgres_->exec(sql, values);
        QSqlQuery query(db_);
        runUnprepared(query, sql);
        return query.numRowsAffected();
    });
}

qlonglong Database::insert(const QString &sql, const QVariantList &params, const QString &keyColumn)
{
    // Reads the key from the returning clause. With no row the invalid QVariant converts to 0.
    const QVariant key = scalar(sql + QStringLiteral(" returning ") + keyColumn, params);
    return key.toLongLong();
}

void Database::execScript(const QString &script)
{
    QString statement;
    const auto flush = [&] {
        const QString sql = statement.trimmed();
        statement.clear();
        if (!sql.isEmpty()) execRaw(sql);
    };
    for (const QString &line : script.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // Only lines that start with "--" are dropped; a comment after code stays part of the
        // statement.
        if (trimmed.startsWith(QLatin1String("--"))) continue;
        if (trimmed.endsWith(u';')) {
            // A statement ends at a line ending in ';', which is removed. For example, "create
            // table t(\n a int);" runs as "create table t(\n a int)".
            statement += trimmed.chopped(1);
            flush();
        } else {
            statement += line + u'\n';
        }
    }
    // Runs a last statement that has no closing semicolon.
    flush();
}

void Database::execRaw(const QString &sql)
{
    guarded(sql, [&] { execSetup(sql); });
}

// Runs on the current handle with no reconnect, for setup inside openSession and as the body of
// execRaw.
void Database::execSetup(const QString &sql)
{
    QSqlQuery query(db_);
    if (!query.exec(sql)) throw DbError(sqlErrorText(query.lastError()), sql);
}

void Database::begin()
{
    // Inner levels use savepoints named by the depth before the increment: the second begin
    // creates sp1.
    if (depth_ == 0) execRaw(dialect_.beginTransaction());
    else execRaw(QStringLiteral("savepoint sp%1").arg(depth_));
    ++depth_;
}

// Leaves one level in every outcome, so that a failed commit never leaves a
// transaction open behind the scopes.
void Database::commit()
{
    if (depth_ == 0) return;
    if (txLost_) {
        // Each commit still uses up one level, and txLost_ clears when the outermost level ends.
        if (--depth_ == 0) txLost_ = false;
        if (lost_) throw ServerUnreachable(lostMessage_, QStringLiteral("commit"));
        throw ConnectionLost(lostMessage_, QStringLiteral("commit"));
    }
    if (depth_ > 1) {
        try {
            // At depth 2 this releases sp1, the savepoint that the second begin created.
            execRaw(QStringLiteral("release savepoint sp%1").arg(depth_ - 1));
        } catch (...) {
            try {
                // The rollback's own error is swallowed so that the release error is what
                // propagates.
                rollback();
            } catch (const StoreroomError &) {
            }
            throw;
        }
        --depth_;
        return;
    }
    // Not through guarded(): a commit is never run twice.
    QSqlQuery query(db_);
    const bool done = query.exec(QStringLiteral("commit"));
    // The level is left whether or not the commit succeeded.
    --depth_;
    if (done) return;
    const QString text = sqlErrorText(query.lastError());
    query.finish();
    // With the session gone it cannot be known whether the commit reached the server, so nothing
    // is rolled back.
    if (sessionBroken()) {
        lost_ = true;
        throw DbError(QStringLiteral("提交数据时与数据库服务器的连接中断,不能确定这次的修改是否已经保存,请刷新后核对。\r原因: ")
                          + text,
                      QStringLiteral("commit"));
    }
    // The commit failed on a healthy session, so an explicit rollback makes sure no transaction
    // stays open.
    QSqlQuery(db_).exec(QStringLiteral("rollback"));
    throw DbError(text, QStringLiteral("commit"));
}

void Database::rollback()
{
    if (depth_ == 0) return;
    --depth_;
    if (txLost_) {
        // The server rolled the whole transaction back with its session.
        if (depth_ == 0) txLost_ = false;
        return;
    }
    if (depth_ == 0) {
        QSqlQuery query(db_);
        // A rollback that fails because the session broke marks it lost for the next statement.
        if (!query.exec(QStringLiteral("rollback")) && sessionBroken()) lost_ = true;
    } else {
        // Undoes the innermost savepoint's work and then drops the savepoint, leaving the
        // enclosing level open.
        execRaw(QStringLiteral("rollback to savepoint sp%1").arg(depth_));
        execRaw(QStringLiteral("release savepoint sp%1").arg(depth_));
    }
}

void Database::transaction(const std::function<void()> &work)
{
    const bool outermost = depth_ == 0;
    const quint64 session = session_;
    try {
        Transaction tx(*this);
        work();
        tx.commit();
        return;
    } catch (...) {
        // Retries work once, but only as the outermost transaction and only if the session changed
        // while it ran.
        if (!outermost || !interruptedSince(session)) throw;
    }
    Transaction tx(*this);
    work();
    tx.commit();
}

QStringList Database::tables() const
{
    // guarded may reconnect and change state, which a const method cannot do without the cast.
    auto *self = const_cast<Database *>(this);
    return self->guarded(QString(), [self] {
        QStringList names = self->db_.tables(QSql::Tables);
        // db_.tables reports no error of its own, so a broken session is checked for separately.
        if (self->sessionBroken()) throw DbError(sqlErrorText(self->db_.lastError()));
        return names;
    });
}

QStringList Database::columns(const QString &table) const
{
    auto *self = const_cast<Database *>(this);
    return self->guarded(QString(), [self, &table] {
        QStringList names;
        // PostgreSQL folds unquoted names to lower case, so the table is looked up under that
        // name.
        const QSqlRecord record = self->db_.record(self->isPostgres() ? table.toLower() : table);
        if (self->sessionBroken()) throw DbError(sqlErrorText(self->db_.lastError()));
        for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
        return names;
    });
}

bool Database::hasTable(const QString &table) const
{
    for (const QString &t : tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

Transaction::Transaction(Database &db) : db_(db)
{
    db_.begin();
    // level_ is the depth after begin. commit and rollback act only while this scope is the
    // innermost.
    level_ = db_.depth_;
}

Transaction::~Transaction()
{
    if (!done_) {
        try { rollback(); } catch (...) {}
    }
}

void Transaction::commit()
{
    if (done_) return;
    done_ = true;
    // done_ is already set, so after an out-of-order commit the destructor does not roll back.
    if (db_.depth_ != level_) throw DbError(QStringLiteral("事务嵌套次序错误"));
    db_.commit();
}

void Transaction::rollback()
{
    if (done_) return;
    done_ = true;
    // A scope that is not the innermost leaves the transaction untouched.
    if (db_.depth_ != level_) return;
    db_.rollback();
}

QString sqlErrorText(const QSqlError &error)
{
    // Prefers the server's text, then the driver's, then Qt's combined text.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("数据库没有给出出错原因");
    return text;
}

RowSet readRows(QSqlQuery &query)
{
    RowSet result;
    const QSqlRecord record = query.record();
    // All rows share one map of lower-cased names to indexes, which Row::indexOf searches.
    auto columns = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < record.count(); ++i) {
        result.columns << record.fieldName(i);
        columns->insert(record.fieldName(i).toLower(), i);
    }
    const int count = record.count();
    while (query.next()) {
        QVector<QVariant> values(count);
        for (int i = 0; i < count; ++i) values[i] = query.value(i);
        result.rows.append(Row(columns, std::move(values)));
    }
    // finish frees the result set before the rows are returned.
    query.finish();
    return result;
}

} // namespace storeroom
