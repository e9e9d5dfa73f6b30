/*
 * Defines eight bill query windows, one per bill kind, on top of TFilterQueryFrm. Each constructor
 * hands the base one aggregate that describes the window: its names and wait text, a module and
 * class pair joined by a semicolon, a select statement, a detail table, the header alias,
 * department columns, a record caption, a table name, the footer columns with their kinds, a flag
 * and an order suffix. The body then sets a footer caption on some windows and adds the filter
 * boxes, each bound to a column under the header alias. The column-name and footer-kind constants
 * below are shared by all the windows.
 */
#include "BillQueryForms.h"

namespace storeroom {
namespace {

// Footer column names, shared so that each window's footer list spells them the same way.
const QString kBillNo = QStringLiteral("BillNo");
const QString kFDate = QStringLiteral("FDate");
const QString kQty = QStringLiteral("GoodsQty");
const QString kAmt = QStringLiteral("GoodsAmt");
// Footer kinds. In every window the list of kinds has exactly as many entries as the list of
// footer columns, and the two lists are written side by side.
constexpr int kTotalText = 5, kSum = 1, kCount = 3;

} // namespace

// Stock-in bill query. The select joins the header to the department, provider and accepting
// employee for their names. It ends in "where 1=1" so the filter conditions have an open where
// clause to follow. Its footer gives BillNo the total-text kind, FDate the count kind, and sums
// both quantity and amount.
TFmQryStockIn::TFmQryStockIn(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("FmQryStockIn"), QStringLiteral("入库单查询"), QStringLiteral("正在进入库单查询系统..."),
           QStringLiteral("StockMgr.bpl;TFmStockIn"),
           QStringLiteral("select s.BillNo, s.FDate, s.InoutId, s.Deptid, d.cName DeptName, s.ProvNo, p.ProvCName, s.OriginNo, "
                          "s.InvoiceNo, s.Accepter, e.EmpcName, s.bTrans, s.Transfer, s.GoodsQty, s.GoodsAmt, s.Creater, "
                          "s.CreateTime, s.Remark from StockIn s left join Depart d on s.Deptid = d.Departid "
                          "left join Provider p on s.ProvNo = p.ProvNo left join Employees e on s.Accepter = e.EmpNo where 1=1"),
           QStringLiteral("StockInDtl"), QStringLiteral("s"), {QStringLiteral("s.Deptid")}, QStringLiteral("入库单记录"),
           QStringLiteral("StockIn"), {kBillNo, kFDate, kQty, kAmt}, {kTotalText, kCount, kSum, kSum}, true, {}},
          parent)
{
    // This is one of the windows whose footer shows a bill-count caption. Stock-out,
    // direct-transfer and the two return windows never call setFooterCaption.
    setFooterCaption(QStringLiteral("单据数："));
    addCodeFilter(QStringLiteral("单号："), QStringLiteral("s.BillNo"));
    addDateRange(QStringLiteral("入库日期："), QStringLiteral("s.FDate"));
    // A filter call with a third argument names the PickKind of its code box. A call with only two
    // arguments binds a plain code column.
    addCodeFilter(QStringLiteral("仓库："), QStringLiteral("s.Deptid"), PickKind::Depart);
    addCodeFilter(QStringLiteral("原始单号："), QStringLiteral("s.OriginNo"));
    addCodeFilter(QStringLiteral("发票号："), QStringLiteral("s.InvoiceNo"));
    addCodeFilter(QStringLiteral("供应商："), QStringLiteral("s.ProvNo"), PickKind::Provider);
    addCodeFilter(QStringLiteral("验收人："), QStringLiteral("s.Accepter"), PickKind::Employee);
    addCodeFilter(QStringLiteral("制单人："), QStringLiteral("s.Creater"), PickKind::Employee);
    addCodeFilter(QStringLiteral("审核人："), QStringLiteral("s.Transfer"), PickKind::Employee);
    // The audit filter is bound to the bTrans column, which every select in this file also
    // returns.
    addAuditState(QStringLiteral("s.bTrans"));
    addCategoryFilter();
    // The purchase-order filter uses s.pBillNo. That column is not in the select list, so it
    // appears only as a condition.
    addPurchaseOrderFilter(QStringLiteral("采购单号："), QStringLiteral("s.pBillNo"));
    // The goods and category filters come last. They are used only by windows that pass a detail
    // table.
    addGoodsFilter(QStringLiteral("物品编号："));
}

