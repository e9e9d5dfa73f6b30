/*
 * Describes the supplier-quote query: one row per quote line, joined to its quote head and, by a
 * case-insensitive code match, to the supplier's name. quoteQuerySetup fills the Setup field by
 * field. The window's constructor registers the two tables that give column types and adds the
 * supplier, quote-number and goods boxes. Viewing a row opens its quote at that row's goods line.
 */
#include "QuoteQueryForm.h"

#include "DataSet.h"
#include "FormServices.h"

#include <QLineEdit>

namespace storeroom {
namespace {

TFilterQueryFrm::Setup quoteQuerySetup()
{
    TFilterQueryFrm::Setup s;
    s.objectName = QStringLiteral("FmQryQuote");
    s.caption = QStringLiteral("供应商报价信息");
    s.waitText = QStringLiteral("正在进入报价单查询系统...");
    s.detailModule = QStringLiteral("StockMgr.bpl;TFmQuote");
    // The lines are aliased s1, which the goods condition names.
    s.select = QStringLiteral(
        "select s.billno, s.fdate, s.provno, p.ProvCName provname, s.stdate, s.etdate, s1.itemno, s1.goodsid, s1.goodsname, "
        "s1.unit, s1.specs, s1.price, s1.price1, s1.price2 from Quote s left join Quotedtl s1 on s.billno = s1.billno "
        "left join Provider p on lower(s.provno) = lower(p.ProvNo) where 1=1");
    // "s" is the Quote head in the select, so the header boxes below name their columns as
    // s.provno and s.billno.
    s.alias = QStringLiteral("s");
    s.layoutName = QStringLiteral("报价单");
    // The footer shows the caption text under fdate and a count of lines under goodsname; there
    // are no sums.
    s.footerFields = {QStringLiteral("fdate"), QStringLiteral("goodsname")};
    s.footerKinds = {int(FooterKind::Caption), int(FooterKind::Count)};
    // No GoodsAmt column is selected, so amount formatting is turned off.
    s.formatAmount = false;
    s.orderBy = QStringLiteral(" order by s.billno, s1.itemno");
    s.keyField = QStringLiteral("billno");
    // No field table is set, so these pairs are the only captions; the keys follow the select's
    // lower-case column names and aliases.
    s.captions = {{QStringLiteral("billno"), QStringLiteral("单号")},       {QStringLiteral("fdate"), QStringLiteral("日期")},
                  {QStringLiteral("provno"), QStringLiteral("供应商号")},   {QStringLiteral("provname"), QStringLiteral("供应商名")},
                  {QStringLiteral("stdate"), QStringLiteral("起始日期")},   {QStringLiteral("etdate"), QStringLiteral("结束日期")},
                  {QStringLiteral("itemno"), QStringLiteral("项次")},       {QStringLiteral("goodsid"), QStringLiteral("物品编号")},
                  {QStringLiteral("goodsname"), QStringLiteral("品名")},    {QStringLiteral("unit"), QStringLiteral("单位")},
                  {QStringLiteral("specs"), QStringLiteral("规格")},        {QStringLiteral("price"), QStringLiteral("报价")},
                  {QStringLiteral("price1"), QStringLiteral("供应商报价")}, {QStringLiteral("price2"), QStringLiteral("市场调查价格")}};
    return s;
}

} // namespace

TFmQryQuote::TFmQryQuote(QWidget *parent) : TFilterQueryFrm(quoteQuerySetup(), parent)
{
    // Dates and prices take their types from the two tables.
    if (AdsQueryData)
        for (const QString &table : {QStringLiteral("Quote"), QStringLiteral("Quotedtl")}) AdsQueryData->addTypeTable(table);
    // The supplier box gets the supplier picker, while the quote number box is a plain code box.
    addCodeFilter(QStringLiteral("供应商:"), QStringLiteral("s.provno"), PickKind::Provider);
    addCodeFilter(QStringLiteral("单  号:"), QStringLiteral("s.billno"));
    addGoodsFilter(QStringLiteral("物品编号:"));
    // EdGoodsId is only set by addGoodsFilter, so this line has to come after that call.
    EdGoodsId->setPlaceholderText(QStringLiteral("(多个物品编号用逗号分开)"));
}

// Besides the row's billno, the call passes the row's goodsid, so the quote window is located at
// that goods line as well as at its bill.
void TFmQryQuote::ActViewDetailExecute()
{
    // When the base checks refuse, nothing is opened.
    if (!checkViewDetail()) return;
    FormServices::ViewDetailData(setup().detailModule, QStringLiteral("BillNo"), AdsQueryData->text(QStringLiteral("billno")),
                                 AdsQueryData->text(QStringLiteral("goodsid")));
}

} // namespace storeroom
