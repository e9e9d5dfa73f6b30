// What departments drew from the store-rooms: issues, returns, transfers.
#include "AnalysisSql.h"

#include "StockRows.h"

namespace storeroom {

using namespace analysis;

namespace {

// Joins the goods master on case-insensitive ids and needs the sums table under the alias x. The
// left join keeps sums whose goods are missing, with empty names.
const QString kGoodsJoin = QStringLiteral(" left join Goods g on lower(g.Goodsid) = lower(x.Goodsid) ");

// Depart names both store-rooms and departments, so the same join serves StoreId and DestId under
// different aliases.
QString deptJoin(const QString &alias, const QString &column)
{
    return QStringLiteral(" left join Depart %1 on lower(%1.DepartId) = lower(%2) ").arg(alias, column);
}

// Adds the quantity-weighted price (empty when the quantity sums to zero)
// and rounds the amount, as the detail pages show them.
RowSet withPrice(const RowSet &in, const Places &p)
{
    // The price column goes after all existing ones. The input must have columns named exactly Qty
    // and Amount, since both are looked up by name.
    QStringList columns = in.columns;
    columns << QStringLiteral("price");
    RowSetBuilder out(columns);
    for (const Row &r : in) {
        QVector<QVariant> values = r.values();
        const Decimal qty = r.decimal(QStringLiteral("Qty"));
        // The amount is rounded to the account's places before the price is derived from it, while
        // the quantity is used as summed. For example, with two amount places and four price
        // places, an amount of 10.00 over a quantity of 3 gives 3.3333.
        const Decimal amount = r.decimal(QStringLiteral("Amount")).rounded(p.amount);
        values[in.columns.indexOf(QStringLiteral("Amount"))] = amount.toVariant();
        // A zero quantity, such as issues fully returned, leaves the price empty instead of
        // dividing by zero.
        values << (qty.isZero() ? QVariant() : Decimal::divide(amount, qty, p.price).toVariant());
        out.add(values);
    }
    return out.take();
}

} // namespace

// Three pages on what departments drew: by department and employee, by day and goods, and by goods
// category. The sums are grouped on receiving department, employee, goods, unit and day. The
// FlowSums object stays alive until every rows() call in the return statement has run, because it
// drops the table when it goes.
AnalysisPages Analysis::deptDraw(Database &db, const AnalysisFilter &f)
{
    // Parsing only checks that both dates exist; their order is checked here.
    requireDates(f);
    // Issues at bill prices with the returns of departments negated.
    const FlowSums sums(db, f, FlowIssue | FlowDeptReturn, false, 29, 25,
                        {QStringLiteral("DestId"), QStringLiteral("EmpNo"), QStringLiteral("Goodsid"), QStringLiteral("Unit"),
                         QStringLiteral("FDay")});
    // "where 1 = 1" lets each match function append its own " and ..." without tracking whether a
    // condition came first.
    auto where = [&](Sql &sql) {
        sql.add(QStringLiteral(" where 1 = 1"));
        // The department is compared exactly, ignoring case; no prefix match is offered here.
        matchText(sql, QStringLiteral("x.DestId"), f.dept.code);
        matchText(sql, QStringLiteral("x.EmpNo"), f.empNo);
        matchGoods(sql, QStringLiteral("x.Goodsid"), f.goodsIds);
    };
    Sql summary;
    summary.add(QStringLiteral("select x.DestId, d.CName, x.EmpNo, e.EmpCName, sum(x.Qty), sum(x.Amount) from analysis_flow_sums x")
                + deptJoin(QStringLiteral("d"), QStringLiteral("x.DestId"))
                + QStringLiteral(" left join Employees e on lower(e.EmpNo) = lower(x.EmpNo) "));
    where(summary);
    summary.add(QStringLiteral(" group by x.DestId, d.CName, x.EmpNo, e.EmpCName order by x.DestId, x.EmpNo"));

    Sql detail;
    // "order by 1" sorts the detail page by day first.
    const QString day = QStringLiteral("x.FDay");
    detail.add(QStringLiteral("select %1, x.DestId, d.CName, x.EmpNo, e.EmpCName, x.Goodsid, g.CName, g.Specs, x.Unit, "
                              "sum(x.Qty), sum(x.Amount) from analysis_flow_sums x").arg(day)
               + deptJoin(QStringLiteral("d"), QStringLiteral("x.DestId"))
               + QStringLiteral(" left join Employees e on lower(e.EmpNo) = lower(x.EmpNo) ") + kGoodsJoin);
    where(detail);
    detail.add(QStringLiteral(" group by %1, x.DestId, d.CName, x.EmpNo, e.EmpCName, x.Goodsid, g.CName, g.Specs, x.Unit "
                              "order by 1, x.DestId, x.EmpNo, x.Goodsid").arg(day));

    Sql kinds;
    // The category is the goods kind cut to the chosen level. Goods without a matching Mainkinds
    // row fall into one group with an empty kind.
    kinds.add(QStringLiteral("select x.DestId, d.CName, m.KindId, m.KindName, sum(x.Qty), sum(x.Amount) from analysis_flow_sums x")
              + deptJoin(QStringLiteral("d"), QStringLiteral("x.DestId")) + kGoodsJoin
              + levelJoin(QStringLiteral("m"), QStringLiteral("g.GoodsKind"), f.level));
    where(kinds);
    kinds.add(QStringLiteral(" group by x.DestId, d.CName, m.KindId, m.KindName order by x.DestId, m.KindId"));

    return {{QStringLiteral("&1 领用汇总"),
             rows(db, summary, {QStringLiteral("AccDeptid"), QStringLiteral("AccDeptName"), QStringLiteral("EmpNo"),
                                QStringLiteral("EmpName"), QStringLiteral("Qty"), QStringLiteral("Amount")})},
            {QStringLiteral("&2 领用明细"),
             rows(db, detail, {QStringLiteral("FDay"), QStringLiteral("AccDeptid"), QStringLiteral("AccDeptName"),
                               QStringLiteral("EmpNo"), QStringLiteral("EmpName"), QStringLiteral("Goodsid"),
                               QStringLiteral("GoodsName"), QStringLiteral("Specs"), QStringLiteral("Unit"),
                               QStringLiteral("Qty"), QStringLiteral("Amount")})},
            {QStringLiteral("&3 分类统计"),
             rows(db, kinds, {QStringLiteral("AccDeptid"), QStringLiteral("AccDeptName"), QStringLiteral("KindId"),
                              QStringLiteral("KindName"), QStringLiteral("Qty"), QStringLiteral("Amount")})}};
}

// Three pages over any mix of flows chosen with --flows: per source and department, per goods, and
// per category. Only kind, StoreId, DestId, ProvNo, Goodsid and Unit are kept, so the sums cover
// the whole range.
AnalysisPages Analysis::deptDrawTwo(Database &db, const AnalysisFilter &f)
{
    requireDates(f);
    // Zero flows, as from an empty --flows, would only give empty pages, so they are refused.
    if ((f.flows & FlowAll) == 0) throw Refusal(QStringLiteral("请至少选择一种统计方式!"));
    // Issues "领用" only; receipts and direct issues always at bill prices.
    const FlowSums sums(db, f, f.flows & FlowAll, f.atCost, 29, 25,
                        {QStringLiteral("kind"), QStringLiteral("StoreId"), QStringLiteral("DestId"), QStringLiteral("ProvNo"),
                         QStringLiteral("Goodsid"), QStringLiteral("Unit")});
    auto where = [&](Sql &sql) {
        sql.add(QStringLiteral(" where 1 = 1"));
        matchGoods(sql, QStringLiteral("x.Goodsid"), f.goodsIds);
        matchCode(sql, QStringLiteral("g.GoodsKind"), f.kind);
        matchCode(sql, QStringLiteral("x.DestId"), f.dept);
        // The supplier narrows receipts, direct issues and returns to suppliers;
        // the issuing store-room narrows issues, transfers and returns to suppliers.
        if (!f.provNo.trimmed().isEmpty())
            sql.add(QStringLiteral(" and (x.kind not in (2, 8, 16) or lower(x.ProvNo) = lower(?))"), {f.provNo.trimmed()});
        if (f.store.isSet()) {
            Sql store;
            matchCode(store, QStringLiteral("x.StoreId"), f.store);
            // matchCode wrote " and <condition>": it becomes the alternative.
            sql.add(QStringLiteral(" and (x.kind not in (1, 4, 16) or ") + store.text.mid(5) + QStringLiteral(")"), store.params);
        }
    };
    // Source: the store-room for issues and transfers, the supplier for
    // receipts, direct issues and returns, nobody for department returns.
    const QString srcCode = QStringLiteral("case when x.kind in (1, 4) then x.StoreId when x.kind = 32 then '' else x.ProvNo end");
    // Must take the same branch as the code expression so that name and code line up; department
    // returns show an empty source.
    const QString srcName = QStringLiteral("case when x.kind in (1, 4) then s.CName when x.kind = 32 then '' else p.ProvCName end");
    const QString names = deptJoin(QStringLiteral("s"), QStringLiteral("x.StoreId"))
                          + deptJoin(QStringLiteral("d"), QStringLiteral("x.DestId"))
                          + QStringLiteral(" left join Provider p on lower(p.ProvNo) = lower(x.ProvNo) ") + kGoodsJoin;
    // The fifth summary column holds the caption of the flow kind.
    const QString caption = flowCaptionSql(QStringLiteral("x.kind"));

    Sql summary;
    summary.add(QStringLiteral("select %1, %2, x.DestId, d.CName, %3, sum(x.Qty), sum(x.Amount) from analysis_flow_sums x")
                    .arg(srcCode, srcName, caption)
                + names);
    where(summary);
    // Ordered by kind, then by source code, then by department.
    summary.add(QStringLiteral(" group by x.kind, %1, %2, x.DestId, d.CName order by x.kind, 1, x.DestId").arg(srcCode, srcName));

    Sql detail;
    // The detail page leaves the code columns empty, groups on source and department names, and
    // adds goods and their kind; its prices come from withPrice.
    detail.add(QStringLiteral("select '', %1, '', d.CName, %2, x.Goodsid, x.Unit, g.CName, g.Specs, k.KindName, "
                              "sum(x.Qty), sum(x.Amount) from analysis_flow_sums x").arg(srcName, caption)
               + names + QStringLiteral(" left join Mainkinds k on k.KindId = g.GoodsKind "));
    where(detail);
    detail.add(QStringLiteral(" group by x.kind, %1, d.CName, x.Goodsid, x.Unit, g.CName, g.Specs, k.KindName "
                              "order by x.Goodsid, x.kind, 2, 4").arg(srcName));

    // Receipts, direct issues and returns carry no source on the category page.
    const QString levelSrc = QStringLiteral("case when x.kind in (1, 4) then x.StoreId else '' end");
    // Matches levelSrc: on the category page, only issues and transfers name a store-room.
    const QString levelSrcName = QStringLiteral("case when x.kind in (1, 4) then s.CName else '' end");
    Sql kinds;
    kinds.add(QStringLiteral("select m.KindName, %1, %2, x.DestId, d.CName, %3, sum(x.Qty), sum(x.Amount) from analysis_flow_sums x")
                  .arg(levelSrc, levelSrcName, caption)
              + names + levelJoin(QStringLiteral("m"), QStringLiteral("g.GoodsKind"), f.level));
    where(kinds);
    kinds.add(QStringLiteral(" group by m.KindId, m.KindName, x.kind, %1, %2, x.DestId, d.CName "
                             "order by m.KindId, x.kind, 2, x.DestId").arg(levelSrc, levelSrcName));

    // desc1..desc5 are positional and take their meaning from each select. On the summary page
    // they hold source code, source name, department id, department name and flow caption.
    const QStringList desc{QStringLiteral("desc1"), QStringLiteral("desc2"), QStringLiteral("desc3"),
                           QStringLiteral("desc4"), QStringLiteral("desc5")};
    return {{QStringLiteral("&1 领用汇总"), rows(db, summary, desc + QStringList{QStringLiteral("Qty"), QStringLiteral("Amount")})},
            {QStringLiteral("&2 领用明细"),
             withPrice(rows(db, detail,
                            desc + QStringList{QStringLiteral("goodsid"), QStringLiteral("unit"), QStringLiteral("goodsname"),
                                               QStringLiteral("specs"), QStringLiteral("kindname"), QStringLiteral("Qty"),
                                               QStringLiteral("Amount")}),
                       places(db))},
            {QStringLiteral("&3 分类汇总"),
             rows(db, kinds, QStringList{QStringLiteral("kindname")} + desc
                                 + QStringList{QStringLiteral("Qty"), QStringLiteral("Amount")})}};
}

// One page of amounts per department, at bill prices and without FlowSums. Five grouped sums over
// the bill lines, one per source, meet the Depart list in C++.
AnalysisPages Analysis::deptInOut(Database &db, const AnalysisFilter &f)
{
    requireDates(f);
    // One sum per department and source; the maker of a return to a
    // supplier is the bill's employee. The sums come in one statement and
    // meet the departments here: joined to Depart in SQL, PostgreSQL
    // expected one department (coalesce(bSys, 0) = 0 defeats its estimate)
    // and summed every bill line again for each department (EXPLAIN
    // ANALYZE: a nested loop re-running both aggregates 25 times). Headers
    // lead, as in the flows' bill lines.
    Sql sql;
    auto part = [&](const QString &source, const QString &master, const QString &detail, const QString &key,
                    const QString &makerColumn, const QString &extra, bool storeFilter) {
        // From the second part on, each select is joined to the previous ones by union all.
        if (!sql.text.isEmpty()) sql.add(QStringLiteral(" union all "));
        sql.add(QStringLiteral("select '%1', lower(h.%2), sum(d.Amount) from %3 h cross join %4 d "
                               "where d.BillNo = h.BillNo and h.bTrans = 1 and h.FDate >= ? and h.FDate < ?%5")
                    .arg(source, key, master, detail, extra),
                dayRange(f));
        // The maker filter reads Creater, or EmpNo on returns to suppliers. Only the two
        // direct-issue parts honour the store-room, which they match on qDeptid.
        matchText(sql, QStringLiteral("h.") + makerColumn, f.maker);
        if (storeFilter) matchCode(sql, QStringLiteral("h.qDeptid"), f.store);
        sql.add(QStringLiteral(" group by lower(h.%1)").arg(key));
    };
    part(QStringLiteral("in"), QStringLiteral("StockIn"), QStringLiteral("StockInDtl"), QStringLiteral("Deptid"),
         QStringLiteral("Creater"), {}, false);
    part(QStringLiteral("out"), QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"), QStringLiteral("AccDeptid"),
         QStringLiteral("Creater"), {}, false);
    part(QStringLiteral("q1"), QStringLiteral("StockQum"), QStringLiteral("StockQumDtl"), QStringLiteral("Deptid"),
         QStringLiteral("Creater"), QStringLiteral(" and h.Qid = 1"), true);
    part(QStringLiteral("q2"), QStringLiteral("StockQum"), QStringLiteral("StockQumDtl"), QStringLiteral("Deptid"),
         QStringLiteral("Creater"), QStringLiteral(" and h.Qid = 2"), true);
    part(QStringLiteral("rtn"), QStringLiteral("StockReturn"), QStringLiteral("StockReturnDtl"), QStringLiteral("Deptid"),
         QStringLiteral("EmpNo"), {}, false);
    QHash<QString, QHash<QString, Decimal>> sums; // department (lower case) -> source -> amount
    // The amount column goes through rows(), so each sum arrives as a decimal rounded to four
    // places.
    for (const Row &r : rows(db, sql, {QStringLiteral("source"), QStringLiteral("dept"), QStringLiteral("Amount")}))
        sums[r.text(QStringLiteral("dept"))][r.text(QStringLiteral("source"))] = r.decimal(QStringLiteral("Amount"));

    RowSetBuilder out({QStringLiteral("deptid"), QStringLiteral("deptname"), QStringLiteral("inAmt"), QStringLiteral("outAmt"),
                       QStringLiteral("xhAmt"), QStringLiteral("fyAmt"), QStringLiteral("SumAmt"), QStringLiteral("sumremark")});
    for (const Row &d : db.select(QStringLiteral("select DepartId, CName from Depart where coalesce(bSys, 0) = 0 order by DepartId"))) {
        // Departments are looked up in lower case, as the sums were grouped. A department without
        // lines gets an empty hash and default-constructed amounts.
        const QHash<QString, Decimal> s = sums.value(d.text(QStringLiteral("DepartId")).toLower());
        const Decimal in = s.value(QStringLiteral("in")), outAmt = s.value(QStringLiteral("out"));
        // xh nets direct issues with Qid 1 against returns to suppliers. For example, out 100, q1
        // 50, rtn 10 and q2 5 give xh 40 and a sum of 145; receipts are left out of the sum.
        const Decimal xh = s.value(QStringLiteral("q1")) - s.value(QStringLiteral("rtn"));
        const Decimal fy = s.value(QStringLiteral("q2"));
        const Decimal sum = outAmt + xh + fy;
        // With --active, only departments that have neither receipts nor a sum are skipped. Sums
        // for departments that are absent from Depart, or have bSys set, never appear.
        if (f.onlyActive && sum.isZero() && in.isZero()) continue;
        out.add({d.text(QStringLiteral("DepartId")), d.text(QStringLiteral("CName")), in.toVariant(), outAmt.toVariant(),
                 xh.toVariant(), fy.toVariant(), sum.toVariant(), QString()});
    }
    return {{QStringLiteral("部门收发明细表"), out.take()}};
}

// Three pages of transfers at cost, grouped by issuing and receiving store-room: per goods, per
// category, and per goods alone.
AnalysisPages Analysis::transferGroups(Database &db, const AnalysisFilter &f)
{
    requireDates(f);
    // --inout 5 reads the receiving side of transfers from the journal; any other value, 0
    // included, reads the issuing side 25.
    const int side = f.inoutId == 5 ? 5 : 25;
    // The default keys cover every column but FDay, so the sums span the whole range.
    const FlowSums sums(db, f, FlowTransfer, true, 0, side);
    auto where = [&](Sql &sql) {
        sql.add(QStringLiteral(" where 1 = 1"));
        matchGoods(sql, QStringLiteral("x.Goodsid"), f.goodsIds);
        matchCode(sql, QStringLiteral("x.StoreId"), f.store);
        // The issuing store-room uses the store match and the receiving one the in-store match,
        // each with its own prefix flag.
        matchCode(sql, QStringLiteral("x.DestId"), f.inStore);
    };
    const QString names = deptJoin(QStringLiteral("s"), QStringLiteral("x.StoreId"))
                          + deptJoin(QStringLiteral("d"), QStringLiteral("x.DestId")) + kGoodsJoin;
    Sql groups;
    // sum(x.n) totals the line counts and lands in the iCount column, which rows() reads as a
    // count.
    groups.add(QStringLiteral("select x.StoreId, s.CName, x.DestId, d.CName, x.Goodsid, g.CName, g.Specs, x.Unit, sum(x.n), "
                              "sum(x.Qty), sum(x.Amount) from analysis_flow_sums x") + names);
    where(groups);
    groups.add(QStringLiteral(" group by x.StoreId, s.CName, x.DestId, d.CName, x.Goodsid, g.CName, g.Specs, x.Unit "
                              "order by x.StoreId, x.DestId, x.Goodsid"));
    Sql kinds;
    kinds.add(QStringLiteral("select x.StoreId, s.CName, x.DestId, d.CName, m.KindId, m.KindName, sum(x.n), sum(x.Qty), "
                             "sum(x.Amount) from analysis_flow_sums x") + names + levelJoin(QStringLiteral("m"), QStringLiteral("g.GoodsKind"), f.level));
    where(kinds);
    kinds.add(QStringLiteral(" group by x.StoreId, s.CName, x.DestId, d.CName, m.KindId, m.KindName "
                             "order by x.StoreId, x.DestId, m.KindId"));
    Sql goods;
    goods.add(QStringLiteral("select x.Goodsid, g.CName, g.Specs, x.Unit, sum(x.n), sum(x.Qty), sum(x.Amount) from analysis_flow_sums x") + names);
    where(goods);
    goods.add(QStringLiteral(" group by x.Goodsid, g.CName, g.Specs, x.Unit order by x.Goodsid"));
    const QStringList stores{QStringLiteral("OutDeptId"), QStringLiteral("OutDeptName"), QStringLiteral("InDeptid"),
                             QStringLiteral("InDeptName")};
    const QStringList goodsColumns{QStringLiteral("Goodsid"), QStringLiteral("GoodsName"), QStringLiteral("Specs"),
                                   QStringLiteral("Unit")};
    const QStringList figures{QStringLiteral("iCount"), QStringLiteral("Qty"), QStringLiteral("Amount")};
    return {{QStringLiteral("&1 分组统计"), rows(db, groups, stores + goodsColumns + figures)},
            {QStringLiteral("&2 分类统计"),
             rows(db, kinds, stores + QStringList{QStringLiteral("KindId"), QStringLiteral("KindName")} + figures)},
            {QStringLiteral("&3 单品汇总"), rows(db, goods, goodsColumns + figures)}};
}

// Two pages of issues: one per store-room, journal kind, employee, department and goods, and one
// per store-room and category. --inout narrows the issue kind, with 0 meaning all, and the
// bill-price flag switches from cost to bill prices.
AnalysisPages Analysis::stockOutGroups(Database &db, const AnalysisFilter &f)
{
    requireDates(f);
    const FlowSums sums(db, f, FlowIssue, f.atCost, f.inoutId);
    auto where = [&](Sql &sql) {
        sql.add(QStringLiteral(" where 1 = 1"));
        matchGoods(sql, QStringLiteral("x.Goodsid"), f.goodsIds);
        matchCode(sql, QStringLiteral("x.StoreId"), f.store);
    };
    // inoutkinds names the issue kind. At cost, InoutId is the journal kind; at bill prices, it is
    // the header's inoutkind.
    const QString names = deptJoin(QStringLiteral("s"), QStringLiteral("x.StoreId"))
                          + deptJoin(QStringLiteral("d"), QStringLiteral("x.DestId"))
                          + QStringLiteral(" left join Employees e on lower(e.EmpNo) = lower(x.EmpNo) "
                                           " left join inoutkinds i on i.Inoutid = x.InoutId ")
                          + kGoodsJoin;
    Sql groups;
    groups.add(QStringLiteral("select x.StoreId, s.CName, x.InoutId, i.Remark, x.EmpNo, e.EmpCName, x.DestId, d.CName, "
                              "x.Goodsid, g.CName, g.Specs, x.Unit, sum(x.n), sum(x.Qty), sum(x.Amount) from analysis_flow_sums x") + names);
    where(groups);
    groups.add(QStringLiteral(" group by x.StoreId, s.CName, x.InoutId, i.Remark, x.EmpNo, e.EmpCName, x.DestId, d.CName, "
                              "x.Goodsid, g.CName, g.Specs, x.Unit order by x.StoreId, x.InoutId, x.EmpNo, x.DestId, x.Goodsid"));
    Sql kinds;
    kinds.add(QStringLiteral("select x.StoreId, s.CName, m.KindId, m.KindName, sum(x.n), sum(x.Qty), sum(x.Amount) from analysis_flow_sums x")
              + names + levelJoin(QStringLiteral("m"), QStringLiteral("g.GoodsKind"), f.level));
    where(kinds);
    kinds.add(QStringLiteral(" group by x.StoreId, s.CName, m.KindId, m.KindName order by x.StoreId, m.KindId"));
    // iCount, Qty and Amount end every page, matching the last three columns of each select.
    const QStringList figures{QStringLiteral("iCount"), QStringLiteral("Qty"), QStringLiteral("Amount")};
    return {{QStringLiteral("&1 分组统计"),
             rows(db, groups,
                  QStringList{QStringLiteral("Deptid"), QStringLiteral("DeptName"), QStringLiteral("InoutId"),
                              QStringLiteral("InoutName"), QStringLiteral("EmpNo"), QStringLiteral("EmpName"),
                              QStringLiteral("AccDeptid"), QStringLiteral("AccDeptName"), QStringLiteral("Goodsid"),
                              QStringLiteral("GoodsName"), QStringLiteral("Specs"), QStringLiteral("Unit")}
                      + figures)},
            {QStringLiteral("&2 分类统计"),
             rows(db, kinds, QStringList{QStringLiteral("Deptid"), QStringLiteral("DeptName"), QStringLiteral("KindId"),
                                         QStringLiteral("KindName")} + figures)}};
}

} // namespace storeroom
