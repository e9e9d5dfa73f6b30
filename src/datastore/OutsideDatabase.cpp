/*
 * Opens and queries databases outside the account sets: SQL Server through ODBC and FreeTDS,
 * PostgreSQL, or an SQLite file, chosen by the driver name in OutsideConnection. OutsideConnection
 * validates itself through missingValue and builds its connection details. OutsideDatabase::open
 * checks these, registers a uniquely named Qt connection, sets per-dialect options and opens it;
 * the destructor removes that registration. Every statement goes through run, which prepares it
 * and binds values converted by bindable, and select reads whole results with readRows. Static
 * helpers supply per-dialect SQL spellings so the callers' other SQL is written once.
 */
#include "OutsideDatabase.h"

#include "SqlResults.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace storeroom {
namespace {

// Gives each connection a distinct Qt connection name; the atomic increment keeps names distinct
// across threads.
QAtomicInteger<int> outsideCounter;

// An ODBC attribute value in braces, so ";", "=" or "}" in a password or a
// name cannot end the value or add an attribute of its own.
QString odbcValue(const QString &value)
{
    QString v = value;
    // Inside braces only "}" is special, and doubling it escapes it: a password "a}b" becomes
    // "{a}}b}".
    v.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

struct HostPort {
    QString host;
    int port = 0;
};

// "host,port" (SQL Server's own spelling) or "host:port"; anything else,
// a named instance "host\instance" included, is a host as written.
HostPort splitServer(const QString &server)
{
    static const QRegularExpression withPort(QStringLiteral("^(.+)[,:](\\d{1,5})$"));
    const QString s = server.trimmed();
    const auto m = withPort.match(s);
    // A colon inside the host part, as in an IPv6 address, means the text is not host-plus-port,
    // so it is kept whole with port 0. "db1,1433" gives host db1 and port 1433.
    if (m.hasMatch() && !m.captured(1).contains(QLatin1Char(':'))) return {m.captured(1).trimmed(), m.captured(2).toInt()};
    return {s, 0};
}

bool isIdentifier(const QString &name)
{
    // Only plain ASCII identifiers pass, because addColumnIfMissing pastes these names straight
    // into the ALTER TABLE text.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

} // namespace

QString freeTdsDriverName()
{
    return QStringLiteral("FreeTDS");
}

QString OutsideConnection::driverName() const
{
    // Compared trimmed and upper-cased; an empty driver means QODBC.
    const QString d = driver.trimmed().toUpper();
    return d.isEmpty() ? QStringLiteral("QODBC") : d;
}

OutsideDialect OutsideConnection::dialect() const
{
    const QString d = driverName();
    if (d == QLatin1String("QPSQL")) return OutsideDialect::PostgreSQL;
    if (d == QLatin1String("QSQLITE")) return OutsideDialect::SQLite;
    // Every other name, QODBC or unknown, maps to SQL Server; open refuses unknown names through
    // missingValue before this matters.
    return OutsideDialect::SqlServer;
}

QString OutsideConnection::odbcConnectionString() const
{
    const HostPort hp = splitServer(server);
    QStringList parts;
    parts << QStringLiteral("DRIVER=") + odbcValue(freeTdsDriverName());
    parts << QStringLiteral("SERVER=") + odbcValue(hp.host);
    // A PORT attribute is written only when the server text carried one.
    if (hp.port > 0) parts << QStringLiteral("PORT=%1").arg(hp.port);
    parts << QStringLiteral("DATABASE=") + odbcValue(database.trimmed());
    // With integratedLogin neither UID nor PWD is written.
    if (integratedLogin) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        parts << QStringLiteral("UID=") + odbcValue(user.trimmed());
        parts << QStringLiteral("PWD=") + odbcValue(password);
    }
    // Dish and outlet names are Chinese: let FreeTDS hand over UTF-8.
    parts << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(QLatin1Char(';'));
}

QString OutsideConnection::describe() const
{
    if (dialect() == OutsideDialect::SQLite) return database;
    // The "user@" part is dropped for integrated login or a blank user, giving "server/database".
    const QString who = integratedLogin || user.trimmed().isEmpty() ? QString() : user.trimmed() + QLatin1Char('@');
    return QStringLiteral("%1%2/%3").arg(who, server.trimmed(), database.trimmed());
}

QString OutsideConnection::missingValue() const
{
    const QString d = driverName();
    // Checks run in order and only the first failure is returned, so an unknown driver is reported
    // before any other value.
    if (d != QLatin1String("QODBC") && d != QLatin1String("QPSQL") && d != QLatin1String("QSQLITE"))
        return QStringLiteral("数据库驱动[%1]不支持,请选择 QODBC、QPSQL 或 QSQLITE!").arg(driver);
    if (dialect() == OutsideDialect::SQLite) {
        if (database.trimmed().isEmpty()) return QStringLiteral("数据库文件不能为空!");
        return {};
    }
    // PostgreSQL may leave the server blank; open then sets no host.
    if (dialect() == OutsideDialect::SqlServer && server.trimmed().isEmpty()) return QStringLiteral("SQL SERVER服务器不能为空!");
    if (database.trimmed().isEmpty()) return QStringLiteral("数据库名不能为空");
    if (!integratedLogin && user.trimmed().isEmpty()) return QStringLiteral("登录用户名不能为空");
    return {};
}

OutsideDatabase::OutsideDatabase(const OutsideConnection &connection)
    : connection_(connection), name_(QStringLiteral("storeroom-outside-%1").arg(outsideCounter.fetchAndAddRelaxed(1)))
{
}

std::unique_ptr<OutsideDatabase> OutsideDatabase::open(const OutsideConnection &connection)
{
    const QString missing = connection.missingValue();
    // Validation fails before any Qt connection is registered.
    if (!missing.isEmpty()) throw DbError(missing);
    std::unique_ptr<OutsideDatabase> db(new OutsideDatabase(connection));
    const QString driver = connection.driverName();
    // From here on, a throw destroys the unique_ptr, and the destructor removes this registration.
    db->db_ = QSqlDatabase::addDatabase(driver, db->name_);
    if (!db->db_.isValid()) throw DbError(QStringLiteral("数据库驱动 %1 不可用").arg(driver));
    switch (connection.dialect()) {
    case OutsideDialect::SqlServer:
        db->db_.setDatabaseName(connection.odbcConnectionString());
        // The login timeout keeps an unreachable server from hanging the open for long.
        db->db_.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
        break;
    case OutsideDialect::PostgreSQL: {
        const HostPort hp = splitServer(connection.server);
        if (!hp.host.isEmpty()) db->db_.setHostName(hp.host);
        if (hp.port > 0) db->db_.setPort(hp.port);
        db->db_.setDatabaseName(connection.database.trimmed());
        if (!connection.integratedLogin) {
            db->db_.setUserName(connection.user.trimmed());
            db->db_.setPassword(connection.password);
        }
        db->db_.setConnectOptions(QStringLiteral("connect_timeout=10"));
        break;
    }
    case OutsideDialect::SQLite:
        // Reading someone else's data: never leave an empty file behind a typo.
        if (!QFileInfo(connection.database).isFile())
            throw DbError(QStringLiteral("数据库文件[%1]不存在").arg(connection.database));
        db->db_.setDatabaseName(connection.database);
        // Waits up to 30000 ms for another process's lock before failing.
        db->db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
        break;
    }
    // High precision hands numeric columns over as text rather than doubles, so
    // Decimal::fromVariant parses them exactly.
    db->db_.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db->db_.open()) throw DbError(sqlErrorText(db->db_.lastError()));
    return db;
}

