#pragma once

#include "AccountFile.h"

#include <QString>

namespace storeroom {

// Account sets by name: backup, restore ("install from backup"), deletion,
// and the account-management password.
namespace AccountSets {

// Backs up the named set into file; an existing file only with overwrite.
void backup(const AccountFile &file, const QString &name, const QString &backupFile, bool overwrite = false);

// Restores a backup as the set target.name. When the file already holds a set
// of that name, its database is replaced only with overwrite, and only while
// no program has it open; otherwise the section is written from target (an
// SQLite set without a file name gets one in the app home). Returns where the
// set now lives; notes (when given) receive what was done about an earlier,
// interrupted restore.
QString restore(AccountFile &file, const QString &backupFile, AccountSet target, bool overwrite = false,
                QStringList *notes = nullptr);

// Removes the set's section; with dropDatabase also its SQLite file or
// PostgreSQL database. Deleting the database is refused, before anything is
// removed, while any program has the set open; otherwise the section goes
// even when the deletion fails, which is then reported.
void remove(AccountFile &file, const QString &name, bool dropDatabase);

// The account-management password, kept as a salted hash in a per-user
// file (mode 0600). There is no built-in password: until one is set, the
// management window asks to choose one.
class ManagerPassword {
public:
    explicit ManagerPassword(const QString &path = defaultPath());
    static QString defaultPath();
    bool isSet() const;
    bool accepts(const QString &typed) const;
    // Stores a new password (refuses an empty one).
    void set(const QString &password);

private:
    QString path_;
};

} // namespace AccountSets

} // namespace storeroom
