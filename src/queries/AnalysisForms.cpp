/*
 * Defines the concrete statistics windows, each by the look it passes to TAnalysisFrm. The look
 * holds its names, wait text, red notes, page layout names, field table, filter labels,
 * movement-kind condition, chart spec and the pages whose double-click opens a bill. The stock
 * ledger window adds a recalculation of the positions on its stock page and then reruns the query.
 * The overload window turns its under-minimum page into purchase orders. registerAnalysisForms
 * makes all thirteen windows known to the form registry as MDI children.
 */
#include "AnalysisForms.h"

#include "DataSet.h"
#include "FormRegistry.h"
#include "FormServices.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "Reorder.h"
#include "StockEngine.h"

#include <QMenu>

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>

namespace storeroom {

using namespace AnalysisOption;

namespace {

// Builds a ChartSpec in one expression, so each constructor's look stays a single initializer.
// Only line charts need date.
ChartSpec chart(ChartSpec::Kind kind, QList<int> pages, const QString &label, const QStringList &values, const QString &title,
                const QString &date = {})
{
    ChartSpec c;
    c.kind = kind;
    c.pages = std::move(pages);
    c.label = label;
    c.values = values;
    c.title = title;
    c.date = date;
    return c;
}

// This shared red note is used by the three supplier windows.
const QString kProvNote = QStringLiteral("供应商供货金额=入库+直拨-退货");

} // namespace

// Three pages. The chart bars page 2 by DeptName on Amount. A double-click on pages 0 or 1 opens
// the bill numbered in that row's pBillNo.
TFmStatGoodsinoutDtl::TFmStatGoodsinoutDtl(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmStatGoodsinoutDtl"), QStringLiteral("TFmStatGoodsinoutDtl"),
                    QStringLiteral("正在汇总数据,请稍候..."), {},
                    {QStringLiteral("物品入库明细"), QStringLiteral("物品出库明细"), QStringLiteral("物品库存明细")},
                    QStringLiteral("GoodsInout"), {{Store, QStringLiteral("仓库：")}, {Inout, QStringLiteral("出入库方式：")}}, {},
                    chart(ChartSpec::Bars, {2}, QStringLiteral("DeptName"), {QStringLiteral("Amount")},
                          QStringLiteral("各仓库结存金额")),
                    {{0, QStringLiteral("pBillNo")}, {1, QStringLiteral("pBillNo")}}},
                   parent)
{
    // The extra actions go at the end of the query popup menu, after a separator.
    PopMenuQuery->addSeparator();
    auto *recalc = PopMenuQuery->addAction(QStringLiteral("系统重算"));
    recalc->setObjectName(QStringLiteral("ActReCalc"));
    // Like every slot of the frame, the action runs through guarded.
    connect(recalc, &QAction::triggered, this, [this] { guarded([this] { recalcStock(); }); });
    auto *repair = PopMenuQuery->addAction(QStringLiteral("&R修复数据"));
    repair->setObjectName(QStringLiteral("ActRepair"));
    // The repair window is opened by its module string through OpenModule.
    connect(repair, &QAction::triggered, this, [this] { guarded([this] { OpenModule(QStringLiteral("AnalyseMgr.bpl;TFmRepairDb")); }); });
}

void TFmStatGoodsinoutDtl::recalcStock()
{
    // The stock page (index 2) must already hold query results, because its rows name the
    // positions to recalculate.
    DataSet *stock = pageData(2);
    if (!stock || !stock->isOpen()) {
        MsgErrBox(QStringLiteral("请先查询物品结存!"));
        return;
    }
    StockEngine engine(db());
    engine.setOperator(logon().UserID);
    {
        // The wait indicator is scoped to the loop, so it is gone before runQuery shows its own.
        ScopedWait wait(QStringLiteral("正在重算库存,请稍候..."));
        // Columns are looked up once by name; each row then gives the department, goods and unit
        // of one position.
        const int dept = stock->fieldIndex(QStringLiteral("Deptid")), goods = stock->fieldIndex(QStringLiteral("Goodsid")),
                  unit = stock->fieldIndex(QStringLiteral("Unit"));
        for (int r = 0; r < stock->rowCount(); ++r) {
            try {
                engine.reCalc(stock->valueAt(r, dept).toString(), stock->valueAt(r, goods).toString(), stock->valueAt(r, unit).toString());
            } catch (const Refusal &e) {
                MsgErrBox(e.message()); // the positions done so far stay recalculated
                return;
            }
        }
    }
    // Reruns the query so every page and the chart show the recalculated figures.
    runQuery();
}

