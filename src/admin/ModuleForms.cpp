/*
 * Edits the module list that drives menus and rights: TFmModuleEdit shows the top-level modules in
 * a tree beside a grid over AdsMain, and TFmModuleEd is the one-row dialog bound to that same
 * dataset. New and Edit first let the base action put AdsMain into edit state, then open the
 * dialog modally, and any row the dialog leaves unposted is cancelled afterwards. Rows whose
 * stored Flag is "$" are refused in the list (edit, delete) and in the dialog's save check, both
 * through isSystemModule. Hot keys are stored as numbers built by packedShortcut, and rights bits
 * are chosen through TFmPopeDom.
 */
#include "ModuleForms.h"

#include "DataSet.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "OperatorForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

namespace {
// One text serves both refusals, the list's edit/delete check and the dialog's save check, so the
// user sees the same message either way.
const QString kSystemRowRefusal = QStringLiteral("系统模块,不能修改!");
}

bool isSystemModule(const QString &flag)
{
    // Surrounding spaces are ignored, so a stored " $ " also counts; any other flag, the empty one
    // included, is a normal row.
    return flag.trimmed() == QLatin1String("$");
}

// Only the first chord of the sequence is used. F-keys are moved onto the range starting at 112,
// and other keys pass only up to 0xFF, so wider Qt key codes give 0. Example: Ctrl+Shift+F5 gives
// 112 + 4 = 116, plus 8192 and 16384, so 24692; Ctrl+S gives 83 + 16384 = 16467.
int packedShortcut(const QKeySequence &keys)
{
    if (keys.isEmpty()) return 0;
    const QKeyCombination k = keys[0];
    int key = int(k.key());
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) key = 112 + (key - Qt::Key_F1); // VK_F1
    else if (key > 0xFF) return 0;
    const Qt::KeyboardModifiers m = k.keyboardModifiers();
    return key + (m & Qt::ShiftModifier ? 8192 : 0) + (m & Qt::ControlModifier ? 16384 : 0) + (m & Qt::AltModifier ? 32768 : 0);
}

// ---- TFmModuleEd ---------------------------------------------------------------

