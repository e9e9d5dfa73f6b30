/*
 * Gives a bill with one head and its lines a shared window: two data sets whose edit gates,
 * defaults and row-change handling all follow the single mode FEditModes, a toolbar of bill
 * commands, and head, line and foot panels. A bill calls declareBill to hand over its SQL, tables,
 * grid and head controls, then registerBill to open the data and bind the head. After that
 * UpdateActions recomputes every command from the mode, the row count and the rights saved by
 * SaveActionRights. Saving, deleting and auditing run in database transactions. Under the head's
 * row lock, lockUnaudited compares the stored bill with the text snapshot taken at load time, so a
 * bill changed by another user is refused.
 */
#include "MdBaseBill.h"
#include "HelpWindow.h"

#include "AccountingPeriod.h"
#include "DataSetServices.h"
#include "FieldBinder.h"
#include "GoodsDropDown.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "ModalFocus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// Name of the audited flag field. A new head starts with it false, CheckStatus reads it, and
// lockUnaudited selects it under lock.
const QString kTrans = QStringLiteral("bTrans");

// Each of the three panels gets a vertical layout with 2-pixel margins, kept in masterLayout_,
// detailLayout_ and footLayout_.
QVBoxLayout *panelLayout(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    return layout;
}

} // namespace

TMdFmBaseBill::TMdFmBaseBill(QWidget *parent) : TfmBillBasefm(parent)
{
    setObjectName(QStringLiteral("MdFmBaseBill"));
    setWindowTitle(QStringLiteral("主从表单据基类"));
    // Without a main form or a connection, no data sets are made: AdsMaster and AdsDetail stay
    // null, and most methods below return early on that.
    if (FIMainForm && FIMainForm->GetADOConnection()) {
        Database &d = *FIMainForm->GetADOConnection();
        AdsMaster = new DataSet(d, this);
        AdsMaster->setObjectName(QStringLiteral("AdsMaster"));
        AdsDetail = new DataSet(d, this);
        AdsDetail->setObjectName(QStringLiteral("AdsDetail"));
        // The gates call the lambda on every check, so they see the current FEditModes rather than
        // the mode at construction.
        AdsMaster->setGate(EditModeGate::billMaster([this] { return FEditModes; }));
        AdsDetail->setGate(EditModeGate::billDetail([this] { return FEditModes; }));
        // A new head is stamped with its maker, the current time and an unaudited flag. Each value
        // is written with Notify::No, so no field-change handlers run for these defaults.
        AdsMaster->addOnNewRecord([this](DataSet &ds) {
            if (ds.hasField(QStringLiteral("Creater"))) ds.setValue(QStringLiteral("Creater"), logon().UserID, DataSet::Notify::No);
            if (ds.hasField(QStringLiteral("CreateTime")))
                ds.setValue(QStringLiteral("CreateTime"), IInteraction::instance().now(), DataSet::Notify::No);
            if (ds.hasField(kTrans)) ds.setValue(kTrans, false, DataSet::Notify::No);
            // The maker's name as the list will show it after a reload.
            if (ds.hasField(QStringLiteral("CreateName")))
                ds.setValue(QStringLiteral("CreateName"),
                            db().scalar(QStringLiteral("select EmpCName from Employees where lower(EmpNo) = lower(?)"),
                                        {logon().UserID}),
                            DataSet::Notify::No);
        });
        // A new line copies the head's link value so it belongs to that head. A blank head key is
        // first reported through refuseShown with the message asking for the head to be entered.
        AdsDetail->addOnNewRecord([this](DataSet &ds) {
            if (LinkMainField.isEmpty()) return;
            const QVariant link = AdsMaster->value(LinkMainField);
            if (link.toString().trimmed().isEmpty()) refuseShown(QStringLiteral("请先录入主表信息!"));
            ds.setValue(LinkMainField, link, DataSet::Notify::No);
        });
        // While a save is being written (EmPost), the save does its own checks. Otherwise
        // CheckField's complaint is only shown as a hint: posting a line always goes on, because
        // true is returned either way.
        AdsDetail->addBeforePost([this](DataSet &ds) {
            if (FEditModes == EmPost) return true; // the save checks the head and lines itself
            QString msg;
            if (DataSetServices::CheckField(ds, msg)) MsginfoBox(msg);
            return true;
        });
        // During EmPost a row change must not reload the lines that are being saved. At all other
        // times, moving to another head brings in its lines and refreshes the commands.
        connect(AdsMaster, &DataSet::currentRowChanged, this, [this] {
            if (FEditModes == EmPost) return;
            reloadDetail();
            UpdateActions();
            MasterScrolled();
        });
        connect(AdsMaster, &DataSet::stateChanged, this, [this] { UpdateActions(); });
    }
    // The actions must exist before the toolbar below adds them.
    createBillActions();

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    MdToolBar = new QToolBar(QStringLiteral("工具条"), this);
    MdToolBar->setObjectName(QStringLiteral("MdToolBar"));
    MdToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    MdToolBar->setMovable(false);
    // The brace list needs one element type to deduce, so the actions of other types are cast to
    // QAction pointers.
    for (QAction *a : {static_cast<QAction *>(ActNew), static_cast<QAction *>(ActEdit), static_cast<QAction *>(ActDelete),
                       ActSave, ActCancel, static_cast<QAction *>(ActAudit), static_cast<QAction *>(ActUnAudit)})
        MdToolBar->addAction(a);
    MdToolBar->addSeparator();
    for (QAction *a : {ActInsertSub, ActDeleteSub}) MdToolBar->addAction(a);
    MdToolBar->addSeparator();
    for (QAction *a : {ActFirst, ActPri, ActNext, ActLast}) MdToolBar->addAction(a);
    MdToolBar->addSeparator();
    for (QAction *a : {static_cast<QAction *>(ActSearch), static_cast<QAction *>(ActPrintFromFile), ActOther, ActExit})
        MdToolBar->addAction(a);
    frame->addWidget(MdToolBar);
    PanelMaster = new QWidget(this);
    PanelMaster->setObjectName(QStringLiteral("PanelMaster"));
    masterLayout_ = panelLayout(PanelMaster);
    PanelDetail = new QWidget(this);
    PanelDetail->setObjectName(QStringLiteral("PanelDetail"));
    detailLayout_ = panelLayout(PanelDetail);
    PanelFoot = new QWidget(this);
    PanelFoot->setObjectName(QStringLiteral("PanelFoot"));
    footLayout_ = panelLayout(PanelFoot);
    frame->addWidget(PanelMaster);
    frame->addWidget(PanelDetail, 1);
    frame->addWidget(PanelFoot);
    StatusBar = new QStatusBar(this);
    MdStatuePanel1 = new QLabel(this);
    MdStatuePanel1->setObjectName(QStringLiteral("MdStatuePanel1"));
    MdStatuePanel2 = new QLabel(this);
    MdStatuePanel2->setObjectName(QStringLiteral("MdStatuePanel2"));
    lblstatus = new QLabel(this);
    lblstatus->setObjectName(QStringLiteral("lblstatus"));
    StatusBar->addWidget(MdStatuePanel1);
    StatusBar->addWidget(MdStatuePanel2, 1);
    StatusBar->addPermanentWidget(lblstatus);
    frame->addWidget(StatusBar);

    MdPopMenuOther = new QMenu(this);
    MdPopMenuOther->addAction(ActRefresh);
    MdPopMenuOther->addAction(ActExportData);
    MdPopMenuOther->addAction(ActLayout);
    MdPopMenuPrint = new QMenu(this);
    MdPopMenuPrint->addAction(ActPrintFromFile);
    MdPopMenuPrint->addAction(ActReportDesign);
    // The print button prints; its arrow offers report design too.
    if (auto *print = qobject_cast<QToolButton *>(MdToolBar->widgetForAction(ActPrintFromFile))) {
        print->setMenu(MdPopMenuPrint);
        print->setPopupMode(QToolButton::MenuButtonPopup);
    }
    resize(900, 600);
}

