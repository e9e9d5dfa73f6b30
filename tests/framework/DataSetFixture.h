#pragma once

#include "DataSet.h"
#include "TestDb.h"

#include <memory>

namespace storeroom::test {

// Lines of one stock-in bill joined to their goods, as bill forms read them.
inline const QString kLinesSql = QStringLiteral(
    "select d.BillNo, d.ItemNo, d.Goodsid, g.CName as GoodsName, d.Unit, d.Qty, d.Price, d.Amount, "
    "d.bchange, d.Remark from StockInDtl d left join Goods g on g.Goodsid = d.Goodsid "
    "where d.BillNo = :BillNo order by d.ItemNo");

// Values go in as bound parameters. Quantities, prices and amounts are passed as text, and each
// amount is qty × price, for example 2.5 × 10 = 25.
inline void fillLines(Database &db)
{
    db.exec(QStringLiteral("insert into Goods (Goodsid, CName, Unit) values (?, ?, ?)"),
            {QStringLiteral("G1"), QStringLiteral("大米"), QStringLiteral("袋")});
    db.exec(QStringLiteral("insert into Goods (Goodsid, CName, Unit) values (?, ?, ?)"),
            {QStringLiteral("G2"), QStringLiteral("面粉"), QStringLiteral("袋")});
    const QString insert = QStringLiteral(
        "insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount, bchange, Remark) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    db.exec(insert, {QStringLiteral("RK1"), 1, QStringLiteral("G1"), QStringLiteral("袋"), QStringLiteral("2.5"),
                     QStringLiteral("10"), QStringLiteral("25"), 1, QStringLiteral("一")});
    db.exec(insert, {QStringLiteral("RK1"), 2, QStringLiteral("G2"), QStringLiteral("袋"), QStringLiteral("5"),
                     QStringLiteral("1.25"), QStringLiteral("6.25"), 0, QStringLiteral("二")});
    db.exec(insert, {QStringLiteral("RK1"), 3, QStringLiteral("G1"), QStringLiteral("袋"), QStringLiteral("1"),
                     QStringLiteral("3"), QStringLiteral("3"), 0, QStringLiteral("三")});
    db.exec(insert, {QStringLiteral("RK2"), 1, QStringLiteral("G1"), QStringLiteral("袋"), QStringLiteral("9"),
                     QStringLiteral("1"), QStringLiteral("9"), 0, QString()});
}

// Sets the query, the bill parameter and the update table before open, so the caller gets an
// opened set. A bill with no lines gives an open, empty set.
inline std::unique_ptr<DataSet> openLines(Database &db, const QString &billNo = QStringLiteral("RK1"))
{
    auto ds = std::make_unique<DataSet>(db);
    ds->setSql(kLinesSql);
    ds->setParam(QStringLiteral("billno"), billNo);
    ds->setUpdateTable(QStringLiteral("stockindtl"));
    ds->open();
    return ds;
}

} // namespace storeroom::test