TFmModuleEd::TFmModuleEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FmModuleEd"));
    setWindowTitle(QStringLiteral("模块编辑"));
    auto *form = new QFormLayout;
    auto line = [this](const QString &name, int width) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(width);
        return e;
    };
    EdModuleId = new QSpinBox(this);
    EdModuleId->setObjectName(QStringLiteral("EdModuleId"));
    EdModuleId->setRange(0, 999999);
    EdBpl = line(QStringLiteral("EdBpl"), 20);
    EdModuleName = line(QStringLiteral("EdModuleName"), 20);
    CbParent = new QComboBox(this);
    CbParent->setObjectName(QStringLiteral("CbParent"));
    LabParent = new QLabel(this);
    LabParent->setObjectName(QStringLiteral("LabParent"));
    LabParent->setEnabled(false);
    EdMenuC = line(QStringLiteral("EdMenuC"), 30);
    EdMenuE = line(QStringLiteral("EdMenuE"), 30);
    EdMenuT = line(QStringLiteral("EdMenuT"), 30);
    EdHotKey = new QKeySequenceEdit(this);
    EdHotKey->setObjectName(QStringLiteral("EdHotKey"));
    if (auto *typed = EdHotKey->findChild<QLineEdit *>()) typed->setPlaceholderText(QStringLiteral("按下快捷键"));
    EdShortCut = line(QStringLiteral("EdShortCut"), 30);
    // EdShortCut shows the stored packed number and changes only through EdHotKey, whose handler
    // writes ShortCut.
    EdShortCut->setReadOnly(true);
    CbFlag = new QComboBox(this);
    CbFlag->setObjectName(QStringLiteral("CbFlag"));
    // The item text is the stored Flag value itself; see isSystemModule for what "$" means.
    CbFlag->addItems({QStringLiteral("$"), QStringLiteral("G")});
    EdPopedom = new QSpinBox(this);
    EdPopedom->setObjectName(QStringLiteral("EdPopedom"));
    // 8191 is 2^13 − 1, the mask with every one of the thirteen bits TFmPopeDom offers.
    EdPopedom->setRange(0, 8191);
    CbVisible = new QCheckBox(QStringLiteral("是否在菜单中显示"), this);
    CbVisible->setObjectName(QStringLiteral("CbVisible"));

    // Returns both the row and its button so the caller can connect the button; the field takes
    // all spare width.
    auto withButton = [this](QWidget *field, const QString &text, const QString &name) {
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        row->addWidget(b);
        return std::make_pair(row, b);
    };
    auto [bplRow, bplButton] = withButton(EdBpl, QStringLiteral("..."), QStringLiteral("BtnBpl"));
    auto [menuTRow, convert] = withButton(EdMenuT, QStringLiteral("&C转换"), QStringLiteral("BtnConvert"));
    auto [bitsRow, bitsButton] = withButton(EdPopedom, QStringLiteral("..."), QStringLiteral("BtnBits"));
    auto *parentRow = new QHBoxLayout;
    parentRow->addWidget(CbParent, 1);
    parentRow->addWidget(LabParent, 1);
    parentRow->addWidget(new QLabel(QStringLiteral("(0表示一级菜单)"), this));
    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(EdHotKey, 1);
    keyRow->addWidget(EdShortCut);
    auto *flagRow = new QHBoxLayout;
    flagRow->addWidget(CbFlag);
    flagRow->addWidget(new QLabel(QStringLiteral("($ 表示系统模块,G表示常规模块)"), this), 1);

    form->addRow(QStringLiteral("*模块编号："), EdModuleId);
    form->addRow(QStringLiteral("(bpl)包文件："), bplRow);
    form->addRow(QStringLiteral("类模块："), EdModuleName);
    form->addRow(QStringLiteral("上级模块编号："), parentRow);
    form->addRow(QStringLiteral("菜单名称(中文)："), EdMenuC);
    form->addRow(QStringLiteral("菜单名称(英文)："), EdMenuE);
    form->addRow(QStringLiteral("菜单名称(繁体)："), menuTRow);
    form->addRow(QStringLiteral("快捷键："), keyRow);
    form->addRow(QStringLiteral("标志："), flagRow);
    form->addRow(QStringLiteral("模块权限："), bitsRow);
    form->addRow(QString(), CbVisible);
    clientLayout()->addLayout(form);
    clientLayout()->addStretch(1);

    // The chosen path is cut to 20 characters, the edit's maximum length, and after EnsureEditing
    // it is written into ModuleBpl as well as into the edit.
    connect(bplButton, &QPushButton::clicked, this, [this] {
        const QString file = IInteraction::instance().openFileName(QStringLiteral("包文件"), {}, QStringLiteral("Bpl File(*.bpl)"));
        if (file.isEmpty()) return;
        EdBpl->setText(file.left(20));
        EnsureEditing();
        if (dataSet()) dataSet()->setValue(QStringLiteral("ModuleBpl"), EdBpl->text());
    });
    connect(convert, &QPushButton::clicked, this, [this] { guarded([this] { convertCaption(); }); });
    connect(bitsButton, &QPushButton::clicked, this, [this] { guarded([this] { editBits(); }); });
    connect(CbParent, &QComboBox::currentIndexChanged, this, [this] { showParentCaption(); });
    // A cleared sequence packs to 0 and is stored as an empty ShortCut, not as "0".
    connect(EdHotKey, &QKeySequenceEdit::editingFinished, this, [this] {
        const int packed = packedShortcut(EdHotKey->keySequence());
        EnsureEditing();
        if (dataSet()) dataSet()->setValue(QStringLiteral("ShortCut"), packed ? QString::number(packed) : QString());
    });
    resize(520, 480);
}

// Has to run after setDataSet, as editDialog does; without a binder nothing is bound. The field
// names match the select in TFmModuleEdit.
void TFmModuleEd::bindControls()
{
    if (!binder()) return;
    binder()->bind(EdModuleId, QStringLiteral("ModuleId"));
    binder()->bind(EdBpl, QStringLiteral("ModuleBpl"));
    binder()->bind(EdModuleName, QStringLiteral("ModuleName"));
    binder()->bind(CbParent, QStringLiteral("ParentId"));
    binder()->bind(EdMenuC, QStringLiteral("MenuCName"));
    binder()->bind(EdMenuE, QStringLiteral("MenuEName"));
    binder()->bind(EdMenuT, QStringLiteral("MenuTName"));
    binder()->bind(EdShortCut, QStringLiteral("ShortCut"));
    binder()->bind(CbFlag, QStringLiteral("Flag"));
    binder()->bind(EdPopedom, QStringLiteral("popedom"));
    binder()->bind(CbVisible, QStringLiteral("bVisable"));
}

// The parent list is rebuilt on each show from the top-level modules (ParentId = 0), with "0"
// first for a first-level entry; each item's data holds the id the binder matches against
// ParentId.
void TFmModuleEd::FormShow()
{
    {
        // Signals are blocked while filling so showParentCaption does not run for each added item;
        // it is called once at the end instead.
        const QSignalBlocker block(CbParent);
        CbParent->clear();
        CbParent->addItem(QStringLiteral("0"), 0);
        if (mainService() && mainService()->GetADOConnection())
            for (const Row &r : db().select(QStringLiteral("select ModuleId, MenuCName from ModuleList where pflag = 4 "
                                                           "and ParentId = 0 order by EqNo, ModuleId")))
                CbParent->addItem(r.text(QStringLiteral("ModuleId")), r.value(QStringLiteral("ModuleId")).toInt());
    }
    TFmBillBaseEd::FormShow();
    // The refresh comes after the rebuild so CbParent can select the row's ParentId among the new
    // items.
    if (binder()) binder()->refresh();
    showParentCaption();
}

