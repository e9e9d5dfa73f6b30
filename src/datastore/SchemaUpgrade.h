#pragma once

#include "Database.h"

#include <QStringList>
#include <functional>

namespace storeroom {

// The schema version of an account set and the steps that bring an older set
// to the program's version. Steps live in data/sql/upgrade as NNNN-what.sql
// (NNNN-what.sqlite.sql / NNNN-what.postgres.sql where the backends differ),
// optionally followed by a C++ step of the same number. All pending steps and
// the new version row run in one transaction: a set is either at its old
// version and unchanged, or at the new one, never in between.
class SchemaUpgrade {
public:
    // Version of the schema this program creates and expects.
    static int currentVersion();

    // The set's version: its highest SchemaVersion row, or 1 for a set made
    // before the version table existed (recognised by its tables). Throws
    // Refusal when the database holds no account set.
    static int versionOf(Database &db);

    enum class State { Current, Older, Newer };
    static State stateOf(int version);

    // What the pending steps change, one line per step, for the administrator.
    static QStringList pendingChanges(int fromVersion);

    // "账套版本(…)高于程序版本(…),请升级程序" for a set of that version.
    static QString newerText(int version);

    // Throws Refusal with "账套版本(…)高于程序版本(…),请升级程序" for a set of a
    // newer version and a request to upgrade (naming `how`) for an older one.
    static void requireCurrent(int version, const QString &how);

    // Runs every pending step in one transaction with the new version row.
    // On PostgreSQL an advisory lock makes a second workstation wait for the
    // first and then find nothing left to do. Returns the version the set had.
    // `beforeCommit` (tests) runs inside the transaction after the steps.
    static int upgrade(Database &db, const std::function<void()> &beforeCommit = {});

    // Writes the current version row into a newly created set.
    static void stampNew(Database &db);

private:
    static void writeVersion(Database &db, int version);
};

} // namespace storeroom
