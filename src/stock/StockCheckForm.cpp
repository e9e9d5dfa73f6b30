/*
 * Creates, counts and audits stocktake bills for one store-room. A new bill is set up in steps:
 * prepareNew runs before the master insert and stores the chosen store-room and option, the
 * new-record hook copies them into the head, and ActNewExecute then saves the head and generates
 * the lines in one transaction. Counting fills FactQty and FactPrice, and StocktakeFigures derives
 * LoQty and loAmt, which also set each line's colour. The search box moves to lines or hides them,
 * and the audit goes through StockEngine, offering a book refresh when stock has moved since the
 * lines were made.
 */
#include "StockCheckForm.h"

#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "NumberRules.h"
#include "StockEngine.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace storeroom {
namespace {

// Codes are joined with lower() on both sides, so they match whatever their case. Left joins keep
// bills whose store-room or employees are missing, and the newest bills come first.
const QString kMasterSql = QStringLiteral(
    "select s.BillNo, s.FDate, s.DeptId, d.CName DeptName, s.EmpNo, e.EmpCName EmpcName, s.bTrans, s.Transfer, "
    "t.EmpCName TransName, s.Creater, c.EmpCName CreateName, s.CreateTime, s.Remark from StockCheck s "
    "left join Depart d on lower(s.DeptId) = lower(d.Departid) "
    "left join Employees e on lower(s.EmpNo) = lower(e.EmpNo) "
    "left join Employees c on lower(s.Creater) = lower(c.EmpNo) "
    "left join Employees t on lower(s.Transfer) = lower(t.EmpNo) "
    "order by s.FDate desc, s.BillNo desc");

// Lines are read for the bill bound to :BillNo, in ItemNo order, which generateLines numbers from
// 1 upward.
const QString kDetailSql = QStringLiteral(
    "select d.BillNo, d.ItemNo, d.Goodsid, g.CName GoodsName, g.Specs, g.PdcAddr Pdcaddr, d.Unit, d.AcQty, d.AcPrice, "
    "d.AcAmt, d.FactQty, d.FactPrice, d.LoQty, d.loAmt, d.Remark from StockCheckDtl d "
    "left join Goods g on lower(d.Goodsid) = lower(g.Goodsid) "
    "where lower(d.BillNo) = lower(:BillNo) order by d.ItemNo");

// Lines take the colour of their difference; the current line keeps its highlight.
class StocktakeLineDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the grid, so it lives as long as the grid, and it asks the form
    // for each row's colour.
    StocktakeLineDelegate(TFmStockCheck *form, TDBGridehEx *grid) : QStyledItemDelegate(grid), form_(form), grid_(grid) {}

protected:
    // The text colour comes from the line's LoQty through lineColor. The background is replaced
    // only on the current row, and only when the grid has a valid current-line colour.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->palette.setColor(QPalette::Text, form_->lineColor(index.row()));
        if (grid_->currentLineColor().isValid() && index.row() == grid_->currentIndex().row())
            option->backgroundBrush = grid_->currentLineColor();
    }

private:
    TFmStockCheck *form_;
    TDBGridehEx *grid_;
};

// Matches a prefix regardless of case; findGoods uses it, while filterGoods matches anywhere in
// the text.
bool startsWith(const QString &text, const QString &prefix) { return text.startsWith(prefix, Qt::CaseInsensitive); }

} // namespace

// The difference is counted minus booked, so a loss is negative. For example, 10 booked and 8
// counted at price 2.5 give loQty −2 and loAmt −5, subject to the NumberRules rounding, with the
// price taken at 4 places and the amount at pointlen.
StocktakeFigures StocktakeFigures::of(Decimal acQty, Decimal factQty, Decimal factPrice, int pointlen)
{
    StocktakeFigures f;
    f.loQty = factQty - acQty;
    f.loAmt = NumberRules::amount(NumberRules::quantity(f.loQty) * NumberRules::unitPrice(factPrice, 4), pointlen);
    return f;
}

