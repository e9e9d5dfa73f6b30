#pragma once

#include "StockContext.h"

#include <QHash>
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
        // One comparison per field (std::tie makes two where they are equal).
        if (const int c = dept.compare(o.dept)) return c < 0;
        if (const int c = goods.compare(o.goods)) return c < 0;
        return unit.compare(o.unit) < 0;
    }
    bool operator==(const PositionKey &o) const { return dept == o.dept && goods == o.goods && unit == o.unit; }
};

inline size_t qHash(const PositionKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.dept, k.goods, k.unit);
}

// Balances read from the movement journal (never from the lots).
class StockJournal {
public:
    explicit StockJournal(Database &db) : db_(db) {}

    // Movements before `begin` form the opening, those in [begin, end) the
    // in and out. `extraWhere` and `params` narrow the movements (alias g
    // for GoodsInout, gd for Goods). With directInOut, movements without
    // stock effect count both as in and as out.
    // When the narrowing names only positions and goods, the opening starts
    // from the nearer of two exact bases: the closing balances (MonthGoods)
    // of the closed month ending nearest to `begin`, or the lots (stock now)
    // less the movements from `begin` on. Either way the work follows the
    // movements near the period, not the whole history. The result equals
    // journalBalances() without the positions whose figures are all zero.
    QMap<PositionKey, Balance> balances(const QDateTime &begin, const QDateTime &end,
                                        const QString &extraWhere = {}, const QVariantList &params = {},
                                        bool directInOut = false);
    // The same summed over the whole journal, whatever the narrowing; every
    // position booked before `end` is present, even when all its figures are zero.
    QMap<PositionKey, Balance> journalBalances(const QDateTime &begin, const QDateTime &end,
                                               const QString &extraWhere = {}, const QVariantList &params = {},
                                               bool directInOut = false);
    // Stock now, summed from the lots (opening = lot totals; alias g for
    // GoodsStock, gd for Goods). Equals balances(t, t) for any t after the
    // newest movement while the ledger's invariants hold.
    QMap<PositionKey, Balance> lotBalances(const QString &extraWhere = {}, const QVariantList &params = {});
    // True when some movement is dated at or after `moment`.
    bool hasMovementsFrom(const QDateTime &moment);

    // True when `extraWhere` names no journal column but the position's
    // (g.Deptid, g.Goodsid, g.Unit) and the goods' (gd.*), so that it also
    // narrows MonthGoods and GoodsStock.
    static bool narrowsPositionsOnly(const QString &extraWhere);

private:
    // Balances known exactly at some moment: a closed month's MonthGoods
    // (at its end), or the lots (now, after every movement).
    struct Base {
        QString yearMonth; // empty for the lots
        QDateTime end;     // invalid for the lots
        bool isLots() const { return yearMonth.isEmpty(); }
    };
    // The closed month ending nearest to `moment` whose balances are on file.
    std::optional<Base> closedBaseNear(const QDateTime &moment);
    // The base that leaves the fewest movements to read for [begin, end).
    Base nearestBase(const QDateTime &begin, const QDateTime &end);
    // Adds the base's balances and the movements between it and the period
    // (all movements without a base).
    void addMovements(QMap<PositionKey, Balance> &out, const std::optional<Base> &base, const QDateTime &begin,
                      const QDateTime &end, const QString &extraWhere, const QVariantList &params, bool directInOut);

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
