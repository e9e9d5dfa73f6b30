/*
 * Statistics windows whose rows come from StockEngine rather than from a statement built out of
 * condition boxes. TStockStatFrm lays condition boxes three to a row and keeps the grids in a list
 * shared with the base frame. Its runQuery wraps the subclass's fetch in a wait and turns
 * StoreroomError into an error box, and showRows loads a RowSet and then sets types, captions,
 * decimals, layout and footer in that order. TFmQryGoodsinout lists one goods item's ledger, and
 * TFmStatGdsInoutSum totals opening, in, out and closing figures per goods, then regroups them by
 * category and by store-room into three tabs. TFmQryGoodsinoutEx is instead a TFilterQueryFrm over
 * Goodsinout whose summary label is recomputed after each open. Both single-goods windows skip the
 * opening query while their goods box is empty.
 */
#include "StockStatForms.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "Database.h"
#include "DateRangeRow.h"
#include "DbGridEhEx.h"
#include "FormServices.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "StockEngine.h"
#include "StockRows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// Each condition takes a label column and a box column, so one row of the grid spans six grid
// columns.
constexpr int kColumnsPerRow = 3;
// These are the footer kind codes handed to SetGridFooter for the caption text and for a sum.
constexpr int kTotalText = 5, kSum = 1;

// showRows sets these captions only on fields the loaded data actually has, so a single table
// serves every result in this file.
const QList<QPair<QString, QString>> kCaptions = {
    {QStringLiteral("Fdate"), QStringLiteral("日期")},        {QStringLiteral("Deptid"), QStringLiteral("仓库编号")},
    {QStringLiteral("DeptName"), QStringLiteral("仓库名称")}, {QStringLiteral("inoutid"), QStringLiteral("出入库方式")},
    {QStringLiteral("Remark"), QStringLiteral("摘要")},       {QStringLiteral("pBillNo"), QStringLiteral("单号")},
    {QStringLiteral("inQty"), QStringLiteral("入库数量")},    {QStringLiteral("inprice"), QStringLiteral("入库单价")},
    {QStringLiteral("inAmt"), QStringLiteral("入库金额")},    {QStringLiteral("outQty"), QStringLiteral("出库数量")},
    {QStringLiteral("outprice"), QStringLiteral("出库单价")}, {QStringLiteral("outAmt"), QStringLiteral("出库金额")},
    {QStringLiteral("Qty"), QStringLiteral("结存数量")},      {QStringLiteral("Amt"), QStringLiteral("结存金额")},
    {QStringLiteral("price"), QStringLiteral("结存单价")},    {QStringLiteral("Goodsid"), QStringLiteral("物品编号")},
    {QStringLiteral("GoodsName"), QStringLiteral("物品名称")}, {QStringLiteral("Specs"), QStringLiteral("规格")},
    {QStringLiteral("Pdcaddr"), QStringLiteral("产地")},      {QStringLiteral("Unit"), QStringLiteral("单位")},
    {QStringLiteral("QcQty"), QStringLiteral("期初数量")},    {QStringLiteral("QcAmount"), QStringLiteral("期初金额")},
    {QStringLiteral("InAmount"), QStringLiteral("入库金额")}, {QStringLiteral("OutAmount"), QStringLiteral("出库金额")},
    {QStringLiteral("QmQty"), QStringLiteral("期末数量")},    {QStringLiteral("QmAmount"), QStringLiteral("期末金额")},
    {QStringLiteral("kindName"), QStringLiteral("分类名称")}, {QStringLiteral("hQty"), QStringLiteral("数量")},
    {QStringLiteral("hPrice"), QStringLiteral("单价")},       {QStringLiteral("hAmount"), QStringLiteral("金额")},
    {QStringLiteral("inoutkindName"), QStringLiteral("方式")}};

// kSumQty and kSumAmount are parallel lists: index i pairs the quantity and the amount of the same
// part (opening, in, out, closing), and the loops below rely on both lists being the same size.
const QStringList kSumQty = {QStringLiteral("QcQty"), QStringLiteral("InQty"), QStringLiteral("OutQty"), QStringLiteral("QmQty")};
const QStringList kSumAmount = {QStringLiteral("QcAmount"), QStringLiteral("InAmount"), QStringLiteral("OutAmount"),
                                QStringLiteral("QmAmount")};

