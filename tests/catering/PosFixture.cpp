/*
 * Builds a store account set, a stock fixture on the same database, and a point-of-sale database
 * holding the rs_ tables the link reads. The constructor then records that connection in the store
 * and grants admin the posting windows. The add methods write the point-of-sale menu and sold
 * lines into the foreign database, and dish recipes into FMenu/FMenuDtl of the store. The query
 * helpers read the sold lines back, along with the stock movements booked for them, which are
 * keyed by "RS" plus the record number. `menuAndStock` seeds the scenario that most posting tests
 * share.
 */
#include "PosFixture.h"

#include "PosInterface.h"
#include "PosLink.h"

namespace storeroom::test {

// `stock_` is built on `store_.db()`, so `store_` must stay declared before `stock_`, because
// members are initialised in declaration order.
PosFixture::PosFixture(Backend backend, bool withLinkColumns)
    : store_(backend), stock_(store_.db()), pos_(backend)
{
    OutsideDatabase &pos = pos_.db();
    // The date-time column type depends on the foreign dialect, so rs_billdtl is created with
    // whatever the backend calls it.
    const QString dateTime = pos.columnType(OutsideColumnType::DateTime);
    pos.exec(QStringLiteral("create table rs_depart (deptid varchar(10) primary key, deptname varchar(30))"));
    pos.exec(QStringLiteral("create table rs_menustype (rmid varchar(10) primary key, rmnmae varchar(30), deptid varchar(10))"));
    pos.exec(QStringLiteral("create table rs_menus (cod varchar(20) primary key, rsname varchar(40), price numeric(18,2), "
                            "sunit varchar(10), dcost numeric(18,2), rmid varchar(10))"));
    // These tables carry none of the link's own columns; `b_do_ok`, `rs_do_desc` and `rs_do_date`
    // exist only after `PosLink::ensureColumns`.
    pos.exec(QStringLiteral("create table rs_billdtl (recno integer primary key, Fno varchar(20), cod varchar(20), qty numeric(18,2), "
                            "unit varchar(10), price numeric(18,2), amount numeric(18,2), sysdat %1, fdate %1, op1 varchar(10), "
                            "billStat integer)").arg(dateTime));
    if (withLinkColumns) PosLink::ensureColumns(pos);
    // Stores the point-of-sale connection in the store database, where the link reads it back when
    // posting.
    savePosConnection(store_.db(), pos_.connection());
    // The posting window's right for the operator the tests act as.
    store_->exec(QStringLiteral("delete from UserPriv where lower(Userid) = 'admin' and ModuleId in "
                                "(select ModuleId from ModuleList where ModuleName in ('TFmQueryRsMx', 'TFmRsSet'))"));
    // The delete just before this insert keeps admin at exactly one UserPriv row per posting
    // module, even if rows were already there.
    store_->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) "
                                "select 'admin', ModuleId, 65535 from ModuleList where ModuleName in ('TFmQueryRsMx', 'TFmRsSet')"));
}

void PosFixture::addOutlet(const QString &id, const QString &name, const QString &storeRoom)
{
    pos().exec(QStringLiteral("insert into rs_depart (deptid, deptname) values (?, ?)"), {id, name});
    // An empty store-room code leaves the outlet unmapped, which the tests use for an outlet that
    // has no store-room.
    if (!storeRoom.isEmpty()) PosLink::mapOutlet(store(), pos(), id, storeRoom);
}

void PosFixture::addCategory(const QString &rmid, const QString &name, const QString &outlet)
{
    pos().exec(QStringLiteral("insert into rs_menustype (rmid, rmnmae, deptid) values (?, ?, ?)"), {rmid, name, outlet});
}

void PosFixture::addPosDish(const QString &cod, const QString &name, const QString &rmid, double price, double cost)
{
    pos().exec(QStringLiteral("insert into rs_menus (cod, rsname, price, sunit, dcost, rmid) values (?, ?, ?, '份', ?, ?)"),
               {cod, name, price, cost, rmid});
}

void PosFixture::addRecipe(const QString &cod, const QVector<RecipeLine> &lines)
{
    // The dish-list bill number is "CD" plus the point-of-sale code, for example M1 → CDM1;
    // `addRecipeLine` builds the same key.
    const QString billNo = QStringLiteral("CD") + cod;
    store().exec(QStringLiteral("insert into FMenu (BillNo, FName, fMenuId, FUnit) values (?, ?, ?, '份')"), {billNo, cod, cod});
    // Item numbers run from 1 within one recipe, so M1's two lines become items 1 and 2.
    int item = 0;
    for (const RecipeLine &l : lines)
        store().exec(QStringLiteral("insert into FMenuDtl (BillNo, ItemNo, Goodsid, Unit, Qty) values (?, ?, ?, 'kg', ?)"),
                     {billNo, ++item, l.goods, Decimal::fromDouble(l.qty).toVariant()});
}

