/*
 * Stock query window with two pages over the same filters: a lot list of GoodsStock rows, joined
 * to goods and store-rooms, and a per-category summary. conditions turns the filter controls into
 * one where clause with bound values, which queryLots and queryKinds each append to their own
 * select. queryStock runs both, then reloads the grid layout and the report variables. Actions on
 * the current lot change its price or date through StockEngine, open a repair module or show the
 * goods' movements. The store-room filter is read from run info on opening and saved again on
 * close.
 */
#include "GoodsStockForm.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "Database.h"
#include "FormServices.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "StockEngine.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// Lot select. where 1=1 lets every condition be appended as " and ...".
const QString kLotSelect = QStringLiteral(
    "select s.stkno, s.FDate, s.Deptid, d.cName DepartName, s.Goodsid, g.cName GoodsName, g.Specs, g.PdcAddr, s.Unit, "
    "s.Qty, s.Price, s.Amount, g.Price PrPrice, g.Price1 JrPrice "
    "from GoodsStock s left join Goods g on s.Goodsid = g.Goodsid left join Depart d on s.Deptid = d.Departid where 1=1");

// The average price is empty when the summed quantity is 0.
const QString kKindSelect = QStringLiteral(
    "select m.KindName kindName, sum(s.Qty) Qty, sum(s.Amount) Amount, "
    "round(sum(s.Amount) * 1.0 / nullif(sum(s.Qty), 0), ?) price "
    "from GoodsStock s left join Goods g on s.Goodsid = g.Goodsid left join Depart d on s.Deptid = d.Departid "
    "left join Mainkinds m on substr(g.GoodsKind, 1, ?) = substr(m.KindId, 1, ?) and length(m.KindId) = ? where 1=1");

// Column order of the lot grid; stkno, PrPrice and JrPrice are selected but not listed here.
const QStringList kLotFields = {QStringLiteral("FDate"),   QStringLiteral("Deptid"),   QStringLiteral("DepartName"),
                                QStringLiteral("Goodsid"), QStringLiteral("GoodsName"), QStringLiteral("Specs"),
                                QStringLiteral("PdcAddr"), QStringLiteral("Unit"),      QStringLiteral("Qty"),
                                QStringLiteral("Price"),   QStringLiteral("Amount")};
const QStringList kKindFields = {QStringLiteral("kindName"), QStringLiteral("Qty"), QStringLiteral("Amount"),
                                 QStringLiteral("price")};

// Captions used when the field dictionary has none.
const QList<QPair<QString, QString>> kCaptions = {
    {QStringLiteral("stkno"), QStringLiteral("库存号")},      {QStringLiteral("FDate"), QStringLiteral("日期")},
    {QStringLiteral("Deptid"), QStringLiteral("仓库编号")},    {QStringLiteral("DepartName"), QStringLiteral("仓库名称")},
    {QStringLiteral("Goodsid"), QStringLiteral("物品编号")},   {QStringLiteral("GoodsName"), QStringLiteral("物品名称")},
    {QStringLiteral("Specs"), QStringLiteral("规格")},         {QStringLiteral("PdcAddr"), QStringLiteral("产地")},
    {QStringLiteral("Unit"), QStringLiteral("单位")},          {QStringLiteral("Qty"), QStringLiteral("数量")},
    {QStringLiteral("Price"), QStringLiteral("单价")},         {QStringLiteral("Amount"), QStringLiteral("金额")},
    {QStringLiteral("PrPrice"), QStringLiteral("售价")},       {QStringLiteral("JrPrice"), QStringLiteral("进价")},
    {QStringLiteral("kindName"), QStringLiteral("分类名称")}};

// Only fields present in the data set get a caption, so the lot set and the category set can share
// one list.
void applyCaptions(DataSet &ds)
{
    for (const auto &[field, caption] : kCaptions)
        if (ds.hasField(field)) ds.field(field).caption = caption;
}

bool isPlainNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return number.match(text).hasMatch();
}

} // namespace

