/*
 * Fills one demo day with bills inside a single transaction. Two helpers build the bill lines, one
 * from a supplier's quoted goods and one from the lots currently in stock. addBill numbers each
 * bill, writes its detail lines and then its head with the totals. create writes the two receipts
 * and the first issue and has the stock engine audit each one as soon as it is written. This order
 * matters because later bills read their lines from the stock those audits produce. The other
 * bills are left unaudited, the purchase order is marked transferred, and the stocktake is written
 * row by row.
 */
#include "DemoBills.h"

#include "BillNumbering.h"
#include "Database.h"
#include "Decimal.h"
#include "StockEngine.h"

namespace storeroom {

namespace {

// One detail line: goods id, unit, the quantity chosen by the demo and a unit price taken from the
// database.
struct Line {
    QString goods, unit;
    Decimal qty, price;
};

// Used as creator, auditor and transfer operator on every demo bill.
const QString kAdmin = QStringLiteral("admin");

// Parses a literal such as "50" into a Decimal.
Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// Goods quoted by a supplier, with the quoted price.
QList<Line> quoted(Database &db, const QString &provider, int count, const QList<const char *> &quantities)
{
    // Returns at most count lines in goodsid order, or fewer if the supplier has fewer quotes.
    // Quantities cycle by i % quantities.size(), so the list must not be empty when rows come
    // back; with 5 rows and 3 quantities, row 3 gets the first quantity again.
    const RowSet rows = db.select(QStringLiteral("select q.goodsid, g.Unit, q.price from providerQuo q join Goods g on g.Goodsid = q.goodsid "
                                                 "where q.provno = ? order by q.goodsid limit ?"),
                                  {provider, count});
    QList<Line> lines;
    for (int i = 0; i < rows.size(); ++i)
        lines << Line{rows[i].text(QStringLiteral("goodsid")), rows[i].text(QStringLiteral("Unit")),
                      dec(quantities.value(i % quantities.size())), rows[i].decimal(QStringLiteral("price"))};
    return lines;
}

// Lots of a store-room at their price, the first count of them.
QList<Line> fromStock(Database &db, const QString &dept, int count, const QList<const char *> &quantities)
{
    // Reads only lots with Qty > 0, ordered by goods and then stkno, so one goods can appear on
    // several lines. The chosen quantity is not checked against the lot's Qty.
    const RowSet rows = db.select(QStringLiteral("select Goodsid, Unit, Price from GoodsStock where Deptid = ? and Qty > 0 "
                                                 "order by Goodsid, stkno limit ?"),
                                  {dept, count});
    QList<Line> lines;
    for (int i = 0; i < rows.size(); ++i)
        lines << Line{rows[i].text(QStringLiteral("Goodsid")), rows[i].text(QStringLiteral("Unit")),
                      dec(quantities.value(i % quantities.size())), rows[i].decimal(QStringLiteral("Price"))};
    return lines;
}

// The head (columns and values without the totals) and its lines; returns the number.
QString addBill(Database &db, const QString &billType, const QString &table, const QString &detailTable,
                const QStringList &columns, QVariantList values, const QList<Line> &lines, bool withChange = false)
{
    // The bill number is taken before any row is written, so the detail rows and the head share
    // it.
    const QString billNo = BillNumbering(db).next(billType);
    Decimal qty, amount;
    int item = 0;
    for (const Line &l : lines) {
        const Decimal lineAmount = Decimal::multiply(l.qty, l.price, 2);
        qty = qty + l.qty;
        amount = amount + lineAmount;
        // With withChange set, a bchange column with a literal 0 is added. ItemNo is
        // pre-incremented, so items are numbered from 1.
        db.exec(QStringLiteral("insert into %1 (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount%2) values (?, ?, ?, ?, ?, ?, ?%3)")
                    .arg(detailTable, withChange ? QStringLiteral(", bchange") : QString(), withChange ? QStringLiteral(", 0") : QString()),
                {billNo, ++item, l.goods, l.unit, l.qty.toVariant(), l.price.toVariant(), lineAmount.toVariant()});
    }
    // The five fixed columns come first and the caller's columns follow, so columns and values
    // must have the same length and order.
    QStringList names{QStringLiteral("BillNo"), QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt"), QStringLiteral("bTrans"),
                      QStringLiteral("Creater")};
    names << columns;
    // The prepends run in reverse, so values ends up ordered billNo, qty, amount, 0, admin,
    // matching the names list, with bTrans stored as 0.
    values.prepend(kAdmin);
    values.prepend(0);
    values.prepend(amount.toVariant());
    values.prepend(qty.toVariant());
    values.prepend(billNo);
    QStringList marks;
    // One placeholder per column name, so the count follows the names even when the caller adds
    // more columns.
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    db.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(u','), marks.join(u',')), values);
    return billNo;
}

} // namespace

