/*
 * Checks typed operator passwords and keeps the choose-a-password mark as a dbinfo row named
 * PasswordToChoose whose value is the user.
 */
#include "OperatorPasswords.h"

#include "PasswordHash.h"

namespace storeroom {

namespace {
const QString kPasswordToChoose = QStringLiteral("PasswordToChoose");
}

bool passwordAccepted(const QString &storedHash, const QString &typed)
{
    // Empty also covers null, so such an operator passes only with an empty entry.
    if (storedHash.isEmpty()) return typed.isEmpty();
    return verifyPassword(storedHash, typed);
}

void markPasswordToChoose(Database &db, const QString &user)
{
    // Deleting first leaves a single mark, so marking another user replaces the previous one.
    db.exec(QStringLiteral("delete from dbinfo where name = ?"), {kPasswordToChoose});
    db.exec(QStringLiteral("insert into dbinfo (name, value) values (?, ?)"), {kPasswordToChoose, user});
}

bool mustChoosePassword(Database &db, const QString &user)
{
    // User names compare without regard to letter case, here and when clearing.
    return db.selectOne(QStringLiteral("select 1 from dbinfo where name = ? and lower(value) = lower(?)"),
                        {kPasswordToChoose, user}).has_value();
}

void clearPasswordToChoose(Database &db, const QString &user)
{
    db.exec(QStringLiteral("delete from dbinfo where name = ? and lower(value) = lower(?)"), {kPasswordToChoose, user});
}

} // namespace storeroom
