/*
 * Builds the list window, the selection dialog and the edit dialog of module screens.
 * TListFrameBase creates AdsMain on the main connection, gated by the main window's shared edit
 * mode, plus the toolbar, menus, and printing and export through FormServices. TFmBillBaseFmEx
 * adds the full command toolbar, a title banner, delete with logging and a refresh that keeps the
 * current row. TSelectFmBillBaseFm is a reduced dialog that always closes with ModalOk.
 * TFmBillBaseEd works on a data set given through setDataSet. It binds controls with FieldBinder,
 * redraws its buttons and status from the data set's state, and saves through DataSetServices,
 * moving the shared edit mode around each save.
 */
#include "ListFrames.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// New and edit commands of the list and selection windows: set the shared
// edit mode the data set's gate expects, then start the row.
void beginInsert(IMainForm *main, DataSet *ds)
{
    // The wait message lasts for the scope of the function, including an exception from append.
    ScopedWait wait(QStringLiteral("正在启动编辑界面..."));
    // The mode is set before append, because the data set's gate reads it when the row starts.
    if (main) main->SetEditModes(EmInsert);
    // With a closed data set only the edit mode changes.
    if (ds && ds->isOpen()) ds->append();
}

void beginEdit(IMainForm *main, DataSet *ds)
{
    // An empty or missing data set gets a message and leaves the edit mode as it was.
    if (!ds || ds->isEmpty()) {
        MsginfoBox(QStringLiteral("没有资料可编辑!"));
        return;
    }
    ScopedWait wait(QStringLiteral("正在启动编辑界面..."));
    if (main) main->SetEditModes(EmModify);
    if (ds->isOpen()) ds->edit();
}


bool focusInGrid()
{
    // Walks from the focused widget up through its parents, so an editor inside the grid counts as
    // the grid.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (qobject_cast<TDBGridehEx *>(w)) return true;
    return false;
}

QToolBar *makeToolBar(QWidget *parent)
{
    auto *bar = new QToolBar(QStringLiteral("工具条"), parent);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    return bar;
}

} // namespace

// ---- shared list frame -------------------------------------------------------

TListFrameBase::TListFrameBase(QWidget *parent) : TfmBillBasefm(parent)
{
    // Without a main form or connection AdsMain stays null, and every later use checks for that.
    if (FIMainForm && FIMainForm->GetADOConnection()) {
        AdsMain = new DataSet(*FIMainForm->GetADOConnection(), this);
        AdsMain->setObjectName(QStringLiteral("AdsMain"));
        IMainForm *main = FIMainForm;
        // The lambda asks for the mode at each operation, so later SetEditModes calls take effect
        // without a new gate.
        AdsMain->setGate(EditModeGate::strict([main] { return main->GetEditModes(); }));
        // Default values only for fields the statement has. Notify::No keeps these writes from
        // raising change notifications.
        AdsMain->addOnNewRecord([this](DataSet &ds) {
            if (ds.hasField(QStringLiteral("Creater"))) ds.setValue(QStringLiteral("Creater"), logon().UserID, DataSet::Notify::No);
            if (ds.hasField(QStringLiteral("CreateTime")))
                ds.setValue(QStringLiteral("CreateTime"), IInteraction::instance().now(), DataSet::Notify::No);
            if (ds.hasField(QStringLiteral("bUse"))) ds.setValue(QStringLiteral("bUse"), 1, DataSet::Notify::No);
        });
    }
    MenuOther = new QMenu(this);
    MenuOther->addAction(ActRefresh);
    MenuOther->addAction(ActExportData);
    MenuOther->addAction(ActLayout);
    MenuPrint = new QMenu(this);
    MenuPrint->addAction(ActPrintFromFile);
    MenuPrint->addAction(ActReportDesign);
    // TFmBillBaseFmEx later replaces this tooltip with its own.
    ActPrintFromFile->setToolTip(QStringLiteral("P.打印报表\rD.设计报表"));

    frameLayout_ = new QVBoxLayout(this);
    frameLayout_->setContentsMargins(0, 0, 0, 0);
    frameLayout_->setSpacing(0);
    ToolBar1 = makeToolBar(this);
    frameLayout_->addWidget(ToolBar1);
    // Subclasses place their content in client_, which takes all the stretch below the toolbar.
    client_ = new QVBoxLayout;
    client_->setContentsMargins(2, 2, 2, 2);
    frameLayout_->addLayout(client_, 1);
}

