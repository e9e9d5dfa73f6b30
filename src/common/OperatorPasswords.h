#pragma once

#include "Database.h"

namespace storeroom {

// An operator without a stored password (empty or null) passes with an empty
// entry; any other stored value must be a hash the entry verifies against.
bool passwordAccepted(const QString &storedHash, const QString &typed);

// A new account set (not the demo) marks its administrator until he has
// chosen a password; his first login asks for one before the main window opens.
void markPasswordToChoose(Database &db, const QString &user);
bool mustChoosePassword(Database &db, const QString &user);
void clearPasswordToChoose(Database &db, const QString &user);

} // namespace storeroom
