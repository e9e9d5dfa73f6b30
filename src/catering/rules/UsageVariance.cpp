/*
 * Builds the theoretical-versus-actual usage report from the store database's GoodsInout
 * movements. Two grouped queries run with one parameter list. The first sums each store-room's own
 * movements by bill kind; the second credits StockOut movements to the receiving department named
 * on the StockOut bill. partOf sorts each result row into one of three parts, and add accumulates
 * it into a row keyed by store-room, goods and unit. A final pass derives the actual, variance and
 * percentage figures, looks up each goods name and sorts the rows.
 */
#include "UsageVariance.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace storeroom {
namespace {

// The three column groups of UsageVarianceRow that a movement can add to.
enum class Part { Theoretical, Issued, Stocktake };

struct Key {
    QString store;
    QString goods;
    QString unit;
    // Orders keys for the QMap. The store code is lower-cased when keys are built, so spellings
    // that differ only in case merge into one row.
    bool operator<(const Key &o) const
    {
        return std::tie(store, goods, unit) < std::tie(o.store, o.goods, o.unit);
    }
};

// Bill kinds match case-insensitively. Any kind not listed gives nullopt and its rows are dropped;
// "ToOutlet" is the label the second query gives its own rows.
std::optional<Part> partOf(const QString &billKind)
{
    if (billKind.compare(QLatin1String("RsBill"), Qt::CaseInsensitive) == 0) return Part::Theoretical;
    if (billKind.compare(QLatin1String("StockCheck"), Qt::CaseInsensitive) == 0) return Part::Stocktake;
    for (const char *k : {"StockOut", "StockQum", "StockBack", "ToOutlet"})
        if (billKind.compare(QLatin1String(k), Qt::CaseInsensitive) == 0) return Part::Issued;
    return std::nullopt;
}

void add(UsageVarianceRow &row, Part part, const Decimal &qty, const Decimal &amount)
{
    switch (part) {
    case Part::Theoretical:
        row.theoreticalQty += qty;
        row.theoreticalAmount += amount;
        break;
    case Part::Issued:
        row.issuedQty += qty;
        row.issuedAmount += amount;
        break;
    case Part::Stocktake:
        row.stocktakeQty += qty;
        row.stocktakeAmount += amount;
        break;
    }
}

} // namespace

