#pragma once

#include "Database.h"

namespace storeroom {

// One row of the operation log, written on the caller's connection so that it
// commits or rolls back with the change it describes.
void writeOperationLog(Database &db, const QString &user, const QString &text, int flag, const QString &className);

// Empties the operation log, leaving one row that says who emptied it and when.
void clearOperationLog(Database &db, const QString &user, const QString &className);

} // namespace storeroom
