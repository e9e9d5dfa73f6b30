/*
 * Read-only stock queries: prices for goods, stock balances as of a date, per-position in/out sums
 * over a range, and one goods' journal with a running balance. Each method opens a Transaction and
 * loads StockSettings for the price rounding, and the balance-based ones take their numbers from
 * StockJournal::balances narrowed by filterSql. Prices are always amount divided by quantity, with
 * zero used when the quantity is zero.
 */
#include "StockEngine.h"
#include "StockJournal.h"
#include "StockRows.h"

#include <algorithm>

namespace storeroom {

namespace {

// A zero quantity gives price zero instead of dividing. Example: amount 10, qty 4, 2 decimals
// gives 2.50.
QVariant priceOf(Decimal amount, Decimal qty, int decimals)
{
    return (qty.isZero() ? Decimal() : Decimal::divide(amount, qty, decimals)).toVariant();
}

void requireRange(const QDate &from, const QDate &to)
{
    // Both dates must be valid, and from may not come after to. An equal from and to covers one
    // day.
    if (!from.isValid() || !to.isValid()) throw Refusal(QStringLiteral("查询日期不能为空!"));
    if (to < from) throw Refusal(QStringLiteral("开始日期大于终止日期 !"));
}

} // namespace

// Returns zero when the goods is unknown. Every other result is rounded to the configured price
// decimals.
Decimal StockEngine::goodsPrice(const QString &goodsId, int kind, const QString &deptId)
{
    Transaction tx(db_);
    const StockSettings s = StockSettings::load(db_);
    const auto goods = db_.selectOne(QStringLiteral("select Goodsid, MaxPchPrice from Goods where lower(Goodsid) = lower(?)"),
                                     {goodsId.trimmed()});
    if (!goods) return Decimal();
    // Later queries use the stored Goodsid with exact equality, so the code is taken from the
    // Goods row and not from the caller's spelling.
    const QString code = goods->text(QStringLiteral("Goodsid"));
    const Decimal listPrice = goods->decimal(QStringLiteral("MaxPchPrice")).rounded(s.priceDecimals);
    Decimal price;
    if (kind == 0) {
        // Purchase: the last price paid, else the goods' purchase price.
        const QVariant last = db_.scalar(
            QStringLiteral("select Price from GoodsInout where Goodsid = ? and inoutid = 4 "
                           "and (? = '' or lower(Deptid) = lower(?)) order by Fdate desc, gdsinno desc limit 1"),
            {code, deptId.trimmed(), deptId.trimmed()});
        price = last.isValid() ? Decimal::fromVariant(last) : listPrice;
    } else {
        // priceMode 1 puts the newest lot with stock first, and other modes put the oldest first.
        // The lot order affects only the first-lot price below.
        const RowSet lots = db_.select(
            QStringLiteral("select Qty, Price, Amount from GoodsStock where Goodsid = ? and lower(Deptid) = lower(?) "
                           "and Qty > 0 order by FDate %1, stkno %1")
                .arg(s.priceMode == 1 ? QStringLiteral("desc") : QStringLiteral("asc")),
            {code, deptId.trimmed()});
        // When no lot holds stock, the price of the newest lot is used even if it is empty. With
        // no lots at all, the list price is used.
        if (lots.isEmpty()) {
            const QVariant last = db_.scalar(
                QStringLiteral("select Price from GoodsStock where Goodsid = ? and lower(Deptid) = lower(?) "
                               "order by FDate desc, stkno desc limit 1"),
                {code, deptId.trimmed()});
            price = last.isValid() ? Decimal::fromVariant(last) : listPrice;
        } else if (s.priceMode == 2) {
            // Weighted average. Example: lots of 10 worth 50 and 30 worth 180 give 230 / 40 =
            // 5.75.
            Decimal qty, amount;
            for (const Row &r : lots) {
                qty += r.decimal(QStringLiteral("Qty")).rounded(4);
                amount += r.decimal(QStringLiteral("Amount")).rounded(4);
            }
            price = Decimal::divide(amount, qty, s.priceDecimals);
        } else {
            // Any mode other than 2 takes the price of the first lot in the order chosen above.
            price = lots[0].decimal(QStringLiteral("Price"));
        }
    }
    tx.commit();
    return price.rounded(s.priceDecimals);
}

RowSet StockEngine::queryStock(const QDate &from, const QDate &to, const StockFilter &filter, bool hideZero)
{
    // Only to decides the balances; from is only checked for validity.
    requireRange(from, to);
    Transaction tx(db_);
    const StockSettings s = StockSettings::load(db_);
    const FilterSql f = filterSql(db_, filter);
    // end is the start of the day after to, so the balance includes all of that day's moves.
    const QDateTime end = to.addDays(1).startOfDay();
    // For today the lots hold the answer; for a past day the lots less what
    // came after, or a closed month plus what came after it, whichever is nearer.
    const auto balances = StockJournal(db_).balances(end, end, f.where, f.params);
    RowSetBuilder out({QStringLiteral("Deptid"), QStringLiteral("DeptName"), QStringLiteral("Goodsid"),
                       QStringLiteral("GoodsName"), QStringLiteral("Specs"), QStringLiteral("Pdcaddr"),
                       QStringLiteral("Unit"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount")});
    // Goods sorted as the positions sort their goods within a department:
    // one forward walk per department finds every name, where a hash
    // look-up per position cost a seventh of the query.
    QVector<std::pair<QString, Row>> goods;
    for (const Row &r : db_.select(QStringLiteral("select Goodsid, CName, Specs, Pdcaddr from Goods")))
        goods.append({r.text(QStringLiteral("Goodsid")), r});
    // Sorted with the same QString::compare used in the walk below, so that the forward walk and
    // the sort agree on order.
    std::sort(goods.begin(), goods.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QHash<QString, QString> depts;
    for (const Row &r : db_.select(QStringLiteral("select DepartId, CName from Depart")))
        depts.insert(r.text(QStringLiteral("DepartId")), r.text(QStringLiteral("CName")));
    // Points at the department inside the balances map's key, which stays valid while balances
    // lives.
    const QString *dept = nullptr;
    QString deptName;
    auto next = goods.cbegin();
    const Row none;
    for (auto it = balances.begin(); it != balances.end(); ++it) {
        const Decimal qty = it.value().qcQty;
        const Decimal amount = it.value().qcAmount;
        // hideZero drops a position with zero quantity even when its amount is not zero. Without
        // hideZero, only positions where both are zero are dropped.
        if (hideZero && qty.isZero()) continue;
        if (qty.isZero() && amount.isZero()) continue;
        const PositionKey &key = it.key();
        if (!dept || *dept != key.dept) {
            dept = &key.dept;
            deptName = depts.value(key.dept);
            // A new department restarts the goods walk from the beginning, because goods order
            // holds only within one department.
            next = goods.cbegin();
        }
        while (next != goods.cend() && next->first.compare(key.goods) < 0) ++next;
        // Goods missing from Goods get an empty row, so the name, Specs and Pdcaddr columns come
        // out empty.
        const Row &g = next != goods.cend() && next->first == key.goods ? next->second : none;
        // value(1..3) are CName, Specs and Pdcaddr by their position in the select above.
        out.add({key.dept, deptName, key.goods, g.value(1), g.value(2), g.value(3), key.unit, qty.toVariant(),
                 priceOf(amount, qty, s.priceDecimals), amount.toVariant()});
    }
    tx.commit();
    return out.take();
}

RowSet StockEngine::goodsInoutSum(const QDate &from, const QDate &to, const StockFilter &filter, bool directInOut)
{
    requireRange(from, to);
    Transaction tx(db_);
    const StockSettings s = StockSettings::load(db_);
    const FilterSql f = filterSql(db_, filter);
    // Covers from 00:00 up to the start of the day after to. directInOut is passed through to
    // StockJournal unchanged.
    const auto balances =
        StockJournal(db_).balances(from.startOfDay(), to.addDays(1).startOfDay(), f.where, f.params, directInOut);
    // The rows are built here in the order of the positions; nothing else
    // reads them, so they need no work table.
    RowSetBuilder out({QStringLiteral("deptid"), QStringLiteral("Goodsid"), QStringLiteral("Unit"), QStringLiteral("QcQty"),
                       QStringLiteral("QcAmount"), QStringLiteral("InQty"), QStringLiteral("inAmount"),
                       QStringLiteral("OutQty"), QStringLiteral("OutAmount"), QStringLiteral("QmQty"),
                       QStringLiteral("QmAmount"), QStringLiteral("Price")});
    for (auto it = balances.begin(); it != balances.end(); ++it) {
        const Balance &b = it.value();
        // Positions that Balance counts as empty are left out of the result.
        if (b.isEmpty()) continue;
        out.add({it.key().dept, it.key().goods, it.key().unit, b.qcQty.toVariant(), b.qcAmount.toVariant(),
                 b.inQty.toVariant(), b.inAmount.toVariant(), b.outQty.toVariant(), b.outAmount.toVariant(),
                 b.qmQty().toVariant(), b.qmAmount().toVariant(), priceOf(b.qmAmount(), b.qmQty(), s.priceDecimals)});
    }
    tx.commit();
    return out.take();
}

RowSet StockEngine::queryGoodsInout(const QString &goodsId, const QDate &from, const QDate &to)
{
    requireRange(from, to);
    Transaction tx(db_);
    const StockSettings s = StockSettings::load(db_);
    const QDateTime begin = from.startOfDay();
    const QDateTime end = to.addDays(1).startOfDay();
    RowSetBuilder out({QStringLiteral("Fdate"), QStringLiteral("Deptid"), QStringLiteral("DeptName"),
                       QStringLiteral("inoutid"), QStringLiteral("Remark"), QStringLiteral("pBillNo"),
                       QStringLiteral("inQty"), QStringLiteral("inprice"), QStringLiteral("inAmt"),
                       QStringLiteral("outQty"), QStringLiteral("outprice"), QStringLiteral("outAmt"),
                       QStringLiteral("Qty"), QStringLiteral("Amt"), QStringLiteral("price")});
    // The opening balance is every journal line dated before from, signed by the kind's idir, over
    // all departments.
    const auto opening = db_.selectOne(
        QStringLiteral("select sum(k.idir * g.Qty) qty, sum(k.idir * g.costAmt) amount from GoodsInout g "
                       "join inoutkinds k on k.Inoutid = g.inoutid where lower(g.Goodsid) = lower(?) and g.Fdate < ?"),
        {goodsId.trimmed(), begin});
    Decimal qty = opening->decimal(QStringLiteral("qty")).rounded(4);
    Decimal amount = opening->decimal(QStringLiteral("amount")).rounded(4);
    const QVariant empty;
    // The first row carries the opening balance, dated at the start of from and labelled with a
    // fixed remark.
    out.add({begin, empty, empty, empty, QStringLiteral("期初结存"), empty, empty, empty, empty, empty, empty, empty,
             qty.toVariant(), amount.toVariant(), priceOf(amount, qty, s.priceDecimals)});
    const RowSet moves = db_.select(
        QStringLiteral("select g.Fdate, g.Deptid, d.CName DeptName, g.inoutid, k.Remark, k.idir, g.pBillNo, g.Qty, "
                       "g.costAmt from GoodsInout g join inoutkinds k on k.Inoutid = g.inoutid "
                       "left join Depart d on d.DepartId = g.Deptid "
                       "where lower(g.Goodsid) = lower(?) and g.Fdate >= ? and g.Fdate < ? order by g.Fdate, g.gdsinno"),
        {goodsId.trimmed(), begin, end});
    for (const Row &m : moves) {
        const int dir = int(m.integer(QStringLiteral("idir")));
        const Decimal q = m.decimal(QStringLiteral("Qty")).rounded(4);
        const Decimal a = m.decimal(QStringLiteral("costAmt")).rounded(4);
        const QVariant p = priceOf(a, q, s.priceDecimals);
        const bool in = dir >= 0;
        // A kind with idir 0 shows its line in both the in and out columns, and leaves the running
        // balance unchanged because dir * q is zero.
        const bool outgoing = dir <= 0; // direct issues show on both sides
        // Example: opening 10 worth 50, then an incoming 5 worth 30, gives 15 worth 80 at price
        // 5.33 with 2 decimals.
        qty += dir * q;
        amount += dir * a;
        out.add({m.value(QStringLiteral("Fdate")), m.value(QStringLiteral("Deptid")), m.value(QStringLiteral("DeptName")),
                 m.value(QStringLiteral("inoutid")), m.value(QStringLiteral("Remark")), m.value(QStringLiteral("pBillNo")),
                 in ? q.toVariant() : empty, in ? p : empty, in ? a.toVariant() : empty,
                 outgoing ? q.toVariant() : empty, outgoing ? p : empty, outgoing ? a.toVariant() : empty,
                 qty.toVariant(), amount.toVariant(), priceOf(amount, qty, s.priceDecimals)});
    }
    tx.commit();
    return out.take();
}

} // namespace storeroom
