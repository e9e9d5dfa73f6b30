#pragma once

#include "Database.h"

#include <QString>

namespace storeroom {

// Backup and restore of one account-set database, usable while workstations
// are working in it.
// - SQLite: "VACUUM INTO" writes a consistent copy; a restore copies the file
//   beside the target, checks it with "PRAGMA integrity_check" and only then
//   moves it into place.
// - PostgreSQL: pg_dump -Fc / pg_restore (connection values go to the tools
//   through their environment, never on the command line); a restore loads
//   into a new database and only then replaces the target.
// Nothing existing is overwritten unless overwrite is set. Failures throw
// Refusal with a Chinese text; the target is then as it was.
class AccountBackup {
public:
    enum class Kind { Unknown, SQLite, PostgreSQL };

    static void backup(const ConnectionSettings &source, const QString &file, bool overwrite = false);
    static void restore(const QString &file, const ConnectionSettings &target, bool overwrite = false);

    // The kind of a backup file by its first bytes.
    static Kind kindOf(const QString &file);
    // Throws Refusal unless the file is a readable, intact backup of an account set.
    static void verify(const QString &file);
    // Whether the target holds an account set already (a file, or a database with tables).
    static bool targetExists(const ConnectionSettings &target);
};

} // namespace storeroom
