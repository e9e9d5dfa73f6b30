/*
 * Carries out account-set operations against an AccountFile and the set's database. backup and
 * restore hand the real work to AccountBackup: backup reads the named section's connection, and
 * restore checks the target name and the backup file before it touches anything. restore then
 * either reuses an existing section or fills in a new one, and writes a new section only after the
 * data is in place. remove drops the section and, on request, the database. ManagerPassword keeps
 * only its path and reopens the INI file on each call, so nothing is cached between calls.
 */
#include "AccountSets.h"

#include "AccountBackup.h"
#include "AccountSetBuilder.h"
#include "AppHome.h"
#include "IniFile.h"
#include "PasswordHash.h"

#include <QDir>
#include <QFileInfo>

namespace storeroom::AccountSets {

void backup(const AccountFile &file, const QString &name, const QString &backupFile, bool overwrite)
{
    if (!file.contains(name)) throw Refusal(QStringLiteral("账套[%1]不存在").arg(name));
    AccountBackup::backup(file.read(name).connection(), backupFile, overwrite);
}

QString restore(AccountFile &file, const QString &backupFile, AccountSet target, bool overwrite, QStringList *notes)
{
    // The name becomes the file's section name, so it may not be blank, may not equal the system
    // section in any letter case, and may not contain brackets.
    if (target.name.trimmed().isEmpty() || target.name.compare(AccountFile::systemSection(), Qt::CaseInsensitive) == 0
        || target.name.contains(u'[') || target.name.contains(u']'))
        throw Refusal(QStringLiteral("账套名称无效"));
    // The backup is verified before the file or any database changes, so a bad backup is refused
    // with nothing altered.
    AccountBackup::verify(backupFile);
    const bool known = file.contains(target.name);
    if (known) {
        if (!overwrite) throw Refusal(QStringLiteral("账套[%1]已经存在，没有指定覆盖").arg(target.name));
        // An existing set keeps its stored settings: the caller's driver and database name are
        // replaced, so the data goes back where the set already lives.
        target = file.read(target.name);
    } else {
        if (AccountBackup::kindOf(backupFile) == AccountBackup::Kind::PostgreSQL && target.driver == QLatin1String("QSQLITE"))
            throw Refusal(QStringLiteral("这是PostgreSQL账套的备份,请指定 --driver QPSQL 及服务器和数据库"));
        if (target.driver == QLatin1String("QSQLITE") && target.dbName.isEmpty())
            target.dbName = AccountSetBuilder::defaultSqliteFileName(target.name);
        if (target.driver == QLatin1String("QPSQL") && !AccountSetBuilder::isValidDatabaseName(target.dbName))
            throw Refusal(QStringLiteral("数据库名称[%1]无效：只能使用字母、数字和下划线").arg(target.dbName));
        // The name is lowercased only after it passes validation; for example "Shop_A" becomes
        // "shop_a".
        if (target.driver == QLatin1String("QPSQL")) target.dbName = target.dbName.toLower();
        target.showAcc = true;
    }
    const ConnectionSettings where = target.connection();
    const QStringList done = AccountBackup::restore(backupFile, where, overwrite);
    if (notes) *notes << done;
    // The section is written only after the restore has returned, so a failed restore leaves no
    // new section behind.
    if (!known) file.write(target);
    return where.describe();
}

void remove(AccountFile &file, const QString &name, bool dropDatabase)
{
    if (!file.contains(name)) throw Refusal(QStringLiteral("账套[%1]不存在").arg(name));
    if (!dropDatabase) {
        file.remove(name);
        return;
    }
    const ConnectionSettings where = file.read(name).connection();
    // When the stored PostgreSQL name is invalid, the section is still removed and the database is
    // left alone.
    if (where.backend() == Backend::PostgreSQL && !AccountSetBuilder::isValidDatabaseName(where.database)) {
        file.remove(name);
        throw Refusal(QStringLiteral("数据库名称[%1]无效").arg(where.database));
    }
    bool removed = false;
    try {
        // The callback removes the section from inside dropDatabase, and removed records whether
        // it ran.
        AccountBackup::dropDatabase(where, [&] {
            file.remove(name);
            removed = true;
        });
    } catch (const Refusal &) {
        throw; // in use: the set stays as it was
    } catch (const StoreroomError &) {
        // The server is out of reach: the section goes all the same.
        if (!removed) file.remove(name);
        throw;
    }
}

ManagerPassword::ManagerPassword(const QString &path) : path_(path) {}

QString ManagerPassword::defaultPath()
{
    return AppHome::file(QStringLiteral("AccountManager.ini"));
}

bool ManagerPassword::isSet() const
{
    IniFile ini(path_);
    return !ini.value(QStringLiteral("AccountManager"), QStringLiteral("PasswordHash")).isEmpty();
}

bool ManagerPassword::accepts(const QString &typed) const
{
    IniFile ini(path_);
    const QString stored = ini.value(QStringLiteral("AccountManager"), QStringLiteral("PasswordHash"));
    // An empty stored hash accepts nothing, so no typed password matches until one has been set.
    return !stored.isEmpty() && verifyPassword(stored, typed);
}

void ManagerPassword::set(const QString &password)
{
    if (password.isEmpty()) throw Refusal(QStringLiteral("帐套管理密码不能为空"));
    // Creates the folder that holds the file, because save needs it to exist.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    IniFile ini(path_);
    ini.setValue(QStringLiteral("AccountManager"), QStringLiteral("PasswordHash"), hashPassword(password));
    ini.save(path_, true);
}

} // namespace storeroom::AccountSets
