/*
 * Backs up, checks, restores and deletes one account-set database, taking the SQLite or the
 * PostgreSQL path by the backend of the connection settings. Each backup is written to a private
 * temporary file beside its target and renamed into place only when complete. A SQLite restore
 * copies the backup beside the target, checks the copy, and under the set's exclusive lock folds
 * the old file's journals in and renames the copy over it. A PostgreSQL restore holds an advisory
 * lock on the database name, first finishes or drops what killed restores left (found by their
 * database comments), then loads a scratch database and swaps it in. Named steps call a
 * process-wide hook so tests can stop a run there.
 */
#include "AccountBackup.h"

#include "AccountSetLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace storeroom {

namespace {

QString uniqueSuffix()
{
    // Id128 gives 32 lower-case hex digits without braces; the first 12 form the suffix, e.g.
    // "3f2a9c0e1b47", which is the form the scratch-name pattern in recoverLocked expects.
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void refuseExistingFile(const QString &file, bool overwrite)
{
    // Checked before any work to fail early; moveIntoPlace checks again just before the rename, as
    // the file may appear while the backup is written.
    if (!overwrite && QFileInfo::exists(file))
        throw Refusal(QStringLiteral("文件[%1]已经存在，没有指定覆盖").arg(file));
}

// Opens an SQLite file read-only, checks it and that it holds an account set.
void checkSqliteFile(const QString &path, const QString &shownName)
{
    // A unique connection name keeps concurrent checks apart in Qt's connection registry; the
    // inner block destroys the handle before removeDatabase, which Qt requires.
    const QString connection = QStringLiteral("backup-check-") + uniqueSuffix();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) failure = db.lastError().text();
        else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("pragma integrity_check"))) failure = q.lastError().text();
            else {
                QStringList problems;
                while (q.next()) problems << q.value(0).toString();
                // An intact file yields exactly one row "ok"; otherwise each row is a problem, and
                // only the first five are shown.
                if (problems != QStringList{QStringLiteral("ok")}) failure = problems.mid(0, 5).join(u'\n');
            }
            // The sysSetting table is what marks the file as an account set rather than any SQLite
            // database.
            if (failure.isEmpty() && !db.tables().contains(QStringLiteral("sysSetting"), Qt::CaseInsensitive))
                failure = QStringLiteral("文件中没有账套数据");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        throw Refusal(QStringLiteral("备份文件[%1]已损坏或不是账套备份:\n%2").arg(shownName, failure));
}

// Connection values reach the tools through libpq's environment variables; PGPASSWORD is removed
// when empty so one inherited from this program's environment is not used. PGDATABASE is the given
// name, not s.database, so a restore can point the tool at its scratch database.
QProcessEnvironment postgresEnvironment(const ConnectionSettings &s, const QString &database)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!s.host.isEmpty()) env.insert(QStringLiteral("PGHOST"), s.host);
    if (s.port > 0) env.insert(QStringLiteral("PGPORT"), QString::number(s.port));
    if (!s.user.isEmpty()) env.insert(QStringLiteral("PGUSER"), s.user);
    if (!s.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), s.password);
    else env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGDATABASE"), database);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    return env;
}

// Runs a PostgreSQL tool; throws Refusal with its own message on failure.
void runTool(const QString &tool, const QStringList &args, const QProcessEnvironment &env, const QString &failureText)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // The modifier runs in the child after fork, before exec: with umask 077 a file the tool
    // creates with mode 0666 gets 0600.
    p.setChildProcessModifier([] {
        // Whatever the tool writes is a copy of the books: private from the start.
        ::umask(077);
        // A killed restore or backup takes its tool with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    p.start(tool, args);
    // Starting may take up to 30 s; once started, the tool is waited for without limit.
    if (!p.waitForStarted(30000))
        throw Refusal(QStringLiteral("无法运行%1,请安装 postgresql-client").arg(tool));
    p.waitForFinished(-1);
    // A crash and a non-zero exit code both fail; the tool's stderr follows the given text.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        throw Refusal(failureText + u'\n' + err);
    }
}

