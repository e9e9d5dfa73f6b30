#pragma once

#include "Database.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace storeroom {

// Backup and restore of one account-set database. A backup may run while
// workstations work in the set; a restore or deletion is refused while any
// program has the set open.
// - SQLite: "VACUUM INTO" writes a consistent copy; a restore copies the file
//   beside the target, checks it with "PRAGMA integrity_check" and renames it
//   over the target while holding the set's lock (AccountSetLock), so the
//   target name always holds a whole database.
// - PostgreSQL: pg_dump -Fc / pg_restore (connection values go to the tools
//   through their environment, never on the command line); a restore loads
//   into a scratch database, then in one transaction renames the target aside
//   and the scratch in, and drops the old database last. What a killed
//   restore left is finished or rolled back by the next restore (or by
//   recoverInterrupted) and reported.
// Temporary files are private (0600) from their creation; leftovers of
// killed runs are removed by the next run. Nothing existing is overwritten
// unless overwrite is set. Failures throw Refusal with a Chinese text; the
// target is then as it was.
class AccountBackup {
public:
    enum class Kind { Unknown, SQLite, PostgreSQL };

    static void backup(const ConnectionSettings &source, const QString &file, bool overwrite = false);
    // Returns notes about an earlier, interrupted restore that was finished or rolled back.
    static QStringList restore(const QString &file, const ConnectionSettings &target, bool overwrite = false);

    // Finishes or rolls back what a killed restore of the target left behind;
    // returns what was done (empty when nothing was left or the server is out of reach).
    static QStringList recoverInterrupted(const ConnectionSettings &target);

    // Deletes the set's database (SQLite file with its journals, or PostgreSQL
    // database); refused while any program has it open. beforeDrop runs once
    // the set is known to be free, before anything is deleted.
    static void dropDatabase(const ConnectionSettings &target, const std::function<void()> &beforeDrop = {});

    // Called with the name of each step of a restore as it is reached
    // ("checked", "loaded", "aside", "swapped"); lets tests stop a restore there.
    static void setStepHook(std::function<void(const QString &step)> hook);

    // The kind of a backup file by its first bytes.
    static Kind kindOf(const QString &file);
    // Throws Refusal unless the file is a readable, intact backup of an account set.
    static void verify(const QString &file);
    // Whether the target holds an account set already (a file, or a database with tables).
    static bool targetExists(const ConnectionSettings &target);
};

} // namespace storeroom
