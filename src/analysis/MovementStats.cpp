// Movement statistics read from the journal and the lots.
#include "AnalysisSql.h"

#include "StockEngine.h"

namespace storeroom {

using namespace analysis;

AnalysisPages Analysis::unissuedStock(Database &db, const AnalysisFilter &f)
{
    // Refuses a look-back outside 1 to 100 months before any query runs. The months become days at
    // 30 each below, so 3 months looks back 90 days.
    if (f.months < 1 || f.months > 100) throw Refusal(QStringLiteral("月数必须在1到100之间!"));
    // A valid f.now pins the cutoff so the result can be reproduced; otherwise the current clock
    // is used.
    const QDateTime now = f.now.isValid() ? f.now : QDateTime::currentDateTime();
    // The outgoing test is on goods alone, not on goods and store-room together. It counts
    // movements whose kind has a negative idir and whose date is strictly after now minus 30 ×
    // months days.
    Sql sql;
    // Lots still holding stock of goods with no outgoing movement anywhere since then.
    sql.add(QStringLiteral("select g.FDate, g.Deptid, d.CName, m.KindName, g.Goodsid, g1.CName, g1.Specs, g1.Pdcaddr, g.Unit, "
                           "g.Price, g.Qty, g.Amount from GoodsStock g join Goods g1 on g1.Goodsid = g.Goodsid "
                           "left join Depart d on d.DepartId = g.Deptid left join Mainkinds m on m.KindId = g1.GoodsKind "
                           "where g.Qty <> 0 and g.Goodsid not in (select o.Goodsid from GoodsInout o join inoutkinds i on i.Inoutid = o.inoutid "
                           "where i.idir < 0 and o.Fdate > ?)"),
            {now.addDays(-30 * f.months)});
    matchCode(sql, QStringLiteral("g.Deptid"), f.store);
    matchCode(sql, QStringLiteral("g1.GoodsKind"), CodeMatch{f.kind.code, true});
    matchGoods(sql, QStringLiteral("g.Goodsid"), f.goodsIds);
    matchContains(db, sql, QStringLiteral("g1.CName"), f.goodsName);
    // Sorting by goods first keeps all lots of one goods together across store-rooms, with the
    // oldest date and lowest lot number first.
    sql.add(QStringLiteral(" order by g.Goodsid, g.Deptid, g.FDate, g.stkno"));
    // The names follow the order of the select list, twelve for twelve. A column added to the
    // query needs its name at the same position here.
    return {{QStringLiteral("未出库物品库存"),
             rows(db, sql, {QStringLiteral("Fdate"), QStringLiteral("Deptid"), QStringLiteral("DeptName"), QStringLiteral("KindName"),
                            QStringLiteral("Goodsid"), QStringLiteral("GoodsName"), QStringLiteral("Specs"),
                            QStringLiteral("Pdcaddr"), QStringLiteral("Unit"), QStringLiteral("Price"), QStringLiteral("Qty"),
                            QStringLiteral("Amount")})}};
}

// Builds two pages from one query shape that differs only in its condition: lots above the goods'
// maximum, and lots below its minimum.
AnalysisPages Analysis::overUnderStock(Database &db, const AnalysisFilter &f)
{
    // Both pages share these names, which match the thirteen selected columns in order.
    const QStringList columns{QStringLiteral("KindName"), QStringLiteral("Goodsid"),  QStringLiteral("GoodsName"),
                              QStringLiteral("Specs"),    QStringLiteral("Pdcaddr"),  QStringLiteral("Unit"),
                              QStringLiteral("GoodsQty"), QStringLiteral("GoodsPrice"), QStringLiteral("GoodsAmt"),
                              QStringLiteral("Deptid"),   QStringLiteral("DeptName"), QStringLiteral("MaxStock"),
                              QStringLiteral("MinStock")};
    // Lot by lot; a limit of 0 means none. A position whose lots are all
    // empty still shows once on the under-stock page: it holds nothing.
    auto page = [&](const QString &condition) {
        // pos totals each store-room, goods and unit across all of its lots and keeps the highest
        // lot number. The under-stock condition uses that number to pick one row for an empty
        // position. For example, lots 5 and 7 both at 0 give q 0 and last 7, so only lot 7 is
        // listed.
        Sql sql;
        sql.add(QStringLiteral("with pos as (select Deptid, Goodsid, Unit, sum(Qty) q, max(stkno) last from GoodsStock "
                               "group by Deptid, Goodsid, Unit) "
                               "select m.KindName, g.Goodsid, g.CName, g.Specs, g.Pdcaddr, g1.Unit, g1.Qty, g1.Price, g1.Amount, "
                               "g1.Deptid, d.CName, g.MaxStock, g.MinStock from Goods g join GoodsStock g1 on g1.Goodsid = g.Goodsid "
                               "join pos on pos.Deptid = g1.Deptid and pos.Goodsid = g1.Goodsid and pos.Unit = g1.Unit "
                               "left join Depart d on d.DepartId = g1.Deptid left join Mainkinds m on m.KindId = g.GoodsKind where ")
                + condition);
        // These filters are appended after the page's condition, so they narrow both pages the
        // same way.
        matchCode(sql, QStringLiteral("g1.Deptid"), f.store);
        matchCode(sql, QStringLiteral("g.GoodsKind"), CodeMatch{f.kind.code, true});
        matchGoods(sql, QStringLiteral("g.Goodsid"), f.goodsIds);
        // Rows come out by store-room, then kind, goods and lot number.
        sql.add(QStringLiteral(" order by g1.Deptid, g.GoodsKind, g.Goodsid, g1.stkno"));
        return rows(db, sql, columns);
    };
    return {{QStringLiteral("&1 超上量物品"), page(QStringLiteral("g.MaxStock <> 0 and g1.Qty <> 0 and g1.Qty > g.MaxStock"))},
            {QStringLiteral("&2 超下量物品"),
             page(QStringLiteral("g.MinStock <> 0 and ((g1.Qty <> 0 and g1.Qty < g.MinStock) "
                                 "or (pos.q = 0 and g1.stkno = pos.last))"))}};
}

AnalysisPages Analysis::movementLedger(Database &db, const AnalysisFilter &f)
{
    // requireDates is called before any statement is built, since every query below depends on the
    // date range.
    requireDates(f);
    // Filter shared by both journal queries. The date range is half-open, so a line stamped
    // exactly at the upper bound is left out. The movement kind applies only when withKind is set
    // and f.inoutId is non-zero.
    auto where = [&](Sql &sql, bool withKind) {
        sql.add(QStringLiteral(" and g.Fdate >= ? and g.Fdate < ?"), dayRange(f));
        matchText(sql, QStringLiteral("g.provno"), f.provNo);
        matchCode(sql, QStringLiteral("g1.GoodsKind"), CodeMatch{f.kind.code, true});
        matchCode(sql, QStringLiteral("g.Deptid"), f.store);
        if (withKind && f.inoutId) sql.add(QStringLiteral(" and g.inoutid = ?"), {f.inoutId});
        matchGoods(sql, QStringLiteral("g.Goodsid"), f.goodsIds);
    };
    // inoutkinds is left joined, but both queries test i.idir in their where clause. A line whose
    // inoutid has no kind row therefore appears on neither page.
    const QString from = QStringLiteral(
        " from GoodsInout g left join Goods g1 on g1.Goodsid = g.Goodsid left join Depart d on d.DepartId = g.Deptid "
        "left join inoutkinds i on i.Inoutid = g.inoutid left join Provider p on p.ProvNo = g.provno ");
    Sql in;
    in.add(QStringLiteral("select g.Fdate, g.Goodsid, g1.CName, g1.Specs, g1.Pdcaddr, g.Unit, g.Deptid, d.CName, g.inoutid, "
                          "i.Remark, g.Qty, g.Price, g.Amount, g.pBillNo, g.provno, p.ProvCName")
           + from + QStringLiteral("where i.idir = 1"));
    where(in, true);
    in.add(QStringLiteral(" order by g.Fdate, g.Deptid, g.inoutid, g.gdsinno"));

    // StockOut is joined only for lines whose billkind is 'StockOut', so other outgoing lines show
    // an empty receiving department and employee. Department and employee codes match
    // case-insensitively.
    Sql out;
    out.add(QStringLiteral("select g.Fdate, g.Goodsid, g1.CName, g1.Specs, g1.Pdcaddr, g.Unit, g.Deptid, d.CName, s.AccDeptid, "
                           "d1.CName, s.EmpNo, e.EmpCName, g.inoutid, i.Remark, g.Qty, g.Price, g.Amount, g.CostPrice, g.costAmt, "
                           "g.pBillNo, g.provno, p.ProvCName")
            + from
            + QStringLiteral("left join StockOut s on s.BillNo = g.pBillNo and g.billkind = 'StockOut' "
                             "left join Depart d1 on lower(d1.DepartId) = lower(s.AccDeptid) "
                             "left join Employees e on lower(e.EmpNo) = lower(s.EmpNo) where i.idir = -1"));
    where(out, true);
    // With amountDiffers set, only outgoing lines whose amount differs from their cost amount
    // remain.
    if (f.amountDiffers) out.add(QStringLiteral(" and g.Amount <> g.costAmt"));
    out.add(QStringLiteral(" order by g.Fdate, g.Deptid, g.inoutid, g.gdsinno"));

    // The balance page takes the same store, goods and kind codes, trimmed. The store's prefix
    // flag decides whether sub-departments count.
    StockFilter stock;
    stock.deptId = f.store.code.trimmed();
    stock.includeSubDepts = f.store.prefix;
    stock.goodsIds = f.goodsIds;
    stock.kindPrefix = f.kind.code.trimmed();
    // Balances for from to to come from StockEngine, not from a statement here; hideZero is passed
    // through to it.
    const RowSet balances = StockEngine(db).queryStock(f.from, f.to, stock, f.hideZero);

    // lead and tail frame both detail pages. Only the middle names differ, and each list follows
    // its own query's select order.
    const QStringList lead{QStringLiteral("FDate"),   QStringLiteral("Goodsid"), QStringLiteral("GoodsName"),
                           QStringLiteral("Specs"),   QStringLiteral("Pdcaddr"), QStringLiteral("Unit"),
                           QStringLiteral("Deptid"),  QStringLiteral("DeptName")};
    const QStringList tail{QStringLiteral("pBillNo"), QStringLiteral("ProvNo"), QStringLiteral("ProvName")};
    return {{QStringLiteral("&1 商品入库明细"),
             rows(db, in, lead + QStringList{QStringLiteral("InoutId"), QStringLiteral("Remark"), QStringLiteral("inQty"),
                                             QStringLiteral("inprice"), QStringLiteral("inAmt")} + tail)},
            {QStringLiteral("&2 商品出库明细"),
             rows(db, out, lead + QStringList{QStringLiteral("AccDeptid"), QStringLiteral("AccDeptName"), QStringLiteral("EmpNo"),
                                              QStringLiteral("EmpcName"), QStringLiteral("InoutId"), QStringLiteral("Remark"),
                                              QStringLiteral("outQty"), QStringLiteral("outprice"), QStringLiteral("outAmt"),
                                              QStringLiteral("CostPrice"), QStringLiteral("outCostAmt")} + tail)},
            {QStringLiteral("&3 商品结存"), balances}};
}

} // namespace storeroom