// Stock-out bill query. The in-out kind name comes from an inner join on Inoutkinds, while
// department and employee are left joins. A bill whose inoutkind has no row in Inoutkinds
// therefore drops out of the result. The footer starts at FDate, not BillNo.
TFmQryStockOut::TFmQryStockOut(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("FmQryStockOut"), QStringLiteral("出库单查询"), QStringLiteral("正在进出库单查询系统..."),
           QStringLiteral("StockMgr.bpl;TFmStockOut"),
           QStringLiteral("select s.BillNo, s.FDate, s.Deptid, d.cName DeptName, s.AccDeptid, d1.cName AccDeptName, s.inoutkind, "
                          "i.Remark InoutKindName, s.OriginNo, s.GoodsQty, s.GoodsAmt, s.EmpNo, e.EmpcName EmpName, s.bTrans, "
                          "s.Transfer, s.Creater, s.CreateTime, s.Remark from StockOut s "
                          "left join Depart d on s.Deptid = d.Departid left join Employees e on s.EmpNo = e.EmpNo "
                          "left join Depart d1 on s.AccDeptid = d1.Departid join Inoutkinds i on s.Inoutkind = i.Inoutid where 1=1"),
           QStringLiteral("StockOutDtl"), QStringLiteral("s"), {QStringLiteral("s.Deptid")}, QStringLiteral("出库单记录"),
           QStringLiteral("StockOut"), {kFDate, kQty, kAmt}, {kTotalText, kSum, kSum}, true, {}},
          parent)
{
    addCodeFilter(QStringLiteral("单号："), QStringLiteral("s.BillNo"));
    addDateRange(QStringLiteral("出库日期："), QStringLiteral("s.FDate"));
    addCodeFilter(QStringLiteral("仓库："), QStringLiteral("s.Deptid"), PickKind::Depart);
    addCodeFilter(QStringLiteral("原始单号："), QStringLiteral("s.OriginNo"));
    // The kind filter binds to the joined i.inoutid rather than s.inoutkind. The join makes the
    // two equal, so either column selects the same bills.
    addInoutKindFilter(QStringLiteral("方式："), QStringLiteral("i.inoutid"));
    addCodeFilter(QStringLiteral("领物人："), QStringLiteral("s.EmpNo"), PickKind::Employee);
    addCodeFilter(QStringLiteral("领用部门："), QStringLiteral("s.AccDeptid"), PickKind::Depart);
    addAuditState(QStringLiteral("s.bTrans"));
    addCategoryFilter();
    addGoodsFilter(QStringLiteral("物品编号："));
}

// Stock-move bill query. Depart is joined twice, aliased d1 for the sending warehouse and d2 for
// the receiving one. It is the only window that lists two department columns, OutDeptId and
// InDeptid.
TFmQryStockMove::TFmQryStockMove(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("FmQryStockMove"), QStringLiteral("调拨单查询"), QStringLiteral("正在进调拨单查询系统..."),
           QStringLiteral("StockMgr.bpl;TFmStockMove"),
           QStringLiteral("select s.billNo, s.Fdate, s.OutDeptId, d1.cName OutDeptName, s.InDeptid, d2.cName InDeptName, s.OriginNo, "
                          "s.GoodsQty, s.GoodsAmt, s.bTrans, s.Transfer, s.Creater, s.CreateTime, s.Remark from StockMove s "
                          "left join Depart d1 on s.OutDeptid = d1.Departid left join Depart d2 on s.InDeptid = d2.Departid where 1=1"),
           QStringLiteral("StockMoveDtl"), QStringLiteral("s"), {QStringLiteral("s.OutDeptId"), QStringLiteral("s.InDeptid")},
           QStringLiteral("调拨单记录"), QStringLiteral("StockMove"), {kBillNo, kFDate, kQty, kAmt},
           {kTotalText, kCount, kSum, kSum}, true, {}},
          parent)
{
    // The caption here is a plain total rather than a bill count, although BillNo still carries
    // the count kind in this window's footer.
    setFooterCaption(QStringLiteral("合计："));
    addCodeFilter(QStringLiteral("单号："), QStringLiteral("s.BillNo"));
    addDateRange(QStringLiteral("调拨日期："), QStringLiteral("s.FDate"));
    // The move has separate incoming and outgoing warehouse filters, each picking from departments
    // and each bound to its own column.
    addCodeFilter(QStringLiteral("调入仓库："), QStringLiteral("s.InDeptid"), PickKind::Depart);
    addCodeFilter(QStringLiteral("调出仓库："), QStringLiteral("s.OutDeptid"), PickKind::Depart);
    addCodeFilter(QStringLiteral("制单人："), QStringLiteral("s.Creater"), PickKind::Employee);
    addCodeFilter(QStringLiteral("审核人："), QStringLiteral("s.Transfer"), PickKind::Employee);
    addCodeFilter(QStringLiteral("原始单号："), QStringLiteral("s.OriginNo"));
    addAuditState(QStringLiteral("s.bTrans"));
    addCategoryFilter();
    addGoodsFilter(QStringLiteral("物品编号："));
}

