#include "StockJournal.h"

#include "AccountingPeriod.h"
#include "StockTypes.h"

#include <QRegularExpression>

namespace storeroom {

namespace {

PositionKey keyOf(const Row &r)
{
    return {r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("Unit"))};
}

} // namespace

bool StockJournal::narrowsPositionsOnly(const QString &extraWhere)
{
    static const QRegularExpression qualified(QStringLiteral("\\b(\\w+)\\s*\\.\\s*(\\w+)"));
    static const QRegularExpression journalColumn(
        QStringLiteral("\\b(fdate|inoutid|qty|price|amount|costprice|costamt|pbillno|pitemno|provno|billkind|gdsinno|idir)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString rest = extraWhere;
    for (auto it = qualified.globalMatch(extraWhere); it.hasNext();) {
        const auto m = it.next();
        const QString alias = m.captured(1).toLower();
        const QString column = m.captured(2).toLower();
        const bool position = alias == QLatin1String("g")
                              && (column == QLatin1String("deptid") || column == QLatin1String("goodsid")
                                  || column == QLatin1String("unit"));
        if (!position && alias != QLatin1String("gd")) return false;
        rest.replace(m.captured(0), QStringLiteral(" "));
    }
    // An unqualified journal column (or the kinds' alias k) is not a position's.
    return !journalColumn.match(rest).hasMatch() && !rest.contains(QRegularExpression(QStringLiteral("\\bk\\b")));
}

std::optional<StockJournal::ClosedBase> StockJournal::closedBaseBefore(const QDateTime &before)
{
    const auto setting = db_.selectOne(QStringLiteral("select YearMth, ChkoutDay from sysSetting order by SysId limit 1"));
    if (!setting) return std::nullopt;
    QString ym = setting->text(QStringLiteral("YearMth")).trimmed();
    const int closingDay = int(setting->integer(QStringLiteral("ChkoutDay")));
    if (!AccountingPeriod::isValidYearMonth(ym)) return std::nullopt;
    // Closed months stay closed: nothing dated before their end is booked
    // or taken back, so their closing balances are the journal's sums.
    for (int step = 0; step < 1200; ++step) {
        const QDateTime end = AccountingPeriod::of(ym, closingDay).end;
        if (end <= before) {
            // Uses ix_MonthGoods (YearMth, ...): one index probe.
            if (!db_.selectOne(QStringLiteral("select 1 from MonthGoods where YearMth = ? limit 1"), {ym}))
                return std::nullopt;
            return ClosedBase{ym, end};
        }
        ym = AccountingPeriod::previous(ym);
        if (!AccountingPeriod::isValidYearMonth(ym)) break;
    }
    return std::nullopt;
}

void StockJournal::addMovements(QMap<PositionKey, Balance> &out, const QDateTime &from, const QDateTime &begin,
                                const QDateTime &end, const QString &extraWhere, const QVariantList &params,
                                bool directInOut)
{
    QVariantList all{begin};
    if (from.isValid()) all << from;
    all << end;
    all += params;
    // With a lower bound the date range reads ix_GoodsInout_date (Fdate), so
    // the work follows the movements since the base, not the whole journal
    // (checked with EXPLAIN QUERY PLAN / EXPLAIN ANALYZE).
    const RowSet rows = db_.select(
        QStringLiteral("select g.Deptid, g.Goodsid, g.Unit, k.idir, "
                       "case when g.Fdate < ? then 0 else 1 end inperiod, "
                       "sum(g.Qty) qty, sum(g.costAmt) amount "
                       "from GoodsInout g join inoutkinds k on k.Inoutid = g.inoutid "
                       "left join Goods gd on gd.Goodsid = g.Goodsid "
                       "where %1 g.Fdate < ? %2 "
                       "group by 1, 2, 3, 4, 5")
            .arg(from.isValid() ? QStringLiteral("g.Fdate >= ? and") : QString(), extraWhere),
        all);
    for (const Row &r : rows) {
        const int dir = int(r.integer(QStringLiteral("idir")));
        const bool inPeriod = r.integer(QStringLiteral("inperiod")) == 1;
        if (dir == 0 && (!directInOut || !inPeriod)) continue;
        Balance &b = out[keyOf(r)];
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
}

QMap<PositionKey, Balance> StockJournal::journalBalances(const QDateTime &begin, const QDateTime &end,
                                                         const QString &extraWhere, const QVariantList &params,
                                                         bool directInOut)
{
    QMap<PositionKey, Balance> out;
    addMovements(out, {}, begin, end, extraWhere, params, directInOut);
    return out;
}

QMap<PositionKey, Balance> StockJournal::balances(const QDateTime &begin, const QDateTime &end,
                                                  const QString &extraWhere, const QVariantList &params,
                                                  bool directInOut)
{
    const std::optional<ClosedBase> base =
        narrowsPositionsOnly(extraWhere) ? closedBaseBefore(begin) : std::nullopt;
    if (!base) return journalBalances(begin, end, extraWhere, params, directInOut);
    QMap<PositionKey, Balance> out;
    QVariantList all{base->yearMonth};
    all += params;
    // ix_MonthGoods (YearMth, Deptid, Goodsid): the closed month's rows only.
    const RowSet rows = db_.select(QStringLiteral("select g.Deptid, g.Goodsid, g.Unit, g.QmQty, g.QmAmount from MonthGoods g "
                                                  "left join Goods gd on gd.Goodsid = g.Goodsid where g.YearMth = ? %1")
                                       .arg(extraWhere),
                                   all);
    for (const Row &r : rows) {
        Balance &b = out[keyOf(r)];
        b.qcQty += r.decimal(QStringLiteral("QmQty")).rounded(4);
        b.qcAmount += r.decimal(QStringLiteral("QmAmount")).rounded(4);
    }
    addMovements(out, base->end, begin, end, extraWhere, params, directInOut);
    return out;
}

QMap<PositionKey, Balance> StockJournal::lotBalances(const QString &extraWhere, const QVariantList &params)
{
    // Lots holding stock come from the partial index ix_GoodsStock_open
    // (Qty <> 0), stranded values from ix_GoodsStock_stranded; emptied lots,
    // which pile up with history, are never read.
    QVariantList all = params;
    all += params;
    const RowSet rows = db_.select(
        QStringLiteral("select Deptid, Goodsid, Unit, sum(Qty) qty, sum(Amount) amount from ("
                       "select g.Deptid, g.Goodsid, g.Unit, g.Qty, g.Amount from GoodsStock g "
                       "left join Goods gd on gd.Goodsid = g.Goodsid where g.Qty <> 0 %1 "
                       "union all "
                       "select g.Deptid, g.Goodsid, g.Unit, g.Qty, g.Amount from GoodsStock g "
                       "left join Goods gd on gd.Goodsid = g.Goodsid where g.Qty = 0 and g.Amount <> 0 %1"
                       ") s group by Deptid, Goodsid, Unit")
            .arg(extraWhere),
        all);
    QMap<PositionKey, Balance> out;
    for (const Row &r : rows) {
        Balance &b = out[keyOf(r)];
        b.qcQty += r.decimal(QStringLiteral("qty")).rounded(4);
        b.qcAmount += r.decimal(QStringLiteral("amount")).rounded(4);
    }
    return out;
}

bool StockJournal::hasMovementsFrom(const QDateTime &moment)
{
    // One probe of ix_GoodsInout_date.
    return db_.selectOne(QStringLiteral("select 1 from GoodsInout where Fdate >= ? limit 1"), {moment}).has_value();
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