// One page; the pie splits its Amount by KindName. Double-click opens nothing here.
TFmQryUnStock::TFmQryUnStock(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmQryUnStock"), QStringLiteral("TFmQryUnStock"), QStringLiteral("正在分析数据,请稍候..."), {},
                    {QStringLiteral("未出库物品报表")}, QStringLiteral("GoodsStock"), {{Kind, QStringLiteral("物品分类：")},
                                                                                     {Goods, QStringLiteral("物品编号：")}},
                    {}, chart(ChartSpec::Pie, {0}, QStringLiteral("KindName"), {QStringLiteral("Amount")},
                              QStringLiteral("未出库物品金额按分类")),
                    {}},
                   parent)
{
}

// The chart bars page 0 by AccDeptName. With no bill pages, a double-click does nothing in this
// window.
TFmDeptDrawAly::TFmDeptDrawAly(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmDeptDrawAly"), QStringLiteral("TFmDeptDrawAly"), QStringLiteral("正在分析数据,请稍候..."),
                    {QStringLiteral("(注意:负数表示退回仓库)"),
                     QStringLiteral("注意:这里只统计出库方式为领用出库的部门统计,不涉及到直拨。")},
                    {QStringLiteral("部门领物汇总"), QStringLiteral("部门领物清单明细"), QStringLiteral("分类汇总表")},
                    QStringLiteral("StockMoveDtl"), {{Dept, QStringLiteral("领物部门：")}}, {},
                    chart(ChartSpec::Bars, {0}, QStringLiteral("AccDeptName"), {QStringLiteral("Amount")},
                          QStringLiteral("各部门领用金额")),
                    {}},
                   parent)
{
}

// The first two labels name filter rows. The four "#var" keys rename report variables in
// fillReportVars. The chart bars page 0 by desc4.
TFmDeptDrawTwo::TFmDeptDrawTwo(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmDeptDrawTwo"), QStringLiteral("TFmDeptDrawTwo"), QStringLiteral("正在分析数据,请稍候..."),
                    {QStringLiteral("注意：在此统计的出库单只有领用出库，其它方式出库并没有参与计算之中."),
                     QStringLiteral("说明:过滤条件<出货仓库>只针对[领用,调拨有效),<供应商>只针对(入库和退货)有效。")},
                    {QStringLiteral("部门领物汇总"), QStringLiteral("部门领物明细"), QStringLiteral("分类汇总")},
                    QStringLiteral("StockOutDtl"),
                    {{Dept, QStringLiteral("领物部门/仓库：")}, {Store, QStringLiteral("出货仓库：")},
                     {Dept + QStringLiteral("#var"), QStringLiteral("领物部门仓库")}, {Store + QStringLiteral("#var"), QStringLiteral("出货仓库")},
                     {Kind + QStringLiteral("#var"), QStringLiteral("物品分类")}, {Goods + QStringLiteral("#var"), QStringLiteral("物品编号")}},
                    {},
                    chart(ChartSpec::Bars, {0}, QStringLiteral("desc4"), {QStringLiteral("Amount")},
                          QStringLiteral("各去向金额")),
                    {}},
                   parent)
{
}