// Any day of a month maps to the 1st of that same month; the windows use this as the default start
// date.
QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// The summary's footer: the text under the first column, sums of the eight figures.
TStockStatFrm::Look sumLook(const QString &layout, const QString &first)
{
    // Tracing the loop gives the fields [first, QcQty, QcAmount, InQty, InAmount, OutQty,
    // OutAmount, QmQty, QmAmount] with the kinds [text, sum ×8]. The two lists stay the same
    // length.
    QStringList fields{first};
    QList<int> kinds{kTotalText};
    for (int i = 0; i < kSumQty.size(); ++i) {
        fields << kSumQty[i] << kSumAmount[i];
        kinds << kSum << kSum;
    }
    // Look is filled positionally: layout, field table GoodsInoutSum, footer fields and kinds,
    // quantity, amount and price fields.
    return {layout, QStringLiteral("GoodsInoutSum"), fields, kinds, kSumQty, kSumAmount, {QStringLiteral("Price")}};
}

} // namespace

// ---------------------------------------------------------------- the frame

TStockStatFrm::TStockStatFrm(const QString &objectName, const QString &caption, const QString &waitText, QWidget *parent)
    : TBaseQueryFrm(parent), waitText_(waitText)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Condition boxes go on PanelBDS, while the result grids are placed separately through
    // resultLayout().
    grid_ = new QGridLayout(PanelBDS);
    grid_->setContentsMargins(2, 2, 2, 2);
    // Only the box columns (1, 3 and 5) stretch, so each label keeps its natural width.
    for (int c = 0; c < kColumnsPerRow; ++c) grid_->setColumnStretch(2 * c + 1, 1);
}

void TStockStatFrm::place(const QString &label, QWidget *box)
{
    // For example, cell_ 4 gives row 1, with the label in grid column 2 and the box in column 3.
    const int row = cell_ / kColumnsPerRow, column = 2 * (cell_ % kColumnsPerRow);
    // An empty label leaves its grid column blank, but the cell is still used up, so boxes after
    // it shift along.
    if (!label.isEmpty()) grid_->addWidget(new QLabel(label, PanelBDS), row, column);
    grid_->addWidget(box, row, column + 1);
    ++cell_;
}

void TStockStatFrm::addDateRange(const QString &label)
{
    // dateRangeRow is handed DtpDate1 and DtpDate2 and must set them, because FormShow and fetch
    // later read those members.
    place(label, dateRangeRow(PanelBDS, DtpDate1, DtpDate2));
}

QLineEdit *TStockStatFrm::addCodeBox(const QString &label, const QString &objectName, QLineEdit **name,
                                     const std::function<void()> &pick)
{
    QLineEdit *code = nullptr;
    // codeRow sets the code box through the pointer; a null name pointer asks for no name box.
    place(label, codeRow(objectName, &code, name, pick));
    return code;
}

