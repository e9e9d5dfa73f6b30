#pragma once

#include <QString>

namespace storeroom {

// Salted Argon2id hashes (libsodium) for operator passwords and the
// account-management password. An empty password is hashed like any other.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &stored, const QString &password);

} // namespace storeroom