// Direct-transfer bill query. Its original-number column is OrgBillNo and its accepter is EmpNo,
// where the stock-in window uses OriginNo and Accepter. The footer has no date column, so three
// kinds cover BillNo, quantity and amount.
TFmQryStockQum::TFmQryStockQum(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("FmQryStockQum"), QStringLiteral("直拨单查询"), QStringLiteral("正在进入库单查询系统..."),
           QStringLiteral("StockMgr.bpl;TFmStockQum"),
           QStringLiteral("select s.BillNo, s.FDate, s.InoutId, s.Deptid, d.cName DeptName, s.ProvNo, p.ProvCName, s.OrgBillNo, "
                          "s.InvoiceNo, s.EmpNo, e.EmpcName, s.bTrans, s.Transfer, s.GoodsQty, s.GoodsAmt, s.Creater, "
                          "s.CreateTime, s.Remark from StockQum s left join Depart d on s.Deptid = d.Departid "
                          "left join Provider p on s.ProvNo = p.ProvNo left join Employees e on s.EmpNo = e.EmpNo where 1=1"),
           QStringLiteral("StockQumDtl"), QStringLiteral("s"), {QStringLiteral("s.Deptid")}, QStringLiteral("直拨库单记录"),
           QStringLiteral("StockQum"), {kBillNo, kQty, kAmt}, {kTotalText, kSum, kSum}, true, {}},
          parent)
{
    addCodeFilter(QStringLiteral("单号："), QStringLiteral("s.BillNo"));
    addDateRange(QStringLiteral("直拨日期："), QStringLiteral("s.FDate"));
    addCodeFilter(QStringLiteral("部门："), QStringLiteral("s.Deptid"), PickKind::Depart);
    addCodeFilter(QStringLiteral("原始单号："), QStringLiteral("s.OrgBillNo"));
    addCodeFilter(QStringLiteral("发票号："), QStringLiteral("s.InvoiceNo"));
    addCodeFilter(QStringLiteral("供应商："), QStringLiteral("s.ProvNo"), PickKind::Provider);
    addCodeFilter(QStringLiteral("验收人："), QStringLiteral("s.EmpNo"), PickKind::Employee);
    addCodeFilter(QStringLiteral("制单人："), QStringLiteral("s.Creater"), PickKind::Employee);
    addCodeFilter(QStringLiteral("审核人："), QStringLiteral("s.Transfer"), PickKind::Employee);
    addAuditState(QStringLiteral("s.bTrans"));
    // The transfer mode is a code filter on s.qid with the QumKind picker. The stock-out window
    // instead uses an in-out kind filter for its mode.
    addCodeFilter(QStringLiteral("方式："), QStringLiteral("s.qid"), PickKind::QumKind);
    addCategoryFilter();
    addGoodsFilter(QStringLiteral("物品编号："));
}

