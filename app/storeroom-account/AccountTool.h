#pragma once

#include "AccountFile.h"
#include "AccountSetBuilder.h"

#include <QString>

namespace storeroom {

// What the account-set tool creates: one set, as typed on the command line or in its dialog.
struct NewAccountSet {
    QString name;
    QString driver = QStringLiteral("QSQLITE");
    QString server;
    QString database;
    QString user;
    QString password;
    bool demo = false;
    QString adminPassword;
};

// Creates the set (shown at login) and makes the first set of the file the
// default one. Returns where it was created; throws StoreroomError with a
// Chinese message on failure.
QString createAccountSet(const NewAccountSet &request);

// The demo set "演示账套" (SQLite, demo rows) when the file holds no set yet;
// returns false when there was one already.
bool ensureDemoAccountSet();

} // namespace storeroom