ConnectionSettings serverSettings(const ConnectionSettings &s)
{
    ConnectionSettings admin = s;
    // Create, drop and rename of a database cannot run while connected to it, so server work goes
    // through the maintenance database "postgres".
    admin.database = QStringLiteral("postgres");
    return admin;
}

bool databaseExists(Database &server, const QString &name)
{
    return server.scalar(QStringLiteral("select count(*) from pg_database where datname = ?"), {name}).toInt() > 0;
}

// Database names reach "create/drop database", which cannot bind them.
QString checkedDatabaseName(const QString &name)
{
    // Only ASCII letters, digits and underscores pass, so the name can be pasted into SQL; an
    // empty name passes the loop and is refused by the next check.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            throw Refusal(QStringLiteral("数据库名称[%1]无效：只能使用字母、数字和下划线").arg(name));
    // At most 50 characters; with left(40), "_rs_" and a 12-digit suffix, derived names stay at 56
    // characters, within PostgreSQL's 63.
    if (name.isEmpty() || name.size() > 50) throw Refusal(QStringLiteral("数据库名称[%1]无效").arg(name));
    return name;
}

std::function<void(const QString &)> &stepHook()
{
    // One hook for the whole process; empty by default, so reached() then does nothing.
    static std::function<void(const QString &)> hook;
    return hook;
}

void reached(const char *step)
{
    if (stepHook()) stepHook()(QString::fromLatin1(step));
}

const QString kPartTag = QStringLiteral(".part-");
const QString kRestoreTag = QStringLiteral(".restore-");

// Renames a finished temporary file to its name; rename() replaces an
// existing file atomically, so the name never stands empty.
void moveIntoPlace(PrivateTempFile &temp, const QString &file, bool overwrite, const QString &failureText)
{
    if (!overwrite && QFileInfo::exists(file))
        throw Refusal(QStringLiteral("文件[%1]已经存在，没有指定覆盖").arg(file));
    // POSIX rename within the target's own directory; on failure errno's text follows the message,
    // whose %1 takes the file name.
    if (::rename(QFile::encodeName(temp.path()).constData(), QFile::encodeName(file).constData()) != 0)
        throw Refusal(failureText.arg(file) + u'\n' + QString::fromLocal8Bit(std::strerror(errno)));
    temp.release();
}

void copyInto(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    // The target exists already (mode 0600); opening it keeps that mode.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly))
        throw Refusal(QStringLiteral("无法复制备份文件[%1]").arg(from));
    QByteArray buffer;
    // Copies in 1 MiB chunks; an empty read ends the loop both at end of file and on error, hence
    // the error check after it.
    while (!(buffer = in.read(1 << 20)).isEmpty())
        if (out.write(buffer) != buffer.size()) throw Refusal(QStringLiteral("无法复制备份文件[%1]: %2").arg(from, out.errorString()));
    if (in.error() != QFileDevice::NoError || !out.flush())
        throw Refusal(QStringLiteral("无法复制备份文件[%1]").arg(from));
}

