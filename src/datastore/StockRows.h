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

} // namespace storeroom