TFmGoodsStock::TFmGoodsStock(QWidget *parent) : TBaseQueryFrm(parent)
{
    setObjectName(QStringLiteral("FmGoodsStock"));
    setWindowTitle(QStringLiteral("物品库存表"));
    // Without a main form connection AdsKinds stays null; the kind query and the grid hookup check
    // for that.
    if (FIMainForm && FIMainForm->GetADOConnection()) {
        AdsKinds = new DataSet(*FIMainForm->GetADOConnection(), this);
        AdsKinds->setObjectName(QStringLiteral("AdsKinds"));
        AdsKinds->setReadOnly(true);
        AdsKinds->addTypeTable(QStringLiteral("GoodsStock"));
    }
    if (AdsQueryData) AdsQueryData->addTypeTable(QStringLiteral("GoodsStock"));

    ActRepair = new TxAction(QStringLiteral("&R修复数据"), Priv::Run, this);
    ActRepair->setObjectName(QStringLiteral("ActRepair"));
    ActChangeDate = new TxAction(QStringLiteral("调整日期"), Priv::Edit, this);
    ActChangeDate->setObjectName(QStringLiteral("ActChangeDate"));
    // The price change has no button: only its key combination.
    ActChangePrice = new TxAction(QStringLiteral("更改库存单价"), Priv::Tequn, this);
    ActChangePrice->setObjectName(QStringLiteral("ActChangePrice"));
    // WidgetWithChildrenShortcut keeps the combination active only while the focus is inside this
    // window.
    ActChangePrice->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_M));
    ActChangePrice->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (TxAction *a : {ActRepair, ActChangeDate, ActChangePrice}) addAction(a);
    connect(ActRepair, &QAction::triggered, this, [this] { guarded([this] { openRepair(); }); });
    connect(ActChangeDate, &QAction::triggered, this, [this] { guarded([this] { changeDate(); }); });
    connect(ActChangePrice, &QAction::triggered, this, [this] { guarded([this] { changePrice(); }); });
    PopMenuStock = new QMenu(this);
    PopMenuStock->addAction(ActRepair);
    PopMenuStock->addAction(ActChangeDate);
    // The repair action appears both in the stock grid's own menu and in the inherited query menu.
    PopMenuQuery->addSeparator();
    PopMenuQuery->addAction(ActRepair);

    buildConditions();
    buildPages();

    // The saved store-room code is put in the filter before the first query, so that query already
    // uses it.
    guarded([this] {
        ScopedWait wait(QStringLiteral("正在进入库存记录查询系统..."));
        if (ICommonFunction *f = function()) {
            QString dept;
            f->ReadRunInfo(GetClassNameEx(), QStringLiteral("deptid"), dept);
            EdDeptid->setText(dept);
        }
        queryStock();
    });
}

void TFmGoodsStock::buildConditions()
{
    auto *grid = new QGridLayout(PanelBDS);
    grid->setContentsMargins(2, 2, 2, 2);
    // One builder for the three code rows: it creates the code edit through the reference
    // parameter and wires the button to a member-function pointer. name is null for the goods row,
    // which has no name field.
    auto codeRow = [this](QLineEdit *&code, QLineEdit *name, const QString &objectName, auto choose) {
        auto *row = new QHBoxLayout;
        code = new QLineEdit(PanelBDS);
        code->setObjectName(objectName);
        auto *button = new QToolButton(PanelBDS);
        button->setText(QStringLiteral("..."));
        connect(button, &QToolButton::clicked, this, [this, choose] { guarded([this, choose] { (this->*choose)(); }); });
        row->addWidget(code, 1);
        row->addWidget(button);
        if (name) row->addWidget(name, 1);
        return row;
    };
    EdDeptName = new QLineEdit(PanelBDS);
    EdDeptName->setObjectName(QStringLiteral("EdDeptName"));
    EdDeptName->setReadOnly(true);
    EdKindName = new QLineEdit(PanelBDS);
    EdKindName->setObjectName(QStringLiteral("EdKindName"));
    EdKindName->setReadOnly(true);

    grid->addWidget(new QLabel(QStringLiteral("仓库编号："), PanelBDS), 0, 0);
    grid->addLayout(codeRow(EdDeptid, EdDeptName, QStringLiteral("EdDeptid"), &TFmGoodsStock::chooseDepart), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("物品分类："), PanelBDS), 1, 0);
    grid->addLayout(codeRow(EdKindId, EdKindName, QStringLiteral("EdKindId"), &TFmGoodsStock::chooseKind), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("物品编号："), PanelBDS), 2, 0);
    grid->addLayout(codeRow(EdGoodsId, nullptr, QStringLiteral("EdGoodsId"), &TFmGoodsStock::chooseGoods), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("注：多个商品编号用逗号分号,如:000013,000011"), PanelBDS), 3, 1);
    clearNameWithCode(EdDeptid, EdDeptName);
    clearNameWithCode(EdKindId, EdKindName);

    grid->addWidget(new QLabel(QStringLiteral("物品名称："), PanelBDS), 0, 2);
    EdGoodsName = new QLineEdit(PanelBDS);
    EdGoodsName->setObjectName(QStringLiteral("EdGoodsName"));
    grid->addWidget(EdGoodsName, 0, 3);
    ChkHideZero = new QCheckBox(QStringLiteral("不显示零库存数"), PanelBDS);
    ChkHideZero->setObjectName(QStringLiteral("ChkHideZero"));
    grid->addWidget(ChkHideZero, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("分类选项"), PanelBDS), 2, 2);
    CbKindLevel = new QComboBox(PanelBDS);
    CbKindLevel->setObjectName(QStringLiteral("CbKindLevel"));
    CbKindLevel->addItems({QStringLiteral("大类"), QStringLiteral("中类"), QStringLiteral("小类")});
    CbKindLevel->setCurrentIndex(0);
    grid->addWidget(CbKindLevel, 2, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);

    // Hiding zero stock reruns only the lot list; changing the category level reruns both queries.
    connect(ChkHideZero, &QCheckBox::toggled, this, [this] { guarded([this] { queryLots(); }); });
    connect(CbKindLevel, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { queryStock(); }); });
}

