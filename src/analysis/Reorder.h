#pragma once

#include "Analysis.h"

namespace storeroom {

// Reordering goods that fell below their minimum: what to order from whom,
// and the unaudited purchase orders that say so.
class Reorder {
public:
    struct Line {
        QString deptId, goodsId, goodsName, unit, provNo;
        Decimal stock, minStock, maxStock, qty, price;
    };
    struct Plan {
        QVector<Line> lines;          // with a supplier, grouped by supplier and store-room
        QVector<Line> withoutSupplier; // nobody known to order from: listed, never guessed
    };

    explicit Reorder(Database &db) : db_(db) {}

    // Every store-room position below its goods' minimum (a minimum of 0 is
    // none) gets an order up to the maximum (the minimum when no greater
    // maximum is set). The supplier is that of the goods' quote valid at
    // `now`, else that of its last receipt; the price follows the same source.
    Plan plan(const AnalysisFilter &f, const QDateTime &now);
    // One unaudited purchase order per supplier and store-room, in one
    // transaction; returns their numbers.
    QStringList createOrders(const Plan &plan, const QString &userId, const QDateTime &now);

private:
    Database &db_;
};

} // namespace storeroom