TDBGridehEx *TStockStatFrm::newGrid(DataSet *data, const QString &objectName, const QString &layoutName, QWidget *owner)
{
    auto *grid = new TDBGridehEx(owner);
    grid->setObjectName(objectName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setDataSet(data);
    // The base frame's full grid list is read, extended and written back, so each grid stays
    // paired with its layout name at the same index. LoadGridLayout and the other grids depend on
    // that pairing.
    QList<TDBGridehEx *> grids = dbgrids();
    QStringList names = gridNames();
    grids << grid;
    names << layoutName;
    setDbgrid(grids, names);
    return grid;
}

void TStockStatFrm::showRows(DataSet *data, TDBGridehEx *grid, const RowSet &rows, const Look &look)
{
    // Closing first drops the previous result's fields before the new rows bring their own.
    data->close();
    data->openRows(rows);
    // The engine hands numbers over as text: give the grid numbers to format and sum.
    for (const QStringList *names : {&look.qtyFields, &look.amountFields, &look.priceFields})
        for (const QString &f : *names)
            if (data->hasField(f)) data->setFieldType(f, FieldType::Decimal, 4);
    if (data->hasField(QStringLiteral("Fdate"))) data->setFieldType(QStringLiteral("Fdate"), FieldType::DateTime);
    for (const auto &[field, caption] : kCaptions)
        if (data->hasField(field)) data->field(field).caption = caption;
    // The field table's properties are loaded after the built-in captions, so they can override
    // them.
    if (!look.fieldTable.isEmpty()) DataSetServices::loadFieldProperty({look.fieldTable}, {data});
    // Decimals are applied last, so the logon's amount and price decimals win over any field
    // property.
    for (const QString &f : look.amountFields)
        if (data->hasField(f)) data->field(f).displayDecimals = logon().pointlen;
    for (const QString &f : look.priceFields)
        if (data->hasField(f)) data->field(f).displayDecimals = logon().pointlenprc;
    // Notifying once, after every field change, lets the grid pick up all the changes together
    // before its layout and footer are set.
    data->notifyFieldsChanged();
    LoadGridLayout();
    SetGridFooter(grid, look.footerFields, look.footerKinds);
}

// This shares the filter frame's splitting of goods codes, so ",000013,,000011," gives ["000013",
// "000011"].
QStringList TStockStatFrm::goodsList(const QString &text) { return TFilterQueryFrm::goodsCodes(text); }

bool TStockStatFrm::runQuery()
{
    try {
        // The wait lives inside the try block, so it ends before any error box is shown.
        ScopedWait wait(QStringLiteral("正在汇总数据,请稍候..."));
        fetch();
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("查询数据失败,原因如下:\r") + e.message());
        // Only StoreroomError is caught here; any other exception leaves runQuery.
        return false;
    }
    return true;
}

void TStockStatFrm::FormShow()
{
    TBaseQueryFrm::FormShow();
    guarded([this] {
        // Windows without a date range skip the defaults; otherwise the range becomes the 1st of
        // the month through today.
        if (DtpDate1) {
            const QDate today = IInteraction::instance().now().date();
            DtpDate1->setDate(firstOfMonth(today));
            DtpDate2->setDate(today);
        }
        ScopedWait wait(waitText_);
        // The result of runQuery is not used; a failure has already shown its box.
        runQuery();
    });
}

void TStockStatFrm::ActQueryDataExecute()
{
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]查询数据"), 10);
    runQuery();
}

// ------------------------------------------------------ single-goods ledger

TFmQryGoodsinout::TFmQryGoodsinout(QWidget *parent)
    : TStockStatFrm(QStringLiteral("FmQryGoodsinout"), QStringLiteral("物品流水帐"),
                    QStringLiteral("正在物品进销存(汇总)系统..."), parent)
{
    // The order of the place calls fixes the positions: the date range takes cell 0, the goods box
    // cell 1 and the name label cell 2.
    addDateRange(QStringLiteral("日期："));
    EdGoodsId = addCodeBox(QStringLiteral("物品编号："), QStringLiteral("EdGoodsId"), nullptr, [this] { pickGoods(); });
    LbGoodsName = new QLabel(PanelBDS);
    LbGoodsName->setObjectName(QStringLiteral("LbGoodsName"));
    place(QString(), LbGoodsName);
    // Leaving the goods box looks its name up again, so the label follows typed codes as well as
    // picked ones.
    connect(EdGoodsId, &QLineEdit::editingFinished, this, [this] { guarded([this] { showGoodsName(); }); });
    dbgQuery = newGrid(AdsQueryData, QStringLiteral("dbgQuery"), QStringLiteral("物品流水帐"), this);
    resultLayout()->addWidget(dbgQuery, 1);
}

void TFmQryGoodsinout::pickGoods()
{
    ICommonFunction *f = function();
    if (!f) return;
    // The current code is offered to the picker; unit, specs and origin come back but are not
    // used.
    QString goods = EdGoodsId->text().trimmed(), name, unit, specs, pdc;
    // If the picker is cancelled, the box and the label are left unchanged.
    if (!f->SelectGoodsinfo(goods, name, unit, specs, pdc, QString())) return;
    EdGoodsId->setText(goods);
    LbGoodsName->setText(u'[' + name + u']');
}

