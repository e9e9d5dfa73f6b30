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

// Goods (alias gd) are joined only when the narrowing names them: a join per
// movement or lot costs a look-up each.
QString goodsJoin(const QString &extraWhere)
{
    static const QRegularExpression goods(QStringLiteral("\\bgd\\s*\\."), QRegularExpression::CaseInsensitiveOption);
    return goods.match(extraWhere).hasMatch() ? QStringLiteral("left join Goods gd on gd.Goodsid = g.Goodsid ") : QString();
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

std::optional<StockJournal::Base> StockJournal::closedBaseNear(const QDateTime &moment)
{
    const auto setting =
        db_.selectOne(QStringLiteral("select YearMth, ChkoutDay, StartDate from sysSetting order by SysId limit 1"));
    if (!setting) return std::nullopt;
    QString ym = setting->text(QStringLiteral("YearMth")).trimmed();
    const int closingDay = int(setting->integer(QStringLiteral("ChkoutDay")));
    // Closing begins with the month of the start date.
    const QDateTime start = setting->dateTime(QStringLiteral("StartDate"));
    const QString first = start.isValid() ? start.toString(QStringLiteral("yyyyMM")) : QString();
    if (!AccountingPeriod::isValidYearMonth(ym)) return std::nullopt;
    // Closed months stay closed: nothing dated before their end is booked
    // or taken back, so their closing balances are the journal's sums. The
    // closed month ending nearest to `moment` leaves the fewest movements.
    std::optional<Base> best;
    qint64 bestDistance = 0;
    for (int step = 0; step < 1200 && AccountingPeriod::isValidYearMonth(ym) && ym >= first; ++step) {
        const QDateTime end = AccountingPeriod::of(ym, closingDay).end;
        const qint64 distance = std::abs(end.secsTo(moment));
        if (!best || distance < bestDistance) {
            best = Base{ym, end};
            bestDistance = distance;
        }
        if (end <= moment) break; // earlier months end farther away
        ym = AccountingPeriod::previous(ym);
    }
    // Uses ix_MonthGoods (YearMth, ...): one index probe. A month without
    // rows (nothing booked by then, or history from elsewhere) is no base.
    if (!best || !db_.selectOne(QStringLiteral("select 1 from MonthGoods where YearMth = ? limit 1"), {best->yearMonth}))
        return std::nullopt;
    return best;
}

StockJournal::Base StockJournal::nearestBase(const QDateTime &begin, const QDateTime &end)
{
    const Base lots;
    const std::optional<Base> closed = closedBaseNear(begin);
    if (!closed) return lots;
    // From a closed month the movements between its end and the period are
    // read; from the lots those after the period up to the newest one
    // (one probe of ix_GoodsInout_date). The period's own are read either way.
    const QDateTime newest = variantToDateTime(db_.scalar(QStringLiteral("select max(Fdate) from GoodsInout")));
    if (!newest.isValid()) return lots;
    const qint64 lotsSpan = newest >= end ? end.secsTo(newest) : 0;
    const qint64 closedSpan = closed->end < begin ? closed->end.secsTo(begin)
                              : closed->end > end ? end.secsTo(closed->end)
                                                  : 0;
    return lotsSpan < closedSpan ? lots : *closed;
}

void StockJournal::addMovements(QMap<PositionKey, Balance> &out, const std::optional<Base> &base,
                                const QDateTime &begin, const QDateTime &end, const QString &extraWhere,
                                const QVariantList &params, bool directInOut)
{
    // One statement, so that the base and the movements are read from one
    // snapshot even while audits commit (PostgreSQL reads committed data
    // per statement). Its rows: the base's balances, then the movements
    // summed per position, kind and bucket.
    enum Bucket { Before, InPeriod, InPeriodHeld, AfterHeld, FromBase };
    // "Held": already in the base's balances, so not opening stock.
    const QString fromBase = QString::number(FromBase); // a constant: typed as the movements' buckets
    QString baseSql;
    QVariantList all;
    const QString join = goodsJoin(extraWhere);
    if (base && base->isLots()) {
        // Lots holding stock are summed along the partial index
        // ix_GoodsStock_open (Qty <> 0), which is in position order: no sort.
        // Stranded values come ungrouped from ix_GoodsStock_stranded; grouped,
        // SQLite walked all of ix_GoodsStock_pos for the order instead. Emptied
        // lots, which pile up with history, are never read (EXPLAIN QUERY PLAN:
        // "SCAN g USING INDEX ix_GoodsStock_open" / "... ix_GoodsStock_stranded";
        // EXPLAIN ANALYZE: a bitmap scan of the one, an index scan of the other).
        // Sorted, the positions need no search of the map; on PostgreSQL a
        // sort of the grouped rows after its hash aggregate, on SQLite none.
        baseSql = QStringLiteral("select * from (select g.Deptid, g.Goodsid, g.Unit, -1 inoutid, %3 bucket, sum(g.Qty) qty, "
                                 "sum(g.Amount) amount from GoodsStock g %2where g.Qty <> 0 %1 "
                                 "group by g.Deptid, g.Goodsid, g.Unit order by g.Deptid, g.Goodsid, g.Unit) s union all "
                                 "select g.Deptid, g.Goodsid, g.Unit, -1, %3, g.Qty, g.Amount from GoodsStock g %2"
                                 "where g.Qty = 0 and g.Amount <> 0 %1 union all ")
                      .arg(extraWhere, join, fromBase);
        all << params << params;
    } else if (base) {
        // ix_MonthGoods (YearMth, Deptid, Goodsid): the closed month's rows only.
        baseSql = QStringLiteral("select g.Deptid, g.Goodsid, g.Unit, -1 inoutid, %3 bucket, g.QmQty qty, g.QmAmount amount "
                                 "from MonthGoods g %2where g.YearMth = ? %1 union all ")
                      .arg(extraWhere, join, fromBase);
        all << base->yearMonth << params;
    }
    // Bucket: before the period 0, in it 1 (2 when held), after it 3 (read
    // only when held: the journal alone stops at the period's end).
    all << begin << end;
    QString held = QStringLiteral("0");
    QString range = QStringLiteral("g.Fdate < ?");
    if (base && base->isLots()) {
        // The lots hold every movement: those from the period's start on are
        // read. The upper bound changes no result: without it SQLite guessed
        // a one-sided range large and scanned all of ix_GoodsInout_pos for
        // the grouping (EXPLAIN QUERY PLAN with it: "SEARCH g USING INDEX
        // ix_GoodsInout_date (Fdate>? AND Fdate<?)", the max one probe).
        held = QStringLiteral("1");
        range = QStringLiteral("g.Fdate >= ? and g.Fdate <= (select max(Fdate) from GoodsInout)");
        all << begin;
    } else if (base) {
        held = QStringLiteral("case when g.Fdate < ? then 1 else 0 end");
        range = QStringLiteral("g.Fdate >= ? and g.Fdate < ?");
        all << base->end << std::min(begin, base->end) << std::max(end, base->end);
    } else {
        all << end;
    }
    all += params;
    // With a lower bound the date range reads ix_GoodsInout_date (Fdate), so
    // the work follows the movements near the base, not the whole journal
    // (EXPLAIN QUERY PLAN: "SEARCH g USING INDEX ix_GoodsInout_date (Fdate>?
    // AND Fdate<?)"; EXPLAIN ANALYZE: an index scan on the same range). The
    // kinds' directions are applied here, not joined: SQLite put the join's
    // small table outside and re-read the range once per kind.
    QHash<qlonglong, int> direction;
    for (const Row &k : db_.select(QStringLiteral("select Inoutid, idir from inoutkinds")))
        direction.insert(k.integer(QStringLiteral("Inoutid")), int(k.integer(QStringLiteral("idir"))));
    // PostgreSQL grouped the open lots by hashing, whose numeric sums per
    // position cost more than sorting them, or than walking ix_GoodsStock_open
    // in position order as SQLite does (EXPLAIN ANALYZE, 20,000 lots in
    // 10,000 positions: hash aggregate and sort 75 ms; sort and group
    // aggregate 35 ms; index scan and group aggregate 21 ms). Off for this
    // statement only.
    const bool groupWithoutHashing = db_.isPostgres() && base && base->isLots();
    QString hashAggregate;
    if (groupWithoutHashing) {
        hashAggregate = db_.scalar(QStringLiteral("select current_setting('enable_hashagg')")).toString();
        db_.select(QStringLiteral("select set_config('enable_hashagg', 'off', true)"));
    }
    const RowSet rows = db_.select(
        baseSql
            + QStringLiteral("select g.Deptid, g.Goodsid, g.Unit, g.inoutid, "
                             "case when g.Fdate < ? then 0 when g.Fdate < ? then 1 + %1 else 3 end bucket, "
                             "sum(g.Qty) qty, sum(g.costAmt) amount "
                             "from GoodsInout g %4%5"
                             "where %2 %3 "
                             "group by 1, 2, 3, 4, 5")
                  .arg(held, range, extraWhere,
                       // A narrowing may still name the kinds (alias k).
                       narrowsPositionsOnly(extraWhere) ? QString() : QStringLiteral("join inoutkinds k on k.Inoutid = g.inoutid "),
                       join),
        all);
    if (groupWithoutHashing)
        db_.select(QStringLiteral("select set_config('enable_hashagg', ?, true)"), {hashAggregate});
    enum Column { DeptColumn, GoodsColumn, UnitColumn, KindColumn, BucketColumn, QtyColumn, AmountColumn };
    // Positions already met, for the rows of a position that come apart.
    QHash<PositionKey, Balance *> met;
    met.reserve(rows.size());
    for (const Row &r : rows) {
        const int bucket = r.value(BucketColumn).toInt();
        const bool inPeriod = bucket == InPeriod || bucket == InPeriodHeld;
        int dir = 1;
        if (bucket != FromBase) {
            const auto kind = direction.constFind(r.value(KindColumn).toLongLong());
            if (kind == direction.cend()) continue; // a movement of no known kind moves nothing
            dir = *kind;
            if (dir == 0 && !(directInOut && inPeriod)) continue;
        }
        // A hash look-up instead of a search of the map; positions that come
        // in order are appended to it without a search either.
        const PositionKey key{r.value(DeptColumn).toString(), r.value(GoodsColumn).toString(), r.value(UnitColumn).toString()};
        Balance *&slot = met[key];
        if (!slot) slot = out.isEmpty() || out.lastKey() < key ? &*out.insert(out.cend(), key, Balance()) : &out[key];
        Balance &b = *slot;
        const Decimal qty = Decimal::fromVariant(r.value(QtyColumn)).rounded(4);
        const Decimal amount = Decimal::fromVariant(r.value(AmountColumn)).rounded(4);
        if (bucket == FromBase || bucket == Before) {
            b.qcQty += dir * qty;
            b.qcAmount += dir * amount;
        } else if (bucket == InPeriodHeld || bucket == AfterHeld) {
            b.qcQty -= dir * qty;
            b.qcAmount -= dir * amount;
        }
        if (!inPeriod) continue;
        if (dir >= 0) {
            b.inQty += qty;
            b.inAmount += amount;
        }
        if (dir <= 0) { // movements without stock effect count on both sides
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
    addMovements(out, std::nullopt, begin, end, extraWhere, params, directInOut);
    return out;
}

QMap<PositionKey, Balance> StockJournal::balances(const QDateTime &begin, const QDateTime &end,
                                                  const QString &extraWhere, const QVariantList &params,
                                                  bool directInOut)
{
    if (!narrowsPositionsOnly(extraWhere)) return journalBalances(begin, end, extraWhere, params, directInOut);
    QMap<PositionKey, Balance> out;
    addMovements(out, nearestBase(begin, end), begin, end, extraWhere, params, directInOut);
    // A base knows nothing of positions emptied long ago; nor need we.
    out.removeIf([](const auto &entry) { return entry.value().isEmpty(); });
    return out;
}

QMap<PositionKey, Balance> StockJournal::lotBalances(const QString &extraWhere, const QVariantList &params)
{
    // Lots holding stock come from the partial index ix_GoodsStock_open
    // (Qty <> 0), stranded values from ix_GoodsStock_stranded; emptied lots,
    // which pile up with history, are never read (EXPLAIN QUERY PLAN: "SCAN
    // g USING INDEX ix_GoodsStock_open" / "... ix_GoodsStock_stranded";
    // EXPLAIN ANALYZE: a bitmap scan of the one, an index scan of the other).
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