void TListFrameBase::SetUniqueTable(const QString &table)
{
    FsUniqueTable = table;
    applyUniqueTable();
}

void TListFrameBase::applyUniqueTable()
{
    // An empty table name leaves the data set's update table unchanged.
    if (AdsMain && !FsUniqueTable.isEmpty()) AdsMain->setUpdateTable(FsUniqueTable);
}

void TListFrameBase::colourBars()
{
    ToolBar1->setAutoFillBackground(true);
    // Copies the window palette and fills the background, so the bar follows the window's colours.
    ToolBar1->setPalette(palette());
}

void TListFrameBase::ActOtherExecute()
{
    // Popped up just below the toolbar's left edge.
    MenuOther->popup(ToolBar1->mapToGlobal(QPoint(0, ToolBar1->height())));
}

void TListFrameBase::ActPrintFromFileExecute()
{
    TBaseFm::ActPrintFromFileExecute();
    // The window title goes in as both title and mid; did is left empty.
    FormServices::PrintDataSetReportPrint({AdsMain}, windowTitle(), windowTitle(), QString(), GetVarList());
}

void TListFrameBase::ActReportDesignExecute()
{
    TBaseFm::ActReportDesignExecute();
    FormServices::PrintDataSetReportDesign({AdsMain}, objectName(), windowTitle(), QString(), GetVarList());
}

void TListFrameBase::ActExportDataExecute()
{
    TBaseFm::ActExportDataExecute();
    ActExportExecute();
}

void TListFrameBase::ActExportExecute()
{
    FormServices::ExportData({AdsMain}, {windowTitle()});
}

bool TListFrameBase::confirmDelete()
{
    return MsgYesnoBox(QStringLiteral("你确定要删除当前记录吗?")) == MrYes;
}

// The update table, grids and saved layout are applied again after the reopen, in this order,
// because reopening reloads the data set.
void TListFrameBase::reopenMain()
{
    AdsMain->close();
    AdsMain->open();
    applyUniqueTable();
    setDbgrid(Fdbgrids, FNames);
    LoadGridLayout();
}

// ---- list window -------------------------------------------------------------

TFmBillBaseFmEx::TFmBillBaseFmEx(QWidget *parent) : TListFrameBase(parent)
{
    setObjectName(QStringLiteral("FmBillBaseFmEx"));
    if (AdsMain) {
        // Typing into the grid is refused outside the Edit command; the edit
        // dialog's controls may change the row whenever Edit is allowed.
        AdsMain->addBeforeEdit([this](DataSet &) {
            // In the grid, typing is accepted only after the Edit command has set EmModify.
            // Elsewhere, any time the Edit command is enabled.
            if (focusInGrid()) return FIMainForm && FIMainForm->GetEditModes() == EmModify;
            return ActEdit->isEnabled();
        });
        if (FIMainForm) {
            IMainForm *main = FIMainForm;
            EditModeGate gate = EditModeGate::strict([main] { return main->GetEditModes(); });
            // This replaces the base gate. Edit is always let through the gate, so the before-edit
            // hook above alone decides.
            gate.allowAlways(DataSetOperation::Edit);
            AdsMain->setGate(gate);
        }
    }
    ToolBar1->addAction(ActOther);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActNew);
    ToolBar1->addAction(ActEdit);
    ToolBar1->addAction(ActDelete);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActSearch);
    auto *print = new QToolButton(ToolBar1);
    print->setDefaultAction(ActPrintFromFile);
    print->setMenu(MenuPrint);
    print->setPopupMode(QToolButton::MenuButtonPopup);
    print->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->addWidget(print);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActExit);
    ToolBar1->addSeparator();
    ToolBar1->addAction(actActHelp);

    LabDisp = new QLabel(QStringLiteral("仓库软件"), this);
    LabDisp->setObjectName(QStringLiteral("LabDisp"));
    QFont f = LabDisp->font();
    f.setPointSize(15);
    LabDisp->setFont(f);
    LabDisp->setMargin(6);
    LabDisp->setStyleSheet(QStringLiteral("background:#2f5d8a;color:white"));
    // Index 1 puts the banner between the toolbar (0) and the client layout.
    frameLayout_->insertWidget(1, LabDisp);

    ActReportDesign->setToolTip(QStringLiteral("报表设计"));
    ActPrintFromFile->setToolTip(QStringLiteral("打印"));
    ActExit->setToolTip(QStringLiteral("退出"));
    ActNew->setToolTip(QStringLiteral("新增"));
    ActEdit->setToolTip(QStringLiteral("修改"));
    ActDelete->setToolTip(QStringLiteral("删除"));
    ActExportData->setToolTip(QStringLiteral("数据导出"));
    ActRefresh->setToolTip(QStringLiteral("刷新"));
    ActOther->setToolTip(QStringLiteral("配置"));
    ActLayout->setToolTip(QStringLiteral("字段排列"));
    ActSearch->setToolTip(QStringLiteral("查询数据"));
    ActViewDetail->setToolTip(QStringLiteral("显示详细资料"));
    setToolTip(QStringLiteral("帮助"));
}