void TMdFmBaseBill::createBillActions()
{
    // Makes an action owned by this window and added to it, so its shortcut can fire while the
    // window has focus.
    auto plain = [this](const QString &name, const QString &caption, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        addAction(a);
        return a;
    };
    // Every command handler runs inside guarded(), which wraps the call the same way for each
    // button.
    auto guardedConnect = [this](QAction *a, const std::function<void()> &work) {
        connect(a, &QAction::triggered, this, [this, work] { guarded(work); });
    };
    // The inherited commands only get captions and hints here. Save, cancel, navigation, line
    // commands and the two audit commands are created below.
    ActNew->setText(QStringLiteral("&A新增"));
    ActNew->setToolTip(QStringLiteral("新增单据"));
    ActEdit->setToolTip(QStringLiteral("修改单据"));
    ActDelete->setToolTip(QStringLiteral("删除单据"));
    ActSearch->setToolTip(QStringLiteral("查找单据"));
    ActPrintFromFile->setToolTip(QStringLiteral("打印报表"));
    ActReportDesign->setToolTip(QStringLiteral("报表设计"));
    ActExportData->setToolTip(QStringLiteral("导出当前数据"));
    ActLayout->setToolTip(QStringLiteral("字段排列"));
    ActRefresh->setToolTip(QStringLiteral("刷新记录"));
    ActOther->setToolTip(QStringLiteral("数据导出\r\n字段排列\r\n刷新记录"));
    ActExit->setToolTip(QStringLiteral("退出"));
    ActSave = plain(QStringLiteral("ActSave"), QStringLiteral("&S保存"), QStringLiteral("保存当前数据"));
    ActCancel = plain(QStringLiteral("ActCancel"), QStringLiteral("&C取消"), QStringLiteral("取消"));
    ActFirst = plain(QStringLiteral("ActFirst"), QStringLiteral("&F首条"), QStringLiteral("第一条单据"));
    ActPri = plain(QStringLiteral("ActPri"), QStringLiteral("&U上条"), QStringLiteral("移到上一条单据"));
    ActNext = plain(QStringLiteral("ActNext"), QStringLiteral("&N下条"), QStringLiteral("移到下一条单据"));
    ActLast = plain(QStringLiteral("ActLast"), QStringLiteral("&L末条"), QStringLiteral("最后一条单据"));
    ActInsertSub = plain(QStringLiteral("ActInsertSub"), QStringLiteral("&I增行"), QStringLiteral("插入明细项目"));
    ActDeleteSub = plain(QStringLiteral("ActDeleteSub"), QStringLiteral("&M删行"), QStringLiteral("删除明细项目"));
    // The audit commands are TxActions tied to the Audit and UnAuditAll privileges. Both start
    // disabled until UpdateActions finds an auditable bill.
    ActAudit = new TxAction(QStringLiteral("审核"), Priv::Audit, this);
    ActAudit->setObjectName(QStringLiteral("ActAudit"));
    ActAudit->setToolTip(QStringLiteral("审核当前单据"));
    addAction(ActAudit);
    ActUnAudit = new TxAction(QStringLiteral("反审核"), Priv::UnAuditAll, this);
    ActUnAudit->setObjectName(QStringLiteral("ActUnAudit"));
    ActUnAudit->setToolTip(QStringLiteral("反审核当前单据"));
    addAction(ActUnAudit);
    ActAudit->setEnabled(false);
    ActUnAudit->setEnabled(false);
    // WidgetWithChildrenShortcut makes these keys act only while the focus is inside this window,
    // so two open bills do not claim the same keys.
    for (QAction *a : QList<QAction *>{ActAudit, ActUnAudit, ActSave, ActCancel, ActFirst, ActPri, ActNext, ActLast, ActInsertSub, ActDeleteSub})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Audit and un-audit carry no letter in their captions; F2 to F9 open modules program-wide.
    ActAudit->setShortcut(QKeySequence(Qt::Key_F11));
    ActUnAudit->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F11));
    // Report design's letter D deletes the bill here: Ctrl+D instead.
    ActReportDesign->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ActReportDesign->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    ActReportDesign->setToolTip(ActReportDesign->toolTip() + QStringLiteral(" (Ctrl+D)"));
    // The action is added to the window so its Ctrl+D shortcut is live here.
    addAction(ActReportDesign);
    ActAudit->setToolTip(ActAudit->toolTip() + QStringLiteral(" (F11)"));
    ActUnAudit->setToolTip(ActUnAudit->toolTip() + QStringLiteral(" (Shift+F11)"));
    actActHelp->setVisible(true);
    // Shown with the command; the key itself reaches the command through the
    // program's F1 filter (HelpKeyFilter), which runs it for any window.
    actActHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // The bill's help lists its keys instead of the base page.
    disconnect(actActHelp, &QAction::triggered, this, nullptr);
    guardedConnect(actActHelp, [this] { showHelp(); });

    guardedConnect(ActSave, [this] { ActSaveExecute(); });
    guardedConnect(ActCancel, [this] { ActCancelExecute(); });
    // navigate takes 0 first, 1 prior, 2 next, and any other value last.
    guardedConnect(ActFirst, [this] { navigate(0); });
    guardedConnect(ActPri, [this] { navigate(1); });
    guardedConnect(ActNext, [this] { navigate(2); });
    guardedConnect(ActLast, [this] { navigate(3); });
    guardedConnect(ActInsertSub, [this] { ActInsertSubExecute(); });
    guardedConnect(ActDeleteSub, [this] { ActDeleteSubExecute(); });
    guardedConnect(ActAudit, [this] { ActAuditExecute(); });
    guardedConnect(ActUnAudit, [this] { ActUnAuditExecute(); });
}

void TMdFmBaseBill::setEditModes(TEditModes mode)
{
    // The main form is told of each mode change as well as the window's own field.
    FEditModes = mode;
    if (FIMainForm) FIMainForm->SetEditModes(mode);
}

// ---- registration and showing ------------------------------------------------

void TMdFmBaseBill::declareBill(const BillRegistration &r)
{
    // Only records the bill's setup; nothing is opened. It must come before registerBill, which
    // uses these fields. Without data sets nothing is stored at all.
    if (!AdsMaster || !AdsDetail) return;
    AdsMaster->setSql(r.masterSql);
    AdsDetail->setSql(r.detailSql);
    for (const QString &t : r.masterTypeTables) AdsMaster->addTypeTable(t);
    for (const QString &t : r.detailTypeTables) AdsDetail->addTypeTable(t);
    readOnlyHeadFields_ = r.readOnlyHeadFields;
    // A head control the bill made read-only (names, totals, the order number) stays so.
    for (const auto &[control, field] : r.headControls)
        if (auto *line = qobject_cast<QLineEdit *>(control); line && line->isReadOnly()) readOnlyHeadFields_ << field;
    LinkMainField = r.linkField;
    MasterTableName = r.masterTable;
    MasterDesc = r.masterDesc;
    // This base serves a single detail table and grid, so each list holds one entry.
    DetailTableName = {r.detailTable};
    DetailDesc = {r.detailDesc};
    AdsDetailTable = {AdsDetail};
    Dbgrids = {r.grid};
    // With no separate save table given, saves go to the table the data was read from.
    FsUniqueTable = r.masterSaveTable.isEmpty() ? r.masterTable : r.masterSaveTable;
    DetailUniqueTable = r.detailSaveTable.isEmpty() ? r.detailTable : r.detailSaveTable;
    FSDeptid = r.storeField;
    FSDeptidSql = r.storeFieldSql;
    headControls_ = r.headControls;
}

// Example: with pointlen 2 and pointlenprc 4, GoodsAmt and Amount show two places, GoodsQty and
// Qty two, and Price four. Only displayDecimals changes, so stored values keep their full
// precision.
void TMdFmBaseBill::applyNumberDisplay()
{
    // Values keep the table's places (the cutting rules see what was typed);
    // amounts show the company's places, quantities 2, prices the price places.
    const LogonInfo &l = logon();
    const std::pair<const char *, int> shown[] = {{"GoodsAmt", l.pointlen}, {"GoodsQty", 2}};
    for (const auto &[field, places] : shown)
        if (AdsMaster->hasField(QString::fromLatin1(field))) AdsMaster->field(QString::fromLatin1(field)).displayDecimals = places;
    const std::pair<const char *, int> lineShown[] = {{"Amount", l.pointlen}, {"Qty", 2}, {"Price", l.pointlenprc}};
    for (const auto &[field, places] : lineShown)
        if (AdsDetail->hasField(QString::fromLatin1(field))) AdsDetail->field(QString::fromLatin1(field)).displayDecimals = places;
}