void TFmQryGoodsinout::showGoodsName()
{
    const QString goods = EdGoodsId->text().trimmed();
    // The lookup ignores case; an empty code skips the database entirely.
    const QVariant name = goods.isEmpty() ? QVariant()
                                          : db().scalar(QStringLiteral("select CName from Goods where lower(Goodsid) = lower(?)"), {goods});
    // Both an invalid result (no matching goods) and a NULL name clear the label.
    LbGoodsName->setText(name.isValid() && !name.isNull() ? u'[' + name.toString() + u']' : QString());
}

void TFmQryGoodsinout::fetch()
{
    const QString goods = EdGoodsId->text().trimmed();
    // Reversed dates stop the fetch before the engine is asked for anything.
    if (DtpDate2->date() < DtpDate1->date()) throw Refusal(QStringLiteral("开始日期大于终止日期 !"));
    // The name is refreshed first, so the report variable below matches the code that was queried.
    showGoodsName();
    const RowSet rows = StockEngine(db()).queryGoodsInout(goods, DtpDate1->date(), DtpDate2->date());
    const QStringList qty{QStringLiteral("inQty"), QStringLiteral("outQty"), QStringLiteral("Qty")};
    const QStringList amount{QStringLiteral("inAmt"), QStringLiteral("outAmt"), QStringLiteral("Amt")};
    const QStringList price{QStringLiteral("inprice"), QStringLiteral("outprice"), QStringLiteral("price")};
    // The footer puts text under Fdate and sums in and out quantities and amounts; balance columns
    // and prices get no sums.
    showRows(AdsQueryData, dbgQuery, rows,
             {QStringLiteral("物品流水帐"), QStringLiteral("Goodsinout"),
              {QStringLiteral("Fdate"), QStringLiteral("inQty"), QStringLiteral("inAmt"), QStringLiteral("outQty"), QStringLiteral("outAmt")},
              {kTotalText, kSum, kSum, kSum, kSum}, qty, amount, price});
    // Report variables are rebuilt from scratch on each fetch.
    InitVarList();
    AddVar(QStringLiteral("开始日期"), DtpDate1->date().toString(QStringLiteral("yyyy-MM-dd")));
    AddVar(QStringLiteral("结束日期"), DtpDate2->date().toString(QStringLiteral("yyyy-MM-dd")));
    AddVar(QStringLiteral("物品编号"), goods);
    QString name = LbGoodsName->text();
    // The brackets the label adds are stripped: "[Rice]" gives "Rice", and an empty label stays
    // empty.
    if (name.startsWith(u'[')) name = name.mid(1, name.size() - 2);
    AddVar(QStringLiteral("物品名称"), name);
}

void TFmQryGoodsinout::FormShow()
{
    // Without a goods item there is nothing to list yet; the dates still get their defaults.
    if (EdGoodsId->text().trimmed().isEmpty()) {
        // Only the base window's showing runs here; TStockStatFrm::FormShow, and with it the
        // query, is skipped.
        TBaseQueryFrm::FormShow();
        const QDate today = IInteraction::instance().now().date();
        DtpDate1->setDate(firstOfMonth(today));
        DtpDate2->setDate(today);
        return;
    }
    TStockStatFrm::FormShow();
}

void TFmQryGoodsinout::ActQueryDataExecute()
{
    // An explicit query with an empty goods box is refused with a box instead of listing every
    // goods item.
    if (EdGoodsId->text().trimmed().isEmpty()) {
        MsgErrBox(QStringLiteral("请输入物品编号"));
        return;
    }
    TStockStatFrm::ActQueryDataExecute();
}

// --------------------------------------------------- single-goods movements