// Four bar sets per department, one per amount column, so the chart shows its legend.
TFmDeptInutDtl::TFmDeptInutDtl(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmDeptInutDtl"), QStringLiteral("TFmDeptInutDtl"), QStringLiteral("正在分析数据,请稍候..."),
                    {QStringLiteral("注意：仓库只针对直拨单有效")}, {QStringLiteral("部门出入库明细")}, QStringLiteral("Goodsinout"),
                    {{Store, QStringLiteral("仓库:")}}, {},
                    chart(ChartSpec::Bars, {0}, QStringLiteral("deptname"),
                          {QStringLiteral("inAmt"), QStringLiteral("outAmt"), QStringLiteral("xhAmt"), QStringLiteral("fyAmt")},
                          QStringLiteral("各部门收发金额")),
                    {}},
                   parent)
{
}

// Line chart of page 0: one line per ProvName, with Amount summed by the month of FDate. The
// movement-kind list is limited by the inoutid condition. Double-click opens by BillNo.
TFmStatDrGoodsByProv::TFmStatDrGoodsByProv(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmStatDrGoodsByProv"), QStringLiteral("TFmStatDrGoodsByProv"),
                    QStringLiteral("正在分析数据,请稍候..."), {kProvNote}, {QStringLiteral("供应商送货明细表")},
                    QStringLiteral("Goodsinout"), {{Dept, QStringLiteral("仓库：")}, {Inout, QStringLiteral("方式：")}},
                    QStringLiteral("inoutid in (4,7,32)"),
                    chart(ChartSpec::Lines, {0}, QStringLiteral("ProvName"), {QStringLiteral("Amount")},
                          QStringLiteral("各供应商每月送货金额"), QStringLiteral("FDate")),
                    {{0, QStringLiteral("BillNo")}}},
                   parent)
{
}

// Four bar sets per supplier from aAmt, bAmt, dAmt and eAmt. The "#var" label renames the Dept
// report variable.
TfmGoodsoutbyProv::TfmGoodsoutbyProv(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("fmGoodsoutbyProv"), QStringLiteral("TfmGoodsoutbyProv"), QStringLiteral("正在分析数据,请稍候..."),
                    {kProvNote}, {QStringLiteral("供应商供货汇总"), QStringLiteral("仓库部门供货汇总")}, QStringLiteral("Goodsinout"),
                    {{Dept, QStringLiteral("领用部门：")}, {Dept + QStringLiteral("#var"), QStringLiteral("仓库")}}, {},
                    chart(ChartSpec::Bars, {0}, QStringLiteral("ProvName"),
                          {QStringLiteral("aAmt"), QStringLiteral("bAmt"), QStringLiteral("dAmt"), QStringLiteral("eAmt")},
                          QStringLiteral("各供应商供货金额")),
                    {}},
                   parent)
{
}

// Pie of page 2 by KindName; page 1 opens bills by BillNo.
TFmGoodsQumAly::TFmGoodsQumAly(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmGoodsQumAly"), QStringLiteral("TFmGoodsQumAly"), QStringLiteral("正在分析数据,请稍候..."),
                    {QStringLiteral("注意:在此只统计直拨和供应商退货数据,不包括入库数据.")},
                    {QStringLiteral("直拨汇总"), QStringLiteral("直拨明细"), QStringLiteral("直拨分类汇总"), QStringLiteral("直拨单品汇总")},
                    QStringLiteral("StockQumDtl"), {{Dept, QStringLiteral("部门：")}, {Dept + QStringLiteral("#var"), QStringLiteral("仓库")}},
                    {},
                    chart(ChartSpec::Pie, {2}, QStringLiteral("KindName"), {QStringLiteral("Amount")},
                          QStringLiteral("直拨金额按分类")),
                    {{1, QStringLiteral("BillNo")}}},
                   parent)
{
}

// Only the date row's label changes, under the "from" key that buildFilters reads. Lines come from
// page 1 by ProvName and the month of FDate.
TFmStatProvAnalyse::TFmStatProvAnalyse(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmStatProvAnalyse"), QStringLiteral("TFmStatProvAnalyse"), QStringLiteral("正在分析数据,请稍候..."),
                    {kProvNote}, {QStringLiteral("供应商单据汇总"), QStringLiteral("供应商单据明细"), QStringLiteral("供应商分类统计")},
                    QStringLiteral("Goodsinout"), {{QStringLiteral("from"), QStringLiteral("供货日期：")}}, {},
                    chart(ChartSpec::Lines, {1}, QStringLiteral("ProvName"), {QStringLiteral("Amount")},
                          QStringLiteral("各供应商每月供货金额"), QStringLiteral("FDate")),
                    {{1, QStringLiteral("BillNo")}}},
                   parent)
{
}