void TFmModuleEd::showParentCaption()
{
    // Parent 0 needs no query. Without a connection the label keeps its previous text.
    const int parent = CbParent->currentData().toInt();
    if (parent == 0) {
        LabParent->setText(QStringLiteral("一级菜单"));
        return;
    }
    if (mainService() && mainService()->GetADOConnection())
        LabParent->setText(db().scalar(QStringLiteral("select MenuCName from ModuleList where ModuleId = ?"), {parent}).toString());
}

// Commits the bound edits first so text typed into EdMenuC but not yet stored is what gets
// converted; without function() the text is copied into MenuTName unchanged.
void TFmModuleEd::convertCaption()
{
    if (!dataSet()) return;
    binder()->commit();
    const QString simplified = dataSet()->text(QStringLiteral("MenuCName"));
    const QString traditional = function() ? function()->GBtoBIG(simplified) : simplified;
    EnsureEditing();
    dataSet()->setValue(QStringLiteral("MenuTName"), traditional);
}

void TFmModuleEd::editBits()
{
    if (!dataSet()) return;
    // TFmPopeDom::edit gives 0 for a cancelled dialog and also for a confirmed one with no box
    // ticked, so both leave popedom as it is.
    const int bits = TFmPopeDom::edit(int(dataSet()->integer(QStringLiteral("popedom"))));
    if (bits == 0) return; // not confirmed
    EnsureEditing();
    dataSet()->setValue(QStringLiteral("popedom"), bits);
}

bool TFmModuleEd::RefuseSave(QString &msg)
{
    if (!dataSet()) return false;
    // The row as stored decides: a row just made a system entry may still be saved.
    if (dataSet()->state() == DataSet::State::Edit && isSystemModule(dataSet()->oldValue(QStringLiteral("Flag")).toString())) {
        msg = kSystemRowRefusal;
        return true;
    }
    // Checked after the system-row test, so a system row gets that refusal first; any other row
    // needs a ModuleId above 0.
    if (dataSet()->integer(QStringLiteral("ModuleId")) <= 0) {
        msg = QStringLiteral("模块编号必须大于0!");
        return true;
    }
    return false;
}

// ---- TFmModuleEdit ----------------------------------------------------------------

TFmModuleEdit::TFmModuleEdit(QWidget *parent) : TFmBillBaseFmEx(parent)
{
    setObjectName(QStringLiteral("FmModuleEdit"));
    setWindowTitle(QStringLiteral("模块设置"));
    auto *split = new QSplitter(this);
    TvModules = new QTreeWidget(split);
    TvModules->setObjectName(QStringLiteral("TvModules"));
    TvModules->setHeaderHidden(true);
    DBGrid = new TDBGridehEx(split);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    clientLayout()->addWidget(split, 1);
    if (AdsMain) {
        ScopedWait wait(QStringLiteral("正在进入模块设置系统..."));
        // The root carries id 0, which showBranch takes as "no filter".
        auto *root = new QTreeWidgetItem(TvModules, {QStringLiteral("所有模块")});
        root->setData(0, Qt::UserRole, 0);
        // Only top-level modules are listed; deeper levels are reached through showBranch, which
        // takes in children and grandchildren.
        for (const Row &r : db().select(QStringLiteral("select ModuleId, MenuCName from ModuleList where pflag = 4 "
                                                       "and ParentId = 0 order by ParentId, EqNo, ModuleId"))) {
            auto *item = new QTreeWidgetItem(root, {u'[' + r.text(QStringLiteral("ModuleId")) + u']' + r.text(QStringLiteral("MenuCName"))});
            item->setData(0, Qt::UserRole, r.value(QStringLiteral("ModuleId")).toInt());
        }
        TvModules->expandAll();
        AdsMain->setSql(QStringLiteral("select ModuleId, ModuleBpl, ModuleName, ParentId, MenuCName, MenuEName, MenuTName, "
                                       "ShortCut, Flag, popedom, bVisable, pflag, EqNo from ModuleList where pflag = 4 "
                                       "order by ParentId, EqNo, ModuleId"));
        SetUniqueTable(QStringLiteral("ModuleList"));
        AdsMain->open();
        const QStringList captions{QStringLiteral("模块编号"), QStringLiteral("包文件"), QStringLiteral("类模块"),
                                   QStringLiteral("上级模块"), QStringLiteral("菜单名称(中文)"), QStringLiteral("菜单名称(英文)"),
                                   QStringLiteral("菜单名称(繁体)"), QStringLiteral("快捷键"), QStringLiteral("标志"),
                                   QStringLiteral("模块权限"), QStringLiteral("显示")};
        // Captions are assigned by column position and follow the select order; the eleven
        // captions cover ModuleId to bVisable, so pflag and EqNo keep their own.
        for (int i = 0; i < captions.size(); ++i) AdsMain->field(i).caption = captions[i];
        AdsMain->field(QStringLiteral("ModuleId")).required = true;
        AdsMain->notifyFieldsChanged();
        DBGrid->setDataSet(AdsMain);
    }
    setDbgrid({DBGrid}, {QStringLiteral("模块设置")});
    // A double-click reloads the grid for that branch; a plain change of current item only records
    // branch_, used as ParentId for new rows, without reloading.
    connect(TvModules, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        guarded([this, item] { showBranch(item->data(0, Qt::UserRole).toInt()); });
    });
    connect(TvModules, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item) branch_ = item->data(0, Qt::UserRole).toInt();
    });
    resize(900, 520);
}