OutsideDatabase::~OutsideDatabase()
{
    if (db_.isOpen()) db_.close();
    // The handle is dropped before removeDatabase, since Qt cannot fully remove a connection that
    // a QSqlDatabase object still refers to.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

bool OutsideDatabase::isOpen() const
{
    return db_.isOpen();
}

// SQL Server takes date-times natively (a text date depends on the server's
// date format); PostgreSQL and SQLite get the text form the account sets use.
QVariant OutsideDatabase::bindable(const QVariant &value) const
{
    // Null and invalid values pass through and bind as SQL NULL.
    if (!value.isValid() || value.isNull()) return value;
    // A Decimal binds as its text, for example "12.5".
    if (value.userType() == qMetaTypeId<Decimal>()) return value.value<Decimal>().toString();
    const bool native = dialect() == OutsideDialect::SqlServer;
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Booleans become 1 or 0 to fit the bit or smallint Flag columns.
        return value.toBool() ? 1 : 0;
    case QMetaType::QDate:
        if (native) return value.toDate().startOfDay();
        // A date becomes its midnight in the same text layout as date-times.
        return value.toDate().startOfDay().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QDateTime:
        if (native) return value;
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    default:
        return value;
    }
}

// Statements without values run unprepared: PostgreSQL cannot prepare DDL.
void OutsideDatabase::run(QSqlQuery &query, const QString &sql, const QVariantList &params)
{
    if (!db_.isOpen()) throw DbError(QStringLiteral("数据库连接已断开"), sql);
    bool ok;
    if (params.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        // Values bind by position to the "?" placeholders. Binding stops once prepare fails, and
        // any failure throws DbError with the statement.
        for (int i = 0; ok && i < params.size(); ++i) query.bindValue(i, bindable(params[i]));
        ok = ok && query.exec();
    }
    if (!ok) throw DbError(sqlErrorText(query.lastError()), sql);
}