void DemoBills::create(Database &db, const QDateTime &day)
{
    // Every bill of the day is written inside this one transaction and committed at the end.
    Transaction tx(db);
    db.exec(QStringLiteral("update sysSetting set bStart = 1"));
    StockEngine engine(db);
    // Builds the demo day's date at the given hour, exactly on the hour; the time part of day is
    // ignored.
    auto at = [&day](int hour) { return QDateTime(day.date(), QTime(hour, 0)); };
    const QStringList inHead{QStringLiteral("FDate"), QStringLiteral("CreateTime"), QStringLiteral("Deptid"), QStringLiteral("ProvNo"),
                             QStringLiteral("InoutId"), QStringLiteral("Accepter"), QStringLiteral("Remark")};

    const QString receipt1 = addBill(db, QStringLiteral("StockIn"), QStringLiteral("StockIn"), QStringLiteral("StockInDtl"), inHead,
                                     {at(8), at(8), QStringLiteral("01"), QStringLiteral("S001"), 4, QStringLiteral("1001"), QStringLiteral("早市蔬菜到货")},
                                     quoted(db, QStringLiteral("S001"), 6, {"50", "30", "25", "40", "20", "35"}), true);
    // Audited right away so department 01 has stock lots before fromStock reads them for the
    // issue, the move, the return and the back bill.
    engine.auditInStockBill(receipt1, kAdmin);
    const QString receipt2 = addBill(db, QStringLiteral("StockIn"), QStringLiteral("StockIn"), QStringLiteral("StockInDtl"), inHead,
                                     {at(9), at(9), QStringLiteral("02"), QStringLiteral("S003"), 4, QStringLiteral("1002"), QStringLiteral("肉禽到货")},
                                     quoted(db, QStringLiteral("S003"), 5, {"20", "15", "12", "30", "18"}), true);
    // Department 02 gets its lots here, which the second issue and the stocktake later read.
    engine.auditInStockBill(receipt2, kAdmin);

    const QString issue = addBill(db, QStringLiteral("StockOut"), QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"),
                                  {QStringLiteral("FDate"), QStringLiteral("CreateTime"), QStringLiteral("Deptid"), QStringLiteral("AccDeptid"),
                                   QStringLiteral("inoutkind"), QStringLiteral("EmpNo"), QStringLiteral("Remark")},
                                  {at(10), at(10), QStringLiteral("01"), QStringLiteral("0505"), 29, QStringLiteral("1001"), QStringLiteral("中厨房领料")},
                                  fromStock(db, QStringLiteral("01"), 4, {"10", "8", "5", "12"}));
    // Audited before the 01 bills that follow, so the move, return and back bill read stock as it
    // stands after the issue.
    engine.auditStockOutBill(issue, kAdmin);
    // Left unaudited, and its number is discarded because nothing later refers to it.
    addBill(db, QStringLiteral("StockOut"), QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"),
            {QStringLiteral("FDate"), QStringLiteral("CreateTime"), QStringLiteral("Deptid"), QStringLiteral("AccDeptid"),
             QStringLiteral("inoutkind"), QStringLiteral("EmpNo"), QStringLiteral("Remark")},
            {at(14), at(14), QStringLiteral("02"), QStringLiteral("0506"), 29, QStringLiteral("1002"), QStringLiteral("西厨房领料")},
            fromStock(db, QStringLiteral("02"), 3, {"4", "3", "2"}));

    // Moves three 01 lots to 02 but is not audited, so the 02 lots used by the stocktake are
    // unchanged.
    addBill(db, QStringLiteral("StockMove"), QStringLiteral("StockMove"), QStringLiteral("StockMoveDtl"),
            {QStringLiteral("FDate"), QStringLiteral("CreateTime"), QStringLiteral("OutDeptId"), QStringLiteral("InDeptid"),
             QStringLiteral("EmpNo"), QStringLiteral("Remark")},
            {at(11), at(11), QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("1002"), QStringLiteral("厨房仓补货")},
            fromStock(db, QStringLiteral("01"), 3, {"5", "6", "4"}));

    // Draws its lines from supplier S007's quotes rather than from stock, and writes bchange like
    // the receipts.
    addBill(db, QStringLiteral("StockQum"), QStringLiteral("StockQum"), QStringLiteral("StockQumDtl"),
            {QStringLiteral("FDate"), QStringLiteral("CreateTime"), QStringLiteral("Deptid"), QStringLiteral("ProvNo"),
             QStringLiteral("InoutId"), QStringLiteral("EmpNo"), QStringLiteral("recEmpNo"), QStringLiteral("qDeptid"), QStringLiteral("Qid"),
             QStringLiteral("Remark")},
            {at(12), at(12), QStringLiteral("0505"), QStringLiteral("S007"), 7, QStringLiteral("1001"), QStringLiteral("1002"),
             QStringLiteral("01"), 1, QStringLiteral("调料直拨中厨房")},
            quoted(db, QStringLiteral("S007"), 4, {"3", "5", "2", "6"}), true);

    // A single-line return of the first lot in stock at 01, with quantity 2.
    addBill(db, QStringLiteral("StockReturn"), QStringLiteral("StockReturn"), QStringLiteral("StockReturnDtl"),
            {QStringLiteral("FDate"), QStringLiteral("CreateTime"), QStringLiteral("Deptid"), QStringLiteral("ProvNo"),
             QStringLiteral("inoutkind"), QStringLiteral("EmpNo"), QStringLiteral("Remark")},
            {at(15), at(15), QStringLiteral("01"), QStringLiteral("S001"), 32, QStringLiteral("1001"), QStringLiteral("质量不合格退货")},
            fromStock(db, QStringLiteral("01"), 1, {"2"}));

    // A single-line back bill of 1 unit, from the first lot in stock at 01.
    addBill(db, QStringLiteral("StockBack"), QStringLiteral("StockBack"), QStringLiteral("StockBackDtl"),
            {QStringLiteral("FDate"), QStringLiteral("CreateTime"), QStringLiteral("Deptid"), QStringLiteral("backdeptid"),
             QStringLiteral("inoutid"), QStringLiteral("Accepter"), QStringLiteral("Remark")},
            {at(16), at(16), QStringLiteral("01"), QStringLiteral("0505"), 8, QStringLiteral("1001"), QStringLiteral("多领退回")},
            fromStock(db, QStringLiteral("01"), 1, {"1"}));

    // An audited purchase order for the main store, not yet received.
    const QString order = addBill(db, QStringLiteral("Purchase"), QStringLiteral("PurChase"), QStringLiteral("purchaseDtl"),
                                  {QStringLiteral("FDate"), QStringLiteral("CreateTime"), QStringLiteral("Deptid"), QStringLiteral("ProvNo"),
                                   QStringLiteral("EmpNo"), QStringLiteral("iState"), QStringLiteral("iPayState"), QStringLiteral("Remark")},
                                  {at(18).addDays(1), at(13), QStringLiteral("01"), QStringLiteral("S002"), QStringLiteral("1001"), 0, 0,
                                   QStringLiteral("明日果蔬")},
                                  quoted(db, QStringLiteral("S002"), 5, {"30", "20", "25", "15", "40"}));
    // addBill always writes bTrans as 0, so the order is marked transferred afterwards, with admin
    // recorded as the transfer operator.
    db.exec(QStringLiteral("update PurChase set bTrans = 1, Transfer = ? where BillNo = ?"), {kAdmin, order});

    // A stocktake of the kitchen store, one line per lot, counted except the last.
    const QString check = BillNumbering(db).next(QStringLiteral("StockCheck"));
    db.exec(QStringLiteral("insert into StockCheck (BillNo, FDate, CreateTime, DeptId, EmpNo, bTrans, Creater, Remark) "
                           "values (?, ?, ?, '02', '1002', 0, ?, '月末盘点')"),
            {check, at(17), at(17), kAdmin});
    // Unlike fromStock, there is no Qty > 0 filter here, so every lot of 02 is listed, in stkno
    // order.
    const RowSet lots = db.select(QStringLiteral("select Goodsid, Unit, Qty, Price, Amount from GoodsStock where Deptid = '02' order by stkno"));
    for (int i = 0; i < lots.size(); ++i) {
        const Row &lot = lots[i];
        const Decimal book = lot.decimal(QStringLiteral("Qty"));
        const Decimal price = lot.decimal(QStringLiteral("Price"));
        // Four nulls leave the last lot uncounted: no fact quantity, fact price, loss quantity or
        // loss amount.
        QVariantList counted{QVariant(), QVariant(), QVariant(), QVariant()};
        if (i + 1 < lots.size()) {
            // Only the second lot is counted one short. For example, a book quantity of 15 gives
            // FactQty 14, LoQty -1 and loAmt -1 × price. With only one lot, that lot is the last
            // one, so nothing is counted.
            const Decimal fact = i == 1 ? book - dec("1") : book;
            counted = {fact.toVariant(), price.toVariant(), (fact - book).toVariant(), Decimal::multiply(fact - book, price, 2).toVariant()};
        }
        // The 7 book values plus the 4 counted values fill the 11 placeholders.
        db.exec(QStringLiteral("insert into StockCheckDtl (BillNo, ItemNo, Goodsid, Unit, AcQty, AcPrice, AcAmt, FactQty, FactPrice, LoQty, loAmt) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList{check, i + 1, lot.text(QStringLiteral("Goodsid")), lot.text(QStringLiteral("Unit")), book.toVariant(),
                             price.toVariant(), lot.decimal(QStringLiteral("Amount")).toVariant()}
                    + counted);
    }
    tx.commit();
}

} // namespace storeroom
