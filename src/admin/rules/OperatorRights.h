#pragma once

#include "Database.h"

#include <QMap>
#include <QStringList>

namespace storeroom {

// Operators, their module rights and their store-rooms, as the administrator
// changes them. Every change is one transaction that also writes its line to
// the operation log; a refusal (Refusal) carries the text the user sees and
// leaves the database untouched. Passwords are stored as Argon2id hashes.
class OperatorRights {
public:
    // actingUser: the logged-in operator, who is logged as the author and may not delete himself.
    OperatorRights(Database &db, const QString &actingUser);

    static const QString &className(); // "TFmOperatorEd", the log's module class

    // Operators (not the built-in employees): EmpNo, EmpName, posid.
    RowSet operators();
    // Adds an operator for an existing employee; he holds no right until one is granted.
    void addOperator(const QString &code, const QString &password, const QString &confirm);
    void deleteOperator(const QString &code);
    void resetPassword(const QString &code, const QString &password);

    // Stored bits of one operator for one module (0 without a row).
    int rights(const QString &code, int moduleId);
    // Writes the modules whose bits differ from the stored ones; returns how many rows changed.
    int grant(const QString &code, const QMap<int, int> &bitsByModule);
    // all: every store-room; otherwise exactly the codes given (none allows none).
    void setStoreRooms(const QString &code, bool all, const QStringList &storeCodes);
    // Replaces the target's module rights by the source's; store-rooms stay.
    void copyRights(const QString &from, const QString &to);

    // The stored list form: ";" before every code (";01;02").
    static QString storeList(const QStringList &codes);

private:
    bool exists(const QString &code);
    void log(const QString &text, int flag);

    Database &db_;
    QString actingUser_;
};

// The logged-in operator's own password: the old one must match; the new
// hash is stored and returned (for the logon record).
QString changeOwnPassword(Database &db, const QString &user, const QString &storedHash, const QString &oldPassword,
                          const QString &newPassword);
} // namespace storeroom
