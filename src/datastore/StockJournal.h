#pragma once

#include "StockContext.h"

#include <QMap>

namespace storeroom {

// Opening, in, out and closing of one position over a period.
struct Balance {
    Decimal qcQty, qcAmount, inQty, inAmount, outQty, outAmount;
    Decimal qmQty() const { return qcQty + inQty - outQty; }
    Decimal qmAmount() const { return qcAmount + inAmount - outAmount; }
    bool isEmpty() const
    {
        return qcQty.isZero() && qcAmount.isZero() && inQty.isZero() && inAmount.isZero() && outQty.isZero()
               && outAmount.isZero();
    }
};

struct PositionKey {
    QString dept, goods, unit;
    bool operator<(const PositionKey &o) const
    {
        return std::tie(dept, goods, unit) < std::tie(o.dept, o.goods, o.unit);
    }
};

// Balances read from the movement journal (never from the lots).
class StockJournal {
public:
    explicit StockJournal(Database &db) : db_(db) {}

    // Movements before `begin` form the opening, those in [begin, end) the
    // in and out. `extraWhere` and `params` narrow the movements (alias g
    // for GoodsInout, gd for Goods). With directInOut, movements without
    // stock effect count both as in and as out.
    QMap<PositionKey, Balance> balances(const QDateTime &begin, const QDateTime &end,
                                        const QString &extraWhere = {}, const QVariantList &params = {},
                                        bool directInOut = false);

private:
    Database &db_;
};

// SQL condition and values of a stock filter (alias g for the movement or
// lot table, gd for Goods).
struct FilterSql {
    QString where; // starts with " and " when not empty
    QVariantList params;
};
struct StockFilter;
FilterSql filterSql(const Database &db, const StockFilter &filter);

} // namespace storeroom