void TFmGoodsStock::buildPages()
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    dbgStock = new TDBGridehEx(PageControl);
    dbgStock->setObjectName(QStringLiteral("dbgStock"));
    dbgKinds = new TDBGridehEx(PageControl);
    dbgKinds->setObjectName(QStringLiteral("dbgKinds"));
    for (TDBGridehEx *g : {dbgStock, dbgKinds}) g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (AdsQueryData) dbgStock->setDataSet(AdsQueryData);
    if (AdsKinds) dbgKinds->setDataSet(AdsKinds);
    PageControl->addTab(dbgStock, QStringLiteral("&1 物品库存"));
    PageControl->addTab(dbgKinds, QStringLiteral("&2 分类统计"));
    resultLayout()->addWidget(PageControl, 1);
    setDbgrid({dbgStock, dbgKinds}, {QStringLiteral("物品库存记录"), QStringLiteral("分类统计")});

    // The zero-stock switch only filters the lot list.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) { ChkHideZero->setEnabled(page == 0); });
    // A double click shows the movements of the current lot's goods in its store-room.
    connect(dbgStock, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { showMovements(); }); });
    dbgStock->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgStock, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopMenuStock->popup(dbgStock->viewport()->mapToGlobal(at)); });
}

void TFmGoodsStock::chooseDepart()
{
    ICommonFunction *f = function();
    // The current code is the dialog's starting value; nothing changes when there is no function
    // object or the dialog is cancelled.
    QString code = EdDeptid->text().trimmed(), name;
    if (!f || !f->SelectDepartInfo(code, name)) return;
    EdDeptid->setText(code);
    EdDeptName->setText(name);
}

void TFmGoodsStock::chooseKind()
{
    ICommonFunction *f = function();
    QString code = EdKindId->text().trimmed(), name;
    if (!f || !f->SelectMainKinds(code, name)) return;
    EdKindId->setText(code);
    EdKindName->setText(name);
}

void TFmGoodsStock::chooseGoods()
{
    ICommonFunction *f = function();
    QString code, name, unit, specs, pdcAddr;
    // The goods picker is limited to the chosen store-room. A picked code is appended to the codes
    // already typed, so 000013 then a pick of 000011 gives 000013,000011.
    if (!f || !f->SelectGoodsinfo(code, name, unit, specs, pdcAddr, EdDeptid->text().trimmed())) return;
    const QString typed = EdGoodsId->text().trimmed();
    EdGoodsId->setText(typed.isEmpty() ? code : typed + u',' + code);
}