// The movement-kind list holds only inoutid 4; the pie comes from page 1.
TFmStockinGroupAly::TFmStockinGroupAly(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmStockinGroupAly"), QStringLiteral("TFmStockinGroupAly"), QStringLiteral("正在分析数据,请稍候..."),
                    {}, {QStringLiteral("入库分组统计"), QStringLiteral("入库分类统计")}, QStringLiteral("StockInDtl"),
                    {{Dept, QStringLiteral("仓库：")}, {Inout, QStringLiteral("入库方式：")}}, QStringLiteral("inoutid = 4"),
                    chart(ChartSpec::Pie, {1}, QStringLiteral("KindName"), {QStringLiteral("Amount")},
                          QStringLiteral("入库金额按分类")),
                    {}},
                   parent)
{
}

// For this window buildFilters fills the Inout combo with the two transfer sides instead of a
// database list.
TFmStockMvinout::TFmStockMvinout(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmStockMvinout"), QStringLiteral("TFmStockMvinout"), QStringLiteral("正在分析数据,请稍候..."), {},
                    {QStringLiteral("调拨分组统计"), QStringLiteral("调拨分类统计"), QStringLiteral("调拨单品汇总")},
                    QStringLiteral("StockMoveDtl"),
                    {{Store, QStringLiteral("出货仓库：")}, {Inout, QStringLiteral("方式：")},
                     {Store + QStringLiteral("#var"), QStringLiteral("出货仓库")}},
                    {},
                    chart(ChartSpec::Bars, {0}, QStringLiteral("InDeptName"), {QStringLiteral("Amount")},
                          QStringLiteral("各进货仓库调入金额")),
                    {}},
                   parent)
{
}

// The movement-kind list is limited by idir = -1; the pie comes from page 1.
TFmStockoutGroupAly::TFmStockoutGroupAly(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmStockoutGroupAly"), QStringLiteral("TFmStockoutGroupAly"),
                    QStringLiteral("正在分析数据,请稍候..."), {},
                    {QStringLiteral("出库分组统计"), QStringLiteral("出库分类统计")}, QStringLiteral("StockOutDtl"),
                    {{Store, QStringLiteral("仓库：")}, {Inout, QStringLiteral("出库方式：")}}, QStringLiteral("idir = -1"),
                    chart(ChartSpec::Pie, {1}, QStringLiteral("KindName"), {QStringLiteral("Amount")},
                          QStringLiteral("出库金额按分类")),
                    {}},
                   parent)
{
}

// The chart sums both pages, so a goods name found on both adds up. Each goods gets three bars:
// quantity, minimum and maximum.
TFmStatGoodsOverLoad::TFmStatGoodsOverLoad(QWidget *parent)
    : TAnalysisFrm({QStringLiteral("FmStatGoodsOverLoad"), QStringLiteral("TFmStatGoodsOverLoad"),
                    QStringLiteral("正在物品超量查询系统..."), {}, {QStringLiteral("超上量物品"), QStringLiteral("超下量物品")},
                    QStringLiteral("Goods"), {}, {},
                    chart(ChartSpec::Bars, {0, 1}, QStringLiteral("GoodsName"),
                          {QStringLiteral("GoodsQty"), QStringLiteral("MinStock"), QStringLiteral("MaxStock")},
                          QStringLiteral("库存与上下限")),
                    {}},
                   parent)
{
    // PanelActions is made by the frame constructor, which has run before this body.
    BtnMakeOrders = new QPushButton(QStringLiteral("生成采购单"), PanelActions);
    BtnMakeOrders->setObjectName(QStringLiteral("BtnMakeOrders"));
    BtnMakeOrders->setToolTip(QStringLiteral("为低于最低库存的物品按供应商生成采购单(未审核),补到最高库存"));
    // The button starts disabled because page 0 shows first; pageChanged enables it only on page
    // 1.
    BtnMakeOrders->setEnabled(false);
    PanelActions->layout()->addWidget(BtnMakeOrders);
    connect(BtnMakeOrders, &QPushButton::clicked, this, [this] { guarded([this] { makeOrders(); }); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) { pageChanged(page); });
}