// Folds the journal of the database about to be replaced into its file, so
// that the old file stays whole up to the swap and none of its journal can
// be applied to the restored file afterwards.
void settleJournals(const QString &path)
{
    if (QFileInfo::exists(path)) {
        const QString connection = QStringLiteral("restore-settle-") + uniqueSuffix();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            // Failures here are ignored: the steps only settle what they can, and the journal
            // files are removed afterwards in any case.
            if (db.open()) {
                QSqlQuery q(db);
                // The first read makes SQLite roll back a hot journal into the file; the
                // checkpoint then copies the WAL into the main file and truncates it.
                q.exec(QStringLiteral("select count(*) from sqlite_master"));
                q.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
                q.finish();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    // Removed even when the database could not be opened, so no journal of the old file can be
    // applied to the file renamed in.
    for (const char *sidecar : {"-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(sidecar));
}

void backupSqlite(const ConnectionSettings &source, const QString &file, bool overwrite)
{
    // For SQLite, source.database is the path of the database file.
    if (!QFileInfo(source.database).isFile())
        throw Refusal(QStringLiteral("账套数据库文件[%1]不存在").arg(source.database));
    refuseExistingFile(file, overwrite);
    PrivateTempFile::removeLeftovers(file, kPartTag);
    // Written beside the target first, so a failed backup leaves no half file;
    // the empty private file is accepted by VACUUM INTO and keeps its mode.
    PrivateTempFile temp(file, kPartTag);
    try {
        auto db = Database::open(source);
        db->exec(QStringLiteral("vacuum into ?"), {temp.path()});
    } catch (const StoreroomError &e) {
        // Database errors become a Refusal carrying their reason; the temporary file is never
        // renamed into place.
        throw Refusal(QStringLiteral("备份失败,原因如下:\n") + e.message());
    }
    reached("written");
    moveIntoPlace(temp, file, overwrite, QStringLiteral("无法写入备份文件[%1]"));
}

void restoreSqlite(const QString &file, const ConnectionSettings &target, bool overwrite)
{
    if (target.database.isEmpty()) throw Refusal(QStringLiteral("没有指定恢复到的数据库文件"));
    // A first check fails before the copy; it is repeated under the lock, since another program
    // may create the file meanwhile.
    if (!overwrite && AccountBackup::targetExists(target))
        throw Refusal(QStringLiteral("数据库文件[%1]已经存在，没有指定覆盖").arg(target.database));
    QDir().mkpath(QFileInfo(target.database).absolutePath());
    PrivateTempFile::removeLeftovers(target.database, kRestoreTag);
    // Refused before the copy when the set is open; asked again for the swap.
    (void)AccountSetLock::acquire(target.database, AccountSetLock::Mode::Exclusive, AccountSetLock::Purpose::Restore);
    PrivateTempFile temp(target.database, kRestoreTag);
    // The copy, not the backup file itself, is checked, so what is verified is exactly what gets
    // renamed in; messages name the backup file.
    copyInto(file, temp.path());
    checkSqliteFile(temp.path(), file);
    reached("checked");
    // Kept in a local for the rest of the function, covering the journal settling and the rename.
    const auto lock =
        AccountSetLock::acquire(target.database, AccountSetLock::Mode::Exclusive, AccountSetLock::Purpose::Restore);
    if (!overwrite && AccountBackup::targetExists(target))
        throw Refusal(QStringLiteral("数据库文件[%1]已经存在，没有指定覆盖").arg(target.database));
    settleJournals(target.database);
    // overwrite is passed as true because existence was already refused above, under the lock.
    moveIntoPlace(temp, target.database, true, QStringLiteral("无法写入数据库文件[%1]"));
    reached("swapped");
}

void backupPostgres(const ConnectionSettings &source, const QString &file, bool overwrite)
{
    refuseExistingFile(file, overwrite);
    PrivateTempFile::removeLeftovers(file, kPartTag);
    PrivateTempFile temp(file, kPartTag);
    // -Fc writes the custom archive format, which starts with "PGDMP", the mark kindOf looks for.
    runTool(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("-f"), temp.path()},
            postgresEnvironment(source, source.database), QStringLiteral("备份失败,原因如下:"));
    reached("written");
    moveIntoPlace(temp, file, overwrite, QStringLiteral("无法写入备份文件[%1]"));
}

// ---- PostgreSQL restore ----------------------------------------------------
// The scratch database carries the comment "storeroom-restore:<target>:<aside>"
// from its creation until the restore is complete; it is what lets the next
// run tell a killed restore's databases from anyone else's.

const QString kRestoreNote = QStringLiteral("storeroom-restore:");

QString scratchName(const QString &name, const QString &suffix)
{
    // Names are cut to 40 characters; the scratch and aside names share the suffix, e.g. "books"
    // with "3f2a9c0e1b47" gives "books_rs_3f2a9c0e1b47" and "books_ro_3f2a9c0e1b47".
    return name.left(40) + QStringLiteral("_rs_") + suffix;
}

QString asideName(const QString &name, const QString &suffix)
{
    return name.left(40) + QStringLiteral("_ro_") + suffix;
}

// Sessions of other programs on the database. A session just closed by this
// program may still be listed for a moment: it is given that moment.
int otherSessions(Database &server, const QString &name)
{
    int count = 0;
    // Up to 40 queries 50 ms apart, about two seconds; only client sessions other than this one
    // count, and the last count is returned.
    for (int attempt = 0; attempt < 40; ++attempt) {
        count = server.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = ? "
                                             "and pid <> pg_backend_pid() and backend_type = 'client backend'"),
                              {name})
                    .toInt();
        if (count == 0) return 0;
        QThread::msleep(50);
    }
    return count;
}

QString inUseText(const QString &name, int sessions, const QString &what)
{
    return QStringLiteral("数据库[%1]正在使用中(还有%2个连接),不能%3:有程序(也可能是本程序自己)打开了这个账套。"
                          "请先关闭所有使用它的程序,再%3。")
        .arg(name)
        .arg(sessions)
        .arg(what);
}

void refuseIfInUse(Database &server, const QString &name, const QString &what)
{
    if (const int sessions = otherSessions(server, name); sessions > 0) throw Refusal(inUseText(name, sessions, what));
}

// Serialises restores of one database across programs; released with the session.
class RestoreGuard {
public:
    // Key "storeroom-restore:books" for database "books"; hashtext turns it into the advisory-lock
    // key. pg_try_advisory_lock never waits, so 40 tries span about two seconds; the lock is
    // session-level.
    RestoreGuard(Database &server, const QString &name) : server_(server), key_(kRestoreNote + name)
    {
        // A restore killed a moment ago may not have lost its session yet.
        for (int attempt = 0; attempt < 40 && !held_; ++attempt) {
            if (attempt > 0) QThread::msleep(50);
            held_ = server_.scalar(QStringLiteral("select case when pg_try_advisory_lock(hashtext(?)) then 1 else 0 end"),
                                   {key_})
                        .toInt() == 1;
        }
    }
    ~RestoreGuard()
    {
        // Errors are swallowed because a destructor throwing during unwinding would terminate the
        // program.
        if (!held_) return;
        try {
            server_.scalar(QStringLiteral("select pg_advisory_unlock(hashtext(?))"), {key_});
        } catch (...) {
        }
    }
    bool held() const { return held_; }

private:
    Database &server_;
    QString key_;
    bool held_ = false;
};

// Only StoreroomError is caught; any other exception passes through.
bool tryExec(Database &server, const QString &sql, QString *failure = nullptr)
{
    try {
        server.exec(sql);
        return true;
    } catch (const StoreroomError &e) {
        if (failure) *failure = e.message();
        return false;
    }
}

// Finishes or rolls back what killed restores of `name` left; the caller holds the RestoreGuard.
QStringList recoverLocked(Database &server, const QString &name)
{
    QStringList notes;
    // Only databases whose comment marks a restore are listed; a note
    // "storeroom-restore:books:books_ro_3f2a9c0e1b47" splits into "books" and the aside name, and
    // notes for other targets are skipped.
    const RowSet marked = server.select(QStringLiteral(
        "select datname, shobj_description(oid, 'pg_database') as note from pg_database "
        "where shobj_description(oid, 'pg_database') like 'storeroom-restore:%' order by datname"));
    for (const Row &r : marked) {
        const QStringList parts = r.text(QStringLiteral("note")).mid(kRestoreNote.size()).split(u':');
        if (parts.size() != 2 || parts[0] != name) continue;
        const QString database = r.text(QStringLiteral("datname"));
        // The aside name comes from a stored comment and is pasted into SQL, so it is checked like
        // any database name.
        const QString aside = checkedDatabaseName(parts[1]);
        const bool hasAside = databaseExists(server, aside);
        // The marked database already carries the target's name: the swap was committed and only
        // the cleanup remained.
        if (database == name) {
            // Swapped in; only the old database was left to drop.
            if (hasAside && tryExec(server, QStringLiteral("drop database %1 with (force)").arg(aside)))
                notes << QStringLiteral("上次被中断的恢复已完成:删除了换下来的旧数据库[%1]").arg(aside);
            tryExec(server, QStringLiteral("comment on database %1 is null").arg(name));
            continue;
        }
        // No database under the name but an aside one exists: the scratch database is renamed in
        // to finish the swap.
        if (!databaseExists(server, name) && hasAside) {
            // Whole scratch database, old one aside, nothing under the name: finish.
            Transaction tx(server);
            server.exec(QStringLiteral("alter database %1 rename to %2").arg(database, name));
            tx.commit();
            server.exec(QStringLiteral("comment on database %1 is null").arg(name));
            tryExec(server, QStringLiteral("drop database %1 with (force)").arg(aside));
            notes << QStringLiteral("上次被中断的恢复已完成:账套数据库[%1]换成了恢复的数据,删除了旧数据库[%2]").arg(name, aside);
            continue;
        }
        // Otherwise the scratch database is a partial load or was never swapped in; it is dropped,
        // and the note tells whether the target still exists.
        QString failure;
        if (!tryExec(server, QStringLiteral("drop database %1 with (force)").arg(database), &failure)) {
            notes << QStringLiteral("无法删除上次被中断的恢复留下的数据库[%1]: %2").arg(database, failure);
            continue;
        }
        notes << (databaseExists(server, name)
                      ? QStringLiteral("上次恢复被中断,账套数据库[%1]没有改变;删除了恢复到一半的数据库[%2]").arg(name, database)
                      : QStringLiteral("上次恢复被中断,账套没有装入;删除了恢复到一半的数据库[%1]").arg(database));
    }
    // A scratch database killed between its creation and its comment is empty.
    const QRegularExpression unmarked(QStringLiteral("^%1_rs_[0-9a-f]{12}$").arg(QRegularExpression::escape(name.left(40))));
    const RowSet all = server.select(QStringLiteral(
        "select datname from pg_database where shobj_description(oid, 'pg_database') is null order by datname"));
    for (const Row &r : all) {
        const QString database = r.text(QStringLiteral("datname"));
        if (unmarked.match(database).hasMatch() && tryExec(server, QStringLiteral("drop database %1").arg(database)))
            notes << QStringLiteral("删除了上次被中断的恢复留下的空数据库[%1]").arg(database);
    }
    return notes;
}

QStringList restorePostgres(const QString &file, const ConnectionSettings &target, bool overwrite)
{
    // Lower-cased to match how PostgreSQL folds unquoted identifiers, so the names compared with
    // datname agree with those used in the SQL.
    const QString name = checkedDatabaseName(target.database).toLower();
    auto server = Database::open(serverSettings(target));
    // The guard is held for the whole restore, so recoverLocked never touches the scratch database
    // of a restore that is still running.
    const RestoreGuard guard(*server, name);
    if (!guard.held()) throw Refusal(QStringLiteral("数据库[%1]正在由另一个程序恢复,请稍后再试").arg(name));
    QStringList notes = recoverLocked(*server, name);
    const bool exists = databaseExists(*server, name);
    // An existing database without tables is replaced even when overwrite is not set.
    if (exists && !overwrite && AccountBackup::targetExists(target))
        throw Refusal(QStringLiteral("数据库[%1]已经存在，没有指定覆盖").arg(name));
    const QString restoreText = QStringLiteral("恢复");
    // Checked before the long load so a busy set is refused early; checked again just before the
    // swap.
    if (exists) refuseIfInUse(*server, name, restoreText);

    const QString suffix = uniqueSuffix();
    const QString scratch = scratchName(name, suffix);
    const QString aside = asideName(name, suffix);
    // create database cannot run inside a transaction, so it precedes the try; if killed before
    // the comment, the pattern cleanup in recoverLocked finds it.
    server->exec(QStringLiteral("create database %1").arg(scratch));
    try {
        // name and aside hold only letters, digits and underscores, so they can stand inside the
        // quoted literal.
        server->exec(QStringLiteral("comment on database %1 is '%2%3:%4'").arg(scratch, kRestoreNote, name, aside));
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("-d"), scratch, file},
                postgresEnvironment(target, scratch), QStringLiteral("恢复失败,原因如下:"));
        ConnectionSettings loaded = target;
        loaded.database = scratch;
        // The loaded scratch database must have tables, or the backup held no account set.
        if (!AccountBackup::targetExists(loaded))
            throw Refusal(QStringLiteral("备份文件[%1]中没有账套数据").arg(file));
        reached("loaded");
        if (exists) refuseIfInUse(*server, name, restoreText);
        // Both renames or neither: the name never stands empty.
        Transaction tx(*server);
        if (exists) {
            try {
                server->exec(QStringLiteral("alter database %1 rename to %2").arg(name, aside));
            } catch (const DbError &) {
                tx.rollback();
                if (const int sessions = otherSessions(*server, name); sessions > 0)
                    throw Refusal(inUseText(name, sessions, restoreText));
                throw;
            }
            reached("aside");
        }
        server->exec(QStringLiteral("alter database %1 rename to %2").arg(scratch, name));
        tx.commit();
    } catch (...) {
        // Any failure from the comment to the commit drops the scratch database with its marking
        // comment and rethrows.
        tryExec(*server, QStringLiteral("drop database if exists %1 with (force)").arg(scratch));
        throw;
    }
    reached("swapped");
    QString failure;
    // The old database is dropped only after the commit; a failure here leaves the restore done
    // and is only noted.
    if (exists && !tryExec(*server, QStringLiteral("drop database %1 with (force)").arg(aside), &failure))
        notes << QStringLiteral("无法删除换下来的旧数据库[%1]: %2").arg(aside, failure);
    // The comment is cleared last; a run killed before this is finished by the next recovery
    // through the database-equals-name case.
    tryExec(*server, QStringLiteral("comment on database %1 is null").arg(name));
    return notes;
}

} // namespace

