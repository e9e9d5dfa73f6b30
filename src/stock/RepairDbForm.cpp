/*
 * Shows a window for checking stock data, with a column of command buttons and a read-only result
 * grid. Three checks get rows from StockEngine::repairStock with a first argument of 0 and a
 * second of 0, 1 or 2; the fourth runs a fixed query that compares journal amounts with the
 * stock-in and direct-issue lines they came from. Every result goes into the one dataset
 * AdsResult, then gets field types, captions and footer sums from showRows and decorate. The
 * repair command calls repairStock(1, 2) under the logged-on user, and export writes AdsResult.
 */
#include "RepairDbForm.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "Database.h"
#include "FormServices.h"
#include "IMainForm.h"
#include "MessageBoxes.h"
#include "StockEngine.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// Movements whose amount differs from the stock-in or direct-issue line they came from.
const QString kBillLineCheck = QStringLiteral(
    "select '直拨' as sFlag, g.pbillno, g.pitemno, g.goodsid, g.unit, g.qty, s.qty Qty_1, g.amount, s.amount Amount_1, "
    "g.amount - s.amount as dist from goodsinout g left join stockqumdtl s on g.pbillno = s.billno and g.pitemno = s.itemno "
    "where g.amount <> s.amount "
    "union all "
    "select '入库' as sFlag, g.pbillno, g.pitemno, g.goodsid, g.unit, g.qty, s.qty Qty_1, g.amount, s.amount Amount_1, "
    "g.amount - s.amount as dist from goodsinout g left join stockindtl s on g.pbillno = s.billno and g.pitemno = s.itemno "
    "where g.amount <> s.amount");

// Fields that are present get these types after opening: decimals with 4 places, and integers;
// kBalanceSums names the columns summed in the footer.
const QStringList kDecimalColumns = {QStringLiteral("qty"),    QStringLiteral("Qty_1"),   QStringLiteral("Amount"),
                                     QStringLiteral("Amount_1"), QStringLiteral("dist"),  QStringLiteral("Price"),
                                     QStringLiteral("costAmt")};
const QStringList kIntegerColumns = {QStringLiteral("stkno"), QStringLiteral("gdsinno"), QStringLiteral("inoutid"),
                                     QStringLiteral("pitemno")};
const QStringList kBalanceSums = {QStringLiteral("qty"), QStringLiteral("Qty_1"), QStringLiteral("Amount"),
                                  QStringLiteral("Amount_1"), QStringLiteral("dist")};

// Captions used when the field dictionary of "GoodsInout" has none.
const QList<QPair<QString, QString>> kCaptions = {
    {QStringLiteral("stkno"), QStringLiteral("库存号")},     {QStringLiteral("gdsinno"), QStringLiteral("流水号")},
    {QStringLiteral("FDate"), QStringLiteral("日期")},       {QStringLiteral("Deptid"), QStringLiteral("仓库编号")},
    {QStringLiteral("Goodsid"), QStringLiteral("物品编号")}, {QStringLiteral("Unit"), QStringLiteral("单位")},
    {QStringLiteral("inoutid"), QStringLiteral("出入库方式")}, {QStringLiteral("qty"), QStringLiteral("数量")},
    {QStringLiteral("Price"), QStringLiteral("单价")},       {QStringLiteral("Amount"), QStringLiteral("金额")},
    {QStringLiteral("costAmt"), QStringLiteral("成本金额")}, {QStringLiteral("pBillNo"), QStringLiteral("单号")},
    {QStringLiteral("pitemno"), QStringLiteral("项次")}};

// Captions of the comparison columns, whatever the dictionary says.
const QList<QPair<QString, QString>> kExtraCaptions = {
    {QStringLiteral("Qty_1"), QStringLiteral("数量2")}, {QStringLiteral("Amount_1"), QStringLiteral("金额2")},
    {QStringLiteral("dist"), QStringLiteral("差额")},   {QStringLiteral("sFlag"), QStringLiteral("方式")}};

} // namespace

