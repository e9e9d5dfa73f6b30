/*
 * Test helpers that seed a database with operators, module rights, departments and goods, and
 * write bills straight into header and detail tables. The read helpers return stock lots and
 * journal rows as short strings or a hash. The StockFixture constructor runs first: it grants
 * rights, resets sysSetting and adds departments 01 to 03 and goods A to C, which the bill helpers
 * refer to. The bill helpers only insert rows; audits go through the engine the fixture holds. The
 * read helpers order rows by key, so equal books give equal strings.
 */
#include "EngineFixture.h"

#include <QCryptographicHash>

namespace storeroom::test {

// Builds a local QDateTime from a date and an hour and minute; seconds are always zero.
QDateTime at(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

namespace {

// Modules for which ensureRights makes sure a ModuleList row exists and that admin and clerk have
// a UserPriv row.
const char *const kForms[] = {"TFmStockIn",    "TFmStockOut",   "TFmStockMove", "TFmStockQum",
                              "TFmStockCheck", "TFmStockRtn",   "TFmStockBack", "TFmQuote",
                              "TFmMonthFoot",  "TFmRepairDb",   "TFmDoBatchMenu"};

// Prints a value at exactly 4 decimal places, so values that differ only beyond the fourth place
// print the same.
QString dec(const QVariant &v)
{
    return Decimal::fromVariant(v).rounded(4).toString(4);
}

} // namespace

// Each insert is guarded by a count, so repeated calls add only the rows that are missing. Userid
// and ModuleName are compared without regard to case.
void StockFixture::ensureRights(Database &db)
{
    if (db.scalar(QStringLiteral("select count(*) from Operator where lower(Userid) = 'clerk'")).toInt() == 0)
        db.exec(QStringLiteral("insert into Operator (Userid, passwd, Creater) values ('clerk', '', 'admin')"));
    // New module ids start at 9000 and skip ids already taken. For example, if 9000 and 9001
    // exist, the first missing form gets 9002, and the search for the next one starts there.
    int next = 9000;
    for (const char *form : kForms) {
        const QString name = QLatin1String(form);
        QVariant id = db.scalar(QStringLiteral("select ModuleId from ModuleList where lower(ModuleName) = lower(?)"), {name});
        // An invalid id means the form has no ModuleList row yet.
        if (!id.isValid()) {
            while (db.scalar(QStringLiteral("select count(*) from ModuleList where ModuleId = ?"), {next}).toInt() > 0) ++next;
            db.exec(QStringLiteral("insert into ModuleList (ModuleId, ParentId, MenuCName, ModuleBpl, ModuleName, Flag, popedom) "
                                   "values (?, 0, ?, 'stockmgr.bpl', ?, 'G', 65535)"),
                    {next, name, name});
            id = next;
        }
        if (db.scalar(QStringLiteral("select count(*) from UserPriv where lower(Userid) = 'admin' and ModuleId = ?"), {id}).toInt() == 0)
            db.exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('admin', ?, 65535)"), {id});
        // A clerk who may open every bill but audit none.
        if (db.scalar(QStringLiteral("select count(*) from UserPriv where lower(Userid) = 'clerk' and ModuleId = ?"), {id}).toInt() == 0)
            db.exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('clerk', ?, 1)"), {id});
    }
}

// The engine acts as admin. ensureRights must run before the settings and the master data are
// written.
StockFixture::StockFixture(Database &db, int priceMode, const QDate &start) : db_(db), engine_(db)
{
    engine_.setOperator(QStringLiteral("admin"));
    ensureRights(db);
    // Marks the books as started at start and sets the price mode. Negative stock starts
    // disallowed and the closing day starts at 0; the setters below change these columns.
    db.exec(QStringLiteral("update sysSetting set bStart = 1, StartDate = ?, PriceMode = ?, bOut = 0, ChkoutDay = 0, "
                           "YearMth = null, pointlen = 2, pointlen2 = 4"),
            {start.startOfDay(), priceMode});
    for (const char *d : {"01", "02", "03"})
        db.exec(QStringLiteral("insert into Depart (DepartId, deptid, CName, bStock) values (?, ?, ?, ?)"),
                {QLatin1String(d), QLatin1String(d), QStringLiteral("仓库") + QLatin1String(d), QString::fromLatin1(d) == QLatin1String("03") ? 0 : 1});
    for (const char *g : {"A", "B", "C"})
        db.exec(QStringLiteral("insert into Goods (Goodsid, GoodsKind, CName, Unit, MaxPchPrice) values (?, '01', ?, 'kg', 1)"),
                {QLatin1String(g), QStringLiteral("物品") + QLatin1String(g)});
}

void StockFixture::setPriceMode(int mode)
{
    // Each setter rewrites a single sysSetting column for every row of that table.
    db_.exec(QStringLiteral("update sysSetting set PriceMode = ?"), {mode});
}

void StockFixture::setNegativeAllowed(bool allowed)
{
    db_.exec(QStringLiteral("update sysSetting set bOut = ?"), {allowed ? 1 : 0});
}

void StockFixture::setClosingDay(int day)
{
    db_.exec(QStringLiteral("update sysSetting set ChkoutDay = ?"), {day});
}

// Writes the details first, numbering ItemNo from 1. Each line's amount is qty × price through
// Decimal::multiply with scale 2, and the header's GoodsQty and GoodsAmt are the sums of those
// values. For example, (A, 10, 2.5) and (B, 5, 1) give amounts 25 and 5, so the header holds 15
// and 30. An empty extraColumn selects the header form without the extra column.
void StockFixture::bill(const QString &table, const QString &detail, const QString &billNo, const QDateTime &date,
                        const QString &deptColumn, const QString &dept, const QVector<BillLine> &lines,
                        const QString &extraColumn, const QVariant &extraValue)
{
    Decimal qty, amount;
    int item = 0;
    for (const BillLine &l : lines) {
        const Decimal q = Decimal::fromDouble(l.qty), p = Decimal::fromDouble(l.price);
        const Decimal a = Decimal::multiply(q, p, 2);
        db_.exec(QStringLiteral("insert into %1 (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values (?, ?, ?, 'kg', ?, ?, ?)")
                     .arg(detail),
                 {billNo, ++item, l.goods, q.toVariant(), p.toVariant(), a.toVariant()});
        qty += q;
        amount += a;
    }
    if (extraColumn.isEmpty())
        db_.exec(QStringLiteral("insert into %1 (BillNo, FDate, %2, GoodsQty, GoodsAmt) values (?, ?, ?, ?, ?)").arg(table, deptColumn),
                 {billNo, date, dept, qty.toVariant(), amount.toVariant()});
    else
        db_.exec(QStringLiteral("insert into %1 (BillNo, FDate, %2, %3, GoodsQty, GoodsAmt) values (?, ?, ?, ?, ?, ?)")
                     .arg(table, deptColumn, extraColumn),
                 {billNo, date, dept, extraValue, qty.toVariant(), amount.toVariant()});
}

void StockFixture::receipt(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines)
{
    bill(QStringLiteral("StockIn"), QStringLiteral("StockInDtl"), billNo, date, QStringLiteral("Deptid"), dept, lines);
}

void StockFixture::issue(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines,
                         int kind)
{
    // An issue stores kind in inoutkind.
    bill(QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"), billNo, date, QStringLiteral("Deptid"), dept, lines,
         QStringLiteral("inoutkind"), kind);
}

void StockFixture::transfer(const QString &billNo, const QDateTime &date, const QString &from, const QString &to,
                            const QVector<BillLine> &lines)
{
    // A transfer stores the sending department in OutDeptId and the receiving one in InDeptid.
    bill(QStringLiteral("StockMove"), QStringLiteral("StockMoveDtl"), billNo, date, QStringLiteral("OutDeptId"), from, lines,
         QStringLiteral("InDeptid"), to);
}

void StockFixture::directIssue(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines)
{
    bill(QStringLiteral("StockQum"), QStringLiteral("StockQumDtl"), billNo, date, QStringLiteral("Deptid"), dept, lines);
}

void StockFixture::supplierReturn(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines)
{
    bill(QStringLiteral("StockReturn"), QStringLiteral("StockReturnDtl"), billNo, date, QStringLiteral("Deptid"), dept, lines);
}

void StockFixture::departmentReturn(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines)
{
    bill(QStringLiteral("StockBack"), QStringLiteral("StockBackDtl"), billNo, date, QStringLiteral("Deptid"), dept, lines);
}

// A count with no counted value stores a null FactQty, and a lot of 0 stores a null stkno.
// FactPrice repeats the book price.
void StockFixture::stocktake(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<Count> &lines)
{
    db_.exec(QStringLiteral("insert into StockCheck (BillNo, FDate, DeptId) values (?, ?, ?)"), {billNo, date, dept});
    int item = 0;
    for (const Count &c : lines) {
        const QVariant counted = c.counted ? Decimal::fromDouble(*c.counted).toVariant() : QVariant(QMetaType(QMetaType::QString));
        db_.exec(QStringLiteral("insert into StockCheckDtl (BillNo, ItemNo, Goodsid, Unit, AcQty, AcPrice, FactQty, FactPrice, stkno) "
                                "values (?, ?, ?, 'kg', ?, ?, ?, ?, ?)"),
                 {billNo, ++item, c.goods, Decimal::fromDouble(c.book).toVariant(), Decimal::fromDouble(c.price).toVariant(),
                  counted, Decimal::fromDouble(c.price).toVariant(),
                  c.lot ? QVariant(c.lot) : QVariant(QMetaType(QMetaType::LongLong))});
    }
}

// Picks the lowest stkno among non-empty lots of that department and goods at exactly that price.
// When there is none, the invalid QVariant converts to 0.
qlonglong StockFixture::lotAt(const QString &dept, const QString &goods, double price)
{
    return db_.scalar(QStringLiteral("select stkno from GoodsStock where Deptid = ? and Goodsid = ? and Price = ? and Qty <> 0 "
                                     "order by stkno limit 1"),
                      {dept, goods, Decimal::fromDouble(price).toVariant()}).toLongLong();
}

// One "inoutid Qty costAmt" entry per movement, in gdsinno order.
QStringList StockFixture::journal(const QString &dept, const QString &goods)
{
    QStringList out;
    for (const Row &r : db_.select(QStringLiteral("select inoutid, Qty, costAmt from GoodsInout where Deptid = ? and Goodsid = ? "
                                                  "order by gdsinno"),
                                   {dept, goods}))
        out << QStringLiteral("%1 %2 %3").arg(r.text(QStringLiteral("inoutid")), Decimal::fromVariant(r.value(1)).toString(-1),
                                              Decimal::fromVariant(r.value(2)).toString(-1));
    return out;
}

// One "qty@price=amount" entry per non-empty lot, ordered by FDate and then stkno.
QStringList StockFixture::lots(const QString &dept, const QString &goods)
{
    QStringList out;
    for (const Row &r : db_.select(QStringLiteral("select Qty, Price, Amount from GoodsStock where Deptid = ? and Goodsid = ? "
                                                  "and Qty <> 0 order by FDate, stkno"),
                                   {dept, goods}))
        out << QStringLiteral("%1@%2=%3").arg(Decimal::fromVariant(r.value(0)).toString(-1),
                                               Decimal::fromVariant(r.value(1)).toString(-1),
                                               Decimal::fromVariant(r.value(2)).toString(-1));
    return out;
}

Decimal StockFixture::stockQty(const QString &dept, const QString &goods)
{
    // Sums every lot of the department and goods, including empty ones, and rounds the total to 4
    // places.
    return Decimal::fromVariant(db_.scalar(QStringLiteral("select sum(Qty) from GoodsStock where Deptid = ? and Goodsid = ?"),
                                           {dept, goods})).rounded(4);
}

Decimal StockFixture::stockAmount(const QString &dept, const QString &goods)
{
    return Decimal::fromVariant(db_.scalar(QStringLiteral("select sum(Amount) from GoodsStock where Deptid = ? and Goodsid = ?"),
                                           {dept, goods})).rounded(4);
}

// SHA-1 over each lot's stkno and its qty, price and amount rounded to 4 places as integer units,
// in stkno order. The row counts and highest keys of GoodsInout and GoodsLotUse are appended in
// plain text, so rows added to either table change the result even when the lots do not change.
QString StockFixture::ledgerFingerprint()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const Row &r : db_.select(QStringLiteral("select stkno, Qty, Price, Amount from GoodsStock order by stkno"))) {
        hash.addData(QByteArray::number(r.value(0).toLongLong()));
        for (int i = 1; i < 4; ++i) hash.addData(QByteArray::number(qlonglong(Decimal::fromVariant(r.value(i)).rounded(4).units())));
    }
    const auto counts = db_.selectOne(QStringLiteral(
        "select (select count(*) from GoodsInout), (select max(gdsinno) from GoodsInout), "
        "(select count(*) from GoodsLotUse), (select max(useno) from GoodsLotUse)"));
    return QString::fromLatin1(hash.result().toHex()) + QStringLiteral(" %1 %2 %3 %4").arg(counts->value(0).toString(),
        counts->value(1).toString(), counts->value(2).toString(), counts->value(3).toString());
}