void PosFixture::addRecipeLine(const QString &cod, const QString &goods, double qty, double qty2, double qty3)
{
    const QString billNo = QStringLiteral("CD") + cod;
    // The next item number continues after the lines already present, so calling `addRecipe` with
    // no lines and then this method starts at 1.
    const int item = store().scalar(QStringLiteral("select count(*) from FMenuDtl where BillNo = ?"), {billNo}).toInt() + 1;
    const auto quantity = [](double q) { return Decimal::fromDouble(q).toVariant(); };
    if (goods.isEmpty()) {
        // A seasoning line has no Goodsid, only a name and per-portion amounts, so posting has
        // nothing to issue for it.
        store().exec(QStringLiteral("insert into FMenuDtl (BillNo, ItemNo, GoodsName, Unit, Price, price2, price3, itype, icalc) "
                                    "values (?, ?, '油盐酱醋糖', '元', 1, 1.5, 2, 2, 1)"),
                     {billNo, item});
        return;
    }
    // The three quantities are the small, medium and large portions; 0 marks a portion the card
    // leaves out.
    store().exec(QStringLiteral("insert into FMenuDtl (BillNo, ItemNo, Goodsid, Unit, Qty, qty2, qty3) values (?, ?, ?, 'kg', ?, ?, ?)"),
                 {billNo, item, goods, quantity(qty), quantity(qty2), quantity(qty3)});
}

void PosFixture::sell(qlonglong recNo, const QString &fno, const QString &cod, double qty, const QDate &date, int billStat,
                      const QString &unit)
{
    // Each sold line is priced at 10, with amount = qty × 10 (qty 2 → 20), booked at noon and
    // finished at 12:05 of `date`.
    pos().exec(QStringLiteral("insert into rs_billdtl (recno, Fno, cod, qty, unit, price, amount, sysdat, fdate, op1, billStat) "
                              "values (?, ?, ?, ?, ?, 10, ?, ?, ?, 'w01', ?)"),
               {recNo, fno, cod, qty, unit, qty * 10, QDateTime(date, QTime(12, 0)), QDateTime(date, QTime(12, 5)), billStat});
}

Row PosFixture::soldLine(qlonglong recNo)
{
    // The row is dereferenced without a check, so the record number must exist in rs_billdtl.
    return *pos().selectOne(QStringLiteral("select * from rs_billdtl where recno = ?"), {recNo});
}

int PosFixture::movementsOf(qlonglong recNo)
{
    // Movements of the posting are found by bill kind RsBill and pBillNo "RS" plus the record
    // number, for example 7 → RS7.
    return store().scalar(QStringLiteral("select count(*) from GoodsInout where billkind = 'RsBill' and pBillNo = ?"),
                          {QStringLiteral("RS%1").arg(recNo)}).toInt();
}

Decimal PosFixture::issued(qlonglong recNo, const QString &goods)
{
    // Rounding the summed quantity to 4 places lets tests compare against
    // `Decimal::fromDouble(0.4)`; coalesce gives 0 when nothing was issued.
    return Decimal::fromVariant(store().scalar(
        QStringLiteral("select coalesce(sum(Qty), 0) from GoodsInout where billkind = 'RsBill' and pBillNo = ? and Goodsid = ?"),
        {QStringLiteral("RS%1").arg(recNo), goods})).rounded(4);
}

void PosFixture::addOperator(const QString &userId, int postingRights)
{
    store().exec(QStringLiteral("insert into Operator (Userid, passwd, Creater) values (?, '', 'admin')"), {userId});
    // The new operator gets rights only on TFmQueryRsMx, so the tests can check that this window's
    // posting right alone suffices.
    store().exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) select ?, ModuleId, ? from ModuleList "
                                "where ModuleName = 'TFmQueryRsMx'"),
                 {userId, postingRights});
}

// Outlet 中餐厅 draws from store-room 01, 西餐厅 from 02. Dishes:
// M1 (A 0.2 + B 0.1) and M3 (C 1, only 10 kg in stock) at 中餐厅, M2 (B 0.5)
// at 西餐厅; M4 is in the dish list without a recipe, M5 not at all.
void menuAndStock(PosFixture &f)
{
    // O1 and O2 are mapped to store-rooms 01 and 02, so sold dishes of each outlet issue from its
    // own store-room.
    f.addOutlet(QStringLiteral("O1"), QStringLiteral("中餐厅"), QStringLiteral("01"));
    f.addOutlet(QStringLiteral("O2"), QStringLiteral("西餐厅"), QStringLiteral("02"));
    f.addCategory(QStringLiteral("T1"), QStringLiteral("热菜"), QStringLiteral("O1"));
    f.addCategory(QStringLiteral("T2"), QStringLiteral("西餐"), QStringLiteral("O2"));
    // M5 is given no `addRecipe` call, so it has no dish-list entry at all, while M4 below gets an
    // empty one.
    for (const char *d : {"M1", "M3", "M4", "M5"}) f.addPosDish(QLatin1String(d), QStringLiteral("菜") + QLatin1String(d), QStringLiteral("T1"));
    f.addPosDish(QStringLiteral("M2"), QStringLiteral("牛排"), QStringLiteral("T2"));
    f.addRecipe(QStringLiteral("M1"), {{QStringLiteral("A"), 0.2}, {QStringLiteral("B"), 0.1}});
    f.addRecipe(QStringLiteral("M2"), {{QStringLiteral("B"), 0.5}});
    f.addRecipe(QStringLiteral("M3"), {{QStringLiteral("C"), 1}});
    f.addRecipe(QStringLiteral("M4"), {});
    // Each receipt line names goods, quantity and a third figure; the quantities 1000, 1000 and 10
    // are the stock the posting tests draw down.
    f.stock().receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"),
                      {{QStringLiteral("A"), 1000, 2}, {QStringLiteral("B"), 1000, 3}, {QStringLiteral("C"), 10, 5}});
    f.stock().receipt(QStringLiteral("R2"), at(2020, 3, 1), QStringLiteral("02"), {{QStringLiteral("B"), 1000, 3}});
    // The receipts are audited so that their quantities count as stock the postings can issue.
    f.stock().engine().auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    f.stock().engine().auditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
}

} // namespace storeroom::test