void TFmBillBaseFmEx::FormShow()
{
    TListFrameBase::FormShow();
    colourBars();
    LabDisp->setText(windowTitle());
    LoadGridLayout();
    // In select mode Exit becomes Select, the editing and print commands are hidden, and search,
    // export and layout are forced on.
    if (bSelect) {
        ActExit->setText(QStringLiteral("&G选择"));
        for (QAction *a : {static_cast<QAction *>(ActNew), static_cast<QAction *>(ActEdit), static_cast<QAction *>(ActDelete),
                           static_cast<QAction *>(ActPrintFromFile), static_cast<QAction *>(ActSearch)})
            a->setVisible(false);
        for (TxAction *a : {ActSearch, ActExportData, ActLayout}) a->setEnabled(true);
    }
}

void TFmBillBaseFmEx::AfterActivated()
{
    TListFrameBase::AfterActivated();
    if (!FIMainForm) return;
    TArrayModes modes;
    // The main window is told which edit modes this window offers, from the commands enabled when
    // it is activated.
    if (ActEdit->isEnabled()) modes << EmModify;
    if (ActNew->isEnabled()) modes << EmInsert;
    FIMainForm->SetEditModesList(modes);
}

bool TFmBillBaseFmEx::Query(DataSet *dataSet)
{
    // FQuerySql replaces the data set's statement when it is not blank.
    return dataSet && FormServices::QueryData(*dataSet, windowTitle() + QStringLiteral("[查询]"), FQuerySql);
}

void TFmBillBaseFmEx::ViewDetailData(const QString &, const QString &primaryKey, const QString &primaryVal, const QString &)
{
    // An empty key does nothing. Otherwise the data set is reloaded and moved to the first row
    // whose key field matches.
    if (primaryKey.isEmpty() || !AdsMain) return;
    AdsMain->close();
    AdsMain->open();
    applyUniqueTable();
    AdsMain->locate(primaryKey, primaryVal);
}

void TFmBillBaseFmEx::ActNewExecute()
{
    TBaseFm::ActNewExecute();
    beginInsert(FIMainForm, AdsMain);
}

void TFmBillBaseFmEx::ActEditExecute()
{
    TBaseFm::ActEditExecute();
    beginEdit(FIMainForm, AdsMain);
}

void TFmBillBaseFmEx::ActDeleteExecute()
{
    if (!AdsMain || AdsMain->isEmpty()) {
        MsginfoBox(QStringLiteral("没有资料!!"));
        return;
    }
    // Whatever happens, the command ends by setting EmBrowse and then the mode saved here.
    const TEditModes remembered = FIMainForm ? FIMainForm->GetEditModes() : EmBrowse;
    if (AdsMain->isOpen() && confirmDelete()) {
        const QString line = QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]删除单据");
        try {
            writeLog(line, 4);
            if (FIMainForm) FIMainForm->SetEditModes(EmModify);
            applyUniqueTable();
            // A failed apply cancels the pending delete, so the row comes back, then rethrows to
            // the outer handler's error box.
            if (AdsMain->deleteRow()) {
                try {
                    AdsMain->applyUpdates(FsUniqueTable);
                } catch (const StoreroomError &) {
                    AdsMain->cancelUpdates(); // the row stays
                    throw;
                }
            }
            // A failure to log after the delete is ignored and does not count as a delete error.
            try {
                writeLog(line, 4);
            } catch (const StoreroomError &) {
            }
        } catch (const StoreroomError &e) {
            MsgErrBox(QStringLiteral("删除记录出错\r") + e.message());
        }
    }
    if (FIMainForm) {
        FIMainForm->SetEditModes(EmBrowse);
        FIMainForm->SetEditModes(remembered);
    }
}

