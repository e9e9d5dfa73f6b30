#pragma once

#include "Database.h"
#include "Decimal.h"

#include <QDate>
#include <QVector>
#include <optional>

namespace storeroom {

// Theoretical against actual usage of one goods item at an outlet's
// store-room over a period. Quantities are in the movement's unit, amounts
// at cost.
struct UsageVarianceRow {
    QString storeRoom;
    QString goodsId;
    QString goodsName;
    QString unit;
    Decimal theoreticalQty; // what the posted sales consumed by their recipes
    Decimal theoreticalAmount;
    Decimal issuedQty; // issued from or to the store-room and direct issues, less department returns
    Decimal issuedAmount;
    Decimal stocktakeQty; // counted losses (+) and gains (-)
    Decimal stocktakeAmount;
    Decimal actualQty; // theoretical + issued + stocktake
    Decimal actualAmount;
    Decimal varianceQty; // actual - theoretical: above zero is a loss
    Decimal varianceAmount;
    std::optional<Decimal> variancePercent; // of the theoretical quantity, 2 decimals; none without one
};

// For the store-rooms that posted sales in [from, to] (or only `storeRoom`),
// per goods and unit: actual usage is everything that left the store-room
// for use (posted sales, issues from it, issues of other store-rooms to it,
// direct issues to it) less department returns into it, corrected by its
// stocktake differences; theoretical usage is the posted sales alone.
// Sorted by the largest loss (variance amount, then quantity) first.
QVector<UsageVarianceRow> usageVariance(Database &db, const QDate &from, const QDate &to, const QString &storeRoom = {});

} // namespace storeroom
