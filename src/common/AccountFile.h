#pragma once

#include "Database.h"
#include "IniFile.h"

#include <QString>
#include <QStringList>

namespace storeroom {

// One account set as stored in "Account.sys" (values already descrambled).
struct AccountSet {
    QString name;
    QString driver = QStringLiteral("QSQLITE");
    QString server;    // PostgreSQL host or socket folder, optionally ":port"
    int checkMode = 1; // 1: login name and password; 0: peer authentication
    QString logonName;
    QString password;
    QString dbName;    // SQLite: file path (relative paths are under the app home)
    QString mdfPath;
    QString ldfPath;
    bool showAcc = false;
    QString lastUser;

    ConnectionSettings connection() const;
    // The "Account.sys" key of the first connection value that differs from
    // other's; empty when they agree.
    QString firstConnectionDifference(const AccountSet &other) const;
};

// "Account.sys": one section per account set plus "$SYSTEM". The file is
// read afresh for every use and written with mode 0600.
class AccountFile {
public:
    static QString defaultPath();
    static const QString &systemSection();

    explicit AccountFile(const QString &path = defaultPath());
    bool exists() const;
    const QString &path() const { return path_; }

    // Every account-set section in file order; onlyShown keeps those whose
    // "ShowAcc" is true (a missing key counts as false).
    QStringList names(bool onlyShown) const;
    bool contains(const QString &name) const;
    AccountSet read(const QString &name) const;
    void write(const AccountSet &set);
    void remove(const QString &name);

    QString defaultAccount() const;
    void setDefaultAccount(const QString &name);
    void setLastUser(const QString &name, const QString &user);

private:
    void save();
    QString path_;
    IniFile ini_;
};

} // namespace storeroom
