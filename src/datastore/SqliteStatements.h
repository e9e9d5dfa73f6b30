#pragma once

#include "Database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace storeroom {

// Statements on an SQLite account set, run through SQLite's own interface on
// the connection Qt's driver opened. Qt's binding costs about a microsecond
// per value, which made a bill's audit spend more on binding than on SQLite.
// Values go in and come out exactly as Qt's driver binds and reads them, so
// what is stored does not depend on which path wrote it.
class SqliteStatements {
public:
    explicit SqliteStatements(sqlite3 *handle) : handle_(handle) {}
    ~SqliteStatements();
    SqliteStatements(const SqliteStatements &) = delete;
    SqliteStatements &operator=(const SqliteStatements &) = delete;

    // The handle behind a Qt SQLite connection, or null for any other driver.
    static sqlite3 *handleOf(const QSqlDatabase &db);

    // Queries and statements with parameters are prepared once and kept;
    // other statements are prepared for one run (schema changes, pragmas).
    RowSet select(const QString &sql, const QVariantList &params);
    int exec(const QString &sql, const QVariantList &params);

private:
    sqlite3_stmt *statement(const QString &sql, bool keep);
    void bind(sqlite3_stmt *stmt, const QString &sql, const QVariantList &params);
    [[noreturn]] void fail(sqlite3_stmt *stmt, bool keep, const QString &sql);

    sqlite3 *handle_;
    QHash<QString, sqlite3_stmt *> kept_;
};

} // namespace storeroom