void TFmModuleEdit::showBranch(int moduleId)
{
    branch_ = moduleId;
    if (!AdsMain) return;
    // Example: id 5 lists rows with ParentId 5 and rows whose parent is a child of 5; the entry 5
    // itself is not among them.
    if (moduleId == 0) AdsMain->setCondition({});
    else
        AdsMain->setCondition(QStringLiteral("(ParentId = ? or ParentId in (select ModuleId from ModuleList where ParentId = ?))"),
                              {moduleId, moduleId});
    AdsMain->open();
}

// The dialog is made once and shares AdsMain; the QPointer turns null if it is deleted, and it is
// made again on the next call.
TFmModuleEd *TFmModuleEdit::editDialog()
{
    if (!dialog_) {
        dialog_ = new TFmModuleEd;
        dialog_->setDataSet(AdsMain);
        dialog_->FsUniqueTable = FsUniqueTable;
        dialog_->bindControls();
    }
    return dialog_;
}

bool TFmModuleEdit::refuseSystemRow()
{
    // The stored (old) Flag of the current row decides, as in RefuseSave; an empty dataset has
    // nothing to refuse.
    if (!AdsMain || AdsMain->isEmpty() || !isSystemModule(AdsMain->oldValue(QStringLiteral("Flag")).toString())) return false;
    MsgErrBox(kSystemRowRefusal);
    return true;
}

void TFmModuleEdit::runEditDialog()
{
    // Does nothing unless the base action left AdsMain editing. After the modal dialog, a row
    // still being edited was not posted and is cancelled, so the grid never keeps a half-edited
    // row.
    if (!AdsMain || !AdsMain->isEditing()) return;
    editDialog()->showModal();
    if (AdsMain->isEditing()) AdsMain->cancel();
    DBGrid->recalculateFooters();
}

void TFmModuleEdit::ActNewExecute()
{
    TFmBillBaseFmEx::ActNewExecute();
    if (AdsMain && AdsMain->isEditing()) {
        // Defaults are written with Notify::No. The new id and EqNo are one above the current
        // maxima of the open rows; ParentId comes from branch_ (0 when nothing was chosen); new
        // rows are regular ("G"), visible and carry pflag 4, the value every select here filters
        // on.
        AdsMain->setValue(QStringLiteral("ModuleId"), AdsMain->maxInteger(QStringLiteral("ModuleId")) + 1, DataSet::Notify::No);
        AdsMain->setValue(QStringLiteral("ParentId"), branch_, DataSet::Notify::No);
        AdsMain->setValue(QStringLiteral("Flag"), QStringLiteral("G"), DataSet::Notify::No);
        AdsMain->setValue(QStringLiteral("bVisable"), 1, DataSet::Notify::No);
        AdsMain->setValue(QStringLiteral("pflag"), 4, DataSet::Notify::No);
        AdsMain->setValue(QStringLiteral("EqNo"), AdsMain->maxInteger(QStringLiteral("EqNo")) + 1, DataSet::Notify::No);
    }
    runEditDialog();
}

void TFmModuleEdit::ActEditExecute()
{
    // The refusal comes before the base action, so a system row never enters edit state.
    if (refuseSystemRow()) return;
    TFmBillBaseFmEx::ActEditExecute();
    runEditDialog();
}

void TFmModuleEdit::ActDeleteExecute()
{
    if (refuseSystemRow()) return;
    TFmBillBaseFmEx::ActDeleteExecute();
}

} // namespace storeroom