// Index 1 is the second layout, the under-minimum page.
void TFmStatGoodsOverLoad::pageChanged(int page) { BtnMakeOrders->setEnabled(page == 1); }

QStringList TFmStatGoodsOverLoad::makeOrders()
{
    // Creating orders needs the right to add purchase orders.
    if (!HasRight(Priv::New, QStringLiteral("TFmPurchase"))) {
        MsgErrBox(QStringLiteral("您没有新增采购单的权限!"));
        return {};
    }
    Reorder reorder(db());
    const QDateTime now = IInteraction::instance().now();
    // The plan comes from the window's current filter and the current time. Lines without a
    // supplier are reported but not ordered.
    const Reorder::Plan plan = reorder.plan(filter(), now);
    QStringList unknown;
    for (const Reorder::Line &l : plan.withoutSupplier)
        unknown << QStringLiteral("%1 %2 (%3)").arg(l.goodsId, l.goodsName, l.deptId);
    if (plan.lines.isEmpty()) {
        // With nothing to order, the message either says no goods is short or lists the goods
        // lacking a supplier.
        MsginfoBox(unknown.isEmpty() ? QStringLiteral("没有低于最低库存的物品,不需要生成采购单。")
                                     : QStringLiteral("以下物品没有已知的供应商,请手工采购:\r") + unknown.join(u'\r'));
        return {};
    }
    // Any answer but 6 ends without orders.
    if (MsgYesnoBox(QStringLiteral("将为%1种低于最低库存的物品生成采购单,是否继续?").arg(plan.lines.size())) != 6) return {};
    // The orders are created under the logged-on user, with the same time as the plan.
    const QStringList orders = reorder.createOrders(plan, logon().UserID, now);
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]生成采购单:") + orders.join(u','), 2);
    QString text = QStringLiteral("已生成采购单(未审核): %1").arg(orders.join(QStringLiteral(", ")));
    if (!unknown.isEmpty()) text += QStringLiteral("\r以下物品没有已知的供应商,未生成:\r") + unknown.join(u'\r');
    MsginfoBox(text);
    // The orders open for review.
    FormServices::ViewDetailData(QStringLiteral("StockMgr.bpl;TFmPurchase"), QStringLiteral("BillNo"), orders.first(), QString());
    return orders;
}

void registerAnalysisForms(FormRegistry &registry)
{
    // All thirteen windows open as MDI children.
    registry.add<TFmStatGoodsinoutDtl>(FormKind::MdiChild);
    registry.add<TFmQryUnStock>(FormKind::MdiChild);
    registry.add<TFmStatGoodsOverLoad>(FormKind::MdiChild);
    registry.add<TFmDeptDrawAly>(FormKind::MdiChild);
    registry.add<TFmDeptDrawTwo>(FormKind::MdiChild);
    registry.add<TFmDeptInutDtl>(FormKind::MdiChild);
    registry.add<TFmStatDrGoodsByProv>(FormKind::MdiChild);
    registry.add<TfmGoodsoutbyProv>(FormKind::MdiChild);
    registry.add<TFmGoodsQumAly>(FormKind::MdiChild);
    registry.add<TFmStatProvAnalyse>(FormKind::MdiChild);
    registry.add<TFmStockinGroupAly>(FormKind::MdiChild);
    registry.add<TFmStockMvinout>(FormKind::MdiChild);
    registry.add<TFmStockoutGroupAly>(FormKind::MdiChild);
}

} // namespace storeroom