RowSet OutsideDatabase::select(const QString &sql, const QVariantList &params)
{
    QSqlQuery query(db_);
    // Forward-only, because readRows reads each row once in order.
    query.setForwardOnly(true);
    run(query, sql, params);
    return readRows(query);
}

std::optional<Row> OutsideDatabase::selectOne(const QString &sql, const QVariantList &params)
{
    // Reads the whole result and keeps only the first row.
    const RowSet rows = select(sql, params);
    if (rows.isEmpty()) return std::nullopt;
    return rows[0];
}

QVariant OutsideDatabase::scalar(const QString &sql, const QVariantList &params)
{
    const RowSet rows = select(sql, params);
    return rows.isEmpty() ? QVariant() : rows[0].value(0);
}

int OutsideDatabase::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery query(db_);
    run(query, sql, params);
    // numRowsAffected is -1 when the driver cannot tell.
    return query.numRowsAffected();
}

QStringList OutsideDatabase::columns(const QString &table)
{
    QString sql;
    switch (dialect()) {
    case OutsideDialect::SqlServer:
        // xtype 'U' limits the match to user tables, and colid keeps the declared column order.
        sql = QStringLiteral("select s1.name from syscolumns s1 join sysobjects s2 on s2.id = s1.id "
                             "where s2.name = ? and s2.xtype = 'U' order by s1.colid");
        break;
    case OutsideDialect::PostgreSQL:
        sql = QStringLiteral("select column_name from information_schema.columns "
                             "where table_schema = current_schema() and lower(table_name) = lower(?) order by ordinal_position");
        break;
    case OutsideDialect::SQLite:
        sql = QStringLiteral("select name from pragma_table_info(?)");
        break;
    }
    QStringList names;
    for (const Row &r : select(sql, {table})) names << r.value(0).toString();
    return names;
}

bool OutsideDatabase::hasColumn(const QString &table, const QString &column)
{
    return columns(table).contains(column, Qt::CaseInsensitive);
}

bool OutsideDatabase::addColumnIfMissing(const QString &table, const QString &column, const QString &definition)
{
    if (!isIdentifier(table) || !isIdentifier(column)) throw DbError(QStringLiteral("表名或列名不正确: %1.%2").arg(table, column));
    if (hasColumn(table, column)) return false;
    // SQL Server's ALTER TABLE says "add" where PostgreSQL and SQLite say "add column". On
    // PostgreSQL, table "bills", column "done" and definition "smallint default 0" give "alter
    // table bills add column done smallint default 0".
    const QString add = dialect() == OutsideDialect::SqlServer ? QStringLiteral("add") : QStringLiteral("add column");
    exec(QStringLiteral("alter table %1 %2 %3 %4").arg(table, add, column, definition));
    return true;
}

QString OutsideDatabase::currentTime(OutsideDialect dialect)
{
    switch (dialect) {
    case OutsideDialect::SqlServer:
        return QStringLiteral("getdate()");
    case OutsideDialect::PostgreSQL:
        return QStringLiteral("localtimestamp");
    case OutsideDialect::SQLite:
        break;
    }
    // Local time with milliseconds, as "YYYY-MM-DD HH:MM:SS.SSS", the same layout bindable writes.
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
}

QString OutsideDatabase::firstRowOnly(OutsideDialect dialect, const QString &columns, const QString &rest)
{
    if (dialect == OutsideDialect::SqlServer) return QStringLiteral("select top 1 %1 %2").arg(columns, rest);
    return QStringLiteral("select %1 %2 limit 1").arg(columns, rest);
}

QString OutsideDatabase::columnType(OutsideDialect dialect, OutsideColumnType type)
{
    switch (type) {
    case OutsideColumnType::Flag:
        // Flag is bit on SQL Server and smallint elsewhere; DateTime is timestamp on PostgreSQL
        // and datetime on SQL Server and SQLite.
        return dialect == OutsideDialect::SqlServer ? QStringLiteral("bit") : QStringLiteral("smallint");
    case OutsideColumnType::DateTime:
        return dialect == OutsideDialect::PostgreSQL ? QStringLiteral("timestamp") : QStringLiteral("datetime");
    }
    // Reached only for a value outside the enum; gives empty text.
    return {};
}

} // namespace storeroom
