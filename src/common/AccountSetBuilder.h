#pragma once

#include "AccountFile.h"
#include "Database.h"

namespace storeroom {

// Creates account sets: the database (an SQLite file or a PostgreSQL
// database), its tables and seed rows, optionally the demo rows, and the
// section in "Account.sys".
class AccountSetBuilder {
public:
    struct Options {
        bool demo = false;
        QString adminPassword;   // the administrator's first password (empty by default)
    };

    // Seed rows plus the administrator's password hash and the start date.
    static void seed(Database &db, bool demo, const QString &adminPassword = {});

    // Creates the database of the set and writes its section. Refuses a name
    // that exists already or a database that already holds tables.
    // Returns a description of where the set was created.
    static QString create(AccountFile &file, AccountSet set, const Options &options);

    // File name of a new SQLite set; a set named in Chinese gets an ASCII
    // file name derived from its name, which any tool can open.
    static QString defaultSqliteFileName(const QString &setName);

    // Database names are restricted so they can be used as identifiers.
    static bool isValidDatabaseName(const QString &name);

private:
    // Writes the set's section and reads it back; throws StoreroomError (and
    // removes the section) when a connection value does not come back as given.
    static void writeAndReadBack(AccountFile &file, const AccountSet &set);
};

} // namespace storeroom
