#pragma once

#include "OutsideDatabase.h"

#include <optional>

namespace storeroom {
class Database;

// The point-of-sale database's connection, kept in the account set's
// rs_interface (one row). The password is stored scrambled like the values
// of "Account.sys", never as typed.
std::optional<OutsideConnection> loadPosConnection(Database &db);
// Writes the one row (inserting it when there is none).
void savePosConnection(Database &db, const OutsideConnection &connection);

} // namespace storeroom