QStringList TFmGoodsStock::goodsCodes(const QString &text)
{
    QString trimmed;
    TrimCommas(text.trimmed(), trimmed);
    QStringList codes;
    // After TrimCommas the text is split on commas; empty or blank parts are dropped and the rest
    // are trimmed.
    for (const QString &part : trimmed.split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) codes << part.trimmed();
    return codes;
}

int TFmGoodsStock::kindLevel() const
{
    // Category code length for each level: index 0, 1 and 2 give 2, 4 and 6 characters.
    // Out-of-range indexes are clamped, so -1 with nothing selected gives 2.
    return 2 * (qBound(0, CbKindLevel->currentIndex(), 2) + 1);
}

StockCondition TFmGoodsStock::conditions() const
{
    StockCondition c;
    const QString like = db().dialect().likeNoCase();
    const QString dept = EdDeptid->text().trimmed();
    if (!dept.isEmpty()) {
        // Codes compare through lower() on both sides, so the case of the typed code does not
        // matter.
        c.where += QStringLiteral(" and lower(s.Deptid) = lower(?)");
        c.params << dept;
    }
    // The category code is a prefix of the goods' category: a top category holds its sub-categories.
    const QString kind = EdKindId->text().trimmed();
    if (!kind.isEmpty()) {
        c.where += QStringLiteral(" and g.GoodsKind %1 ? escape '\\'").arg(like);
        // Only a trailing %: kind 01 matches 0102 but not 1001.
        c.params << SqlDialect::escapeLike(kind) + u'%';
    }
    const QString name = EdGoodsName->text().trimmed();
    if (!name.isEmpty()) {
        c.where += QStringLiteral(" and g.cName %1 ? escape '\\'").arg(like);
        // The name matches anywhere inside the goods name.
        c.params << u'%' + SqlDialect::escapeLike(name) + u'%';
    }
    const QStringList codes = goodsCodes(EdGoodsId->text());
    // One code uses equality and several use an in-list with one lower(?) per code; for example
    // 000013,000011 gives two marks and two values. No code adds nothing.
    if (codes.size() == 1) {
        c.where += QStringLiteral(" and lower(s.Goodsid) = lower(?)");
        c.params << codes.first();
    } else if (codes.size() > 1) {
        QStringList marks;
        for (const QString &code : codes) {
            marks << QStringLiteral("lower(?)");
            c.params << code;
        }
        c.where += QStringLiteral(" and lower(s.Goodsid) in (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    return c;
}

bool TFmGoodsStock::queryLots()
{
    if (!AdsQueryData) return false;
    // Each query rebuilds the conditions from the controls as they are now.
    const StockCondition c = conditions();
    QString sql = kLotSelect + c.where;
    // Zero-stock lots are dropped from the lot list only; the category summary includes them
    // whatever the switch says.
    if (ChkHideZero->isChecked()) sql += QStringLiteral(" and s.Qty <> 0");
    // Within a store-room, lots in the order stock is issued from them.
    sql += logon().priceMode == 1 ? QStringLiteral(" order by s.Deptid, s.FDate desc, s.stkno desc")
                                  : QStringLiteral(" order by s.Deptid, s.FDate, s.stkno");
    // The current row is remembered across the reopen and restored, clamped to the new last row.
    // Row 0 or no row is left to the data set's default position.
    const int row = AdsQueryData->currentRow();
    AdsQueryData->close();
    // Values are bound in the order conditions appended their ? marks.
    AdsQueryData->setSql(sql, c.params);
    try {
        AdsQueryData->open();
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("查询库存数据失败,原因如下:\r") + e.message());
        return false;
    }
    applyCaptions(*AdsQueryData);
    // The default captions are set before loadFieldProperty, so the field dictionary's captions
    // take their place where it has them.
    DataSetServices::loadFieldProperty({QStringLiteral("GoodsStock")}, {AdsQueryData});
    AdsQueryData->field(QStringLiteral("Qty")).displayDecimals = 2;
    AdsQueryData->field(QStringLiteral("Amount")).displayDecimals = logon().pointlen;
    AdsQueryData->field(QStringLiteral("Price")).displayDecimals = logon().pointlenprc;
    AdsQueryData->notifyFieldsChanged();
    QList<ColumnLayout> columns;
    for (const QString &f : kLotFields) columns << ColumnLayout{f, {}, 0, true};
    dbgStock->applyColumnLayout(columns, true);
    SetGridFooter(dbgStock, {QStringLiteral("Goodsid"), QStringLiteral("Qty"), QStringLiteral("Amount")}, {5, 1, 1});
    if (row > 0) AdsQueryData->moveTo(qMin(row, AdsQueryData->rowCount() - 1));
    return true;
}

bool TFmGoodsStock::queryKinds()
{
    if (!AdsKinds) return false;
    const StockCondition c = conditions();
    const int n = kindLevel();
    // The rounding digits and then the category length three times come first, matching the first
    // four ? marks of kKindSelect. With 中类 (n = 4), goods of kind 010203 join the category whose
    // 4-character KindId is 0102.
    QVariantList params{logon().pointlen, n, n, n};
    params += c.params;
    AdsKinds->close();
    // Goods whose kind matches no category join nothing and fall into a single group with a null
    // name.
    AdsKinds->setSql(kKindSelect + c.where + QStringLiteral(" group by m.KindName order by m.KindName"), params);
    try {
        AdsKinds->open();
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("查询分类统计失败,原因如下:\r") + e.message());
        return false;
    }
    applyCaptions(*AdsKinds);
    AdsKinds->field(QStringLiteral("price")).caption = QStringLiteral("平均单价");
    DataSetServices::loadFieldProperty({QStringLiteral("GoodsStock")}, {AdsKinds});
    AdsKinds->field(QStringLiteral("Qty")).displayDecimals = 2;
    AdsKinds->field(QStringLiteral("Amount")).displayDecimals = logon().pointlen;
    // The average price shows the amount's decimals, not the lot list's price decimals, in line
    // with the rounding done in the query.
    AdsKinds->field(QStringLiteral("price")).displayDecimals = logon().pointlen;
    AdsKinds->notifyFieldsChanged();
    QList<ColumnLayout> columns;
    for (const QString &f : kKindFields) columns << ColumnLayout{f, {}, 0, true};
    dbgKinds->applyColumnLayout(columns, true);
    SetGridFooter(dbgKinds, {QStringLiteral("kindName"), QStringLiteral("Qty"), QStringLiteral("Amount")}, {5, 1, 1});
    return true;
}