AccountBackup::Kind AccountBackup::kindOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return Kind::Unknown;
    // 16 bytes cover the SQLite header "SQLite format 3" with its terminating zero and pg_dump's
    // "PGDMP" mark.
    const QByteArray head = f.read(16);
    if (head.startsWith("SQLite format 3")) return Kind::SQLite;
    if (head.startsWith("PGDMP")) return Kind::PostgreSQL;
    return Kind::Unknown;
}

void AccountBackup::verify(const QString &file)
{
    if (!QFileInfo(file).isFile()) throw Refusal(QStringLiteral("备份文件[%1]不存在").arg(file));
    switch (kindOf(file)) {
    case Kind::SQLite:
        checkSqliteFile(file, file);
        return;
    case Kind::PostgreSQL: {
        // pg_restore --list only reads the archive's table of contents, so no connection values
        // are needed.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, env,
                QStringLiteral("备份文件[%1]已损坏或不是账套备份:").arg(file));
        return;
    }
    case Kind::Unknown:
        break;
    }
    throw Refusal(QStringLiteral("备份文件[%1]已损坏或不是账套备份").arg(file));
}

bool AccountBackup::targetExists(const ConnectionSettings &target)
{
    // For SQLite an empty file, such as a fresh private file, counts as absent; for PostgreSQL
    // connection errors propagate.
    if (target.backend() == Backend::SQLite) return QFileInfo(target.database).exists() && QFileInfo(target.database).size() > 0;
    auto server = Database::open(serverSettings(target));
    if (!databaseExists(*server, target.database.toLower())) return false;
    auto db = Database::open(target);
    return !db->tables().isEmpty();
}