void TFmBillBaseFmEx::ActSearchExecute()
{
    // A search command bound to a module file is run by the base. Only otherwise does the built-in
    // condition dialog open.
    if (!ActSearch->ModuleFile().isEmpty()) {
        TBaseFm::ActSearchExecute();
        return;
    }
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]查询数据"), 10);
    Query(AdsMain);
}

void TFmBillBaseFmEx::ActRefreshExecute()
{
    TBaseFm::ActRefreshExecute();
    if (!AdsMain) return;
    ScopedWait wait(QStringLiteral("正在刷新数据..."));
    // Key values and row index are saved before the reopen. Rows are found again by exact key
    // match. Without key fields the old index is used if still in range: row 5 with only 3 rows
    // left keeps the reopen's position.
    const QStringList keys = AdsMain->keyFields();
    QVariantList keyValues;
    for (const QString &k : keys) keyValues << AdsMain->value(k);
    const int row = AdsMain->currentRow();
    reopenMain();
    if (AdsMain->isEmpty()) return;
    if (!keys.isEmpty() && AdsMain->locate(keys, keyValues, Qt::CaseSensitive)) return;
    if (keys.isEmpty() && row >= 0 && row < AdsMain->rowCount()) AdsMain->moveTo(row);
}

void TFmBillBaseFmEx::ActLayoutExecute()
{
    TBaseFm::ActLayoutExecute();
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]字段布局"), 7);
}

void TFmBillBaseFmEx::ActExitExecute()
{
    // Opened as a dialog, Exit closes with ModalOk instead of running the base exit.
    if (FisDialog) {
        closeWithResult(ModalOk);
        return;
    }
    TBaseFm::ActExitExecute();
}

// ---- selection dialog --------------------------------------------------------

TSelectFmBillBaseFm::TSelectFmBillBaseFm(QWidget *parent) : TListFrameBase(parent)
{
    setObjectName(QStringLiteral("SelectFmBillBaseFm"));
    setWindowFlag(Qt::Dialog);
    FisDialog = true;
    ActExit->setText(QStringLiteral("&X选择"));
    ToolBar1->addAction(ActOther);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActSearch);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActExit);
    resize(640, 440);
}

void TSelectFmBillBaseFm::FormShow()
{
    TListFrameBase::FormShow();
    colourBars();
    LoadGridLayout();
}

bool TSelectFmBillBaseFm::Query(DataSet *dataSet)
{
    return dataSet && FormServices::QueryData(*dataSet, windowTitle() + QStringLiteral("[查询]"), QString());
}

void TSelectFmBillBaseFm::ActNewExecute()
{
    TBaseFm::ActNewExecute();
    beginInsert(FIMainForm, AdsMain);
}

void TSelectFmBillBaseFm::ActEditExecute()
{
    TBaseFm::ActEditExecute();
    beginEdit(FIMainForm, AdsMain);
}

void TSelectFmBillBaseFm::ActDeleteExecute()
{
    // Without a main form nothing is deleted, since the edit mode could not be set.
    if (!AdsMain || !FIMainForm) return;
    const TEditModes remembered = FIMainForm->GetEditModes();
    try {
        FIMainForm->SetEditModes(EmModify);
        if (AdsMain->isOpen() && !AdsMain->isEmpty() && confirmDelete()) {
            applyUniqueTable();
            if (AdsMain->deleteRow()) {
                try {
                    AdsMain->applyUpdates(FsUniqueTable);
                } catch (const StoreroomError &) {
                    AdsMain->cancelUpdates();
                    throw;
                }
            }
        }
        // Reached also when the confirmation is declined. Only an error restores the mode saved
        // before the command.
        FIMainForm->SetEditModes(EmBrowse);
    } catch (const StoreroomError &e) {
        FIMainForm->SetEditModes(remembered);
        MsgErrBox(QStringLiteral("删除记录出错\r") + e.message());
    }
}

void TSelectFmBillBaseFm::ActSearchExecute()
{
    TBaseFm::ActSearchExecute();
    Query(AdsMain);
}