// Stock-check bill query. This is the only window that passes an empty detail table and a false
// flag. It also adds no category or goods filters. Its footer carries only the bill number and
// date, with no quantity or amount sums.
TFmQryStockCheck::TFmQryStockCheck(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("FmQryStockCheck"), QStringLiteral("盘点单查询"), QStringLiteral("正在进盘点单查询系统..."),
           QStringLiteral("StockMgr.bpl;TFmStockCheck"),
           QStringLiteral("select s.BillNo, s.FDate, s.DeptId, d.cName DeptName, s.bTrans, s.Transfer, s.Creater, s.CreateTime, "
                          "s.Remark from StockCheck s left join Depart d on s.Deptid = d.Departid where 1=1"),
           {}, QStringLiteral("s"), {QStringLiteral("s.Deptid")}, QStringLiteral("盘点单记录"), QStringLiteral("StockCheck"),
           {kBillNo, kFDate}, {kTotalText, kCount}, false, {}},
          parent)
{
    // Same total caption as the move window. It labels a footer that only counts bills, since the
    // check header has no quantity or amount columns.
    setFooterCaption(QStringLiteral("合计："));
    addCodeFilter(QStringLiteral("单号："), QStringLiteral("s.BillNo"));
    addDateRange(QStringLiteral("入库日期："), QStringLiteral("s.FDate"));
    addCodeFilter(QStringLiteral("盘点仓库："), QStringLiteral("s.Deptid"), PickKind::Depart);
    addCodeFilter(QStringLiteral("制单人："), QStringLiteral("s.Creater"), PickKind::Employee);
    addCodeFilter(QStringLiteral("审核人："), QStringLiteral("s.Transfer"), PickKind::Employee);
    addAuditState(QStringLiteral("s.bTrans"));
}

// Return-of-issue bill query. The inner join on Inoutkinds keeps only bills whose inoutid exists
// there. It passes the same table name and record caption as the supplier-return window below.
TfmQryStockBack::TfmQryStockBack(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("fmQryStockBack"), QStringLiteral("领用退回单查询"), QStringLiteral("正在进入领用退回单查询系统..."),
           QStringLiteral("StockMgr.bpl;TFmStockBack"),
           QStringLiteral("select s.BillNo, s.FDate, s.Deptid, d.cName DeptName, s.inoutid, i.Remark InoutKindName, s.GoodsQty, "
                          "s.GoodsAmt, s.Accepter, e.EmpcName EmpName, s.bTrans, s.Transfer, s.Creater, s.CreateTime, s.Remark "
                          "from StockBack s left join Depart d on s.Deptid = d.Departid left join Employees e on s.Accepter = e.EmpNo "
                          "join Inoutkinds i on s.inoutid = i.Inoutid where 1=1"),
           QStringLiteral("StockBackDtl"), QStringLiteral("s"), {QStringLiteral("s.Deptid")}, QStringLiteral("退货单记录"),
           QStringLiteral("StockReturn"), {kFDate, kQty, kAmt}, {kTotalText, kSum, kSum}, true, {}},
          parent)
{
    addCodeFilter(QStringLiteral("单号："), QStringLiteral("s.BillNo"));
    addDateRange(QStringLiteral("退回日期："), QStringLiteral("s.FDate"));
    addCodeFilter(QStringLiteral("仓库："), QStringLiteral("s.Deptid"), PickKind::Depart);
    // The returning-department filter binds to s.backdeptid. That column is not in the select
    // list, so it is used only in the condition.
    addCodeFilter(QStringLiteral("退回部门："), QStringLiteral("s.backdeptid"), PickKind::Depart);
    addAuditState(QStringLiteral("s.bTrans"));
    addCategoryFilter();
    // Its goods filter carries a different label from the other windows, but it is added the same
    // way.
    addGoodsFilter(QStringLiteral("商品编号："));
}

