#pragma once

#include "Database.h"

struct pg_conn;

namespace storeroom {

// Statements with parameters on a PostgreSQL account set, run through libpq
// on the connection Qt's driver opened. Qt's driver sends each bound value
// as a literal and hands back every row as a result of its own; reading the
// rows cost half of a stock query. Values go in as text and come out as Qt's
// driver reads them, so callers see no difference.
class PostgresStatements {
public:
    explicit PostgresStatements(pg_conn *handle) : handle_(handle) {}
    PostgresStatements(const PostgresStatements &) = delete;
    PostgresStatements &operator=(const PostgresStatements &) = delete;

    // The handle behind a Qt PostgreSQL connection, or null for any other driver.
    static pg_conn *handleOf(const QSqlDatabase &db);
    // True when libpq has found the connection lost (server gone, backend
    // terminated); a null handle counts as lost.
    static bool isBroken(const pg_conn *handle);
    // "?" placeholders outside quotes become $1, $2, ...
    static QString numbered(const QString &sql);

    RowSet select(const QString &sql, const QVariantList &params);
    int exec(const QString &sql, const QVariantList &params);

private:
    struct Result;
    Result run(const QString &sql, const QVariantList &params);
    QByteArray statement(const QString &sql, int paramCount);

    pg_conn *handle_;
    QHash<QString, QByteArray> prepared_; // SQL text -> server-side name
    int named_ = 0;
};

} // namespace storeroom