// The order matters: update tables and the store filter must be set before the head opens, the key
// fields after it, and the lines are loaded for the first head before the grids, drop-down,
// decimals and head binding are set up.
void TMdFmBaseBill::registerBill()
{
    if (!AdsMaster || !AdsDetail) return;
    if (!FsUniqueTable.isEmpty()) AdsMaster->setUpdateTable(FsUniqueTable);
    if (!DetailUniqueTable.isEmpty()) AdsDetail->setUpdateTable(DetailUniqueTable);
    // Stock bills with a store field are limited to the user's stores by BuildStoreFilter, unless
    // logon().bckAcc is set. FSDeptidSql, when given, replaces the plain field name in the filter.
    if (FBStock && !FSDeptid.isEmpty() && !logon().bckAcc) {
        const QueryClause filter = BuildStoreFilter(FSDeptidSql.isEmpty() ? FSDeptid : FSDeptidSql);
        AdsMaster->setCondition(filter.condition, filter.params);
    }
    // Guarantees that the detail list holds at least the line data set, for the layout, export and
    // field-property calls.
    if (AdsDetailTable.isEmpty()) AdsDetailTable << AdsDetail;
    AdsMaster->open();
    if (!LinkMainField.isEmpty()) AdsMaster->setKeyFields({LinkMainField});
    reloadDetail();
    setDbgrid(Dbgrids, DetailDesc);
    installGoodsDropDown();
    applyNumberDisplay();
    if (!headControls_.isEmpty()) {
        QStringList readOnly = readOnlyHeadFields_;
        // The link field, the bill's key, is also made read-only in the head.
        if (!LinkMainField.isEmpty()) readOnly << LinkMainField;
        for (const QString &f : std::as_const(readOnly))
            if (AdsMaster->hasField(f)) AdsMaster->field(f).readOnly = true;
        // The binder is made only after the read-only marks are in place, so bound controls pick
        // them up.
        headBinder_ = new FieldBinder(AdsMaster, this);
        for (const auto &[control, field] : std::as_const(headControls_)) headBinder_->bind(control, field);
    }
    UpdateActions();
}

// Runs from registerBill and from FormShow. A grid showing AdsDetail gets Enter-driven line entry
// on Goodsid, or on no field when lines have no Goodsid. In that case dropEmptyNewLine never
// cancels a line.
void TMdFmBaseBill::installGoodsDropDown()
{
    for (TDBGridehEx *grid : std::as_const(Dbgrids)) {
        if (!grid || grid->dataSet() != AdsDetail) continue;
        const bool goods = AdsDetail->hasField(QStringLiteral("Goodsid"));
        grid->setLineEntry(goods ? QStringLiteral("Goodsid") : QString(), [this] { return appendLineFromKeyboard(); });
        if (goods)
            grid->setDropDown(QStringLiteral("Goodsid"), [this, grid](const QModelIndex &index) {
                guarded([this, grid, index] { openGoodsDropDown(grid, index); });
            });
    }
}

