#include "StockJournal.h"

#include "StockTypes.h"

namespace storeroom {

QMap<PositionKey, Balance> StockJournal::balances(const QDateTime &begin, const QDateTime &end,
                                                  const QString &extraWhere, const QVariantList &params,
                                                  bool directInOut)
{
    QVariantList all{begin, end};
    all += params;
    const RowSet rows = db_.select(
        QStringLiteral("select g.Deptid, g.Goodsid, g.Unit, k.idir, "
                       "case when g.Fdate < ? then 0 else 1 end inperiod, "
                       "sum(g.Qty) qty, sum(g.costAmt) amount "
                       "from GoodsInout g join inoutkinds k on k.Inoutid = g.inoutid "
                       "left join Goods gd on gd.Goodsid = g.Goodsid "
                       "where g.Fdate < ? %1 "
                       "group by 1, 2, 3, 4, 5")
            .arg(extraWhere),
        all);
    QMap<PositionKey, Balance> out;
    for (const Row &r : rows) {
        const int dir = int(r.integer(QStringLiteral("idir")));
        const bool inPeriod = r.integer(QStringLiteral("inperiod")) == 1;
        if (dir == 0 && (!directInOut || !inPeriod)) continue;
        const PositionKey key{r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("Goodsid")),
                              r.text(QStringLiteral("Unit"))};
        Balance &b = out[key];
        const Decimal qty = r.decimal(QStringLiteral("qty")).rounded(4);
        const Decimal amount = r.decimal(QStringLiteral("amount")).rounded(4);
        if (!inPeriod) {
            b.qcQty += dir * qty;
            b.qcAmount += dir * amount;
        } else if (dir > 0) {
            b.inQty += qty;
            b.inAmount += amount;
        } else if (dir < 0) {
            b.outQty += qty;
            b.outAmount += amount;
        } else {
            b.inQty += qty;
            b.inAmount += amount;
            b.outQty += qty;
            b.outAmount += amount;
        }
    }
    return out;
}

FilterSql filterSql(const Database &db, const StockFilter &filter)
{
    FilterSql f;
    const QString escape = QStringLiteral(" escape '\\'");
    if (!filter.deptId.isEmpty()) {
        if (filter.includeSubDepts) {
            f.where += QStringLiteral(" and lower(g.Deptid) like lower(?)") + escape;
            f.params << SqlDialect::escapeLike(filter.deptId) + u'%';
        } else {
            f.where += QStringLiteral(" and lower(g.Deptid) = lower(?)");
            f.params << filter.deptId;
        }
    }
    if (!filter.goodsIds.isEmpty()) {
        QStringList marks;
        for (const QString &code : filter.goodsIds) {
            marks << QStringLiteral("lower(?)");
            f.params << code;
        }
        f.where += QStringLiteral(" and lower(g.Goodsid) in (%1)").arg(marks.join(u','));
    }
    if (!filter.kindPrefix.isEmpty()) {
        f.where += QStringLiteral(" and gd.GoodsKind like ?") + escape;
        f.params << SqlDialect::escapeLike(filter.kindPrefix) + u'%';
    }
    if (!filter.goodsName.isEmpty()) {
        f.where += QStringLiteral(" and gd.CName %1 ?").arg(db.dialect().likeNoCase()) + escape;
        f.params << u'%' + SqlDialect::escapeLike(filter.goodsName) + u'%';
    }
    return f;
}

} // namespace storeroom
