#pragma once

#include "Database.h"

#include <QString>
#include <functional>
#include <memory>

class QTextStream;

namespace storeroom {

// The connection of the account set named by --account (its "Account.sys"
// entry) or --db (an SQLite file). Throws Refusal for an unknown account set
// and for an SQLite database file that is missing: like the client, the tool
// never leaves an empty database behind.
ConnectionSettings adminConnection(const QString &account, const QString &file);

// Opens that account set; an older schema is refused unless `upgrade` is
// set (then it is backed up and upgraded, progress on err), a newer one always.
std::unique_ptr<Database> openAdminAccount(const QString &account, const QString &file, bool upgrade, QTextStream &err);

// A database failure in Chinese, the driver's own text after it.
QString databaseMessage(const QString &driverText);

// Runs a command and turns its failures into the tool's exit status, the
// reason on stderr: 1 for a refusal, 3 for a database or other failure.
int runWithExitStatus(QTextStream &err, const std::function<int()> &command);

} // namespace storeroom
