#pragma once

#include "Database.h"

namespace storeroom {

// Builds result sets computed in C++ so they read like query results.
class RowSetBuilder {
public:
    explicit RowSetBuilder(const QStringList &columns);
    void add(const QVector<QVariant> &values);
    RowSet take() { return std::move(set_); }

private:
    RowSet set_;
    std::shared_ptr<QHash<QString, int>> index_;
};

// Writes rows of one table with multi-row inserts, a few hundred rows per
// statement, in the order given (work tables, month balances, a bill's
// movements).
void insertRows(Database &db, const QString &table, const QStringList &columns, const QVector<QVariantList> &rows);
// Sets `columns` of the rows whose `key` matches, many rows per statement.
// Each row holds the key, then the columns' values; `types` names the SQL
// type of the key and of each column.
void updateRows(Database &db, const QString &table, const QString &key, const QStringList &columns,
                const QStringList &types, const QVector<QVariantList> &rows);

} // namespace storeroom