// Only a widget inside a grid but not the grid itself counts: that is a cell editor. Clearing its
// focus writes the typed text, and the focus then returns to the grid.
void TMdFmBaseBill::commitLineEdit()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return;
    for (TDBGridehEx *grid : std::as_const(Dbgrids))
        if (grid && focus != grid && grid->isAncestorOf(focus)) {
            // Losing the focus makes the cell's editor write its text and close.
            focus->clearFocus();
            grid->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// Only the first grid's data set, in Insert state, is checked. The new line is cancelled when its
// entry field's text is blank after trimming.
void TMdFmBaseBill::dropEmptyNewLine()
{
    // The line Enter opened after the last one, left without goods, is not part of the bill.
    TDBGridehEx *grid = Dbgrids.value(0);
    if (!AdsDetail || AdsDetail->state() != DataSet::State::Insert || !grid || grid->dataSet() != AdsDetail
        || grid->entryField().isEmpty())
        return;
    if (AdsDetail->text(grid->entryField()).trimmed().isEmpty()) AdsDetail->cancel();
}

// Answers the grid's request for a new line on Enter. false tells the grid no line was added,
// either because adding lines is hidden or disabled, or because append failed.
bool TMdFmBaseBill::appendLineFromKeyboard()
{
    // Only bills that let users add lines (the command is there and allowed).
    if (!AdsDetail || !ActInsertSub->isVisible() || !ActInsertSub->isEnabled()) return false;
    bool added = false;
    guarded([&] { added = AdsDetail->append(); });
    return added;
}

bool TMdFmBaseBill::GoodsDropDownAllowed()
{
    // The goods list is refused only in browse mode.
    return FEditModes != EmBrowse;
}

// An empty line list gets a line first, so the choice has somewhere to go. The cell's rectangle is
// mapped to global coordinates to place the list under the cell. DropDown gets the current code
// and fills in the chosen code and name.
bool TMdFmBaseBill::openGoodsDropDown(TDBGridehEx *grid, const QModelIndex &index)
{
    if (!GoodsDropDownAllowed()) return false;
    if (AdsDetail->isEmpty() && !AdsDetail->append()) return false;
    const QRect cell(grid->viewport()->mapToGlobal(grid->visualRect(index).topLeft()), grid->visualRect(index).size());
    QPointer<TFmGoodsInfo> list = new TFmGoodsInfo;
    QString goodsId, goodsName;
    const bool chosen = list->DropDown(cell, AdsDetail->text(QStringLiteral("Goodsid")), goodsId, goodsName);
    delete list;
    // The keyboard comes back to the line: the goods cell, or the next cell after a choice.
    const QPersistentModelIndex at(index);
    auto refocus = [grid, at](bool moveOn) {
        if (at.isValid()) grid->setCurrentIndex(at);
        if (moveOn) grid->moveToNextCell();
        grid->activateWindow();
        grid->setFocus(Qt::OtherFocusReason);
    };
    if (!chosen) {
        refocus(false);
        return false;
    }
    // The name first, then the code, whose change runs the bill's own goods handling.
    if (AdsDetail->hasField(QStringLiteral("GoodsName")))
        AdsDetail->setValue(QStringLiteral("GoodsName"), goodsName, DataSet::Notify::No);
    // The focus moves on to the next cell only when the data set accepted the new code. On a
    // refusal it stays on the goods cell.
    const bool taken = AdsDetail->setValue(QStringLiteral("Goodsid"), goodsId);
    refocus(taken);
    return true;
}

// detailLoading_ stops re-entry, for example from row-change signals raised while the lines
// reopen. With no head row, an empty string is passed as the key instead of a null. Each reload
// also retakes the snapshot used by lockUnaudited.
void TMdFmBaseBill::reloadDetail()
{
    if (!AdsDetail || LinkMainField.isEmpty() || detailLoading_) return;
    detailLoading_ = true;
    try {
        AdsDetail->close();
        const QVariant link = AdsMaster && !AdsMaster->isEmpty() ? AdsMaster->value(LinkMainField) : QVariant();
        AdsDetail->setParam(LinkMainField, link.isNull() ? QVariant(QString()) : link);
        AdsDetail->open();
        rememberLoadedBill();
        for (TDBGridehEx *g : std::as_const(Dbgrids))
            if (g) g->recalculateFooters();
    } catch (...) {
        detailLoading_ = false;
        throw;
    }
    detailLoading_ = false;
}

void TMdFmBaseBill::FormShow()
{
    // The base show runs first. installGoodsDropDown comes after the grid's stored layout is
    // loaded, then shortcuts are given out and the commands updated.
    TfmBillBasefm::FormShow();
    // Captions first: a layout takes the captions the grid shows.
    LoadDbgridProperty();
    LoadGridLayout();
    installGoodsDropDown();
    assignShortcuts();
    UpdateActions();
}

namespace {

// The letter after "&" in a caption ("&S保存" gives S), or none.
QChar mnemonicOf(const QString &caption)
{
    // Example: "&S保存" gives S, and "&a" gives A. "保存", a trailing "&", or a non-ASCII letter after
    // "&" give a null QChar.
    const qsizetype at = caption.indexOf(u'&');
    if (at < 0 || at + 1 >= caption.size()) return {};
    const QChar c = caption.at(at + 1).toUpper();
    return c.unicode() < 128 && c.isLetterOrNumber() ? c : QChar();
}

} // namespace

// All keys already in use are gathered first, so an Alt letter is never handed out twice. Toolbar
// actions come first, so they win a letter over other window actions. Example: "&A新增" with no
// shortcut gets Alt+A, and " (Alt+A)" is added to its hint once.
void TMdFmBaseBill::assignShortcuts()
{
    QSet<QKeySequence> taken;
    QList<QAction *> ordered = MdToolBar->actions();
    for (QAction *a : actions())
        if (!ordered.contains(a)) ordered << a;
    for (QAction *a : std::as_const(ordered))
        for (const QKeySequence &k : a->shortcuts()) taken.insert(k);
    for (QAction *a : std::as_const(ordered)) {
        // Hidden actions, separators and actions that already have a key are left alone.
        if (a->isSeparator() || !a->isVisible() || !a->shortcut().isEmpty()) continue;
        const QChar letter = mnemonicOf(a->text());
        if (letter.isNull()) continue;
        const QKeySequence key(QStringLiteral("Alt+") + letter);
        if (taken.contains(key)) continue;
        taken.insert(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setShortcut(key);
        if (!a->toolTip().contains(key.toString(QKeySequence::NativeText)))
            a->setToolTip(a->toolTip() + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
    }
}

QString TMdFmBaseBill::helpText() const
{
    // The template comes from a Qt resource. When it cannot be read, the text is empty and the
    // marker table appended below still lists the keys.
    QFile file(QStringLiteral(":/help/bill-keys.html"));
    QString html = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    QString rows;
    QList<QAction *> ordered = MdToolBar->actions();
    for (QAction *a : actions())
        if (!ordered.contains(a)) ordered << a;
    // One row per action that has a key, in toolbar order then window order. The caption has its
    // "&" removed, and both cells are HTML-escaped.
    for (QAction *a : std::as_const(ordered)) {
        if (a->isSeparator() || a->shortcut().isEmpty()) continue;
        QString caption = a->text();
        caption.remove(u'&');
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                    .arg(a->shortcut().toString(QKeySequence::NativeText).toHtmlEscaped(), caption.toHtmlEscaped());
    }
    const QString marker = QStringLiteral("<!--COMMANDS-->");
    if (!html.contains(marker)) html += QStringLiteral("<table>") + marker + QStringLiteral("</table>");
    return html.replace(marker, rows).replace(QStringLiteral("<!--TITLE-->"), windowTitle().toHtmlEscaped());
}

void TMdFmBaseBill::showHelp()
{
    // A tool window that deletes itself on close. It is shown without blocking, so several can be
    // open.
    auto *help = new QDialog(this, Qt::Tool);
    help->setObjectName(QStringLiteral("BillHelp"));
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setWindowTitle(windowTitle() + QStringLiteral(" - 帮助"));
    auto *text = new QTextBrowser(help);
    text->setObjectName(QStringLiteral("HelpText"));
    // The link to the bills' page opens in the same browser.
    if (const QString folder = HelpPages::folder(); !folder.isEmpty()) text->setSearchPaths({folder});
    text->setHtml(helpText());
    auto *layout = new QVBoxLayout(help);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(text);
    help->resize(520, 560);
    help->show();
}

// ---- keyboard in the head -------------------------------------------------------

QList<QWidget *> TMdFmBaseBill::headEntryFields() const
{
    // Collects the head's focusable, enabled, visible entry widgets. A line edit whose parent is a
    // spin box or combo box is skipped, because its parent is already counted. Read-only line
    // edits, spin boxes and text edits are skipped.
    QList<QWidget *> fields;
    for (QWidget *w : PanelMaster->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        bool typed = false;
        if (auto *line = qobject_cast<QLineEdit *>(w)) typed = !line->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                                                              && !qobject_cast<QComboBox *>(w->parentWidget());
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) typed = !spin->isReadOnly();
        else if (auto *text = qobject_cast<QPlainTextEdit *>(w)) typed = !text->isReadOnly();
        else typed = qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w);
        if (typed) fields << w;
    }
    // Reading order: rows top to bottom (centres within half a field's height), then left to right.
    auto centre = [this](QWidget *w) { return w->mapTo(PanelMaster, QPoint(0, w->height() / 2)); };
    // Example: two fields 20 high with centres at y 30 and y 38 differ by 8, not more than 10, so
    // they share a row and go left to right. Centres at 30 and 50 differ by 20, so the upper one
    // comes first. stable_sort keeps findChildren order for equal places.
    std::stable_sort(fields.begin(), fields.end(), [&](QWidget *a, QWidget *b) {
        const QPoint pa = centre(a), pb = centre(b);
        if (qAbs(pa.y() - pb.y()) > qMin(a->height(), b->height()) / 2) return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    return fields;
}

void TMdFmBaseBill::goToLines()
{
    TDBGridehEx *grid = Dbgrids.value(0);
    // Nothing happens without a first grid or open lines.
    if (!grid || !AdsDetail || !AdsDetail->isOpen()) return;
    if (AdsDetail->isEmpty()) {
        // Empty lines in browse mode leave the focus in the head. While inserting or modifying, a
        // first line is added instead.
        if (FEditModes != EmInsert && FEditModes != EmModify) return;
        ActInsertSubExecute(); // focuses the new line, or shows why not
        return;
    }
    grid->focusEntry(0);
}

bool TMdFmBaseBill::handleKey(QWidget *focus, QKeyEvent *event)
{
    // The keypad modifier is masked out, so keypad Enter behaves like the main Enter key.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Enter moves to the next head field in reading order and Shift+Enter to the previous one.
    // Enter on the last field leaves for the lines. A focus that is not one of the entry fields
    // falls through to the base handling.
    if (enter && focus && (mods == Qt::NoModifier || mods == Qt::ShiftModifier) && PanelMaster->isAncestorOf(focus)) {
        const QList<QWidget *> fields = headEntryFields();
        qsizetype at = -1;
        for (qsizetype i = 0; i < fields.size() && at < 0; ++i)
            if (fields[i] == focus || fields[i]->isAncestorOf(focus)) at = i;
        if (at >= 0) {
            if (mods == Qt::ShiftModifier) {
                // Shift+Enter on the first field still consumes the key, but the focus stays.
                if (at > 0) fields[at - 1]->setFocus(Qt::BacktabFocusReason);
            } else if (at + 1 < fields.size()) {
                fields[at + 1]->setFocus(Qt::TabFocusReason);
            } else {
                // Leaving the last field writes it (its look-up may refuse and keep the focus).
                focus->clearFocus();
                guarded([this] { goToLines(); });
            }
            return true;
        }
    }
    return TfmBillBasefm::handleKey(focus, event);
}

void TMdFmBaseBill::LoadDbgridProperty()
{
    // Grid captions are set first. Field properties are then read from the table descriptions, and
    // the notify calls make views pick up the new properties.
    setDbgrid(Dbgrids, DetailDesc);
    if (!AdsMaster) return;
    if (!MasterTableName.isEmpty()) DataSetServices::loadFieldProperty({MasterTableName}, {AdsMaster});
    if (!DetailTableName.isEmpty()) DataSetServices::loadFieldProperty(DetailTableName, AdsDetailTable);
    AdsMaster->notifyFieldsChanged();
    for (DataSet *d : std::as_const(AdsDetailTable)) d->notifyFieldsChanged();
}

void TMdFmBaseBill::AfterRightsApplied()
{
    // The snapshot must be taken right after rights are applied and before UpdateActions.
    // UpdateActions later narrows the enabled states by edit state, and a snapshot taken after
    // that would lose rights.
    SaveActionRights();
    UpdateActions();
}

void TMdFmBaseBill::SaveActionRights()
{
    // Each Old* flag records what the rights allow. UpdateActions combines these flags with the
    // current state, so they must not be overwritten from states UpdateActions has set.
    OldNew = ActNew->isEnabled();
    OldDelete = ActDelete->isEnabled();
    oldEdit = ActEdit->isEnabled();
    OldExportData = ActExportData->isEnabled();
    OldLayout = ActLayout->isEnabled();
    OldSearch = ActSearch->isEnabled();
    OldAudit = ActAudit->isEnabled();
    OldUnAudit = ActUnAudit->isEnabled();
    OldPrintDgrid = ActPrintDgrid->isEnabled();
    OldPrintDataSet = ActPrintDataSet->isEnabled();
    OldReportDesign = ActReportDesign->isEnabled();
    OldPrintFromFile = ActPrintFromFile->isEnabled();
}

// ---- state -------------------------------------------------------------------

bool TMdFmBaseBill::CheckStatus() const
{
    // True only for an open, non-empty head that has a bTrans field with the flag set.
    return AdsMaster && AdsMaster->isOpen() && !AdsMaster->isEmpty() && AdsMaster->hasField(kTrans) && AdsMaster->flag(kTrans);
}

QString TMdFmBaseBill::editStateText() const
{
    // EmBrowse falls out of the switch to the browse text at the end.
    switch (FEditModes) {
    case EmInsert: return QStringLiteral("状态:新增");
    case EmModify: return QStringLiteral("状态:修改");
    case EmPost: return QStringLiteral("状态:提交记录");
    case EmBrowse: break;
    }
    return QStringLiteral("状态:浏览");
}

void TMdFmBaseBill::UpdateActions()
{
    if (!AdsMaster) return;
    const bool open = AdsMaster->isOpen();
    const int count = open ? AdsMaster->rowCount() : 0;
    const bool browse = FEditModes == EmBrowse;
    const bool isEditing = editing();
    // A closed head disables the whole toolbar.
    MdToolBar->setEnabled(open);
    // Navigation works only in browse mode. Next and previous also need at least two rows.
    ActFirst->setEnabled(count > 0 && !AdsMaster->atFirst() && browse);
    ActLast->setEnabled(count > 0 && !AdsMaster->atLast() && browse);
    ActNext->setEnabled(count >= 2 && !AdsMaster->atLast() && browse);
    ActPri->setEnabled(count >= 2 && !AdsMaster->atFirst() && browse);
    ActNew->setEnabled(OldNew && !isEditing);
    ActSearch->setEnabled(OldSearch && !isEditing);
    ActPrintFromFile->setEnabled(OldPrintFromFile && !isEditing);
    ActExportData->setEnabled(OldExportData && !isEditing);
    // Editing needs the edit right, an open head in the data set's browse state, the window's
    // browse mode and at least one row.
    ActEdit->setEnabled(oldEdit && open && AdsMaster->state() == DataSet::State::Browse && browse && count > 0);
    ActDelete->setEnabled(OldDelete && !isEditing && count > 0);
    ActRefresh->setEnabled(!isEditing);
    ActSave->setEnabled(isEditing);
    ActCancel->setEnabled(isEditing);
    // Line commands follow only the window's insert or modify mode.
    const bool lines = FEditModes == EmModify || FEditModes == EmInsert;
    ActInsertSub->setEnabled(lines);
    ActDeleteSub->setEnabled(lines);
    const bool hasTrans = open && AdsMaster->hasField(kTrans);
    const bool audited = CheckStatus();
    // Audit status appears only for bills with a bTrans field and at least one row. Audit is
    // offered for an unaudited bill and un-audit for an audited one, each gated by its saved
    // right.
    if (hasTrans && count > 0) {
        ActAudit->setEnabled(!audited && browse && OldAudit && count > 0);
        ActUnAudit->setEnabled(audited && browse && OldUnAudit && count > 0);
        lblstatus->setVisible(true);
        lblstatus->setText(audited ? QStringLiteral("单据状态：已审核") : QStringLiteral("单据状态：未审核"));
        lblstatus->setStyleSheet(audited ? QStringLiteral("color: blue") : QStringLiteral("color: red"));
    } else {
        ActAudit->setEnabled(false);
        ActUnAudit->setEnabled(false);
        lblstatus->setVisible(false);
    }
    MdStatuePanel1->setText(editStateText());
    MdStatuePanel1->setStyleSheet(FEditModes == EmInsert || FEditModes == EmModify ? QStringLiteral("color: red") : QString());
    Displayinfo();
}

// ---- checks ------------------------------------------------------------------

bool TMdFmBaseBill::FCanDo() { return canDo(); }

bool TMdFmBaseBill::canDo()
{
    // The first sysSetting row with a month, in SysId order, defines the last closed period.
    const auto row = db().selectOne(QStringLiteral("select YearMth, ChkoutDay from sysSetting where YearMth is not null "
                                                   "and YearMth <> '' order by SysId limit 1"));
    // No row, or a month AccountingPeriod rejects, means nothing is closed and everything is
    // allowed.
    if (!row) return true;
    const QString closedMonth = row->text(QStringLiteral("YearMth")).trimmed();
    if (!AccountingPeriod::isValidYearMonth(closedMonth)) return true;
    // Everything before the end of the last closed period is frozen.
    const QDateTime closedEnd = AccountingPeriod::of(closedMonth, int(row->integer(QStringLiteral("ChkoutDay")))).end;
    // The clock must be at or past the end of the closed period. ActNewExecute does not set
    // bCheck, so there only the clock counts. Edit, delete and audit set bCheck, so the head's
    // FDate must also be valid and not before that end.
    bool result = IInteraction::instance().now() >= closedEnd;
    if (bCheck && AdsMaster && AdsMaster->isOpen() && AdsMaster->hasField(QStringLiteral("FDate"))) {
        const QDateTime billDate = AdsMaster->dateTime(QStringLiteral("FDate"));
        result = result && billDate.isValid() && billDate >= closedEnd;
    }
    return result;
}

bool TMdFmBaseBill::CheckCkPriv()
{
    // Non-stock bills and users with logon().bckAcc pass. A stock bill without a store field, or
    // without the common functions, fails. Otherwise the head's store code is checked against the
    // user's store list.
    if (!FBStock || logon().bckAcc) return true;
    if (FSDeptid.isEmpty() || !AdsMaster) return false;
    ICommonFunction *f = function();
    return f && f->CheckckPriv(AdsMaster->text(FSDeptid), logon().sCkAcclst);
}

// ---- commands ----------------------------------------------------------------

void TMdFmBaseBill::ActNewExecute()
{
    // The base command runs before the checks. A system that is not started, or a closed period
    // when FbCheck is set, ends here with a message.
    TBaseFm::ActNewExecute();
    if (!logon().bStart) {
        MsgErrBox(QStringLiteral("请在系统设置里设好相应系统参数并启用系统!"));
        return;
    }
    if (FbCheck && !FCanDo()) {
        MsgErrBox(QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能新增单据!"));
        return;
    }
    setEditModes(EmInsert);
    // If the head refuses a new row, the mode goes back to browse, so the commands do not show an
    // edit that never began.
    if (AdsMaster && AdsMaster->isOpen() && !AdsMaster->append()) setEditModes(EmBrowse);
    UpdateActions();
    if (FEditModes == EmInsert) focusFirstHeadField();
}

void TMdFmBaseBill::focusFirstHeadField()
{
    // The first field in reading order, the same order Enter uses, gets the keyboard.
    const QList<QWidget *> fields = headEntryFields();
    if (!fields.isEmpty()) fields.first()->setFocus(Qt::OtherFocusReason);
}

void TMdFmBaseBill::ActEditExecute()
{
    TBaseFm::ActEditExecute();
    // bCheck is true only for this call, so canDo also checks the bill's date. The rollback
    // restores the old value on every return.
    const QScopedValueRollback<bool> reset(bCheck, true);
    if (CheckStatus()) {
        MsgErrBox(QStringLiteral("当前记录已审核,不能修改当前记录!"));
        return;
    }
    if (refusedAsClosed(StockEngine::BillChange::Edit)) return;
    setEditModes(EmModify);
    if (AdsMaster && !AdsMaster->isEmpty()) AdsMaster->edit();
    UpdateActions();
    focusFirstHeadField();
}

bool TMdFmBaseBill::refusedAsClosed(StockEngine::BillChange change)
{
    // Asked only when FbCheck is set and there is a keyed head row. StockEngine's Refusal is
    // shown, and true means the command must stop.
    if (!FbCheck || !AdsMaster || AdsMaster->isEmpty() || LinkMainField.isEmpty()) return false;
    try {
        StockEngine(db()).requireOpenBill(FsUniqueTable, AdsMaster->text(LinkMainField), change);
    } catch (const Refusal &e) {
        MsgErrBox(e.message());
        return true;
    }
    return false;
}

void TMdFmBaseBill::addHeadCode(const QString &field, HeadCodeKind kind, const QString &caption)
{
    // Registers a head field whose code must exist in the look-up of its kind. unknownHeadCode
    // checks these codes at save time.
    headCodes_.append({field, kind, caption});
}

QString TMdFmBaseBill::unknownHeadCode()
{
    // Fields missing from the head, and empty codes, are skipped. The first unknown code ends the
    // check, e.g. caption X and code 01 give "X[01]不存在,请重新输入!". An empty result means every code
    // was found.
    for (const HeadCodeField &c : std::as_const(headCodes_)) {
        if (!AdsMaster->hasField(c.field)) continue;
        const QString code = AdsMaster->text(c.field).trimmed();
        if (!code.isEmpty() && !BillHeadLookups::exists(db(), c.kind, code))
            return QStringLiteral("%1[%2]不存在,请重新输入!").arg(c.caption, code);
    }
    return {};
}

void TMdFmBaseBill::lockUnaudited(Database &d)
{
    // Must run inside the caller's transaction. The dialect's forUpdate clause locks the head row
    // until commit. The old key is used when the key was edited, so the stored row is the one
    // found.
    if (LinkMainField.isEmpty() || FsUniqueTable.isEmpty() || !AdsMaster->hasField(kTrans)) return;
    const QVariant key = AdsMaster->oldValue(LinkMainField).isNull() ? AdsMaster->value(LinkMainField)
                                                                      : AdsMaster->oldValue(LinkMainField);
    const auto row = d.selectOne(QStringLiteral("select bTrans from %1 where lower(%2) = lower(?)%3")
                                     .arg(FsUniqueTable, LinkMainField, d.dialect().forUpdate()),
                                 {key});
    // A head that another user audited since loading cannot be saved or deleted.
    if (row && row->integer(kTrans) != 0)
        throw Refusal(QStringLiteral("单据[%1]已被其他用户审核,不能保存或删除!").arg(key.toString()));
    // Under the head's row lock: what is stored must still be what this window loaded.
    if (row && !loadedBill_.isNull() && storedBill(d, key) != loadedBill_)
        throw Refusal(QStringLiteral("单据[%1]已被其他用户修改,请刷新后再修改!").arg(key.toString()));
}

// Builds one comparable text from the stored head row and its lines in ItemNo order. Control
// characters 0x1f, 0x1e and 0x1d end each value, each row and each table, and a null is written as
// \N so it differs from an empty string.
QString TMdFmBaseBill::storedBill(Database &d, const QVariant &key) const
{
    QString text;
    auto add = [&text](const RowSet &rows) {
        for (const Row &r : rows) {
            for (const QVariant &v : r.values()) text += (v.isNull() ? QStringLiteral("\\N") : v.toString()) + QChar(0x1f);
            text += QChar(0x1e);
        }
        text += QChar(0x1d);
    };
    add(d.select(QStringLiteral("select * from %1 where lower(%2) = lower(?)").arg(FsUniqueTable, LinkMainField), {key}));
    if (!DetailUniqueTable.isEmpty())
        add(d.select(QStringLiteral("select * from %1 where lower(%2) = lower(?) order by ItemNo").arg(DetailUniqueTable, LinkMainField),
                     {key}));
    return text;
}

void TMdFmBaseBill::rememberLoadedBill()
{
    // Cleared first, so a head that is missing, empty or has a null key leaves no stale snapshot,
    // and lockUnaudited then skips the comparison.
    loadedBill_.clear();
    if (LinkMainField.isEmpty() || FsUniqueTable.isEmpty() || !AdsMaster || AdsMaster->isEmpty()) return;
    const QVariant key = AdsMaster->value(LinkMainField);
    if (!key.isNull()) loadedBill_ = storedBill(db(), key);
}

void TMdFmBaseBill::ActDeleteExecute()
{
    // An audited bill, or a closed one, is refused before the question.
    if (!AdsMaster || AdsMaster->isEmpty()) return;
    const QScopedValueRollback<bool> reset(bCheck, true);
    if (CheckStatus()) {
        MsgErrBox(QStringLiteral("当前记录已审核,不能删除当前记录!"));
        return;
    }
    if (refusedAsClosed(StockEngine::BillChange::Delete)) return;
    if (MsgYesnoBox(QStringLiteral("确定要删除当前记录吗?")) != MrYes) return;
    // The mode is EmModify while the deletion runs. It goes to EmBrowse after success, or back to
    // the remembered mode on failure.
    const TEditModes remembered = FEditModes;
    setEditModes(EmModify);
    try {
        Database &d = db();
        const QVariant key = LinkMainField.isEmpty() ? QVariant() : AdsMaster->value(LinkMainField);
        {
            // Inside one transaction: lock and snapshot check, the period check again under the
            // lock, the lines deleted by SQL, then the head row deleted and written. commitUpdates
            // runs only after the commit.
            Transaction tx(d);
            lockUnaudited(d);
            if (FbCheck) StockEngine(d).requireOpenBill(FsUniqueTable, key.toString(), StockEngine::BillChange::Delete);
            // The lines go with their head.
            if (!DetailUniqueTable.isEmpty() && !LinkMainField.isEmpty())
                d.exec(QStringLiteral("delete from %1 where lower(%2) = lower(?)").arg(DetailUniqueTable, LinkMainField), {key});
            if (!AdsMaster->deleteRow()) throw Refusal(AdsMaster->lastRefusal());
            AdsMaster->writeUpdates(FsUniqueTable);
            tx.commit();
        }
        AdsMaster->commitUpdates();
        setEditModes(EmBrowse);
        // A failed log write does not undo or report the deletion.
        try {
            writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]删除单据"), 4);
        } catch (const StoreroomError &) {
        }
        reloadDetail();
    } catch (const StoreroomError &e) {
        // On failure the buffered deletion is dropped, the edit is cancelled without its question
        // through bCancelTip, and the list is reread so the window shows what is stored.
        AdsMaster->cancelUpdates();
        setEditModes(remembered);
        MsgErrBox(QStringLiteral("删除记录出错!,错误信息如下\r") + e.message());
        bCancelTip = true;
        ActCancelExecute();
        bCancelTip = false;
        ActRefreshExecute();
    }
    UpdateActions();
}

void TMdFmBaseBill::ActSaveExecute()
{
    if (!AdsMaster || !editing()) return;
    // A stock bill needs access to its store before anything is written.
    if (!CheckCkPriv()) {
        MsgErrBox(QStringLiteral("请确认您是否有当前仓库的访问权限!"));
        return;
    }
    ScopedWait wait(QStringLiteral("正在保存数据,请稍候..."));
    // A pending edit of the focused control is taken over first; the keyboard
    // comes back to it afterwards (the grid when its editor is gone).
    const std::function<void()> restoreFocus = rememberFocus();
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        focus->clearFocus();
        if (headBinder_) headBinder_->commit();
    }
    // The guard holds a reference to restoreFocus, which was declared earlier and so outlives it.
    // Its destructor puts the focus back on every return path below.
    const struct Refocus {
        const std::function<void()> &f;
        ~Refocus()
        {
            if (f) f();
        }
    } refocus{restoreFocus};
    // An empty line opened by Enter is dropped before the line edit is posted, so it cannot fail
    // the save.
    dropEmptyNewLine();
    if (AdsDetail && AdsDetail->isEditing() && !AdsDetail->post()) {
        // The wait indicator ends before the message box, so the box is not shown under it.
        wait.end();
        MsgErrBox(QStringLiteral("明细单据出错\r") + AdsDetail->lastRefusal());
        return;
    }
    QString msg;
    // A save cut off by a lost connection left nothing behind: it runs once more on the renewed one.
    const quint64 session = db().session();
    bool saved = SaveBill(msg);
    if (!saved && db().interruptedSince(session)) saved = SaveBill(msg);
    if (!saved) {
        wait.end();
        UpdateActions(); // the bill stays in its edit mode, its commands with it
        MsgErrBox(msg);
        return;
    }
    UpdateActions();
}

bool TMdFmBaseBill::BeforeSaveBill(QString &msg)
{
    // The head's totals come from its lines.
    if (!AdsDetail || !AdsDetail->isOpen()) return true;
    // Example: lines with Qty 2 and 3 set the head's GoodsQty to 5, and the head's GoodsAmt
    // becomes the sum of Amount. A refused value stops the save with the head's refusal text.
    const bool qty = AdsMaster->hasField(QStringLiteral("GoodsQty")) && AdsDetail->hasField(QStringLiteral("Qty"));
    const bool amt = AdsMaster->hasField(QStringLiteral("GoodsAmt")) && AdsDetail->hasField(QStringLiteral("Amount"));
    if (qty && !AdsMaster->setValue(QStringLiteral("GoodsQty"), AdsDetail->sum(QStringLiteral("Qty")).toVariant(), DataSet::Notify::No)) {
        msg = AdsMaster->lastRefusal();
        return false;
    }
    if (amt && !AdsMaster->setValue(QStringLiteral("GoodsAmt"), AdsDetail->sum(QStringLiteral("Amount")).toVariant(), DataSet::Notify::No)) {
        msg = AdsMaster->lastRefusal();
        return false;
    }
    return true;
}

bool TMdFmBaseBill::SaveBill(QString &msg)
{
    msg.clear();
    if (!AdsMaster || !AdsMaster->isOpen()) return false;
    // Order of checks: head fields, codes of the registered head fields, a pending line edit, then
    // the head totals. Only after all of them does the mode become EmPost.
    if (DataSetServices::CheckField(*AdsMaster, msg)) return false;
    try {
        // unknownHeadCode reads the database, so a connection error is caught here and becomes the
        // save's message.
        if (msg = unknownHeadCode(); !msg.isEmpty()) return false;
    } catch (const StoreroomError &e) {
        // The look-ups read the database: a server that stays away says so like the save would.
        msg = e.message();
        return false;
    }
    if (AdsDetail && AdsDetail->isEditing() && !AdsDetail->post()) {
        msg = QStringLiteral("明细单据出错\r") + AdsDetail->lastRefusal();
        return false;
    }
    if (!BeforeSaveBill(msg)) return false;
    const TEditModes remembered = FEditModes;
    // EmPost stops row-change reloads and the line hints while the data sets are written. Every
    // failure path below puts the remembered mode back.
    setEditModes(EmPost);
    try {
        SaveTransaction tx(db());
        // Only a modified bill has a stored version to lock and compare. A new one does not.
        if (remembered == EmModify) lockUnaudited(db());
        if (FbCheck && !LinkMainField.isEmpty()) {
            // The period check uses the stored key (the old value when the key was edited) and the
            // head's FDate, or an invalid date without that field.
            const QVariant stored = AdsMaster->oldValue(LinkMainField);
            StockEngine(db()).requireOpenBill(
                FsUniqueTable, (stored.isNull() ? AdsMaster->value(LinkMainField) : stored).toString(),
                StockEngine::BillChange::Save,
                AdsMaster->hasField(QStringLiteral("FDate")) ? AdsMaster->dateTime(QStringLiteral("FDate")) : QDateTime());
        }
        // Head first, then lines, then the optional other data set. Each step prefixes its part's
        // name to the message, and nothing is committed unless all three succeed.
        if (!DoSave(msg, tx, AdsMaster, FsUniqueTable)) {
            msg = QStringLiteral("主单据出错\r") + msg;
            setEditModes(remembered);
            return false;
        }
        if (AdsDetail && !DoSave(msg, tx, AdsDetail, DetailUniqueTable)) {
            msg = QStringLiteral("明细单据出错\r") + msg;
            setEditModes(remembered);
            return false;
        }
        if (!DoSaveOther(msg, tx)) {
            setEditModes(remembered);
            return false;
        }
        tx.commit();
    } catch (const StoreroomError &e) {
        msg = e.message();
        setEditModes(remembered);
        return false;
    }
    // After the commit the snapshot is retaken, so the next edit compares against what was just
    // saved.
    rememberLoadedBill();
    setEditModes(EmBrowse);
    for (TDBGridehEx *g : std::as_const(Dbgrids))
        if (g) g->recalculateFooters();
    return true;
}

bool TMdFmBaseBill::DoSave(QString &msg, SaveTransaction &tx, DataSet *dataSet, const QString &table)
{
    if (!dataSet) return true;
    try {
        // A pending edit is posted first. A refused post returns its reason without writing.
        if (dataSet->isEditing() && !dataSet->post()) {
            msg = dataSet->lastRefusal();
            return false;
        }
        tx.write(*dataSet, table);
        return true;
    } catch (const DataSetApplyError &e) {
        // Example: a failure on row 3 gives a message naming row 3 followed by the reason. Row 0
        // or below gives only the reason.
        msg = e.row() > 0 ? QStringLiteral("\r出错行号%1\r保存数据失败,原因如下:\r%2").arg(e.row()).arg(e.message())
                          : e.message();
        return false;
    } catch (const StoreroomError &e) {
        msg = e.message();
        return false;
    }
}

bool TMdFmBaseBill::DoSaveOther(QString &msg, SaveTransaction &tx)
{
    // The optional third data set counts only when it exists and is open.
    if (!OtherDataSet || !OtherDataSet->isOpen()) return true;
    return DoSave(msg, tx, OtherDataSet, OtherUniqueName);
}

void TMdFmBaseBill::ActCancelExecute()
{
    // bCancelTip skips the question when another command cancels for the user.
    if (!bCancelTip && MsgYesnoBox(QStringLiteral("正在编辑中,确定取消吗?")) != MrYes) return;
    // The lines are cancelled before the head, and buffered updates are dropped from both. The
    // lines are then reloaded from the stored bill.
    if (AdsDetail) {
        AdsDetail->cancel();
        AdsDetail->cancelUpdates();
    }
    if (AdsMaster) {
        AdsMaster->cancel();
        AdsMaster->cancelUpdates();
    }
    setEditModes(EmBrowse);
    reloadDetail();
    UpdateActions();
}

void TMdFmBaseBill::ActInsertSubExecute()
{
    // Only while inserting or modifying. An empty list uses insert and an existing one append.
    if (!AdsDetail || (FEditModes != EmModify && FEditModes != EmInsert)) return;
    // A head field or a cell still being typed (Alt+I straight from it) counts.
    if (headBinder_) headBinder_->commit();
    commitLineEdit();
    const bool added = AdsDetail->isEmpty() ? AdsDetail->insert() : AdsDetail->append();
    // Typing goes on in the new line's goods cell.
    if (added)
        if (TDBGridehEx *grid = Dbgrids.value(0); grid && grid->dataSet() == AdsDetail)
            grid->focusEntry(AdsDetail->currentRow());
}

void TMdFmBaseBill::ActDeleteSubExecute()
{
    if (!AdsDetail || (FEditModes != EmModify && FEditModes != EmInsert) || AdsDetail->isEmpty()) return;
    commitLineEdit();
    // Example: ItemNo 3 with a goods name asks to delete 第3项 followed by the name in brackets.
    // Without ItemNo the line is called 当前明细.
    QString line = AdsDetail->hasField(QStringLiteral("ItemNo")) ? QStringLiteral("第%1项").arg(AdsDetail->text(QStringLiteral("ItemNo")))
                                                                  : QStringLiteral("当前明细");
    if (AdsDetail->hasField(QStringLiteral("GoodsName")) && !AdsDetail->text(QStringLiteral("GoodsName")).isEmpty())
        line += u'[' + AdsDetail->text(QStringLiteral("GoodsName")) + u']';
    if (MsgYesnoBox(QStringLiteral("确定要删除") + line + QStringLiteral("吗?")) != MrYes) return;
    // Only the data set row goes. The table changes when the bill is saved, and the footers are
    // summed again.
    AdsDetail->deleteRow();
    for (TDBGridehEx *g : std::as_const(Dbgrids))
        if (g) g->recalculateFooters();
}

void TMdFmBaseBill::navigate(int where)
{
    // Moves only in browse mode, then refreshes the commands for the new position.
    if (!AdsMaster || FEditModes != EmBrowse) return;
    switch (where) {
    case 0: AdsMaster->first(); break;
    case 1: AdsMaster->prior(); break;
    case 2: AdsMaster->next(); break;
    default: AdsMaster->last(); break;
    }
    UpdateActions();
}

void TMdFmBaseBill::ActExitExecute()
{
    // The same question as every other way of closing, asked once.
    if (!queryClose()) return;
    setCloseConfirmed(true);
    TBaseFm::ActExitExecute();
}

void TMdFmBaseBill::refreshMaster()
{
    // Reopening the head moves to its first row, and the lines are loaded for that row.
    AdsMaster->close();
    AdsMaster->open();
    reloadDetail();
}

void TMdFmBaseBill::ActRefreshExecute()
{
    TBaseFm::ActRefreshExecute();
    if (!AdsMaster) return;
    ScopedWait wait(QStringLiteral("正在刷新数据..."));
    // The current bill's key is taken before the reread, to find the same bill afterwards. A bill
    // that is no longer there leaves the first row current.
    const QVariant key = LinkMainField.isEmpty() || AdsMaster->isEmpty() ? QVariant() : AdsMaster->value(LinkMainField);
    refreshMaster();
    LoadGridLayout();
    setDbgrid(Dbgrids, DetailDesc);
    if (key.isValid() && !AdsMaster->isEmpty() && AdsMaster->locate(LinkMainField, key)) reloadDetail();
    UpdateActions();
}

void TMdFmBaseBill::ActPrintFromFileExecute()
{
    TBaseFm::ActPrintFromFileExecute();
    // Prints both data sets under the window title. Report design below uses the object name as
    // the report's name instead.
    FormServices::PrintDataSetReportPrint({AdsMaster, AdsDetail}, windowTitle(), windowTitle(), QString(), GetVarList());
}

void TMdFmBaseBill::ActReportDesignExecute()
{
    TBaseFm::ActReportDesignExecute();
    FormServices::PrintDataSetReportDesign({AdsMaster, AdsDetail}, objectName(), windowTitle(), QString(), GetVarList());
}

void TMdFmBaseBill::ActExportDataExecute()
{
    TBaseFm::ActExportDataExecute();
    // Only the line data sets are exported, with their descriptions.
    FormServices::ExportData(AdsDetailTable, DetailDesc);
}

void TMdFmBaseBill::ActLayoutExecute()
{
    TBaseFm::ActLayoutExecute();
}

void TMdFmBaseBill::ActOtherExecute()
{
    // The menu opens at the toolbar's lower-left corner.
    MdPopMenuOther->popup(MdToolBar->mapToGlobal(QPoint(0, MdToolBar->height())));
}

// ---- audit -------------------------------------------------------------------

void TMdFmBaseBill::RememberKey()
{
    // Records the key fields and their current values. LocateVal holds the last key value, or an
    // invalid variant when there are no key fields.
    KeyFields = AdsMaster->keyFields();
    sLocateFld = KeyFields.join(u';');
    LocateVals.clear();
    for (const QString &k : std::as_const(KeyFields)) LocateVals << AdsMaster->value(k);
    LocateVal = LocateVals.isEmpty() ? QVariant() : LocateVals.last();
}

void TMdFmBaseBill::ReloadAndLocate()
{
    // The head list is reread, the remembered bill is found again, and its lines are reloaded.
    refreshMaster();
    if (!KeyFields.isEmpty() && AdsMaster->locate(KeyFields, LocateVals)) reloadDetail();
    UpdateActions();
}

bool TMdFmBaseBill::runProcedure(const std::function<void(Database &)> &work, const QString &prefix, QString &sMsg)
{
    // work runs in one database transaction. A StoreroomError becomes sMsg with the prefix, and
    // false is returned instead of throwing.
    try {
        Database &d = db();
        d.transaction([&] { work(d); });
        return true;
    } catch (const StoreroomError &e) {
        sMsg = prefix + e.message();
        return false;
    }
}

void TMdFmBaseBill::ActAuditExecute()
{
    if (!AdsMaster || AdsMaster->isEmpty() || FEditModes != EmBrowse) return;
    // BeforeAudit may change the head list, so emptiness is checked again afterwards.
    BeforeAudit();
    if (AdsMaster->isEmpty()) return;
    const QScopedValueRollback<bool> reset(bCheck, true);
    // Without an FDate field, FMasterDate keeps its previous value for the checks below.
    if (AdsMaster->hasField(QStringLiteral("FDate")))
        FMasterDate = AdsMaster->dateTime(QStringLiteral("FDate"));
    const LogonInfo &l = logon();
    // A bill dated before the system's start date cannot be audited.
    if (l.startDate.isValid() && l.startDate.date() > FMasterDate.date()) {
        MsgErrBox(QStringLiteral("当前单据日期小于系统启用日期,不能审核当前单据."));
        return;
    }
    // A bill outside the current accounting month needs an extra yes, and then the usual
    // confirmation.
    if (outsideCurrentPeriod()
        && MsgYesnoBox(QStringLiteral("现在审核的单据不在当前帐期内\r\n帐单日期[") + FMasterDate.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                       + QStringLiteral("\r\n]=====>是否继续?"))
               != MrYes)
        return;
    if (MsgYesnoBox(QStringLiteral("审核后当前单据不能删除修改,是否审核当前单据?")) != MrYes) return;
    runAuditCommand(&TMdFmBaseBill::Audit, QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能审核单据!"),
                    QStringLiteral("审核成功!"));
}

void TMdFmBaseBill::showMovementsOnDoubleClick(TDBGridehEx *grid, const QString &storeField)
{
    // The store code is read from the head's field at double-click time, not when connecting.
    showMovementsOnDoubleClick(grid, [this, storeField] { return AdsMaster->text(storeField); });
}

void TMdFmBaseBill::showMovementsOnDoubleClick(TDBGridehEx *grid, const std::function<QString()> &storeRoom)
{
    connect(grid, &QAbstractItemView::doubleClicked, this, [this, storeRoom] {
        guarded([this, storeRoom] {
            // Nothing opens when the line has no goods code or there are no common functions.
            const QString goods = AdsDetail ? AdsDetail->text(QStringLiteral("Goodsid")) : QString();
            if (!goods.isEmpty() && function()) function()->QryGoodsinout(goods, storeRoom());
        });
    });
}

bool TMdFmBaseBill::outsideCurrentPeriod() const
{
    const QDateTime &current = logon().ckDate;
    // True when the bill's date falls in a different year or month from logon().ckDate. An invalid
    // ckDate counts as inside.
    return current.isValid()
           && (current.date().year() != FMasterDate.date().year() || current.date().month() != FMasterDate.date().month());
}

void TMdFmBaseBill::runAuditCommand(bool (TMdFmBaseBill::*work)(QString &), const QString &closedMessage,
                                    const QString &doneMessage)
{
    // The period is checked before the key is remembered. The key is taken before work runs,
    // because work changes the bill and the reread below must find it again.
    sAuditMsg.clear();
    if (FbCheck && !FCanDo()) {
        MsgErrBox(closedMessage);
        return;
    }
    RememberKey();
    // On failure the message work filled in is shown, and the list is not reread.
    if (!(this->*work)(sAuditMsg)) {
        MsgErrBox(sAuditMsg);
        return;
    }
    ReloadAndLocate();
    MsginfoBox(doneMessage);
}

void TMdFmBaseBill::ActUnAuditExecute()
{
    // The same path as audit, except BeforeAudit and the start-date check are absent.
    if (!AdsMaster || AdsMaster->isEmpty() || FEditModes != EmBrowse) return;
    const QScopedValueRollback<bool> reset(bCheck, true);
    if (AdsMaster->hasField(QStringLiteral("FDate")))
        FMasterDate = AdsMaster->dateTime(QStringLiteral("FDate"));
    if (outsideCurrentPeriod() && MsgYesnoBox(QStringLiteral("现在反审核的单据不在当前帐期内,是否继续?")) != MrYes) return;
    if (MsgYesnoBox(QStringLiteral("是否反审核当前单据?")) != MrYes) return;
    runAuditCommand(&TMdFmBaseBill::UnAudit, QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能反审核单据!"),
                    QStringLiteral("反审核成功!"));
}

// ---- showing a requested bill --------------------------------------------------

void TMdFmBaseBill::ViewDetailData(const QString &, const QString &primaryKey, const QString &primaryVal,
                                   const QString &goodsId)
{
    // The first argument is not used. bCancelTip is true for the whole call, so a cancel chosen
    // below asks nothing more.
    if (primaryKey.isEmpty() || !AdsMaster) return;
    const QScopedValueRollback<bool> reset(bCancelTip, true);
    if (!AdsMaster->isOpen()) refreshMaster();
    // A bill already current is not reloaded, which keeps an edit in progress.
    const bool shown = AdsMaster->hasField(primaryKey) && !AdsMaster->isEmpty()
        && AdsMaster->text(primaryKey).compare(primaryVal, Qt::CaseInsensitive) == 0;
    if (!shown) {
        // A bill being edited must be saved or cancelled before moving. Cancel in the box leaves
        // the edited bill, and so does a failed save, since the window is still editing.
        if (editing() && FEditModes != EmBrowse) {
            const int answer = MsgYesnoCancelBox(
                QStringLiteral("当前单据正在编辑中,按[Y]保存当前数据,[N]不保存当前数据,按[取消] 系统将取消并且不定位查询的数据."));
            if (answer == MrYes) ActSaveExecute();
            else if (answer == MrNo) ActCancelExecute();
            else return;
            if (editing()) return; // the save failed: the edited bill stays
        }
        // A bill newer than this list is found after reading the list again.
        if (!AdsMaster->locate(primaryKey, primaryVal)) refreshMaster();
        if (AdsMaster->locate(primaryKey, primaryVal)) reloadDetail();
    }
    // The wanted goods line is looked up only when there is more than one line to choose from.
    if (!goodsId.isEmpty() && AdsDetail && AdsDetail->isOpen() && AdsDetail->rowCount() > 1
        && AdsDetail->hasField(QStringLiteral("Goodsid")))
        AdsDetail->locate(QStringLiteral("Goodsid"), goodsId);
    UpdateActions();
}

} // namespace storeroom