bool TFmGoodsStock::queryStock()
{
    ScopedWait wait(QStringLiteral("正在统计、分析库存数据,请稍候..."));
    // With && a failed lot query skips the category query; the layout and the report variables are
    // refreshed in either case.
    const bool ok = queryLots() && queryKinds();
    LoadGridLayout();
    fillReportVars();
    return ok;
}

void TFmGoodsStock::fillReportVars()
{
    InitVarList();
    const QString dept = EdDeptid->text().trimmed();
    // Each report value joins the code and the name with ~; an empty store-room code prints as all
    // store-rooms.
    AddVar(QStringLiteral("仓库"), dept.isEmpty() ? QStringLiteral("所有仓库") : dept + u'~' + EdDeptName->text());
    AddVar(QStringLiteral("物品分类"), EdKindId->text().trimmed() + u'~' + EdKindName->text());
    AddVar(QStringLiteral("物品名称"), EdGoodsName->text());
    AddVar(QStringLiteral("物品编号"), EdGoodsId->text());
}

void TFmGoodsStock::ActQueryDataExecute()
{
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]查询数据"), 10);
    queryStock();
}

void TFmGoodsStock::ActPrintFromFileExecute()
{
    TBaseFm::ActPrintFromFileExecute();
    fillReportVars();
    // Both data sets go to the report, lots first.
    FormServices::PrintDataSetReportPrint({AdsQueryData, AdsKinds}, windowTitle(), windowTitle(), QString(), GetVarList());
}

void TFmGoodsStock::ActReportDesignExecute()
{
    TBaseFm::ActReportDesignExecute();
    fillReportVars();
    FormServices::PrintDataSetReportDesign({AdsQueryData, AdsKinds}, objectName(), windowTitle(), QString(), GetVarList());
}

void TFmGoodsStock::ActExportDataExecute()
{
    TBaseFm::ActExportDataExecute();
    FormServices::ExportData({AdsQueryData, AdsKinds}, {windowTitle(), QStringLiteral("分类汇总")});
}

