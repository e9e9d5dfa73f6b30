#pragma once

#include "Database.h"

class QSqlError;
class QSqlQuery;

namespace storeroom {

// Shared by the account set's connection and the outside databases.

// A failed statement's reason: the server's own text, else the driver's.
QString sqlErrorText(const QSqlError &error);
// Every row of an executed query; columns are found by name without regard to case.
RowSet readRows(QSqlQuery &query);

} // namespace storeroom