TFmQryGoodsinoutEx::TFmQryGoodsinoutEx(QWidget *parent)
    : TFilterQueryFrm(
          {QStringLiteral("FmQryGoodsinoutEx"), QStringLiteral("物品进销存明细"), QStringLiteral("正在查询数据,请稍候..."),
           QString(),
           QStringLiteral("select g.Fdate, g.Goodsid, g1.cName goodsName, g1.specs, g.unit, g.deptid, d.cName deptName, "
                          "g.inoutid, i.iDir, i.Remark inoutkindName, g.Qty hQty, g.price hPrice, g.costAmt hAmount, "
                          "g.pBillNo, g.provNo, p.provcName from Goodsinout g "
                          "left join Goods g1 on g1.Goodsid = g.Goodsid left join Depart d on g.Deptid = d.DepartId "
                          "left join inoutkinds i on g.inoutid = i.inoutid left join Provider p on g.provNo = p.ProvNo "
                          "where 1=1"),
           QString(), QStringLiteral("g"), {QStringLiteral("g.Deptid")}, QStringLiteral("物品流水帐"),
           QStringLiteral("GoodsInout"), {QStringLiteral("goodsName"), QStringLiteral("hQty"), QStringLiteral("hAmount")},
           {kTotalText, kSum, kSum}, false, QStringLiteral(" order by g.Fdate, g.gdsinno"), QStringLiteral("pBillNo"), true},
          parent)
{
    // The goods box is added first; goodsBox() and storeBox() later read these two boxes.
    addCodeFilter(QStringLiteral("商品编号："), QStringLiteral("g.Goodsid"));
    addCodeFilter(QStringLiteral("仓库："), QStringLiteral("g.Deptid"), PickKind::Depart);
    addDateRange(QStringLiteral("日期:"), QStringLiteral("g.Fdate"));
    // Kinds by direction: in 1, out -1, direct issue 0.
    addChoiceFilter(QStringLiteral("出入库方式"), QStringLiteral("i.iDir"),
                    {{QStringLiteral("入库"), 1}, {QStringLiteral("出库"), -1}, {QStringLiteral("直拨"), 0}});
    // The summary label sits below the grid in the result area.
    LbSummary = new QLabel(this);
    LbSummary->setObjectName(QStringLiteral("LbSummary"));
    resultLayout()->addWidget(LbSummary);
    // calcAmount runs after every open, so the label always matches the rows shown; without a data
    // set there is no summary.
    if (AdsQueryData) AdsQueryData->addAfterOpen([this](DataSet &) { calcAmount(); });
}

QString TFmQryGoodsinoutEx::summaryText() const { return LbSummary->text(); }

void TFmQryGoodsinoutEx::calcAmount()
{
    // Every loaded row is counted, not just the visible ones, and each row falls on exactly one
    // side.
    Decimal inQty, inAmt, outQty, outAmt;
    int inCount = 0, outCount = 0;
    const DataSet &rows = *AdsQueryData;
    const int dir = rows.fieldIndex(QStringLiteral("iDir"));
    const int qty = rows.fieldIndex(QStringLiteral("hQty"));
    const int amt = rows.fieldIndex(QStringLiteral("hAmount"));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const Decimal q = Decimal::fromVariant(rows.valueAt(i, qty));
        const Decimal a = Decimal::fromVariant(rows.valueAt(i, amt));
        // Direct issues (direction 0) count as outgoing.
        if (rows.valueAt(i, dir).toLongLong() > 0) {
            inQty += q;
            inAmt += a;
            ++inCount;
        } else {
            outQty += q;
            outAmt += a;
            ++outCount;
        }
    }
    // For example, one incoming row (10, 50) plus outgoing rows (4, 20) and (1, 5) gives in
    // 10.00/50.00 [1], out 5.00/25.00 [2] and a difference of 5.00/25.00, with every figure shown
    // to two decimals.
    const QString text = QStringLiteral("入库数:%1,金额:%2,[笔数:%3]\r\n出库数:%4,金额:%5,[笔数:%6]\r\n入库-出库:%7,金额%8")
                             .arg(inQty.toString(2), inAmt.toString(2))
                             .arg(inCount)
                             .arg(outQty.toString(2), outAmt.toString(2))
                             .arg(outCount)
                             .arg((inQty - outQty).toString(2), (inAmt - outAmt).toString(2));
    LbSummary->setText(text);
}

void TFmQryGoodsinoutEx::QryGoodsinout(const QString &goodsId, const QString &deptId)
{
    // The boxes are filled before the window is shown, so FormShow finds a goods code and queries
    // at once.
    goodsBox()->setText(goodsId);
    storeBox()->setText(deptId);
    showModal();
}

