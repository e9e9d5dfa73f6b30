/*
 * Creates a new account set from start to finish. It checks the name and then either picks an
 * SQLite file or creates a PostgreSQL database through the "postgres" maintenance database. It
 * then builds the schema and seed rows, writes the set's section into the account file and checks
 * that the section reads back as written. Seeding runs in one transaction. If any step throws
 * after the target is chosen, the SQLite file and its -wal and -shm files are deleted before the
 * exception is rethrown.
 */
#include "AccountSetBuilder.h"

#include "AppHome.h"
#include "DemoBills.h"
#include "OperatorPasswords.h"
#include "PasswordHash.h"
#include "Schema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace storeroom {

void AccountSetBuilder::seed(Database &db, bool demo, const QString &adminPassword)
{
    // Commit is reached only after every update below has run; a throw from any of them skips it.
    Transaction tx(db);
    Schema::seed(db);
    // The match on the user id ignores case. An empty adminPassword, the default, is still stored
    // as a hash rather than left blank.
    db.exec(QStringLiteral("update Operator set passwd = ? where lower(Userid) = 'admin'"), {hashPassword(adminPassword)});
    const QDate today = QDate::currentDate();
    // The start date is day 1 of the current month and the check-out date is the month's last day
    // at end of day; in a 30-day month that is day 30. SysDate takes the current moment.
    db.exec(QStringLiteral("update sysSetting set StartDate = ?, ChkOutDate = ?, SysDate = ?"),
            {QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth()).endOfDay(),
             QDateTime::currentDateTime()});
    if (demo) {
        Schema::seedDemo(db);
        // Demo operators start with an empty password, stored as a hash like
        // any other; each gets its own salt, so equal hashes reveal nothing.
        const RowSet users = db.select(QStringLiteral("select Userid from Operator where coalesce(passwd, '') = ''"));
        for (const Row &u : users)
            db.exec(QStringLiteral("update Operator set passwd = ? where Userid = ?"),
                    {hashPassword(QString()), u.text(QStringLiteral("Userid"))});
    }
    tx.commit();
}

QString AccountSetBuilder::defaultSqliteFileName(const QString &setName)
{
    // A name made only of ASCII letters, digits, '_', '.' and '-' is used as it is: "Shop1" gives
    // "Shop1.db".
    static const QRegularExpression ascii(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (ascii.match(setName).hasMatch()) return setName + QStringLiteral(".db");
    // Any other name gets "account-" plus the first 12 hex digits of the SHA-1 of its UTF-8 bytes,
    // so the same name always yields the same file name.
    const QByteArray digest = QCryptographicHash::hash(setName.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("account-") + QString::fromLatin1(digest) + QStringLiteral(".db");
}

bool AccountSetBuilder::isValidDatabaseName(const QString &name)
{
    // The name must start with a letter or underscore and have at most 63 characters: "shop_2"
    // passes, while "2shop" and "shop-2" fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch();
}

void AccountSetBuilder::writeAndReadBack(AccountFile &file, const AccountSet &set)
{
    file.write(set);
    // A set whose entry does not read back as written could never be logged into.
    const QString differing = set.firstConnectionDifference(AccountFile(file.path()).read(set.name));
    if (differing.isEmpty()) return;
    file.remove(set.name);
    throw StoreroomError(QStringLiteral("账套[%1]的连接资料[%2]写入\"Account.sys\"后读回不一致,账套没有建立").arg(set.name, differing));
}

QString AccountSetBuilder::create(AccountFile &file, AccountSet set, const Options &options)
{
    // The name is refused when it is blank, when it equals the system section name in any case, or
    // when it contains '[' or ']'.
    if (set.name.trimmed().isEmpty() || set.name.compare(AccountFile::systemSection(), Qt::CaseInsensitive) == 0
        || set.name.contains(u'[') || set.name.contains(u']'))
        throw StoreroomError(QStringLiteral("账套名称无效"));
    if (file.contains(set.name))
        throw StoreroomError(QStringLiteral("账套[%1]已经存在").arg(set.name));

    ConnectionSettings target = set.connection();
    QString where;
    if (target.backend() == Backend::SQLite) {
        // target was built before dbName was filled in, so it is rebuilt from the set.
        if (set.dbName.isEmpty()) set.dbName = defaultSqliteFileName(set.name);
        target = set.connection();
        // An existing file of size 0 is accepted and reused; only a non-empty file is refused.
        if (QFileInfo::exists(target.database) && QFileInfo(target.database).size() > 0)
            throw StoreroomError(QStringLiteral("数据库文件[%1]已经存在").arg(target.database));
        where = target.database;
    } else {
        // The name is checked before it is spliced into the "create database" text below.
        if (!isValidDatabaseName(set.dbName))
            throw StoreroomError(QStringLiteral("数据库名称[%1]无效：只能使用字母、数字和下划线").arg(set.dbName));
        ConnectionSettings admin = target;
        admin.database = QStringLiteral("postgres");
        auto server = Database::open(admin);
        // The name is lowercased before it is compared with datname. An existing database is
        // reused here and refused further down if it already holds sysSetting.
        const bool exists = server->scalar(QStringLiteral("select count(*) from pg_database where datname = ?"),
                                           {set.dbName.toLower()}).toInt() > 0;
        if (!exists) server->exec(QStringLiteral("create database %1").arg(set.dbName.toLower()));
        // The section stores the lowercased name, so it matches the database that was looked up or
        // created.
        set.dbName = set.dbName.toLower();
        target = set.connection();
        where = target.describe();
    }

    try {
        auto db = Database::open(target);
        // A sysSetting table is taken as the sign that the database already holds a set.
        if (db->hasTable(QStringLiteral("sysSetting")))
            throw StoreroomError(QStringLiteral("数据库[%1]中已经有账套数据").arg(where));
        Schema::create(*db);
        seed(*db, options.demo, options.adminPassword);
        // A new demo set also gets a day of bills to look at.
        if (options.demo) DemoBills::create(*db, QDateTime::currentDateTime());
        // A real set's administrator chooses a password at his first login.
        if (!options.demo && options.adminPassword.isEmpty()) markPasswordToChoose(*db, QStringLiteral("admin"));
        // The section is written last, so it appears only once the database is complete.
        writeAndReadBack(file, set);
    } catch (...) {
        // The -wal and -shm files are removed too. The bare throw then rethrows the original
        // exception unchanged.
        if (target.backend() == Backend::SQLite) {
            QFile::remove(target.database);
            QFile::remove(target.database + QStringLiteral("-wal"));
            QFile::remove(target.database + QStringLiteral("-shm"));
        }
        throw;
    }
    // After a successful build the SQLite file is made readable and writable by its owner only.
    if (target.backend() == Backend::SQLite)
        QFile::setPermissions(target.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return where;
}

} // namespace storeroom