QVector<UsageVarianceRow> usageVariance(Database &db, const QDate &from, const QDate &to, const QString &storeRoom)
{
    // The period is half-open on the day after `to`, so `to` itself is included.
    const QVariantList range{from.startOfDay(), to.addDays(1).startOfDay()};
    const QString store = storeRoom.trimmed();
    // Movements into a store-room count against its usage, the rest for it.
    const QString usage = QStringLiteral("case when k.idir = 1 then -1 else 1 end");

    // The case expression flips the sign of incoming movements. A return of 2 units into a
    // store-room with idir = 1 adds -2 to its issued quantity.
    QString own = QStringLiteral(
        "select g.Deptid store, g.Goodsid, g.Unit, g.billkind, sum(%1 * g.Qty) qty, sum(%1 * g.costAmt) amt "
        "from GoodsInout g join inoutkinds k on k.Inoutid = g.inoutid "
        "where g.Fdate >= ? and g.Fdate < ? and g.billkind in ('RsBill', 'StockOut', 'StockQum', 'StockBack', 'StockCheck')").arg(usage);
    // Skips StockOut bills with no receiving department, and bills whose receiving department is
    // the issuing one, so such movements are not credited twice.
    QString toOutlet = QStringLiteral(
        "select o.AccDeptid store, g.Goodsid, g.Unit, 'ToOutlet' billkind, sum(%1 * g.Qty) qty, sum(%1 * g.costAmt) amt "
        "from GoodsInout g join inoutkinds k on k.Inoutid = g.inoutid join StockOut o on o.BillNo = g.pBillNo "
        "where g.Fdate >= ? and g.Fdate < ? and g.billkind = 'StockOut' and o.AccDeptid is not null and o.AccDeptid <> '' "
        "and lower(o.AccDeptid) <> lower(g.Deptid)").arg(usage);
    // Both queries take the two dates and, when a store-room is given, its code, so one parameter
    // list serves both.
    QVariantList params = range;
    if (!store.isEmpty()) {
        // The own-movements query filters on the issuing department; the second query filters on
        // the receiving one.
        own += QStringLiteral(" and lower(g.Deptid) = lower(?)");
        toOutlet += QStringLiteral(" and lower(o.AccDeptid) = lower(?)");
        params << store;
    }
    own += QStringLiteral(" group by g.Deptid, g.Goodsid, g.Unit, g.billkind");
    toOutlet += QStringLiteral(" group by o.AccDeptid, g.Goodsid, g.Unit");

    QMap<Key, UsageVarianceRow> rows;
    QSet<QString> sellingStores; // lower-case codes of the store-rooms that posted sales
    for (const QString &sql : {own, toOutlet}) {
        for (const Row &r : db.select(sql, params)) {
            const auto part = partOf(r.text(QStringLiteral("billkind")));
            if (!part) continue;
            const Key key{r.text(QStringLiteral("store")).trimmed().toLower(), r.text(QStringLiteral("Goodsid")).trimmed(),
                          r.text(QStringLiteral("Unit")).trimmed()};
            UsageVarianceRow &row = rows[key];
            // The first row seen for a key fixes how its store-room code is displayed.
            if (row.storeRoom.isEmpty()) {
                row.storeRoom = r.text(QStringLiteral("store")).trimmed();
                row.goodsId = key.goods;
                row.unit = key.unit;
            }
            // Each grouped sum is rounded to 4 decimals before it is added.
            add(row, *part, r.decimal(QStringLiteral("qty")).rounded(4), r.decimal(QStringLiteral("amt")).rounded(4));
            // Only posted sales mark a store-room as selling.
            if (*part == Part::Theoretical) sellingStores.insert(key.store);
        }
    }

    QVector<UsageVarianceRow> result;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        // Without a store-room filter, only store-rooms with posted sales are reported. With a
        // filter, the chosen store-room is reported even when it has no sales.
        if (store.isEmpty() && !sellingStores.contains(it.key().store)) continue;
        UsageVarianceRow row = it.value();
        row.actualQty = row.theoreticalQty + row.issuedQty + row.stocktakeQty;
        row.actualAmount = row.theoreticalAmount + row.issuedAmount + row.stocktakeAmount;
        // Rows whose actual quantity, theoretical quantity and actual amount are all zero are left
        // out.
        if (row.actualQty.isZero() && row.theoreticalQty.isZero() && row.actualAmount.isZero()) continue;
        row.varianceQty = row.actualQty - row.theoreticalQty;
        row.varianceAmount = row.actualAmount - row.theoreticalAmount;
        // For a theoretical quantity of 10 and an actual of 12, the variance is 2 and the
        // percentage is 2 × 100 / 10 = 20.00. Without a theoretical quantity the percentage stays
        // empty.
        if (!row.theoreticalQty.isZero())
            row.variancePercent = Decimal::divide(Decimal::multiply(row.varianceQty, Decimal(100), 4), row.theoreticalQty, 2);
        // The name is looked up once per reported row, ignoring case, and stays empty for unknown
        // goods.
        const auto goods = db.selectOne(QStringLiteral("select CName from Goods where lower(Goodsid) = lower(?)"), {row.goodsId});
        if (goods) row.goodsName = goods->text(QStringLiteral("CName"));
        result << row;
    }
    // Sorts by variance amount, largest first, then by variance quantity, largest first. Remaining
    // ties go ascending by store-room and then goods id.
    std::stable_sort(result.begin(), result.end(), [](const UsageVarianceRow &a, const UsageVarianceRow &b) {
        if (a.varianceAmount != b.varianceAmount) return b.varianceAmount < a.varianceAmount;
        if (a.varianceQty != b.varianceQty) return b.varianceQty < a.varianceQty;
        return std::tie(a.storeRoom, a.goodsId) < std::tie(b.storeRoom, b.goodsId);
    });
    return result;
}

} // namespace storeroom