void TFmQryGoodsinoutEx::FormShow()
{
    // As in the ledger, an empty goods box skips the base query and only sets the default dates.
    if (goodsBox()->text().trimmed().isEmpty()) {
        // Nothing is listed before a goods item is given.
        TBaseQueryFrm::FormShow();
        const QDate today = IInteraction::instance().now().date();
        DtpDate1->setDate(firstOfMonth(today));
        DtpDate2->setDate(today);
        return;
    }
    TFilterQueryFrm::FormShow();
}

void TFmQryGoodsinoutEx::ActQueryDataExecute()
{
    if (goodsBox()->text().trimmed().isEmpty()) {
        MsgErrBox(QStringLiteral("请输入物品编号"));
        return;
    }
    // The variables are added after the base run, so Desc carries the summary that calcAmount
    // wrote for the new result.
    TFilterQueryFrm::ActQueryDataExecute();
    AddVar(QStringLiteral("depot"), storeBox()->text().trimmed());
    // The period is printed only when both date boxes are ticked; otherwise it reads "--".
    const bool dates = ChkDate1->isChecked() && ChkDate2->isChecked();
    AddVar(QStringLiteral("Date"), dates ? DtpDate1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("到")
                                               + DtpDate2->date().toString(QStringLiteral("yyyy-MM-dd"))
                                         : QStringLiteral("--"));
    AddVar(QStringLiteral("Desc"), summaryText());
}

void TFmQryGoodsinoutEx::ActViewDetailExecute()
{
    // Movements have no window of their own here; only the base checks apply.
    checkViewDetail();
}

// ------------------------------------------------------------ period summary

TFmStatGdsInoutSum::TFmStatGdsInoutSum(QWidget *parent)
    : TStockStatFrm(QStringLiteral("FmStatGdsInoutSum"), QStringLiteral("物品进销存帐(汇总)"),
                    QStringLiteral("正在物品进销存(汇总)系统..."), parent)
{
    addDateRange(QStringLiteral("日期："));
    // The category box has no pick button; its trimmed text becomes the category prefix of the
    // filter.
    EdKindId = addCodeBox(QStringLiteral("商品分类："), QStringLiteral("EdKindId"), nullptr, {});
    // deptRow holds the two check boxes and is placed in the cell right after the store-room box.
    auto *deptRow = new QWidget(PanelBDS);
    auto *deptLayout = new QHBoxLayout(deptRow);
    deptLayout->setContentsMargins(0, 0, 0, 0);
    // The picker fills both the code box and the name box, and only when a store-room is chosen.
    EdDeptId = addCodeBox(QStringLiteral("仓库："), QStringLiteral("EdDeptId"), &EdDeptName, [this] {
        ICommonFunction *f = function();
        QString code = EdDeptId->text().trimmed(), name;
        if (f && f->SelectDepartInfo(code, name)) {
            EdDeptId->setText(code);
            EdDeptName->setText(name);
        }
    });
    ChkInclude = new QCheckBox(QStringLiteral("包含"), deptRow);
    ChkInclude->setObjectName(QStringLiteral("ChkInclude"));
    ChkInclude->setToolTip(QStringLiteral("包含标志表示子部门或子仓库的数据"));
    deptLayout->addWidget(ChkInclude);
    ChkDirect = new QCheckBox(QStringLiteral("直入直出"), deptRow);
    ChkDirect->setObjectName(QStringLiteral("ChkDirect"));
    ChkDirect->setToolTip(QStringLiteral("直拨数据计算出库数据!"));
    // Direct issues are included by default; the flag is passed straight to goodsInoutSum.
    ChkDirect->setChecked(true);
    deptLayout->addWidget(ChkDirect);
    place(QString(), deptRow);
    EdGoodsId = addCodeBox(QStringLiteral("商品编号："), QStringLiteral("EdGoodsId"), nullptr, {});
    EdGoodsId->setToolTip(QStringLiteral("注：多个商品编号用逗号分开,如:000013,000011"));

    auto *levels = new QWidget(PanelBDS);
    auto *levelLayout = new QHBoxLayout(levels);
    levelLayout->setContentsMargins(0, 0, 0, 0);
    RgKindLevel = new QButtonGroup(this);
    // The button ids are 2, 4 and 6, and fetch uses the checked id as the length of the
    // category-code prefix.
    int id = 2;
    for (const QString &text : {QStringLiteral("大类"), QStringLiteral("中类"), QStringLiteral("小类")}) {
        auto *button = new QRadioButton(text, levels);
        RgKindLevel->addButton(button, id);
        levelLayout->addWidget(button);
        id += 2;
    }
    RgKindLevel->button(2)->setChecked(true);
    place(QStringLiteral("分类选项"), levels);
    // Changing the level reruns the whole query, engine call included.
    connect(RgKindLevel, &QButtonGroup::idClicked, this, [this] { guarded([this] { runQuery(); }); });

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    AdsKind = new DataSet(db(), this);
    AdsDept = new DataSet(db(), this);
    auto *detail = new QWidget(PageControl);
    auto *kinds = new QWidget(PageControl);
    auto *depts = new QWidget(PageControl);
    // The three data sets get three grids, each with its own layout name, registered in the base
    // frame's list in this order.
    dbgQuery = newGrid(AdsQueryData, QStringLiteral("dbgQuery"), QStringLiteral("物品进销存(汇总)"), detail);
    dbgKind = newGrid(AdsKind, QStringLiteral("dbgKind"), QStringLiteral("分类汇"), kinds);
    dbgDept = newGrid(AdsDept, QStringLiteral("dbgDept"), QStringLiteral("部门汇总"), depts);
    for (auto [page, grid] : {QPair<QWidget *, TDBGridehEx *>{detail, dbgQuery}, {kinds, dbgKind}, {depts, dbgDept}}) {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
    }
    PageControl->addTab(detail, QStringLiteral("&1 明细汇总"));
    PageControl->addTab(kinds, QStringLiteral("&2 分类汇总"));
    PageControl->addTab(depts, QStringLiteral("&3 部门汇总"));
    resultLayout()->addWidget(PageControl, 1);
    // A double-click on the detail grid opens the row's movements, like the detail action.
    connect(dbgQuery, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { ActViewDetailExecute(); }); });
}