void TFmGoodsStock::changePrice()
{
    // Needs an open lot list with a current row.
    if (!AdsQueryData || !AdsQueryData->isOpen() || AdsQueryData->currentRow() < 0) return;
    const DataSet &lot = *AdsQueryData;
    const Decimal oldPrice = lot.decimal(QStringLiteral("Price"));
    QString answer = oldPrice.toString(logon().pointlenprc);
    // Cancelling the input or clearing the answer changes nothing.
    if (!IInteraction::instance().inputText(QStringLiteral("更改库存单价"), QStringLiteral("请输入新的库存单价"), answer, false)
        || answer.isEmpty())
        return;
    // Two checks, the pattern and then Decimal parsing; if either fails, the error shows the text
    // as it was typed.
    bool ok = isPlainNumber(answer);
    const Decimal price = ok ? Decimal::fromString(answer, &ok) : Decimal();
    if (!ok) {
        MsgErrBox(QStringLiteral("请输入正确的价格,不要留空格或其字非法字母,原始出错信息如下:\r")
                  + QStringLiteral("'%1'不是有效的数值").arg(answer));
        return;
    }
    // Prices are compared at pointlenprc decimals: with 2, a new 3.004 and an old 3.00 count as
    // the same.
    if (price.rounded(logon().pointlenprc) == oldPrice.rounded(logon().pointlenprc)) {
        MsginfoBox(QStringLiteral("单价相同,系统不接受修改操作!"));
        return;
    }
    // These are read for the log text.
    const QString goods = lot.text(QStringLiteral("Goodsid"));
    const QString dept = lot.text(QStringLiteral("Deptid"));
    const QString unit = lot.text(QStringLiteral("Unit"));
    try {
        // StockEngine makes the change by the lot's stkno. Logging, the message and the reload
        // follow only when it succeeds.
        StockEngine(db()).changeLotPrice(lot.integer(QStringLiteral("stkno")), price, logon().UserID);
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("改单价失败!,原始出错信息如下:\r") + e.message());
        return;
    }
    writeLog(QStringLiteral("物品改库存单价,物品信息[物品:%1,库存点:%2,单位:%3],原单价%4,新单价%5")
                 .arg(goods, dept, unit, oldPrice.toString(logon().pointlenprc), price.toString(logon().pointlenprc)),
             3);
    MsginfoBox(QStringLiteral("更新单价成功!"));
    queryStock();
}

void TFmGoodsStock::changeDate()
{
    if (!AdsQueryData || !AdsQueryData->isOpen() || AdsQueryData->isEmpty() || AdsQueryData->currentRow() < 0) return;
    ICommonFunction *f = function();
    if (!f) return;
    // The row is restored after either outcome.
    const int row = AdsQueryData->currentRow();
    QDateTime date = AdsQueryData->dateTime(QStringLiteral("FDate"));
    // SelectDate edits date in place; cancelling leaves the lot alone.
    if (!f->SelectDate(date, QStringLiteral("调整库存日期"), true)) return;
    try {
        StockEngine(db()).changeLotDate(AdsQueryData->integer(QStringLiteral("stkno")), date, logon().UserID);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        AdsQueryData->moveTo(row);
        return;
    }
    MsginfoBox(QStringLiteral("调整成功!"));
    AdsQueryData->moveTo(row);
}

void TFmGoodsStock::openRepair()
{
    // Opens another module by its registered name string.
    OpenModule(QStringLiteral("AnalyseMgr.bpl;TFmRepairDb"));
}

void TFmGoodsStock::showMovements()
{
    if (!AdsQueryData || !AdsQueryData->isOpen() || AdsQueryData->currentRow() < 0) return;
    const QString goods = AdsQueryData->text(QStringLiteral("Goodsid"));
    // A row without a goods code does nothing.
    if (goods.isEmpty()) return;
    if (ICommonFunction *f = function()) f->QryGoodsinout(goods, AdsQueryData->text(QStringLiteral("Deptid")));
}

void TFmGoodsStock::closeEvent(QCloseEvent *event)
{
    guarded([this] {
        // Stores the store-room filter under this class's run info, where the constructor reads it
        // back next time.
        if (ICommonFunction *f = function()) f->SaveRunInfo(GetClassNameEx(), QStringLiteral("deptid"), EdDeptid->text().trimmed());
    });
    TBaseQueryFrm::closeEvent(event);
}

} // namespace storeroom
