#include "AccountBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace storeroom {

namespace {

QString uniqueSuffix()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void refuseExistingFile(const QString &file, bool overwrite)
{
    if (!overwrite && QFileInfo::exists(file))
        throw Refusal(QStringLiteral("文件[%1]已经存在，没有指定覆盖").arg(file));
}

void removeSqliteFiles(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

// Opens an SQLite file read-only, checks it and that it holds an account set.
void checkSqliteFile(const QString &path, const QString &shownName)
{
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
                if (problems != QStringList{QStringLiteral("ok")}) failure = problems.mid(0, 5).join(u'\n');
            }
            if (failure.isEmpty() && !db.tables().contains(QStringLiteral("sysSetting"), Qt::CaseInsensitive))
                failure = QStringLiteral("文件中没有账套数据");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        throw Refusal(QStringLiteral("备份文件[%1]已损坏或不是账套备份:\n%2").arg(shownName, failure));
}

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
    p.start(tool, args);
    if (!p.waitForStarted(30000))
        throw Refusal(QStringLiteral("无法运行%1,请安装 postgresql-client").arg(tool));
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        throw Refusal(failureText + u'\n' + err);
    }
}

ConnectionSettings serverSettings(const ConnectionSettings &s)
{
    ConnectionSettings admin = s;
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
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            throw Refusal(QStringLiteral("数据库名称[%1]无效：只能使用字母、数字和下划线").arg(name));
    if (name.isEmpty() || name.size() > 50) throw Refusal(QStringLiteral("数据库名称[%1]无效").arg(name));
    return name;
}

void backupSqlite(const ConnectionSettings &source, const QString &file, bool overwrite)
{
    if (!QFileInfo(source.database).isFile())
        throw Refusal(QStringLiteral("账套数据库文件[%1]不存在").arg(source.database));
    refuseExistingFile(file, overwrite);
    // Written beside the target first, so a failed backup leaves no half file.
    const QString temp = file + QStringLiteral(".part-") + uniqueSuffix();
    try {
        auto db = Database::open(source);
        db->exec(QStringLiteral("vacuum into ?"), {temp});
    } catch (const StoreroomError &e) {
        QFile::remove(temp);
        throw Refusal(QStringLiteral("备份失败,原因如下:\n") + e.message());
    }
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (overwrite) QFile::remove(file);
    if (!QFile::rename(temp, file)) {
        QFile::remove(temp);
        throw Refusal(QStringLiteral("无法写入备份文件[%1]").arg(file));
    }
}

void restoreSqlite(const QString &file, const ConnectionSettings &target, bool overwrite)
{
    if (target.database.isEmpty()) throw Refusal(QStringLiteral("没有指定恢复到的数据库文件"));
    if (!overwrite && AccountBackup::targetExists(target))
        throw Refusal(QStringLiteral("数据库文件[%1]已经存在，没有指定覆盖").arg(target.database));
    QDir().mkpath(QFileInfo(target.database).absolutePath());
    const QString temp = target.database + QStringLiteral(".restore-") + uniqueSuffix();
    if (!QFile::copy(file, temp)) throw Refusal(QStringLiteral("无法复制备份文件[%1]").arg(file));
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        checkSqliteFile(temp, file);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    removeSqliteFiles(target.database);
    if (!QFile::rename(temp, target.database)) {
        QFile::remove(temp);
        throw Refusal(QStringLiteral("无法写入数据库文件[%1]").arg(target.database));
    }
}

void backupPostgres(const ConnectionSettings &source, const QString &file, bool overwrite)
{
    refuseExistingFile(file, overwrite);
    const QString temp = file + QStringLiteral(".part-") + uniqueSuffix();
    try {
        runTool(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("-f"), temp},
                postgresEnvironment(source, source.database), QStringLiteral("备份失败,原因如下:"));
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (overwrite) QFile::remove(file);
    if (!QFile::rename(temp, file)) {
        QFile::remove(temp);
        throw Refusal(QStringLiteral("无法写入备份文件[%1]").arg(file));
    }
}

void restorePostgres(const QString &file, const ConnectionSettings &target, bool overwrite)
{
    const QString name = checkedDatabaseName(target.database).toLower();
    auto server = Database::open(serverSettings(target));
    const bool exists = databaseExists(*server, name);
    if (exists && !overwrite && AccountBackup::targetExists(target))
        throw Refusal(QStringLiteral("数据库[%1]已经存在，没有指定覆盖").arg(name));
    // Loaded into a database of its own first: a failing restore leaves the target as it was.
    const QString loading = (name.left(30) + QStringLiteral("_restore_") + uniqueSuffix()).toLower();
    server->exec(QStringLiteral("create database %1").arg(loading));
    try {
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("-d"), loading, file},
                postgresEnvironment(target, loading), QStringLiteral("恢复失败,原因如下:"));
        ConnectionSettings loaded = target;
        loaded.database = loading;
        if (!AccountBackup::targetExists(loaded))
            throw Refusal(QStringLiteral("备份文件[%1]中没有账套数据").arg(file));
    } catch (...) {
        server->exec(QStringLiteral("drop database if exists %1").arg(loading));
        throw;
    }
    if (exists) server->exec(QStringLiteral("drop database %1 with (force)").arg(name));
    server->exec(QStringLiteral("alter database %1 rename to %2").arg(loading, name));
}

} // namespace

AccountBackup::Kind AccountBackup::kindOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return Kind::Unknown;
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

void AccountBackup::restore(const QString &file, const ConnectionSettings &target, bool overwrite)
{
    verify(file);
    const Kind kind = kindOf(file);
    const bool toSqlite = target.backend() == Backend::SQLite;
    if (kind == Kind::SQLite && !toSqlite)
        throw Refusal(QStringLiteral("备份文件[%1]是SQLite账套的备份,不能恢复到PostgreSQL").arg(file));
    if (kind == Kind::PostgreSQL && toSqlite)
        throw Refusal(QStringLiteral("备份文件[%1]是PostgreSQL账套的备份,不能恢复为SQLite账套").arg(file));
    if (toSqlite) restoreSqlite(file, target, overwrite);
    else restorePostgres(file, target, overwrite);
}

} // namespace storeroom