// Supplier-return bill query. It joins provider and employee as left joins and Inoutkinds as an
// inner join on s.Inoutkind. Its footer matches the stock-out one: FDate with the total-text kind,
// then quantity and amount sums.
TfmQryStockReturn::TfmQryStockReturn(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("fmQryStockReturn"), QStringLiteral("退货单查询"), QStringLiteral("正在进入退货单查询系统..."),
           QStringLiteral("StockMgr.bpl;TFmStockRtn"),
           QStringLiteral("select s.BillNo, s.FDate, s.Deptid, d.cName DeptName, s.inoutkind, i.Remark InoutKindName, s.OriginNo, "
                          "s.ProvNo, p.ProvcName ProvName, s.GoodsQty, s.GoodsAmt, s.EmpNo, e.EmpcName EmpName, s.bTrans, "
                          "s.Transfer, s.Creater, s.CreateTime, s.Remark from StockReturn s "
                          "left join Depart d on s.Deptid = d.Departid left join Employees e on s.EmpNo = e.EmpNo "
                          "left join Provider p on s.ProvNo = p.ProvNo join Inoutkinds i on s.Inoutkind = i.Inoutid where 1=1"),
           QStringLiteral("StockReturnDtl"), QStringLiteral("s"), {QStringLiteral("s.Deptid")}, QStringLiteral("退货单记录"),
           QStringLiteral("StockReturn"), {kFDate, kQty, kAmt}, {kTotalText, kSum, kSum}, true, {}},
          parent)
{
    addCodeFilter(QStringLiteral("单号："), QStringLiteral("s.BillNo"));
    addDateRange(QStringLiteral("退货日期："), QStringLiteral("s.FDate"));
    addCodeFilter(QStringLiteral("仓库："), QStringLiteral("s.Deptid"), PickKind::Depart);
    addCodeFilter(QStringLiteral("供应商："), QStringLiteral("s.ProvNo"), PickKind::Provider);
    addCodeFilter(QStringLiteral("原始单号："), QStringLiteral("s.originNo"));
    addAuditState(QStringLiteral("s.bTrans"));
    addCategoryFilter();
    addGoodsFilter(QStringLiteral("物品编号："));
}

// Purchase order query, with alias p. It is the only window that passes an order suffix, so its
// rows come newest-created first. The suffix begins with a space so that it can follow the last
// condition directly. Provider is aliased p1 to keep it apart from the header alias.
TFmQryPurchase::TFmQryPurchase(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("FmQryPurchase"), QStringLiteral("采购单查询"), QStringLiteral("正在进入库单查询系统..."),
           QStringLiteral("StockMgr.bpl;TFmPurchase"),
           QStringLiteral("select p.BillNo, p.ProvNo, p1.ProvcName ProvName, p.EmpNo, e.EmpcName, p.Fdate, p.Deptid, d.cName DeptName, "
                          "p.bTrans, p.iState, p.GoodsQty, p.GoodsAmt, p.PurQty, p.purAmt, p.iPayState, p.Remark, p.Creater, "
                          "p.CreateTime, p.Transfer from PurChase p left join Employees e on p.EmpNo = e.EmpNo "
                          "left join Depart d on p.Deptid = d.Departid left join Provider p1 on p.ProvNo = p1.ProvNo where 1=1"),
           QStringLiteral("PurChaseDtl"), QStringLiteral("p"), {QStringLiteral("p.Deptid")}, QStringLiteral("采购单记录"),
           QStringLiteral("purchase"), {kBillNo, kQty, kAmt}, {kTotalText, kSum, kSum}, true,
           QStringLiteral(" order by p.CreateTime desc")},
          parent)
{
    addCodeFilter(QStringLiteral("单号："), QStringLiteral("p.BillNo"));
    // The range applies to when the order was made, not to its date.
    addDateRange(QStringLiteral("日期："), QStringLiteral("p.CreateTime"));
    addCodeFilter(QStringLiteral("仓库："), QStringLiteral("p.Deptid"), PickKind::Depart);
    addCodeFilter(QStringLiteral("采购员："), QStringLiteral("p.EmpNo"), PickKind::Employee);
    addCodeFilter(QStringLiteral("供应商："), QStringLiteral("p.ProvNo"), PickKind::Provider);
    // The requesting department is bound to p.reqDeptid. That column is only filtered, not
    // selected.
    addCodeFilter(QStringLiteral("申请部门："), QStringLiteral("p.reqDeptid"), PickKind::Depart);
    // Each choice pairs a shown text with the integer compared against p.iState, and each text
    // starts with its own value. For example, "3=作废" pairs with 3.
    addChoiceFilter(QStringLiteral("定单状态："), QStringLiteral("p.iState"),
                    {{QStringLiteral("0=采购"), 0}, {QStringLiteral("1=完成"), 1}, {QStringLiteral("2=未完成"), 2},
                     {QStringLiteral("3=作废"), 3}});
    addAuditState(QStringLiteral("p.bTrans"));
    // Purchase orders take goods number and goods name filters but no category filter. They are
    // the only window with a name filter.
    addGoodsFilter(QStringLiteral("物品编号："));
    addGoodsNameFilter(QStringLiteral("物品名称："));
}

} // namespace storeroom
