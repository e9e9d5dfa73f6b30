#pragma once

#include <QString>
#include <QVariantList>

namespace storeroom {

// A statement and the values of its "?" placeholders in order.
struct BoundSql {
    QString sql;
    QVariantList params;
};

// Adds a condition (with its own "?" values) to a SELECT: the statement's
// own top-level WHERE condition is kept in parentheses and joined with
// "and"; the condition goes before any top-level GROUP BY, HAVING, ORDER BY
// or LIMIT, and the values are placed where their placeholders now stand.
BoundSql mergeCondition(const BoundSql &statement, const QString &condition, const QVariantList &conditionParams);

} // namespace storeroom
