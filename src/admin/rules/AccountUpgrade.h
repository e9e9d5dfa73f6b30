#pragma once

#include "Database.h"

#include <QString>
#include <functional>
#include <memory>

namespace storeroom {

// Brings an open account set to the program's schema version the safe way:
// a backup into the app home's "Backup" folder first, then every pending
// step, the version row and a line in the operation log in one transaction.
// Only an operator who may run 系统设置 may do it (empty user: a headless
// tool run by someone who may open the database anyway).
class AccountUpgrade {
public:
    struct Result {
        int from = 0;
        int to = 0;
        QString backupFile; // empty when nothing was to do
    };

    static Result run(Database &db, const QString &accountName, const QString &user = {});

    // Opens a set for a headless tool. An older set is upgraded (backup
    // first, each step told through `say`) when `upgrade` is set, otherwise
    // refused with how to upgrade it; a newer set is always refused.
    static std::unique_ptr<Database> openForTool(const ConnectionSettings &settings, const QString &accountName,
                                                 bool upgrade, const std::function<void(const QString &)> &say);

    // Whether the operator holds the right the upgrade needs.
    static bool mayUpgrade(Database &db, const QString &user);

    // What an older set's administrator is told before the upgrade.
    static QString question(int fromVersion);

    // Where the backup before an upgrade goes: Backup/<set>-v<from>-<time>.<ext>.
    static QString backupPath(const QString &accountName, int fromVersion, Backend backend);
};

} // namespace storeroom