void AccountBackup::backup(const ConnectionSettings &source, const QString &file, bool overwrite)
{
    if (file.isEmpty()) throw Refusal(QStringLiteral("没有指定备份文件"));
    if (source.backend() == Backend::SQLite) backupSqlite(source, file, overwrite);
    else backupPostgres(source, file, overwrite);
}

QStringList AccountBackup::restore(const QString &file, const ConnectionSettings &target, bool overwrite)
{
    // verify throws on damaged or unknown files before any target is touched; a backup of one
    // backend cannot be restored to the other.
    verify(file);
    const Kind kind = kindOf(file);
    const bool toSqlite = target.backend() == Backend::SQLite;
    if (kind == Kind::SQLite && !toSqlite)
        throw Refusal(QStringLiteral("备份文件[%1]是SQLite账套的备份,不能恢复到PostgreSQL").arg(file));
    if (kind == Kind::PostgreSQL && toSqlite)
        throw Refusal(QStringLiteral("备份文件[%1]是PostgreSQL账套的备份,不能恢复为SQLite账套").arg(file));
    if (!toSqlite) return restorePostgres(file, target, overwrite);
    restoreSqlite(file, target, overwrite);
    return {};
}

QStringList AccountBackup::recoverInterrupted(const ConnectionSettings &target)
{
    // For SQLite only leftover temporary restore files are removed, and only when a path is given.
    if (target.backend() == Backend::SQLite) {
        if (!target.database.isEmpty()) PrivateTempFile::removeLeftovers(target.database, kRestoreTag);
        return {};
    }
    try {
        const QString name = checkedDatabaseName(target.database).toLower();
        auto server = Database::open(serverSettings(target));
        const RestoreGuard guard(*server, name);
        if (!guard.held()) return {}; // a restore is running and will see to it
        return recoverLocked(*server, name);
    } catch (const StoreroomError &) {
        return {};
    }
}

