// What suppliers delivered: receipts, direct issues, returns to suppliers,
// always at the bills' prices (they are what the supplier is paid for).
#include "AnalysisSql.h"

namespace storeroom {

using namespace analysis;

namespace {

// Name joins shared by every query on alias x. Goods, supplier and destination department match
// case-insensitively; the movement kind matches exactly. They supply the g, p, d and i aliases
// that the select lists and filters rely on.
const QString kNames = QStringLiteral(
    " left join Goods g on lower(g.Goodsid) = lower(x.Goodsid) "
    " left join Provider p on lower(p.ProvNo) = lower(x.ProvNo) "
    " left join Depart d on lower(d.DepartId) = lower(x.DestId) "
    " left join inoutkinds i on i.Inoutid = x.InoutId ");

// Column-name pieces that are concatenated into page headers. Each concatenation must follow its
// query's select list in order.
const QStringList kFigures{QStringLiteral("Qty"), QStringLiteral("Amount")};
const QStringList kProv{QStringLiteral("ProvNo"), QStringLiteral("ProvName")};
const QStringList kDept{QStringLiteral("Deptid"), QStringLiteral("DeptName")};
const QStringList kGoods{QStringLiteral("Goodsid"), QStringLiteral("GoodsName"), QStringLiteral("Specs"), QStringLiteral("Unit")};
const QStringList kLevel{QStringLiteral("KindId"), QStringLiteral("KindName")};

// Joins the kind table as m from the goods' kind at f.level, for the per-kind pages that select
// m.KindId and m.KindName.
QString levelJoinOf(const AnalysisFilter &f) { return levelJoin(QStringLiteral("m"), QStringLiteral("g.GoodsKind"), f.level); }

// The lines of the date range as one statement: "with fl ... select <select>
// from fl x <joins> where <filters> group by ... order by ...".
Sql statement(const AnalysisFilter &f, unsigned flows, const QString &select, const QString &joins,
              const std::function<void(Sql &)> &where, const QString &tail)
{
    Sql sql;
    flowLines(sql, f, flows, false);
    // where 1 = 1 lets every filter start with and, whichever filter comes first.
    sql.add(QStringLiteral("select ") + select + QStringLiteral(" from fl x") + kNames + joins + QStringLiteral(" where 1 = 1"));
    where(sql);
    sql.add(QStringLiteral(" ") + tail);
    return sql;
}

// The same over the sums of FlowSums (alias x; count(*) is sum(x.n)).
Sql sumsStatement(const QString &select, const QString &joins, const std::function<void(Sql &)> &where, const QString &tail)
{
    Sql sql;
    // Reads analysis_flow_sums instead of the line journal. Each caller declares a FlowSums for
    // its filter and flows before these statements are built and run.
    sql.add(QStringLiteral("select ") + select + QStringLiteral(" from analysis_flow_sums x") + kNames + joins
            + QStringLiteral(" where 1 = 1"));
    where(sql);
    sql.add(QStringLiteral(" ") + tail);
    return sql;
}

} // namespace

// One row per bill of receipts, direct issues and returns to suppliers, with each bill's quantity
// and amount summed over its lines.
AnalysisPages Analysis::supplierDeliveries(Database &db, const AnalysisFilter &f)
{
    requireDates(f);
    // inoutId 0 means any of the three kinds. Any value other than the three named in the message
    // is refused before querying.
    if (f.inoutId != 0 && f.inoutId != 4 && f.inoutId != 7 && f.inoutId != 32)
        throw Refusal(QStringLiteral("方式只能是入库(4)、直拨(7)或退货(32)!"));
    auto where = [&](Sql &sql) {
        matchText(sql, QStringLiteral("x.ProvNo"), f.provNo);
        matchCode(sql, QStringLiteral("x.DestId"), f.dept);
        matchGoods(sql, QStringLiteral("x.Goodsid"), f.goodsIds);
        // The filters sit inside the inner aggregate. They decide which lines count toward a
        // bill's totals, not just which bills show.
        if (f.inoutId) sql.add(QStringLiteral(" and x.InoutId = ?"), {f.inoutId});
    };
    // Bills summed before their names are looked up: one probe per bill, not
    // per line, of Provider, Depart and inoutkinds.
    Sql bills;
    flowLines(bills, f, FlowReceipt | FlowDirect | FlowSupplierReturn, false);
    bills.add(QStringLiteral("select b.FDate, b.BillNo, b.InoutId, i.Remark, b.DestId, d.CName, b.ProvNo, p.ProvCName, b.EmpNo, "
                             "b.Qty, b.Amount from (select x.FDate, x.BillNo, x.InoutId, x.DestId, x.ProvNo, x.EmpNo, "
                             "sum(x.Qty) Qty, sum(x.Amount) Amount from fl x where 1 = 1"));
    where(bills);
    // All of date, kind, destination, supplier and employee are grouping keys. A bill whose lines
    // differ in any of them splits into several rows.
    bills.add(QStringLiteral(" group by x.FDate, x.BillNo, x.InoutId, x.DestId, x.ProvNo, x.EmpNo) b "
                             "left join Provider p on lower(p.ProvNo) = lower(b.ProvNo) "
                             "left join Depart d on lower(d.DepartId) = lower(b.DestId) "
                             "left join inoutkinds i on i.Inoutid = b.InoutId order by b.FDate, b.BillNo"));
    // EmpNo is shown under the Accepter name.
    return {{QStringLiteral("供应商送货明细表"),
             rows(db, bills, QStringList{QStringLiteral("FDate"), QStringLiteral("BillNo"), QStringLiteral("InoutId"),
                                         QStringLiteral("InoutName")} + kDept + kProv
                                 + QStringList{QStringLiteral("Accepter")} + kFigures)}};
}

// Totals per supplier and per destination; the where here adds only supplier and destination
// filters.
AnalysisPages Analysis::supplierTotals(Database &db, const AnalysisFilter &f)
{
    requireDates(f);
    auto where = [&](Sql &sql) {
        matchText(sql, QStringLiteral("x.ProvNo"), f.provNo);
        matchCode(sql, QStringLiteral("x.DestId"), f.dept);
    };
    // a receipts, b direct issues, c = a + b, d returns, e = c - d.
    const QString figures = QStringLiteral(
        "sum(case when x.kind = 2 then x.Qty else 0 end), sum(case when x.kind = 2 then x.Amount else 0 end), "
        "sum(case when x.kind = 8 then x.Qty else 0 end), sum(case when x.kind = 8 then x.Amount else 0 end), "
        "sum(case when x.kind <> 16 then x.Qty else 0 end), sum(case when x.kind <> 16 then x.Amount else 0 end), "
        "sum(case when x.kind = 16 then -x.Qty else 0 end), sum(case when x.kind = 16 then -x.Amount else 0 end), "
        "sum(x.Qty), sum(x.Amount)");
    // Kind 2 feeds the a columns, kind 8 the b columns, and kind 16 the d columns, negated. c sums
    // every kind but 16 and e sums all of them, so e = c − d. Receipts of 10, direct issues of 5
    // and return lines totalling −3 give c 15, d 3 and e 12.
    const QStringList columns{QStringLiteral("aQty"), QStringLiteral("aAmt"), QStringLiteral("bQty"), QStringLiteral("bAmt"),
                              QStringLiteral("cQty"), QStringLiteral("cAmt"), QStringLiteral("dQty"), QStringLiteral("dAmt"),
                              QStringLiteral("eQty"), QStringLiteral("eAmt")};
    // The sums object is built before the two statements that read its table, and both pages share
    // it.
    const FlowSums sums(db, f, FlowReceipt | FlowDirect | FlowSupplierReturn, false);
    // Same figures, grouped by supplier here and by destination below.
    const Sql byProv = sumsStatement(QStringLiteral("x.ProvNo, p.ProvCName, ") + figures, {}, where,
                                     QStringLiteral("group by x.ProvNo, p.ProvCName order by x.ProvNo"));
    const Sql byDept = sumsStatement(QStringLiteral("x.DestId, d.CName, ") + figures, {}, where,
                                     QStringLiteral("group by x.DestId, d.CName order by x.DestId"));
    return {{QStringLiteral("&1 按供应商"), rows(db, byProv, kProv + columns)},
            {QStringLiteral("&2 按仓库/部门"), rows(db, byDept, kDept + columns)}};
}

// Four views of direct issues and supplier returns: totals by supplier and destination, the lines,
// totals by kind level, and totals per goods.
AnalysisPages Analysis::directIssues(Database &db, const AnalysisFilter &f)
{
    requireDates(f);
    auto where = [&](Sql &sql) {
        matchText(sql, QStringLiteral("x.ProvNo"), f.provNo);
        matchGoods(sql, QStringLiteral("x.Goodsid"), f.goodsIds);
        matchCode(sql, QStringLiteral("x.DestId"), f.dept);
        // When non-zero, f.qid restricts every page to that Qid.
        if (f.qid) sql.add(QStringLiteral(" and x.Qid = ?"), {f.qid});
    };
    const unsigned flows = FlowDirect | FlowSupplierReturn;
    const FlowSums sums(db, f, flows, false);
    const Sql summary = sumsStatement(QStringLiteral("x.ProvNo, p.ProvCName, x.DestId, d.CName, sum(x.Qty), sum(x.Amount)"),
                                  {}, where,
                                  QStringLiteral("group by x.ProvNo, p.ProvCName, x.DestId, d.CName order by x.ProvNo, x.DestId"));
    // Only this page reads the lines through statement; the other three read the sums table.
    const Sql lines = statement(f, flows,
                                QStringLiteral("x.FDate, x.BillNo, x.InoutId, i.Remark, x.ProvNo, p.ProvCName, x.DestId, d.CName, "
                                               "x.Goodsid, g.CName, g.Specs, x.Unit, x.Qty, x.Price, x.Amount"),
                                {}, where, QStringLiteral("order by x.FDate, x.BillNo, x.Goodsid"));
    // Kind rows come from levelJoinOf, so the grouping follows f.level.
    const Sql kinds = sumsStatement(QStringLiteral("x.ProvNo, p.ProvCName, m.KindId, m.KindName, sum(x.Qty), sum(x.Amount)"),
                                levelJoinOf(f), where,
                                QStringLiteral("group by x.ProvNo, p.ProvCName, m.KindId, m.KindName order by x.ProvNo, m.KindId"));
    const Sql goods = sumsStatement(QStringLiteral("x.ProvNo, p.ProvCName, x.DestId, d.CName, x.Goodsid, g.CName, g.Specs, x.Unit, "
                                               "sum(x.Qty), sum(x.Amount)"),
                                {}, where,
                                QStringLiteral("group by x.ProvNo, p.ProvCName, x.DestId, d.CName, x.Goodsid, g.CName, g.Specs, x.Unit "
                                               "order by x.ProvNo, x.DestId, x.Goodsid"));
    return {{QStringLiteral("&1 直拨汇总"), rows(db, summary, kProv + kDept + kFigures)},
            {QStringLiteral("&2 直拨明细"),
             rows(db, lines, QStringList{QStringLiteral("FDate"), QStringLiteral("BillNo"), QStringLiteral("InoutId"),
                                         QStringLiteral("InoutName")} + kProv + kDept + kGoods
                                 + QStringList{QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount")})},
            {QStringLiteral("&3 分类汇总"), rows(db, kinds, kProv + kLevel + kFigures)},
            {QStringLiteral("&4 直拨明细(单品汇总)"), rows(db, goods, kProv + kDept + kGoods + kFigures)}};
}

// Supplier figures over receipts, direct issues and returns: a per-supplier summary, the lines,
// and totals by kind level.
AnalysisPages Analysis::supplierAnalysis(Database &db, const AnalysisFilter &f)
{
    requireDates(f);
    // The kind-2 restriction passes every direct or return line and drops receipts whose InoutId
    // is not 4. It applies to the summary, the lines and the kinds alike.
    auto where = [&](Sql &sql) {
        // Receipts of kind 4 only.
        sql.add(QStringLiteral(" and (x.kind <> 2 or x.InoutId = 4)"));
        matchText(sql, QStringLiteral("x.ProvNo"), f.provNo);
        // The kind filter tests g.GoodsKind, which is reachable because kNames joins Goods as g in
        // both statement builders.
        matchCode(sql, QStringLiteral("g.GoodsKind"), CodeMatch{f.kind.code, true});
        matchGoods(sql, QStringLiteral("x.Goodsid"), f.goodsIds);
    };
    const unsigned flows = FlowReceipt | FlowDirect | FlowSupplierReturn;
    const FlowSums sums(db, f, flows, false);
    // inAmt takes kind 2, qumAmt kind 8 and rtnAmt kind 16 negated. A return of −20 therefore
    // shows as 20, while the total Amount still subtracts it.
    const Sql summary = sumsStatement(
        QStringLiteral("x.ProvNo, p.ProvCName, sum(case when x.kind = 2 then x.Amount else 0 end), "
                       "sum(case when x.kind = 8 then x.Amount else 0 end), sum(case when x.kind = 16 then -x.Amount else 0 end), "
                       "sum(x.Qty), sum(x.Amount)"),
        {}, where, QStringLiteral("group by x.ProvNo, p.ProvCName order by x.ProvNo"));
    const Sql lines = statement(f, flows,
                                QStringLiteral("x.FDate, x.BillNo, x.InoutId, i.Remark, x.ProvNo, p.ProvCName, x.DestId, d.CName, "
                                               "x.Goodsid, g.CName, g.Specs, x.Unit, x.Qty, x.Price, x.Amount"),
                                {}, where, QStringLiteral("order by x.FDate, x.BillNo, x.Goodsid"));
    const Sql kinds = sumsStatement(QStringLiteral("x.ProvNo, p.ProvCName, m.KindId, m.KindName, sum(x.Qty), sum(x.Amount)"),
                                levelJoinOf(f), where,
                                QStringLiteral("group by x.ProvNo, p.ProvCName, m.KindId, m.KindName order by x.ProvNo, m.KindId"));
    return {{QStringLiteral("&1 单据汇总"),
             rows(db, summary, kProv + QStringList{QStringLiteral("inAmt"), QStringLiteral("qumAmt"), QStringLiteral("rtnAmt")}
                                   + kFigures)},
            {QStringLiteral("&2 单据明细"),
             rows(db, lines, QStringList{QStringLiteral("FDate"), QStringLiteral("BillNo"), QStringLiteral("InoutId"),
                                         QStringLiteral("InoutName")} + kProv + kDept + kGoods
                                 + QStringList{QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount")})},
            {QStringLiteral("&3 分类统计"), rows(db, kinds, kProv + kLevel + kFigures)}};
}

// Receipts grouped by supplier, receipt kind, destination and goods, and again by supplier and
// kind level, each with a line count.
AnalysisPages Analysis::stockInGroups(Database &db, const AnalysisFilter &f)
{
    requireDates(f);
    auto where = [&](Sql &sql) {
        matchText(sql, QStringLiteral("x.ProvNo"), f.provNo);
        matchGoods(sql, QStringLiteral("x.Goodsid"), f.goodsIds);
        matchCode(sql, QStringLiteral("x.DestId"), f.dept);
        // Unlike supplierDeliveries, any non-zero inoutId is accepted here without a check.
        if (f.inoutId) sql.add(QStringLiteral(" and x.InoutId = ?"), {f.inoutId});
    };
    const FlowSums sums(db, f, FlowReceipt, false);
    // sum(x.n) yields iCount, the number of journal lines behind each group. Sums rows with n 3
    // and 2 in the same group give 5.
    const Sql groups = sumsStatement(
        QStringLiteral("x.ProvNo, p.ProvCName, x.InoutId, i.Remark, x.DestId, d.CName, x.Goodsid, g.CName, g.Specs, x.Unit, "
                       "sum(x.n), sum(x.Qty), sum(x.Amount)"),
        {}, where,
        QStringLiteral("group by x.ProvNo, p.ProvCName, x.InoutId, i.Remark, x.DestId, d.CName, x.Goodsid, g.CName, g.Specs, "
                       "x.Unit order by x.ProvNo, x.InoutId, x.DestId, x.Goodsid"));
    const Sql kinds = sumsStatement(QStringLiteral("x.ProvNo, p.ProvCName, m.KindId, m.KindName, sum(x.n), sum(x.Qty), sum(x.Amount)"),
                                levelJoinOf(f), where,
                                QStringLiteral("group by x.ProvNo, p.ProvCName, m.KindId, m.KindName order by x.ProvNo, m.KindId"));
    const QStringList figures{QStringLiteral("iCount"), QStringLiteral("Qty"), QStringLiteral("Amount")};
    return {{QStringLiteral("&1 分组统计"),
             rows(db, groups, kProv + QStringList{QStringLiteral("InoutId"), QStringLiteral("InoutName")} + kDept + kGoods + figures)},
            {QStringLiteral("&2 分类统计"), rows(db, kinds, kProv + kLevel + figures)}};
}

} // namespace storeroom