TFmRepairDb::TFmRepairDb(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmRepairDb"));
    setWindowTitle(QStringLiteral("检测修复库存数量"));
    // The dataset exists only when the main form has a connection; the grid is bound to it only in
    // that case too.
    if (FIMainForm && FIMainForm->GetADOConnection()) {
        AdsResult = new DataSet(*FIMainForm->GetADOConnection(), this);
        AdsResult->setObjectName(QStringLiteral("AdsResult"));
        AdsResult->setReadOnly(true);
        AdsResult->addTypeTable(QStringLiteral("GoodsInout"));
        AdsResult->addTypeTable(QStringLiteral("GoodsStock"));
    }

    auto *layout = new QHBoxLayout(this);
    auto *buttons = new QVBoxLayout;
    // Makes one command: an action with the given right, registered on the form and run through
    // guarded, plus a button that triggers it and follows its enabled state. The button name drops
    // the first three characters, so "ActCheckBalance" gives "BtnCheckBalance".
    auto command = [&](const QString &name, const QString &caption, int right, auto handler) {
        auto *a = new TxAction(caption, right, this);
        a->setObjectName(name);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("Btn") + name.mid(3));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        b->setEnabled(a->isEnabled());
        b->setMinimumWidth(b->sizeHint().width()); // the long captions stay readable
        buttons->addWidget(b);
        return a;
    };
    ActCheckBalance = command(QStringLiteral("ActCheckBalance"), QStringLiteral("&A.检测库存金额与进销存不平衡的数据"), Priv::Run,
                              &TFmRepairDb::checkBalance);
    ActCheckJournalZero = command(QStringLiteral("ActCheckJournalZero"),
                                  QStringLiteral("&E.检测进销存不合理的数据 ,数量为零但金额不为零"), Priv::Run,
                                  &TFmRepairDb::checkJournalZero);
    ActCheckStockZero = command(QStringLiteral("ActCheckStockZero"), QStringLiteral("&G.检测库存不合理的数据 ,数量为零但金额不为零"),
                                Priv::Run, &TFmRepairDb::checkStockZero);
    // The repair writes to the journal: it needs the special right.
    ActRepairStockZero = command(QStringLiteral("ActRepairStockZero"),
                                 QStringLiteral("&H.修复库存不合理的数据 ,数量为零但金额不为零"), Priv::Tequn,
                                 &TFmRepairDb::repairStockZero);
    ActCheckBillLines = command(QStringLiteral("ActCheckBillLines"),
                                QStringLiteral("&I.检测进销存明细与入库、直拨明细不一至数据(金额)"), Priv::Run,
                                &TFmRepairDb::checkBillLines);
    // Adds a button for an action that is already there: it only triggers the action and follows
    // its enabled state, with no object name and no handler of its own.
    auto plain = [&](QAction *action, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        b->setEnabled(action->isEnabled());
        buttons->addWidget(b);
    };
    plain(ActExportData, QStringLiteral("导出Excel"));
    plain(ActExit, QStringLiteral("&X退出"));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Editing is switched off on the grid, matching the read-only dataset.
    dbgResult = new TDBGridehEx(this);
    dbgResult->setObjectName(QStringLiteral("dbgResult"));
    dbgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (AdsResult) dbgResult->setDataSet(AdsResult);
    layout->addWidget(dbgResult, 1);
    setDbgrid({dbgResult}, {QStringLiteral("数据修复")});
}

// The dataset is closed before the new rows are opened; the types are set after opening because
// the fields exist only then, and the cursor goes back to the first row.
void TFmRepairDb::showRows(const RowSet &rows)
{
    if (!AdsResult) return;
    AdsResult->close();
    AdsResult->openRows(rows);
    for (const QString &c : kDecimalColumns)
        if (AdsResult->hasField(c)) AdsResult->setFieldType(c, FieldType::Decimal, 4);
    for (const QString &c : kIntegerColumns)
        if (AdsResult->hasField(c)) AdsResult->setFieldType(c, FieldType::Integer);
    if (AdsResult->hasField(QStringLiteral("FDate"))) AdsResult->setFieldType(QStringLiteral("FDate"), FieldType::DateTime);
    AdsResult->first();
}

// Captions are set in three layers: built-in defaults first, then the GoodsInout field dictionary,
// then the comparison captions that override both. Amount columns keep 4 stored decimals but
// display the logon's decimal count; each summed column gets footer kind 1, and the old footers
// are removed first.
void TFmRepairDb::decorate(const QStringList &sums)
{
    for (const auto &[field, caption] : kCaptions)
        if (AdsResult->hasField(field)) AdsResult->field(field).caption = caption;
    DataSetServices::loadFieldProperty({QStringLiteral("GoodsInout")}, {AdsResult});
    for (const auto &[field, caption] : kExtraCaptions)
        if (AdsResult->hasField(field)) AdsResult->field(field).caption = caption;
    for (const QString &f : {QStringLiteral("Amount"), QStringLiteral("Amount_1"), QStringLiteral("dist")})
        if (AdsResult->hasField(f)) AdsResult->field(f).displayDecimals = logon().pointlen;
    AdsResult->notifyFieldsChanged();
    QList<int> kinds;
    for (int i = 0; i < sums.size(); ++i) kinds << 1;
    dbgResult->clearFooters();
    SetGridFooter(dbgResult, sums, kinds);
}

void TFmRepairDb::checkBalance()
{
    // Each check builds a fresh engine on the form's database and shows its rows, with the second
    // argument picking the check.
    showRows(StockEngine(db()).repairStock(0, 0));
    decorate(kBalanceSums);
}

void TFmRepairDb::checkJournalZero()
{
    showRows(StockEngine(db()).repairStock(0, 1));
    decorate({QStringLiteral("qty"), QStringLiteral("Amount")});
}

void TFmRepairDb::checkStockZero()
{
    showRows(StockEngine(db()).repairStock(0, 2));
    decorate({QStringLiteral("qty"), QStringLiteral("Amount")});
}

// The query runs directly on the dataset; only the decimal types are applied here, not the integer
// and date types of showRows, and no explicit move to the first row follows.
void TFmRepairDb::checkBillLines()
{
    if (!AdsResult) return;
    AdsResult->close();
    AdsResult->setSql(kBillLineCheck);
    AdsResult->open();
    for (const QString &c : kDecimalColumns)
        if (AdsResult->hasField(c)) AdsResult->setFieldType(c, FieldType::Decimal, 4);
    decorate(kBalanceSums);
}

void TFmRepairDb::repairStockZero()
{
    try {
        StockEngine engine(db());
        // The repair records the logged-on user as operator and passes the same second argument as
        // checkStockZero, with a first argument of 1.
        engine.setOperator(logon().UserID);
        engine.repairStock(1, 2);
    } catch (const StoreroomError &e) {
        // An engine error is shown as an information box and the success message is skipped.
        Msgbox(e.message(), QStringLiteral("提示信息"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    MsginfoBox(QStringLiteral("修复完毕!"));
}

void TFmRepairDb::ActExportDataExecute()
{
    // The base form's export runs first, then the result dataset is exported under the caption
    // "数据修复".
    TBaseFm::ActExportDataExecute();
    FormServices::ExportData({AdsResult}, {QStringLiteral("数据修复")});
}

} // namespace storeroom