void AccountBackup::dropDatabase(const ConnectionSettings &target, const std::function<void()> &beforeDrop)
{
    if (target.backend() == Backend::SQLite) {
        const QString &path = target.database;
        // The lock is held across beforeDrop and all removals; the lock file itself goes last.
        const auto lock = AccountSetLock::acquire(path, AccountSetLock::Mode::Exclusive, AccountSetLock::Purpose::Delete);
        if (beforeDrop) beforeDrop();
        // Journals first: a journal left alone would be applied to a later file of that name.
        for (const char *sidecar : {"-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(sidecar));
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw Refusal(QStringLiteral("删除数据库文件[%1]失败!").arg(path));
        if (lock) lock->removeLockFile();
        return;
    }
    const QString name = checkedDatabaseName(target.database).toLower();
    auto server = Database::open(serverSettings(target));
    const RestoreGuard guard(*server, name);
    if (!guard.held()) throw Refusal(QStringLiteral("数据库[%1]正在由另一个程序恢复,请稍后再试").arg(name));
    const QString what = QStringLiteral("删除");
    refuseIfInUse(*server, name, what);
    if (beforeDrop) beforeDrop();
    try {
        // Dropped without force: a session that connects after the in-use check makes the drop
        // fail, which is then reported as in use.
        server->exec(QStringLiteral("drop database if exists %1").arg(name));
    } catch (const DbError &) {
        if (const int sessions = otherSessions(*server, name); sessions > 0) throw Refusal(inUseText(name, sessions, what));
        throw;
    }
}

void AccountBackup::setStepHook(std::function<void(const QString &step)> hook)
{
    // Replaces any earlier hook; an empty function turns the hook off.
    stepHook() = std::move(hook);
}

} // namespace storeroom