void TSelectFmBillBaseFm::ActRefreshExecute()
{
    TBaseFm::ActRefreshExecute();
    if (!AdsMain) return;
    ScopedWait wait(QStringLiteral("正在刷新数据..."));
    reopenMain();
}

void TSelectFmBillBaseFm::ActExitExecute()
{
    try {
        // Logging errors are ignored so the dialog always closes.
        writeLog(QStringLiteral("退出[") + windowTitle() + QStringLiteral("]"), 1);
    } catch (const StoreroomError &) {
    }
    closeWithResult(ModalOk);
}

// ---- edit dialog -------------------------------------------------------------

TFmBillBaseEd::TFmBillBaseEd(QWidget *parent) : TfmBillBasefm(parent)
{
    setObjectName(QStringLiteral("FmBillBaseEd"));
    setWindowFlag(Qt::Dialog);
    FisDialog = true;
    ActPre = new QAction(QStringLiteral("&U上条"), this);
    ActNext = new QAction(QStringLiteral("&N下条"), this);
    ActOk = new QAction(QStringLiteral("&O确定"), this);
    ActOk->setToolTip(QStringLiteral("保存记录并退出"));
    ActCancel = new QAction(QStringLiteral("&C取消"), this);
    ActSaveAndInsert = new QAction(QStringLiteral("&S新增"), this);
    ActSaveAndInsert->setToolTip(QStringLiteral("保存记录并新增一条记录"));
    // Each toolbar command runs inside guarded.
    connect(ActPre, &QAction::triggered, this, [this] { guarded([this] { step(false); }); });
    connect(ActNext, &QAction::triggered, this, [this] { guarded([this] { step(true); }); });
    connect(ActOk, &QAction::triggered, this, [this] { guarded([this] { ActOkExecute(); }); });
    connect(ActCancel, &QAction::triggered, this, [this] { guarded([this] { ActCancelExecute(); }); });
    connect(ActSaveAndInsert, &QAction::triggered, this, [this] { guarded([this] { ActSaveAndInsertExecute(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    RzToolbar1 = makeToolBar(this);
    RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
    // Toolbar order: OK, save, previous, next, cancel, exit.
    for (QAction *a : {ActOk, ActSaveAndInsert, ActPre, ActNext, ActCancel, ActExit}) RzToolbar1->addAction(a);
    layout->addWidget(RzToolbar1);
    client_ = new QVBoxLayout;
    client_->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(client_, 1);
    RzStatusEd = new QStatusBar(this);
    RzStatusEd->setSizeGripEnabled(false);
    RzStatusPanel = new QLabel(RzStatusEd);
    RzStatusPane1 = new QLabel(QStringLiteral("提示：按Shift+Enter回跳,按Enter跳下一编辑框"), RzStatusEd);
    RzStatusPane1->setStyleSheet(QStringLiteral("color:navy"));
    // The Enter navigation hint stays hidden until it is shown.
    RzStatusPane1->hide();
    auto *separator = new QLabel(RzStatusEd);
    separator->setFixedWidth(4);
    RzStatusEd->addWidget(RzStatusPanel);
    RzStatusEd->addWidget(separator);
    RzStatusEd->addWidget(RzStatusPane1, 1);
    layout->addWidget(RzStatusEd);
}

TFmBillBaseEd::~TFmBillBaseEd()
{
    // Drops the connections made in setDataSet, so the data set's signals stop reaching this
    // dialog.
    for (const auto &c : connections_) disconnect(c);
}

void TFmBillBaseEd::setDataSet(DataSet *dataSet)
{
    // Connections and binder for the old data set go first. A null data set leaves the dialog
    // unbound and its buttons as they were.
    for (const auto &c : connections_) disconnect(c);
    connections_.clear();
    dataSet_ = dataSet;
    delete binder_;
    binder_ = dataSet ? new FieldBinder(dataSet, this) : nullptr;
    if (!dataSet) return;
    connections_ << connect(dataSet, &DataSet::stateChanged, this, [this] { ShowEditState(); });
    connections_ << connect(dataSet, &DataSet::currentRowChanged, this, [this] { ShowEditState(); });
    ShowEditState();
}

void TFmBillBaseEd::EnsureEditing()
{
    // Only Browse switches to Edit; a row already in Insert or Edit is left alone.
    if (dataSet_ && dataSet_->state() == DataSet::State::Browse) dataSet_->edit();
}

QString TFmBillBaseEd::statusText() const
{
    return RzStatusPanel->text();
}

void TFmBillBaseEd::ShowEditState()
{
    // For a closed or missing data set the buttons and status keep their last state.
    if (!dataSet_ || !dataSet_->isOpen()) return;
    QString pane;
    QColor colour = Qt::red;
    // FEditModes mirrors the data set's state: Insert gives EmInsert, Edit gives EmModify, and any
    // other state counts as browsing, shown in black.
    switch (dataSet_->state()) {
    case DataSet::State::Insert:
        FEditModes = EmInsert;
        pane = QStringLiteral("状态:新增");
        stateWord_ = QStringLiteral("新增");
        break;
    case DataSet::State::Edit:
        FEditModes = EmModify;
        pane = QStringLiteral("状态:修改");
        stateWord_ = QStringLiteral("修改");
        break;
    default:
        FEditModes = EmBrowse;
        pane = QStringLiteral("状态:浏览");
        stateWord_ = QStringLiteral("取消");
        colour = Qt::black;
        break;
    }
    const bool editing = FEditModes != EmBrowse;
    ActOk->setText(editing ? QStringLiteral("&O保存退出") : QStringLiteral("&O确定"));
    ActOk->setToolTip(editing ? QStringLiteral("保存并退出") : QStringLiteral("退出"));
    ActSaveAndInsert->setText(QStringLiteral("&S保存"));
    if (editing) ActSaveAndInsert->setToolTip(QStringLiteral("保存记录"));
    // 100 marks an editable row; ActSaveAndInsertExecute acts only on 100.
    ActSaveAndInsert->setData(editing ? 100 : 200);
    ActSaveAndInsert->setEnabled(editing);
    ActCancel->setEnabled(editing);
    // Moving between rows is allowed only while browsing, and only away from the first or last
    // row.
    ActPre->setEnabled(!editing && !dataSet_->atFirst());
    ActNext->setEnabled(!editing && !dataSet_->atLast());
    ActCancel->setToolTip(QStringLiteral("取消[") + stateWord_ + QStringLiteral("]记录"));
    ActExit->setToolTip(FEditModes == EmInsert   ? QStringLiteral("不保存新增记录并退出")
                        : FEditModes == EmModify ? QStringLiteral("不保存修改记录并退出")
                                                 : QStringLiteral("退出"));
    // For example, the third of ten rows in edit shows 状态:修改 [3/10].
    RzStatusPanel->setText(pane + QStringLiteral(" [%1/%2]").arg(dataSet_->recNo()).arg(dataSet_->rowCount()));
    QPalette p = RzStatusPanel->palette();
    p.setColor(QPalette::WindowText, colour);
    RzStatusPanel->setPalette(p);
}

bool TFmBillBaseEd::DoSave(QString &msg)
{
    if (!dataSet_) return false;
    return DataSetServices::SaveDataSet(*dataSet_, FsUniqueTable, msg);
}

bool TFmBillBaseEd::SaveRecord(QString &msg)
{
    // Nothing to save counts as success, so callers go on as after a save.
    if (!dataSet_ || !dataSet_->isOpen() || !dataSet_->isEditing()) return true;
    if (binder_) binder_->commit(); // what moving the focus on does
    const TEditModes remembered = FIMainForm ? FIMainForm->GetEditModes() : EmBrowse;
    QString check;
    // CheckField returning true means a field failed, and its message is passed out. RefuseSave
    // lets a subclass veto the save.
    if (DataSetServices::CheckField(*dataSet_, check)) {
        msg = check;
        return false;
    }
    QString refusal;
    if (RefuseSave(refusal)) {
        msg = refusal;
        return false;
    }
    // EmPost is in force during the save. Success leaves EmBrowse; failure brings back the mode
    // from before.
    if (FIMainForm) FIMainForm->SetEditModes(EmPost);
    if (DoSave(msg)) {
        if (FIMainForm) FIMainForm->SetEditModes(EmBrowse);
        return true;
    }
    if (FIMainForm) FIMainForm->SetEditModes(remembered);
    return false;
}

void TFmBillBaseEd::ActOkExecute()
{
    if (!dataSet_ || !dataSet_->isEditing()) {
        closeWithResult(ModalOk);
        return;
    }
    // The key names are read before the save and their values after it, so keys filled in by the
    // save are included. The data set is then moved to that row once the dialog closes.
    const QStringList keys = dataSet_->keyFields();
    QString msg;
    if (!SaveRecord(msg)) {
        MsginfoBox(msg);
        return;
    }
    QVariantList values;
    for (const QString &k : keys) values << dataSet_->value(k);
    closeWithResult(ModalOk);
    if (dataSet_ && !keys.isEmpty()) dataSet_->locate(keys, values, Qt::CaseSensitive);
}

void TFmBillBaseEd::ActSaveAndInsertExecute()
{
    // Acts only when ShowEditState marked the row editable (data 100).
    if (ActSaveAndInsert->data().toInt() != 100 || !dataSet_) return;
    const int row = dataSet_->currentRow();
    QString msg;
    if (!SaveRecord(msg)) {
        MsginfoBox(msg);
        return;
    }
    if (dataSet_->isOpen() && !dataSet_->isEmpty()) {
        dataSet_->runAfterPost();
        // The old row index is clamped to the last row. Example: row 9 in a data set now holding 9
        // rows moves to row 8.
        dataSet_->moveTo(qMin(row, dataSet_->rowCount() - 1));
    }
    ShowEditState();
}

void TFmBillBaseEd::ActCancelExecute()
{
    if (dataSet_ && dataSet_->isOpen() && dataSet_->isEditing()) dataSet_->cancel();
    ShowEditState();
}

void TFmBillBaseEd::step(bool forward)
{
    if (dataSet_ && dataSet_->isOpen()) {
        if (forward && !dataSet_->atLast()) dataSet_->next();
        if (!forward && !dataSet_->atFirst()) dataSet_->prior();
        ShowEditState();
    }
    // DisplayInfo runs even when the data set is closed or missing.
    DisplayInfo();
}

void TFmBillBaseEd::ActExitExecute()
{
    // Errors from the base exit are ignored, so the shared edit mode and mode list are always
    // reset.
    try {
        TBaseFm::ActExitExecute();
    } catch (const StoreroomError &) {
    }
    if (FIMainForm) {
        FIMainForm->SetEditModes(EmBrowse);
        FIMainForm->SetEditModesList({});
    }
}

void TFmBillBaseEd::FormShow()
{
    TfmBillBasefm::FormShow();
    RzToolbar1->setAutoFillBackground(true);
    RzToolbar1->setPalette(palette());
    DisplayInfo();
    ShowEditState();
}

void TFmBillBaseEd::closeEvent(QCloseEvent *event)
{
    // The question comes only when the close is not a ModalOk result and the row is in Edit or
    // Insert. Answering anything but yes keeps the dialog open.
    if (dataSet_ && dataSet_->isOpen() && modalResult() != ModalOk) {
        const DataSet::State state = dataSet_->state();
        const QString question = state == DataSet::State::Edit     ? QStringLiteral("正在修改记录，你要退出吗？")
                                 : state == DataSet::State::Insert ? QStringLiteral("正在新增记录，你要退出吗？")
                                                                   : QString();
        if (!question.isEmpty() && MsgYesnoBox(question) != MrYes) {
            event->ignore();
            return;
        }
    }
    ActCancel->setToolTip(QStringLiteral("退出"));
    // Any edit still pending is cancelled on every close that goes ahead.
    ActCancelExecute();
    TfmBillBasefm::closeEvent(event);
}

bool TFmBillBaseEd::handleKey(QWidget *focus, QKeyEvent *event)
{
    // The base handles the key first. The hint pane then shows the Enter navigation hint for edit
    // controls and another text for anything else.
    const bool used = TfmBillBasefm::handleKey(focus, event);
    const bool editControl = qobject_cast<QLineEdit *>(focus) || qobject_cast<QDateTimeEdit *>(focus)
        || qobject_cast<QRadioButton *>(focus) || qobject_cast<QComboBox *>(focus) || qobject_cast<QAbstractSpinBox *>(focus);
    RzStatusPane1->setText(editControl ? QStringLiteral("提示：按Shift+Enter回跳,按Enter跳下一编辑框 ") : QStringLiteral("岚帆科技"));
    return used;
}

} // namespace storeroom