StockFilter TFmStatGdsInoutSum::filter() const
{
    StockFilter f;
    f.deptId = EdDeptId->text().trimmed();
    f.includeSubDepts = ChkInclude->isChecked();
    f.goodsIds = goodsList(EdGoodsId->text());
    f.kindPrefix = EdKindId->text().trimmed();
    return f;
}

void TFmStatGdsInoutSum::fetch()
{
    // Reversed dates give an information box and leave the previous results in place instead of
    // failing.
    if (DtpDate2->date() < DtpDate1->date()) {
        MsginfoBox(QStringLiteral("开始日期大于终止日期 !"));
        return;
    }
    const RowSet sums = StockEngine(db()).goodsInoutSum(DtpDate1->date(), DtpDate2->date(), filter(), ChkDirect->isChecked());
    const int level = RgKindLevel->checkedId();

    // Names of goods, store-rooms and categories beside the engine's figures.
    QHash<QString, Row> goods;
    // Goods and store-room lookups are keyed by lower-cased code, so they match regardless of
    // case. Categories stay exact because they are looked up by prefix.
    for (const Row &r : db().select(QStringLiteral("select Goodsid, CName, Specs, Pdcaddr, Goodskind from Goods")))
        goods.insert(r.text(QStringLiteral("Goodsid")).toLower(), r);
    QHash<QString, QString> depts, kinds;
    for (const Row &r : db().select(QStringLiteral("select DepartId, CName from Depart")))
        depts.insert(r.text(QStringLiteral("DepartId")).toLower(), r.text(QStringLiteral("CName")));
    for (const Row &r : db().select(QStringLiteral("select Kindid, KindName from Mainkinds")))
        kinds.insert(r.text(QStringLiteral("Kindid")), r.text(QStringLiteral("KindName")));

    QStringList detailColumns{QStringLiteral("Goodsid"), QStringLiteral("Unit"), QStringLiteral("GoodsName"),
                              QStringLiteral("Specs"), QStringLiteral("Pdcaddr"), QStringLiteral("Deptid")};
    for (int i = 0; i < kSumQty.size(); ++i) detailColumns << kSumQty[i] << kSumAmount[i];
    detailColumns << QStringLiteral("Price");
    RowSetBuilder detail(detailColumns);
    using Totals = QVector<Decimal>;
    QMap<QString, Totals> byKind;
    QMap<QString, Totals> byDept;
    for (const Row &r : sums) {
        // Goods the lookup doesn't know yield an empty Row: blank name columns, and a category key
        // of "".
        const Row g = goods.value(r.text(QStringLiteral("Goodsid")).toLower());
        // These values must follow the order of detailColumns: six leading columns, eight
        // interleaved figures, then Price.
        QVector<QVariant> values{r.value(QStringLiteral("Goodsid")), r.value(QStringLiteral("Unit")),
                                 g.value(QStringLiteral("CName")),   g.value(QStringLiteral("Specs")),
                                 g.value(QStringLiteral("Pdcaddr")), r.value(QStringLiteral("deptid"))};
        Totals figures;
        // figures holds the eight numbers interleaved (quantity, amount per part), the same order
        // as totalsColumns.
        for (int i = 0; i < kSumQty.size(); ++i) {
            figures << r.decimal(kSumQty[i]) << r.decimal(kSumAmount[i]);
            values << r.value(kSumQty[i]) << r.value(kSumAmount[i]);
        }
        values << r.value(QStringLiteral("Price"));
        detail.add(values);
        auto addTo = [&figures](Totals &t) {
            // The first goods added to a group sizes its totals to eight default values before
            // adding.
            if (t.isEmpty()) t.resize(figures.size());
            for (int i = 0; i < figures.size(); ++i) t[i] += figures[i];
        };
        // Each goods counts under its ancestor category at the chosen level.
        addTo(byKind[kinds.value(g.text(QStringLiteral("Goodskind")).left(level))]);
        // Store-room groups are keyed by the engine's code as it stands, while the name lookup
        // below lowercases it.
        addTo(byDept[r.text(QStringLiteral("deptid"))]);
    }
    auto totalsColumns = [](const QStringList &lead) {
        QStringList columns = lead;
        for (int i = 0; i < kSumQty.size(); ++i) columns << kSumQty[i] << kSumAmount[i];
        return columns;
    };
    RowSetBuilder kindRows(totalsColumns({QStringLiteral("kindName")}));
    // QMap iterates in key order, so category and store-room rows come out sorted by name and by
    // code.
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        QVector<QVariant> values{it.key()};
        for (const Decimal &d : it.value()) values << d.toVariant();
        kindRows.add(values);
    }
    RowSetBuilder deptRows(totalsColumns({QStringLiteral("deptid"), QStringLiteral("deptName")}));
    for (auto it = byDept.cbegin(); it != byDept.cend(); ++it) {
        QVector<QVariant> values{it.key(), depts.value(it.key().toLower())};
        for (const Decimal &d : it.value()) values << d.toVariant();
        deptRows.add(values);
    }
    // Each result gets its footer, with the text under its first column and sums of all eight
    // figures.
    showRows(AdsQueryData, dbgQuery, detail.take(), sumLook(QStringLiteral("物品进销存(汇总)"), QStringLiteral("Goodsid")));
    showRows(AdsKind, dbgKind, kindRows.take(), sumLook(QStringLiteral("分类汇"), QStringLiteral("kindName")));
    showRows(AdsDept, dbgDept, deptRows.take(), sumLook(QStringLiteral("部门汇总"), QStringLiteral("deptName")));

    InitVarList();
    AddVar(QStringLiteral("开始时间"), DtpDate1->date().toString(QStringLiteral("yyyy-MM-dd")));
    AddVar(QStringLiteral("结束时间"), DtpDate2->date().toString(QStringLiteral("yyyy-MM-dd")));
    // The store-room variable reads "code~name", even when both are empty.
    AddVar(QStringLiteral("仓库"), EdDeptId->text() + u'~' + EdDeptName->text());
    AddVar(QStringLiteral("物品"), EdGoodsId->text());
}

void TFmStatGdsInoutSum::ActViewDetailExecute()
{
    if (!checkViewDetail()) return;
    const QString goods = AdsQueryData->text(QStringLiteral("Goodsid"));
    // Nothing opens for a row without a goods code or when no common function is available. The
    // store-room is left empty.
    if (!goods.isEmpty() && function()) function()->QryGoodsinout(goods, QString());
}

} // namespace storeroom
