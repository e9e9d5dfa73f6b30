/*
 * Reads and writes the account-set file, an INI file with one section per account set plus a
 * "$SYSTEM" section for file-wide values. AccountSet holds one section's values and turns them
 * into ConnectionSettings. AccountFile loads the INI once at construction for its reading methods.
 * Every writing method reloads the file first, changes its keys and saves at once, so changes
 * written by others since construction are kept. Server, login, password, database name and file
 * paths pass through EncryptStr and DecryptStr with accountFileKey on their way to and from the
 * file.
 */
#include "AccountFile.h"

#include "AppHome.h"
#include "Scrambler.h"

#include <QDir>
#include <QFile>

namespace storeroom {

QString AccountSet::firstConnectionDifference(const AccountSet &other) const
{
    // Entry order decides which key is reported when several differ. Sets differing in both
    // password and database name report "Passwd". Only Driver is compared ignoring case.
    const std::pair<const char *, bool> values[] = {
        {"Driver", driver.compare(other.driver, Qt::CaseInsensitive) == 0},
        {"DbServer", server == other.server},
        {"CheckMode", checkMode == other.checkMode},
        {"LogonName", logonName == other.logonName},
        {"Passwd", password == other.password},
        {"DbName", dbName == other.dbName},
        {"MdfPath", mdfPath == other.mdfPath},
        {"LDFPath", ldfPath == other.ldfPath},
    };
    for (const auto &[key, same] : values)
        if (!same) return QString::fromLatin1(key);
    return {};
}

ConnectionSettings AccountSet::connection() const
{
    ConnectionSettings c;
    // An empty driver falls back to QSQLITE; any other driver name is upper-cased.
    c.driver = driver.isEmpty() ? QStringLiteral("QSQLITE") : driver.toUpper();
    if (c.backend() == Backend::SQLite) {
        // SQLite needs only a file; a relative name is resolved under the app home.
        c.database = QDir::isAbsolutePath(dbName) ? dbName : AppHome::file(dbName);
        return c;
    }
    c.database = dbName;
    c.host = server;
    // The port is taken after the last colon, and only when that colon is not the first character.
    // "db.local:5433" gives host db.local and port 5433. "db.local:abc" fails toInt and keeps the
    // whole string as the host.
    const qsizetype colon = server.lastIndexOf(u':');
    if (colon > 0) {
        bool ok = false;
        const int port = server.mid(colon + 1).toInt(&ok);
        if (ok) { c.host = server.left(colon); c.port = port; }
    }
    // A host of "." is turned into an empty host.
    if (c.host == QLatin1String(".")) c.host.clear();
    // With checkMode 0, no user name or password is passed.
    if (checkMode != 0) {
        c.user = logonName;
        c.password = password;
    }
    return c;
}

QString AccountFile::defaultPath()
{
    return AppHome::file(QStringLiteral("Account.sys"));
}

const QString &AccountFile::systemSection()
{
    static const QString name = QStringLiteral("$SYSTEM");
    return name;
}

AccountFile::AccountFile(const QString &path) : path_(path)
{
    // Loaded once; names, contains, read and defaultAccount all answer from this snapshot.
    ini_.load(path_);
}

bool AccountFile::exists() const
{
    return QFile::exists(path_);
}

QStringList AccountFile::names(bool onlyShown) const
{
    QStringList result;
    for (const QString &section : ini_.sections()) {
        // The "$SYSTEM" section is skipped whatever its case.
        if (section.compare(systemSection(), Qt::CaseInsensitive) == 0) continue;
        if (onlyShown && !ini_.boolValue(section, QStringLiteral("ShowAcc"), false)) continue;
        result << section;
    }
    return result;
}

bool AccountFile::contains(const QString &name) const
{
    return name.compare(systemSection(), Qt::CaseInsensitive) != 0 && ini_.hasSection(name);
}

AccountSet AccountFile::read(const QString &name) const
{
    const QString key = accountFileKey();
    AccountSet set;
    set.name = name;
    // Missing keys read as driver QSQLITE, CheckMode 1 and ShowAcc false.
    set.driver = ini_.value(name, QStringLiteral("Driver"), QStringLiteral("QSQLITE"));
    set.server = DecryptStr(ini_.value(name, QStringLiteral("DbServer")), key);
    set.checkMode = ini_.intValue(name, QStringLiteral("CheckMode"), 1);
    set.logonName = DecryptStr(ini_.value(name, QStringLiteral("LogonName")), key);
    set.password = DecryptStr(ini_.value(name, QStringLiteral("Passwd")), key);
    set.dbName = DecryptStr(ini_.value(name, QStringLiteral("DbName")), key);
    set.mdfPath = DecryptStr(ini_.value(name, QStringLiteral("MdfPath")), key);
    set.ldfPath = DecryptStr(ini_.value(name, QStringLiteral("LDFPath")), key);
    set.showAcc = ini_.boolValue(name, QStringLiteral("ShowAcc"), false);
    set.lastUser = ini_.value(name, QStringLiteral("LastUser"));
    return set;
}

void AccountFile::write(const AccountSet &set)
{
    // Reloaded first, so keys written to the file by others since construction survive the save.
    ini_.load(path_);
    const QString key = accountFileKey();
    const QString &n = set.name;
    ini_.setValue(n, QStringLiteral("Driver"), set.driver);
    ini_.setValue(n, QStringLiteral("DbServer"), EncryptStr(set.server, key));
    ini_.setInt(n, QStringLiteral("CheckMode"), set.checkMode);
    ini_.setValue(n, QStringLiteral("LogonName"), EncryptStr(set.logonName, key));
    ini_.setValue(n, QStringLiteral("Passwd"), EncryptStr(set.password, key));
    ini_.setValue(n, QStringLiteral("DbName"), EncryptStr(set.dbName, key));
    ini_.setValue(n, QStringLiteral("MdfPath"), EncryptStr(set.mdfPath, key));
    ini_.setValue(n, QStringLiteral("LDFPath"), EncryptStr(set.ldfPath, key));
    ini_.setBool(n, QStringLiteral("ShowAcc"), set.showAcc);
    // An empty lastUser leaves any stored LastUser as it is.
    if (!set.lastUser.isEmpty()) ini_.setValue(n, QStringLiteral("LastUser"), set.lastUser);
    save();
}

void AccountFile::remove(const QString &name)
{
    ini_.load(path_);
    ini_.removeSection(name);
    save();
}

QString AccountFile::defaultAccount() const
{
    return ini_.value(systemSection(), QStringLiteral("$DefaultAccName"));
}

void AccountFile::setDefaultAccount(const QString &name)
{
    ini_.load(path_);
    ini_.setValue(systemSection(), QStringLiteral("$DefaultAccName"), name);
    save();
}

void AccountFile::setLastUser(const QString &name, const QString &user)
{
    ini_.load(path_);
    ini_.setValue(name, QStringLiteral("LastUser"), user);
    save();
}

void AccountFile::save()
{
    ini_.save(path_, true);
}

} // namespace storeroom