// Lines prefixed lot, move and use, each ordered by its key, with decimals printed by dec. They
// are joined with newlines so two snapshots can be compared line by line.
QString StockFixture::ledgerSnapshot()
{
    QStringList out;
    for (const Row &r : db_.select(QStringLiteral("select stkno, FDate, Deptid, Goodsid, Unit, Qty, Price, Amount, gdsinno "
                                                  "from GoodsStock order by stkno")))
        out << QStringLiteral("lot %1 %2 %3 %4 %5 %6 %7 %8 %9")
                   .arg(r.text(QStringLiteral("stkno")), r.dateTime(QStringLiteral("FDate")).toString(Qt::ISODate),
                        r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("Unit")),
                        dec(r.value(QStringLiteral("Qty"))), dec(r.value(QStringLiteral("Price"))),
                        dec(r.value(QStringLiteral("Amount"))), r.text(QStringLiteral("gdsinno")));
    for (const Row &r : db_.select(QStringLiteral("select gdsinno, Fdate, Deptid, Goodsid, Unit, inoutid, Qty, Price, Amount, "
                                                  "CostPrice, costAmt, pBillNo, pitemno from GoodsInout order by gdsinno")))
        out << QStringLiteral("move %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
                   .arg(r.text(QStringLiteral("gdsinno")), r.dateTime(QStringLiteral("Fdate")).toString(Qt::ISODate),
                        r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("inoutid")),
                        dec(r.value(QStringLiteral("Qty"))), dec(r.value(QStringLiteral("Price"))),
                        dec(r.value(QStringLiteral("Amount"))), dec(r.value(QStringLiteral("CostPrice"))),
                        dec(r.value(QStringLiteral("costAmt"))), r.text(QStringLiteral("pBillNo")),
                        r.text(QStringLiteral("pitemno")));
    for (const Row &r : db_.select(QStringLiteral("select gdsinno, stkno, Qty, Amount, OldPrice from GoodsLotUse order by useno")))
        out << QStringLiteral("use %1 %2 %3 %4 %5")
                   .arg(r.text(QStringLiteral("gdsinno")), r.text(QStringLiteral("stkno")), dec(r.value(QStringLiteral("Qty"))),
                        dec(r.value(QStringLiteral("Amount"))), r.text(QStringLiteral("OldPrice")));
    return out.join(u'\n');
}

} // namespace storeroom::test