TFmStockCheck::TFmStockCheck(QWidget *parent) : TMdFmBaseBill(parent)
{
    setObjectName(QStringLiteral("FmStockCheck"));
    setWindowTitle(QStringLiteral("物品盘点"));
    // The wait indicator stays up until the constructor returns.
    ScopedWait wait(QStringLiteral("正在进入盘点系统..."));
    ActSearch->setModuleFile(QStringLiteral("StockMgr.bpl;TFmQryStockCheck"));
    // Lines come only from the lots, and this window does not un-audit.
    ActInsertSub->setVisible(false);
    ActUnAudit->setVisible(false);

    QWidget *p = PanelMaster;
    LblTitle = new QLabel(QStringLiteral(" 盘点单 "), p);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    LblTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = LblTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    LblTitle->setFont(titleFont);
    // Builds a head field named for lookup by object name, optionally read-only.
    auto edit = [p](const char *name, bool readOnly = false) {
        auto *e = new QLineEdit(p);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    EdBillNo = edit("EdBillNo", true);
    EdFDate = new QDateTimeEdit(p);
    EdFDate->setObjectName(QStringLiteral("EdFDate"));
    EdFDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm"));
    EdFDate->setCalendarPopup(true);
    // The store-room cannot be typed, because it is fixed when the stocktake is created.
    EdDeptid = edit("EdDeptid", true);
    EdDeptName = edit("EdDeptName", true);
    EdEmpNo = edit("EdEmpNo");
    EdEmpName = edit("EdEmpName", true);
    EdRemark = edit("EdRemark");
    EdCreateName = edit("EdCreateName", true);
    EdFind = edit("EdFind");
    EdFind->setToolTip(QStringLiteral("输入物品编号、名称。"));
    BtnEmp = new QToolButton(p);
    BtnEmp->setObjectName(QStringLiteral("BtnEmp"));
    BtnEmp->setText(QStringLiteral("..."));
    auto *empBox = new QHBoxLayout;
    empBox->setSpacing(1);
    EdEmpNo->setMaximumWidth(90);
    empBox->addWidget(EdEmpNo);
    empBox->addWidget(BtnEmp);
    empBox->addWidget(EdEmpName, 1);
    auto *deptBox = new QHBoxLayout;
    deptBox->setSpacing(1);
    EdDeptid->setMaximumWidth(90);
    deptBox->addWidget(EdDeptid);
    deptBox->addWidget(EdDeptName, 1);
    auto *grid = new QGridLayout;
    auto label = [p](const char *text) { return new QLabel(QString::fromUtf8(text), p); };
    grid->addWidget(label("单号："), 0, 0);
    grid->addWidget(EdBillNo, 0, 1);
    grid->addWidget(label("盘点日期："), 0, 2);
    grid->addWidget(EdFDate, 0, 3);
    grid->addWidget(label("盘点仓库："), 1, 0);
    grid->addLayout(deptBox, 1, 1);
    grid->addWidget(label("盘点员："), 1, 2);
    grid->addLayout(empBox, 1, 3);
    grid->addWidget(label("摘要："), 2, 0);
    grid->addWidget(EdRemark, 2, 1);
    grid->addWidget(label("制单："), 2, 2);
    grid->addWidget(EdCreateName, 2, 3);
    grid->addWidget(label("查找："), 3, 0);
    grid->addWidget(EdFind, 3, 1);
    masterLayout()->addWidget(LblTitle);
    masterLayout()->addLayout(grid);
    DBGridDetail = new TDBGridehEx(PanelDetail);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    DBGridDetail->setItemDelegate(new StocktakeLineDelegate(this, DBGridDetail));
    detailLayout()->addWidget(DBGridDetail);
    showMovementsOnDoubleClick(DBGridDetail, QStringLiteral("DeptId"));
    // Both handlers run through guarded rather than being called directly.
    connect(BtnEmp, &QToolButton::clicked, this, [this] { guarded([this] { pickEmployee(); }); });
    connect(EdFind, &QLineEdit::textChanged, this, [this](const QString &text) { guarded([this, text] { findGoods(text); }); });

    // Without a master data set the window keeps only its widgets; no bill, hooks or grid data are
    // set up.
    if (!AdsMaster) return;
    BillRegistration bill;
    bill.masterSql = kMasterSql;
    bill.detailSql = kDetailSql;
    bill.masterTable = QStringLiteral("StockCheck");
    bill.masterDesc = QStringLiteral("盘点单主表");
    bill.detailTable = QStringLiteral("StockCheckDtl");
    bill.detailDesc = QStringLiteral("盘点单明细记录");
    bill.storeField = QStringLiteral("DeptId");
    bill.storeFieldSql = QStringLiteral("s.DeptId");
    bill.grid = DBGridDetail;
    bill.readOnlyHeadFields = {QStringLiteral("DeptId")};
    bill.headControls = {
        {EdBillNo, QStringLiteral("BillNo")},   {EdFDate, QStringLiteral("FDate")},
        {EdDeptid, QStringLiteral("DeptId")},   {EdDeptName, QStringLiteral("DeptName")},
        {EdEmpNo, QStringLiteral("EmpNo")},     {EdEmpName, QStringLiteral("EmpcName")},
        {EdRemark, QStringLiteral("Remark")},   {EdCreateName, QStringLiteral("CreateName")}};
    declareBill(bill);


    // The answer of prepareNew decides whether the new bill goes ahead; it asks for the store-room
    // and option.
    AdsMaster->addBeforeInsert([this](DataSet &) { return prepareNew(); });
    // Values are written with Notify::No, so field-change handlers such as employeeChanged do not
    // run for them. The store-room comes from what prepareNew stored.
    AdsMaster->addOnNewRecord([this](DataSet &ds) {
        if (ICommonFunction *f = function())
            ds.setValue(QStringLiteral("BillNo"), f->GetBillNo(QStringLiteral("StockCheck"), QString()), DataSet::Notify::No);
        ds.setValue(QStringLiteral("DeptId"), newDept_, DataSet::Notify::No);
        ds.setValue(QStringLiteral("DeptName"), newDeptName_, DataSet::Notify::No);
        ds.setValue(QStringLiteral("FDate"), IInteraction::instance().now(), DataSet::Notify::No);
        ds.setValue(QStringLiteral("EmpNo"), logon().UserID, DataSet::Notify::No);
    });
    // A typed employee code is looked up, and its name is filled in, on every change.
    AdsMaster->onFieldChange(QStringLiteral("EmpNo"), [this](DataSet &, const QString &) { employeeChanged(); });
    addHeadCode(QStringLiteral("DeptId"), HeadCodeKind::Depart, QStringLiteral("盘点仓库"));
    addHeadCode(QStringLiteral("EmpNo"), HeadCodeKind::Employee, QStringLiteral("盘点员"));
    // The detail insert hook always answers false, so lines cannot be added by hand.
    AdsDetail->addBeforeInsert([](DataSet &) { return false; });
    // A typed quantity may also default the price, which is why the flag tells the two fields
    // apart.
    AdsDetail->onFieldChange(QStringLiteral("FactQty"), [this](DataSet &, const QString &) { countChanged(true); });
    AdsDetail->onFieldChange(QStringLiteral("FactPrice"), [this](DataSet &, const QString &) { countChanged(false); });

    // Display decimals are set after registerBill: amounts and prices use the logon's pointlen,
    // and quantities use 2 places.
    registerBill();
    const int pointlen = logon().pointlen;
    for (const char *f : {"AcAmt", "loAmt", "AcPrice", "FactPrice"}) AdsDetail->field(QString::fromLatin1(f)).displayDecimals = pointlen;
    for (const char *f : {"AcQty", "FactQty", "LoQty"}) AdsDetail->field(QString::fromLatin1(f)).displayDecimals = 2;
    DBGridDetail->setDataSet(AdsDetail);
    // New lines of another bill: the search box's filter applies to them too.
    connect(DBGridDetail->model(), &QAbstractItemModel::modelReset, this, [this] { filterGoods(filter_); });
    // The BillNo column is hidden; every line shown already belongs to the current bill.
    if (const int c = DBGridDetail->columnOfField(QStringLiteral("BillNo")); c >= 0) DBGridDetail->setColumnHidden(c, true);
    // Everything except FactQty, FactPrice and Remark is read-only, so only the count, its price
    // and the remark can be edited.
    for (const char *f : {"ItemNo", "Goodsid", "GoodsName", "Specs", "Pdcaddr", "Unit", "AcQty", "AcPrice", "AcAmt", "LoQty", "loAmt"})
        DBGridDetail->setColumnReadOnly(QString::fromLatin1(f), true);
    // These footers are recalculated in Displayinfo and after each count.
    SetGridFooter(DBGridDetail,
                  {QStringLiteral("GoodsName"), QStringLiteral("AcQty"), QStringLiteral("AcAmt"), QStringLiteral("FactQty"),
                   QStringLiteral("LoQty"), QStringLiteral("loAmt")},
                  {5, 1, 1, 1, 1, 1});
}

// Leftover new-bill choices are cleared so that a later insert never reuses them.
void TFmStockCheck::FormShow()
{
    TMdFmBaseBill::FormShow();
    clearNew();
    FbCheck = true; // closed periods are honoured
}

// The date and employee picker are enabled only while inserting or modifying. InsertSub and
// UnAudit stay disabled whatever the base class enabled.
void TFmStockCheck::Displayinfo()
{
    const bool edit = FEditModes == EmModify || FEditModes == EmInsert;
    EdFDate->setEnabled(edit);
    BtnEmp->setEnabled(edit);
    ActInsertSub->setEnabled(false);
    ActUnAudit->setEnabled(false);
    if (DBGridDetail) DBGridDetail->recalculateFooters();
}

void TFmStockCheck::clearNew()
{
    newDept_.clear();
    newDeptName_.clear();
    newOption_ = TFmNewStockCheck::FromStock;
}

// ---- creating a stocktake ------------------------------------------------------

bool TFmStockCheck::prepareNew()
{
    // Clearing first means that any refusal below leaves newDept_ empty, and ActNewExecute then
    // creates nothing.
    clearNew();
    // Counting while another count is open mixes their stock figures.
    if (db().selectOne(QStringLiteral("select BillNo from StockCheck where bTrans = 0 limit 1"))
        && MsgYesnoBox(QStringLiteral("系统已经检测到存在没有完成的盘点单据,\r在这种情况下你创建盘点单据的话，会影响库存数据的准确性,\r\r======>继续吗?"))
               != MrYes)
        return false;
    QString dept, name;
    TFmNewStockCheck::Option option = TFmNewStockCheck::FromStock;
    if (!TFmNewStockCheck::ask(db(), function(), this, dept, name, option)) return false;
    // Users with bckAcc skip the check. Otherwise the store-room must pass CheckckPriv against
    // their store-room list, and without a common-function object the bill is refused.
    if (!logon().bckAcc && !(function() && function()->CheckckPriv(dept, logon().sCkAcclst))) {
        MsgErrBox(QStringLiteral("请确定您对[") + dept + QStringLiteral("-仓库]有访问权限!"));
        return false;
    }
    newDept_ = dept;
    newDeptName_ = name;
    newOption_ = option;
    return true;
}

// The base call performs the insert, running prepareNew and the new-record hook. The lines are
// generated only when the insert is still being edited and a store-room was chosen; either way the
// choices are cleared afterwards.
void TFmStockCheck::ActNewExecute()
{
    TMdFmBaseBill::ActNewExecute();
    if (FEditModes != EmInsert || !AdsMaster->isEditing() || newDept_.isEmpty()) {
        clearNew();
        return;
    }
    createStocktake();
    clearNew();
}

// The head save and the line generation share one transaction, which is committed only when both
// succeed. A StoreroomError is turned into the message, and a failed SaveBill leaves its own
// message in msg.
void TFmStockCheck::createStocktake()
{
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    ScopedWait wait(QStringLiteral("正在保存数据,请稍候..."));
    QString msg;
    bool created = false;
    try {
        Database &d = db();
        Transaction tx(d);
        if (SaveBill(msg)) {
            generateLines(d, billNo, newDept_, newOption_);
            tx.commit();
            created = true;
        }
    } catch (const StoreroomError &e) {
        msg = QStringLiteral("创建盘点单明细记录失败!~,错误信息如下：") + e.message();
    }
    // On success the key is remembered so that the reload lands on the new bill.
    if (created) {
        RememberKey();
        ReloadAndLocate();
        return;
    }
    // Nothing was kept: the head went with the lines' transaction.
    wait.end();
    setEditModes(EmBrowse);
    AdsMaster->cancel();
    AdsMaster->cancelUpdates();
    AdsMaster->close();
    AdsMaster->open();
    reloadDetail();
    UpdateActions();
    MsgErrBox(msg);
}

// ItemNo counts from 1 across both passes. AcAmt is qty × price rounded to 4 places; for example,
// 3 × 1.23456 gives 3.7037.
void TFmStockCheck::generateLines(Database &d, const QString &billNo, const QString &deptId, TFmNewStockCheck::Option option)
{
    int itemNo = 0;
    auto addLine = [&](const Row &r, bool withStock) {
        const Decimal qty = withStock ? r.decimal(QStringLiteral("Qty")) : Decimal();
        const Decimal price = withStock ? r.decimal(QStringLiteral("Price")) : Decimal();
        // The line remembers its lot: the audit books the difference there.
        d.exec(QStringLiteral("insert into StockCheckDtl (BillNo, ItemNo, Goodsid, Unit, AcQty, AcPrice, AcAmt, stkno) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?)"),
               {billNo, ++itemNo, r.value(QStringLiteral("Goodsid")), r.value(QStringLiteral("Unit")), qty.toVariant(),
                price.toVariant(), (qty * price).rounded(4).toVariant(),
                withStock ? r.value(QStringLiteral("stkno")) : QVariant(QMetaType(QMetaType::LongLong))});
    };
    // One line per lot still holding stock (emptied lots stay in the table as history).
    const RowSet lots = d.select(QStringLiteral("select stkno, Goodsid, Unit, Qty, Price from GoodsStock "
                                                "where lower(Deptid) = lower(?) and Qty <> 0 order by stkno"),
                                 {deptId});
    for (const Row &r : lots) addLine(r, true);
    // Only the FromGoods option adds the stocked goods that have no non-zero lot here. They get
    // zero book figures and a null stkno.
    if (option != TFmNewStockCheck::FromGoods) return;
    const RowSet goods = d.select(QStringLiteral("select g.Goodsid, g.Unit from Goods g where g.bStock = 1 and not exists "
                                                 "(select 1 from GoodsStock s where lower(s.Goodsid) = lower(g.Goodsid) "
                                                 "and lower(s.Deptid) = lower(?) and s.Qty <> 0) order by g.Goodsid"),
                                  {deptId});
    for (const Row &r : goods) addLine(r, false);
}

// ---- counting ------------------------------------------------------------------

void TFmStockCheck::countChanged(bool quantityTyped)
{
    // Every count change rewrites LoQty and loAmt on the current line without notifying, then
    // refreshes the footers.
    DataSet &l = *AdsDetail;
    if (l.isNull(QStringLiteral("FactQty"))) {
        // Not counted (again): no difference.
        l.setValue(QStringLiteral("LoQty"), QVariant(), DataSet::Notify::No);
        l.setValue(QStringLiteral("loAmt"), QVariant(), DataSet::Notify::No);
        return;
    }
    const Decimal fact = l.decimal(QStringLiteral("FactQty"));
    if (fact < Decimal()) {
        refuseShown(QStringLiteral("实盘数量不能小于零!"));
    }
    // When a quantity is typed on a line without a count price, the book price is used, so the
    // difference is valued at the lot's price. A typed price is kept as it is.
    if (quantityTyped && l.isNull(QStringLiteral("FactPrice")))
        l.setValue(QStringLiteral("FactPrice"), l.value(QStringLiteral("AcPrice")), DataSet::Notify::No);
    const StocktakeFigures f = StocktakeFigures::of(l.decimal(QStringLiteral("AcQty")), fact,
                                                    l.decimal(QStringLiteral("FactPrice")), logon().pointlen);
    l.setValue(QStringLiteral("LoQty"), f.loQty.toVariant(), DataSet::Notify::No);
    l.setValue(QStringLiteral("loAmt"), f.loAmt.toVariant(), DataSet::Notify::No);
    DBGridDetail->recalculateFooters();
}

// Red marks a loss, blue a gain and gray no difference; rows outside the data set are gray too.
QColor TFmStockCheck::colorOf(const Decimal &loQty)
{
    if (loQty < Decimal()) return QColor(Qt::red);
    if (loQty > Decimal()) return QColor(Qt::blue);
    return QColor(Qt::gray);
}

QColor TFmStockCheck::lineColor(int row) const
{
    if (!AdsDetail || row < 0 || row >= AdsDetail->rowCount()) return QColor(Qt::gray);
    return colorOf(Decimal::fromVariant(AdsDetail->valueAt(row, AdsDetail->fieldIndex(QStringLiteral("LoQty")))));
}

// ---- head ------------------------------------------------------------------------

void TFmStockCheck::employeeChanged()
{
    // lookingUp_ blocks re-entry while the lookup writes the head, and QScopedValueRollback
    // restores it on every return. Browsing mode does nothing.
    if (FEditModes == EmBrowse || lookingUp_) return;
    const QScopedValueRollback<bool> reset(lookingUp_, true);
    const QString typed = AdsMaster->text(QStringLiteral("EmpNo")).trimmed();
    const auto row = typed.isEmpty() ? std::nullopt
                                     : db().selectOne(QStringLiteral("select EmpNo, EmpCName from Employees "
                                                                     "where lower(EmpNo) = lower(?)"),
                                                      {typed});
    if (!row) {
        AdsMaster->setValue(QStringLiteral("EmpcName"), QVariant(), DataSet::Notify::No);
        if (!typed.isEmpty()) MsgErrBox(QStringLiteral("没有找到员工资料!"));
        return;
    }
    // The code is rewritten as stored in Employees, so the head keeps that spelling rather than
    // what was typed.
    AdsMaster->setValue(QStringLiteral("EmpNo"), row->value(QStringLiteral("EmpNo")), DataSet::Notify::No);
    AdsMaster->setValue(QStringLiteral("EmpcName"), row->value(QStringLiteral("EmpCName")), DataSet::Notify::No);
}

// The name is written only when the code was accepted by setValue.
void TFmStockCheck::pickEmployee()
{
    if (FEditModes == EmBrowse || !function()) return;
    QString code, name;
    if (!function()->SelectEmpInfo(code, name)) return;
    if (AdsMaster->setValue(QStringLiteral("EmpNo"), code, DataSet::Notify::No))
        AdsMaster->setValue(QStringLiteral("EmpcName"), name, DataSet::Notify::No);
}

// ---- the search box ----------------------------------------------------------------

bool TFmStockCheck::isLineShown(int row) const { return !DBGridDetail->isRowHidden(row); }

// Typing only moves the current line: the code column is searched first, then the name column. The
// first shown row whose value starts with the text becomes current, and empty text clears the
// filter.
void TFmStockCheck::findGoods(const QString &text)
{
    if (!AdsDetail || !AdsDetail->isOpen()) return;
    if (text.isEmpty()) {
        filterGoods(QString());
        return;
    }
    const int codeField = AdsDetail->fieldIndex(QStringLiteral("Goodsid"));
    const int nameField = AdsDetail->fieldIndex(QStringLiteral("GoodsName"));
    for (const int field : {codeField, nameField}) {
        for (int row = 0; row < AdsDetail->rowCount(); ++row) {
            if (isLineShown(row) && startsWith(AdsDetail->valueAt(row, field).toString(), text)) {
                AdsDetail->moveTo(row);
                return;
            }
        }
    }
}

// The trimmed filter is kept in filter_ so that the model-reset handler applies it again to
// another bill's lines.
void TFmStockCheck::filterGoods(const QString &text)
{
    filter_ = text.trimmed();
    if (!AdsDetail || !AdsDetail->isOpen()) return;
    const int codeField = AdsDetail->fieldIndex(QStringLiteral("Goodsid"));
    const int nameField = AdsDetail->fieldIndex(QStringLiteral("GoodsName"));
    // Rows are hidden, not re-read, so that counts typed but not yet saved stay.
    int firstShown = -1;
    for (int row = 0; row < AdsDetail->rowCount(); ++row) {
        const bool shown = filter_.isEmpty() || AdsDetail->valueAt(row, codeField).toString().contains(filter_, Qt::CaseInsensitive)
            || AdsDetail->valueAt(row, nameField).toString().contains(filter_, Qt::CaseInsensitive);
        DBGridDetail->setRowHidden(row, !shown);
        if (shown && firstShown < 0) firstShown = row;
    }
    // If the current line was hidden, the first shown line becomes current, so edits never go to
    // an invisible row.
    if (firstShown >= 0 && !isLineShown(AdsDetail->currentRow())) AdsDetail->moveTo(firstShown);
}

// Steps one row at a time (step is −1 or 1), skipping hidden rows, and stops at either end without
// wrapping.
void TFmStockCheck::moveToShownLine(int step)
{
    if (!AdsDetail || AdsDetail->isEmpty()) return;
    for (int row = AdsDetail->currentRow() + step; row >= 0 && row < AdsDetail->rowCount(); row += step) {
        if (isLineShown(row)) {
            AdsDetail->moveTo(row);
            return;
        }
    }
}

// With focus in the search box, Enter applies the filter and selects the text for the next search.
// Up and Down walk the shown lines while the focus stays in the box.
bool TFmStockCheck::handleKey(QWidget *focus, QKeyEvent *event)
{
    if (focus != EdFind) return TMdFmBaseBill::handleKey(focus, event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        filterGoods(EdFind->text());
        EdFind->setFocus();
        EdFind->selectAll();
        return true;
    case Qt::Key_Up: moveToShownLine(-1); return true;
    case Qt::Key_Down: moveToShownLine(1); return true;
    default: return TMdFmBaseBill::handleKey(focus, event);
    }
}

// ---- audit -------------------------------------------------------------------------

bool TFmStockCheck::Audit(QString &sMsg)
{
    // A successful engine audit ends here. On failure sMsg holds the engine's message, which is
    // reused in the question below.
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString user = logon().UserID;
    if (runAudit([&](Database &d) { StockEngine(d).auditStockCheck(billNo, user); }, sMsg)) return true;
    // Stock moved since the lines were made: offer the book quantities at
    // the count date, keeping what was counted.
    QStringList stale;
    try {
        // If listing the stale lines itself fails, the audit just fails with the message it
        // already has.
        stale = StockEngine(db()).staleStockCheckLines(billNo);
    } catch (const StoreroomError &) {
        return false;
    }
    if (stale.isEmpty()
        || MsgYesnoBox(sMsg + QStringLiteral("\r\r是否按盘点日期刷新帐面数量(保留实盘数量)?")) != MrYes)
        return false;
    // The refresh runs as its own procedure call; on failure sMsg carries its error under the
    // given prefix.
    if (!runProcedure([&](Database &d) { StockEngine(d).refreshStockCheckBook(billNo, user); }, QStringLiteral("刷新帐面数量出错!\r"),
                      sMsg))
        return false;
    reloadDetail();
    sMsg = QStringLiteral("帐面数量已刷新,请核对盘盈盘亏后再审核!");
    // The audit reports failure even after a refresh, so the clerk has to check the new
    // differences and audit again.
    return false;
}

} // namespace storeroom
