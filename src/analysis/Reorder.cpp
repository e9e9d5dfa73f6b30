/*
 * Turns store-room positions whose total stock is below the goods' minimum into reorder lines,
 * then writes those lines as purchase orders. plan reads stock, quotes and past receipts, and
 * splits the lines by whether a supplier was found. createOrders takes only the lines with a
 * supplier and groups them by supplier and store-room. For each group it writes details and one
 * header inside a single transaction. Both methods go through the same Database the object holds,
 * and createOrders needs a Plan built by plan or shaped like one.
 */
#include "Reorder.h"

#include "AnalysisSql.h"
#include "BillNumbering.h"

#include <QMap>

namespace storeroom {

using namespace analysis;

// The having clause compares the summed stock of a position (store-room, goods, unit) with the
// minimum. A position with several lots is therefore judged on their total.
Reorder::Plan Reorder::plan(const AnalysisFilter &f, const QDateTime &now)
{
    Sql sql;
    sql.add(QStringLiteral("select s.Deptid, s.Goodsid, g.CName, s.Unit, sum(s.Qty) q, g.MinStock, g.MaxStock "
                           "from GoodsStock s join Goods g on g.Goodsid = s.Goodsid where g.MinStock <> 0"));
    matchCode(sql, QStringLiteral("s.Deptid"), f.store);
    matchCode(sql, QStringLiteral("g.GoodsKind"), CodeMatch{f.kind.code, true});
    matchGoods(sql, QStringLiteral("s.Goodsid"), f.goodsIds);
    sql.add(QStringLiteral(" group by s.Deptid, s.Goodsid, g.CName, s.Unit, g.MinStock, g.MaxStock "
                           "having sum(s.Qty) < g.MinStock order by s.Deptid, s.Goodsid"));
    Plan out;
    for (const Row &r : db_.select(sql.text, sql.params)) {
        Line l;
        l.deptId = r.text(QStringLiteral("Deptid"));
        l.goodsId = r.text(QStringLiteral("Goodsid"));
        l.goodsName = r.text(QStringLiteral("CName"));
        l.unit = r.text(QStringLiteral("Unit"));
        l.stock = r.decimal(QStringLiteral("q")).rounded(4);
        l.minStock = r.decimal(QStringLiteral("MinStock")).rounded(4);
        l.maxStock = r.decimal(QStringLiteral("MaxStock")).rounded(4);
        // Orders up to the larger of maximum and minimum. With min 10, max 50 and stock 4 this
        // gives 46; with max 0, the same stock gives 6.
        l.qty = (l.maxStock > l.minStock ? l.maxStock : l.minStock) - l.stock;
        // Goods codes compare case-insensitively. Among the quotes valid at now, the latest start
        // date wins, then the higher record number.
        const auto quote = db_.selectOne(
            QStringLiteral("select provno, price from providerQuo where lower(goodsid) = lower(?) and stdate <= ? and etdate >= ? "
                           "and provno is not null and provno <> '' order by stdate desc, recno desc"),
            {l.goodsId, now, now});
        // Without a current quote, the last receipt of inoutid 4 on a StockIn bill supplies both
        // supplier and price. With neither, provNo stays empty and the line lands in
        // withoutSupplier.
        if (quote) {
            l.provNo = quote->text(QStringLiteral("provno"));
            l.price = quote->decimal(QStringLiteral("price")).rounded(4);
        } else if (const auto last = db_.selectOne(
                       QStringLiteral("select provno, Price from GoodsInout where Goodsid = ? and inoutid = 4 and billkind = 'StockIn' "
                                      "and provno is not null and provno <> '' order by Fdate desc, gdsinno desc"),
                       {l.goodsId})) {
            l.provNo = last->text(QStringLiteral("provno"));
            l.price = last->decimal(QStringLiteral("Price")).rounded(4);
        }
        (l.provNo.isEmpty() ? out.withoutSupplier : out.lines) << l;
    }
    return out;
}

QStringList Reorder::createOrders(const Plan &plan, const QString &userId, const QDateTime &now)
{
    // QMap keeps its keys sorted by supplier and then store-room, so bills are numbered and
    // returned in that order.
    QMap<QPair<QString, QString>, QVector<Line>> orders;
    for (const Line &l : plan.lines) orders[{l.provNo, l.deptId}] << l;
    const int amountPlaces = places(db_).amount;
    QStringList numbers;
    Transaction tx(db_);
    for (auto it = orders.cbegin(); it != orders.cend(); ++it) {
        const QString billNo = BillNumbering(db_).next(QStringLiteral("Purchase"));
        Decimal qty, amount;
        int item = 0;
        for (const Line &l : it.value()) {
            // Each line amount is qty × price rounded to the configured amount places, so 46 ×
            // 2.35 gives 108.10 at two places. The header totals add these rounded amounts, so
            // they equal the sum of the details.
            const Decimal lineAmount = Decimal::multiply(l.qty, l.price, amountPlaces);
            // ItemNo starts at 1 in each bill because item is pre-incremented and reset per group.
            db_.exec(QStringLiteral("insert into purchaseDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount, curQty, maxqty, minqty) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {billNo, ++item, l.goodsId, l.unit, l.qty.toVariant(), l.price.toVariant(), lineAmount.toVariant(),
                      l.stock.toVariant(), l.maxStock.toVariant(), l.minStock.toVariant()});
            qty += l.qty;
            amount += lineAmount;
        }
        // The header is written after its details, once the totals are known. key.first is the
        // supplier and key.second the store-room. FDate and pDate are both the start of now's day,
        // while CreateTime keeps the full time.
        db_.exec(QStringLiteral("insert into PurChase (BillNo, FDate, Deptid, ProvNo, pDate, iState, GoodsQty, GoodsAmt, "
                                "bTrans, iPayState, Creater, CreateTime, Remark) values (?, ?, ?, ?, ?, 0, ?, ?, 0, 0, ?, ?, ?)"),
                 {billNo, now.date().startOfDay(), it.key().second, it.key().first, now.date().startOfDay(), qty.toVariant(),
                  amount.toVariant(), userId, now, QStringLiteral("低于最低库存,补货建议生成")});
        numbers << billNo;
    }
    // Commit comes only after every group is written. With no supplied lines the loop is skipped
    // and an empty list is returned.
    tx.commit();
    return numbers;
}

} // namespace storeroom
