/*
 * Manages operators and their rights. TFmOperatorEd lists the operators, shows one tab per visible
 * top-level module, a tree of the rights bits each sub-module offers with the current operator's
 * bits ticked, and a department tree for store access; selecting an operator reloads both trees.
 * The selected code (current_) and the masks last read or granted (oldPriv_) are the state that
 * showRights and grant share. Adding, deleting, copying rights and resetting passwords go through
 * OperatorRights, whose refusals are shown by attempt or a message box. TFmPopeDom edits one
 * popedom bit mask and is also used by the module dialog.
 */
#include "OperatorForms.h"
#include "AdminWidgets.h"

#include "Database.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "OperatorRights.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

namespace {

// Item data roles: kCodeRole holds operator or department codes, kBitRole a rights bit on rights
// leaves (and posid on operator items), kModuleRole the module id on rights nodes.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kBitRole = Qt::UserRole + 1;
constexpr int kModuleRole = Qt::UserRole + 2;

QLineEdit *passwordEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 35;")); // "#"
    e->setMaxLength(64);
    return e;
}

// Runs a rule; a refusal or database error is shown and gives false.
bool attempt(const std::function<void()> &rule, const QString &failurePrefix = {})
{
    // A Refusal is shown as it stands; any other StoreroomError gets failurePrefix in front. Other
    // exceptions leave attempt.
    try {
        rule();
        return true;
    } catch (const Refusal &e) {
        MsgErrBox(e.message());
    } catch (const StoreroomError &e) {
        MsgErrBox(failurePrefix + e.message());
    }
    return false;
}

} // namespace

// Index i names bit 1 << i, so the order has to match the stored masks: the first caption is 1,
// the second 2, the thirteenth 4096, and all of them together 8191.
const QStringList &popedomCaptions()
{
    static const QStringList captions{
        QStringLiteral("运行"), QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
        QStringLiteral("查询"), QStringLiteral("打印"), QStringLiteral("报表设计"), QStringLiteral("数据导出"),
        QStringLiteral("字段布局"), QStringLiteral("审核"), QStringLiteral("反审核"), QStringLiteral("过帐"),
        QStringLiteral("特权")};
    return captions;
}

// ---- TFmPopeDom -----------------------------------------------------------

TFmPopeDom::TFmPopeDom(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmPopeDom"));
    setWindowTitle(QStringLiteral("权限设置"));
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Boxes fill four per row; box i = 5 lands at row 1, column 1 and is named CbBit32.
    for (int i = 0; i < popedomCaptions().size(); ++i) {
        auto *box = new QCheckBox(popedomCaptions()[i], this);
        box->setObjectName(QStringLiteral("CbBit%1").arg(1 << i));
        box->setToolTip(QStringLiteral("权限值:%1").arg(1 << i));
        connect(box, &QCheckBox::toggled, this, [this] { recompute(); });
        grid->addWidget(box, i / 4, i % 4);
        boxes << box;
    }
    layout->addLayout(grid);
    LabValue = new QLabel(this);
    layout->addWidget(LabValue);
    auto *buttons = new QHBoxLayout;
    QPushButton *all = button(this, QStringLiteral("&A全选"), QStringLiteral("BtnAll"));
    QPushButton *none = button(this, QStringLiteral("&U反选"), QStringLiteral("BtnNone"));
    QPushButton *ok = button(this, QStringLiteral("&O确定"), QStringLiteral("BtnOk"));
    connect(all, &QPushButton::clicked, this, [this] { for (QCheckBox *b : boxes) b->setChecked(true); });
    connect(none, &QPushButton::clicked, this, [this] { for (QCheckBox *b : boxes) b->setChecked(false); });
    connect(ok, &QPushButton::clicked, this, [this] { closeWithResult(ModalOk); });
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Shows value 0 until setValue is called.
    recompute();
}

void TFmPopeDom::setValue(int bits)
{
    // Only the first thirteen bits are read and higher ones are dropped. Example: 5 ticks the
    // first and third boxes. Each change already recomputes; the final call covers a call that
    // changes nothing.
    for (int i = 0; i < boxes.size(); ++i) boxes[i]->setChecked(bits & (1 << i));
    recompute();
}

void TFmPopeDom::recompute()
{
    // value_ is rebuilt from scratch as the OR of the ticked bits, so it always matches the boxes.
    value_ = 0;
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked()) value_ |= 1 << i;
    LabValue->setText(QStringLiteral("权限值:%1").arg(value_));
}

int TFmPopeDom::edit(int bits)
{
    // Delete-on-close is turned off so the form still exists after showModal and value() can be
    // read; it is deleted here. Cancel gives 0, as does OK with nothing ticked.
    auto *form = new TFmPopeDom;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->setValue(bits);
    const int result = form->showModal();
    const int value = result == ModalOk ? form->value() : 0;
    delete form;
    return value;
}

// ---- TfmAddOperator ---------------------------------------------------------

TfmAddOperator::TfmAddOperator(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("fmAddOperator"));
    setWindowTitle(QStringLiteral("新增操作员"));
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    EdCode = new QLineEdit(this);
    EdCode->setObjectName(QStringLiteral("EdCode"));
    EdCode->setMaxLength(10);
    EdName = new QLineEdit(this);
    EdName->setObjectName(QStringLiteral("EdName"));
    // The name is filled only by lookUpName or pickEmployee, never typed.
    EdName->setReadOnly(true);
    EdPasswd = passwordEdit(this, QStringLiteral("EdPasswd"));
    EdConfirm = passwordEdit(this, QStringLiteral("EdConfirm"));
    auto *choose = new QToolButton(this);
    choose->setObjectName(QStringLiteral("BtnChooseEmp"));
    choose->setText(QStringLiteral("..."));
    connect(choose, &QToolButton::clicked, this, [this] { guarded([this] { pickEmployee(); }); });
    // Both Enter and leaving the field look the name up, so one entry may be queried twice.
    connect(EdCode, &QLineEdit::returnPressed, this, [this] { guarded([this] { lookUpName(); }); });
    connect(EdCode, &QLineEdit::editingFinished, this, [this] { guarded([this] { lookUpName(); }); });
    grid->addWidget(new QLabel(QStringLiteral("用户编号："), this), 0, 0);
    grid->addWidget(EdCode, 0, 1);
    grid->addWidget(choose, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("用户名："), this), 1, 0);
    grid->addWidget(EdName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("用户密码："), this), 2, 0);
    grid->addWidget(EdPasswd, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("确认密码："), this), 3, 0);
    grid->addWidget(EdConfirm, 3, 1, 1, 2);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("说明：密码最长支持64位"), this));
    layout->addLayout(commandRow(QStringLiteral("&O确定"), QStringLiteral("BtnOk"), [this] { confirm(); }));
    resize(360, 220);
}

void TfmAddOperator::pickEmployee()
{
    QString code = EdCode->text();
    QString name;
    // The current code is passed in as the starting point; code and name are taken back only when
    // a choice is made.
    if (function() && function()->SelectEmpInfo(code, name)) {
        EdCode->setText(code);
        EdName->setText(name);
    }
}

void TfmAddOperator::lookUpName()
{
    // The code is matched ignoring case and surrounding spaces.
    if (!mainService() || !mainService()->GetADOConnection()) return;
    EdName->setText(db().scalar(QStringLiteral("select EmpCName from Employees where lower(EmpNo) = lower(?)"),
                                {EdCode->text().trimmed()}).toString());
}

void TfmAddOperator::confirm()
{
    const QString code = EdCode->text().trimmed();
    // The checks on code and passwords live in OperatorRights::addOperator. The mismatch case is
    // recognised by its exact message text, so that text must match the one OperatorRights raises.
    // Only Refusal is caught; other errors leave confirm and the dialog stays open.
    try {
        OperatorRights(db(), logon().UserID).addOperator(code, EdPasswd->text(), EdConfirm->text());
    } catch (const Refusal &e) {
        // Differing passwords are a hint, everything else an error.
        if (e.message() == QStringLiteral("两次密码不相同!")) MsginfoBox(e.message());
        else MsgErrBox(e.message());
        return;
    }
    closeWithResult(ModalOk);
}

// ---- TFmCopyPriv ------------------------------------------------------------

TFmCopyPriv::TFmCopyPriv(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmCopyPriv"));
    setWindowTitle(QStringLiteral("复制权限"));
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    auto column = [this, lists](const QString &caption, const QString &name) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, this));
        auto *list = new QListWidget(this);
        list->setObjectName(name);
        box->addWidget(list);
        lists->addLayout(box);
        return list;
    };
    LstSource = column(QStringLiteral("操作员"), QStringLiteral("LstSource"));
    LstTarget = column(QStringLiteral("授权操作员"), QStringLiteral("LstTarget"));
    layout->addLayout(lists);
    auto *note = new QLabel(QStringLiteral("说明：选择操作员，系统将\n把该操作员的权限复制给被\n授权操作员."), this);
    layout->addWidget(note);
    layout->addLayout(commandRow(QStringLiteral("复制权限"), QStringLiteral("BtnCopy"), [this] { copy(); }));
    // Both lists hold the same "EmpNo-EmpName" entries, and copy reads the code back from them.
    if (mainService() && mainService()->GetADOConnection()) {
        for (const Row &r : OperatorRights(db(), logon().UserID).operators()) {
            const QString entry = r.text(QStringLiteral("EmpNo")) + u'-' + r.text(QStringLiteral("EmpName"));
            LstSource->addItem(entry);
            LstTarget->addItem(entry);
        }
    }
    resize(420, 360);
}

void TFmCopyPriv::copy()
{
    auto codeOf = [](QListWidget *list) {
        QListWidgetItem *item = list->currentItem();
        // An item must be both current and selected. The code is the text before the first '-',
        // e.g. "007-Sales" gives "007".
        return item && item->isSelected() ? item->text().section(u'-', 0, 0) : QString();
    };
    const QString from = codeOf(LstSource);
    const QString to = codeOf(LstTarget);
    // The selection checks come first; the question only once both are valid.
    if (from.isEmpty()) { MsgErrBox(QStringLiteral("请选择操作员!")); return; }
    if (to.isEmpty()) { MsgErrBox(QStringLiteral("请选择被授权的操作员!")); return; }
    // The same operator is detected ignoring case.
    if (from.compare(to, Qt::CaseInsensitive) == 0) { MsgErrBox(QStringLiteral("复制与授权不能是同一个操作员!")); return; }
    if (MsgYesnoBox(QStringLiteral("确定把用户[%1]的权限复制给[%2]号的用户吗?").arg(from, to)) != MrYes) return;
    if (attempt([&] { OperatorRights(db(), logon().UserID).copyRights(from, to); },
                QStringLiteral("复制权限出错,信息如下:\r")))
        MsginfoBox(QStringLiteral("复制成功!"));
}

// ---- TFmOperatorEd ----------------------------------------------------------

TFmOperatorEd::TFmOperatorEd(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmOperatorEd"));
    setWindowTitle(QStringLiteral("权限设置"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);

    // Each TxAction carries the Priv level it needs: copying counts as New, password reset and
    // granting as Edit.
    ActAddOperator = new TxAction(QStringLiteral("&N新增操作员"), Priv::New, this);
    ActAddOperator->setObjectName(QStringLiteral("ActAddOperator"));
    ActDelOperator = new TxAction(QStringLiteral("&D删除操作员"), Priv::Delete, this);
    ActDelOperator->setObjectName(QStringLiteral("ActDelOperator"));
    ActCopyPriv = new TxAction(QStringLiteral("复制操作员"), Priv::New, this);
    ActCopyPriv->setObjectName(QStringLiteral("ActCopyPriv"));
    ActResetPasswd = new TxAction(QStringLiteral("重设密码"), Priv::Edit, this);
    ActResetPasswd->setObjectName(QStringLiteral("ActResetPasswd"));
    ActGrant = new TxAction(QStringLiteral("授权"), Priv::Edit, this);
    ActGrant->setObjectName(QStringLiteral("ActGrant"));
    ActExpand = new QAction(QStringLiteral("&O展开"), this);
    ActCollapse = new QAction(QStringLiteral("&S收缩"), this);
    ActSelectAll = new QAction(QStringLiteral("&A全选"), this);
    ActClearAll = new QAction(QStringLiteral("&C全清"), this);

    // Clicking the button adds an operator; its arrow opens the menu with the other operator
    // actions.
    auto *addButton = new QToolButton(this);
    addButton->setDefaultAction(ActAddOperator);
    addButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto *menu = new QMenu(addButton);
    menu->addAction(ActAddOperator);
    menu->addAction(ActDelOperator);
    menu->addAction(ActCopyPriv);
    menu->addAction(ActResetPasswd);
    addButton->setMenu(menu);
    bar->addWidget(addButton);
    bar->addSeparator();
    bar->addAction(ActExpand);
    bar->addAction(ActCollapse);
    bar->addAction(ActSelectAll);
    bar->addAction(ActClearAll);
    bar->addSeparator();
    bar->addAction(ActGrant);
    bar->addAction(ActExit);

    connect(ActAddOperator, &QAction::triggered, this, [this] { guarded([this] { addOperator(); }); });
    connect(ActDelOperator, &QAction::triggered, this, [this] { guarded([this] { deleteOperator(); }); });
    connect(ActCopyPriv, &QAction::triggered, this, [this] { guarded([this] { copyRights(); }); });
    connect(ActResetPasswd, &QAction::triggered, this, [this] { guarded([this] { resetPassword(); }); });
    connect(ActGrant, &QAction::triggered, this, [this] { guarded([this] { grant(); }); });
    connect(ActExpand, &QAction::triggered, this, [this] {
        ScopedWait wait(QStringLiteral("正在展分枝,请稍候..."));
        TvRights->expandAll();
    });
    connect(ActCollapse, &QAction::triggered, this, [this] {
        ScopedWait wait(QStringLiteral("正在收缩分析,请稍候..."));
        TvRights->collapseAll();
    });
    connect(ActSelectAll, &QAction::triggered, this, [this] { tickAll(true); });
    connect(ActClearAll, &QAction::triggered, this, [this] { tickAll(false); });

    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);

    TvOperator = new QTreeWidget(split);
    TvOperator->setObjectName(QStringLiteral("TvOperator"));
    TvOperator->setHeaderLabel(QStringLiteral("操作员"));
    // The operator is identified by the code role, not the caption.
    connect(TvOperator, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item) guarded([this, item] { selectOperator(item->data(0, kCodeRole).toString()); });
    });

    auto *centre = new QWidget(split);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    LabOperator = new QLabel(centre);
    LabOperator->setObjectName(QStringLiteral("LabOperator"));
    TabModules = new QTabBar(centre);
    TabModules->setObjectName(QStringLiteral("TabModules"));
    TvRights = new QTreeWidget(centre);
    TvRights->setObjectName(QStringLiteral("TvRights"));
    TvRights->setHeaderHidden(true);
    centreLayout->addWidget(LabOperator);
    centreLayout->addWidget(TabModules);
    centreLayout->addWidget(TvRights, 1);
    connect(TabModules, &QTabBar::currentChanged, this, [this] { guarded([this] { showRights(); }); });

    auto *right = new QGroupBox(QStringLiteral("仓库控制"), split);
    auto *rightLayout = new QVBoxLayout(right);
    RbAllStores = new QRadioButton(QStringLiteral("所有仓库"), right);
    RbAllStores->setObjectName(QStringLiteral("RbAllStores"));
    RbChosenStores = new QRadioButton(QStringLiteral("可选仓库"), right);
    RbChosenStores->setObjectName(QStringLiteral("RbChosenStores"));
    TvStores = new QTreeWidget(right);
    TvStores->setObjectName(QStringLiteral("TvStores"));
    TvStores->setHeaderHidden(true);
    rightLayout->addWidget(RbAllStores);
    rightLayout->addWidget(RbChosenStores);
    rightLayout->addWidget(TvStores, 1);
    // The store tree is usable only while RbChosenStores is checked; showStores also sets it
    // directly, since checking an already checked button emits nothing.
    connect(RbChosenStores, &QRadioButton::toggled, TvStores, &QWidget::setEnabled);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 1);

    // Tabs come first: fillOperators selects an operator, and showRights needs a current tab.
    if (mainService() && mainService()->GetADOConnection()) {
        ScopedWait wait(QStringLiteral("正在进入授权模块...!"));
        fillTabs();
        fillOperators();
    }
    resize(900, 560);
}

void TFmOperatorEd::FormShow()
{
    TBaseFm::FormShow();
}

void TFmOperatorEd::fillOperators()
{
    // The current code is kept across the reload so the same operator is selected again, matched
    // ignoring case; when it is gone, e.g. after a deletion, the first operator is taken.
    const QString keep = current_;
    // Blocked so clearing and setCurrentItem do not call selectOperator; it is called once at the
    // end.
    const QSignalBlocker block(TvOperator);
    TvOperator->clear();
    for (const Row &r : OperatorRights(db(), logon().UserID).operators()) {
        auto *item = new QTreeWidgetItem(TvOperator, {u'[' + r.text(QStringLiteral("EmpNo")) + u']' + r.text(QStringLiteral("EmpName"))});
        item->setData(0, kCodeRole, r.text(QStringLiteral("EmpNo")));
        item->setData(0, kBitRole, r.value(QStringLiteral("posid")));
    }
    current_.clear();
    // With no operators the panes are cleared and current_ stays empty, so showRights, showStores
    // and grant do nothing.
    if (TvOperator->topLevelItemCount() == 0) {
        LabOperator->clear();
        TvRights->clear();
        TvStores->clear();
        return;
    }
    QTreeWidgetItem *chosen = TvOperator->topLevelItem(0);
    for (int i = 0; i < TvOperator->topLevelItemCount(); ++i)
        if (TvOperator->topLevelItem(i)->data(0, kCodeRole).toString().compare(keep, Qt::CaseInsensitive) == 0)
            chosen = TvOperator->topLevelItem(i);
    TvOperator->setCurrentItem(chosen);
    selectOperator(chosen->data(0, kCodeRole).toString());
}

void TFmOperatorEd::fillTabs()
{
    // Signals are blocked so removing and adding tabs does not run showRights on each change.
    const QSignalBlocker block(TabModules);
    while (TabModules->count() > 0) TabModules->removeTab(0);
    const RowSet rows = db().select(QStringLiteral("select ModuleId, MenuCName from ModuleList "
                                                   "where pflag = 4 and ParentId = 0 and bVisable = 1 order by ParentId, EqNo, ModuleId"));
    for (const Row &r : rows) {
        const int index = TabModules->addTab(r.text(QStringLiteral("MenuCName")));
        // The tab data holds the top-level ModuleId that showRights filters on.
        TabModules->setTabData(index, r.value(QStringLiteral("ModuleId")));
    }
    if (TabModules->count() > 0) TabModules->setCurrentIndex(0);
    // The bar is laid out before it is first shown; keep room for one row of tabs.
    TabModules->setMinimumHeight(qMax(TabModules->sizeHint().height(), fontMetrics().height() + 14));
}

void TFmOperatorEd::selectOperator(const QString &code)
{
    // Matching ignores case. The item is made current with signals blocked so currentItemChanged
    // does not call back into this method.
    current_ = code;
    for (int i = 0; i < TvOperator->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = TvOperator->topLevelItem(i);
        if (item->data(0, kCodeRole).toString().compare(code, Qt::CaseInsensitive) != 0) continue;
        if (TvOperator->currentItem() != item) {
            const QSignalBlocker block(TvOperator);
            TvOperator->setCurrentItem(item);
        }
        LabOperator->setText(item->text(0));
    }
    showRights();
    showStores();
}

void TFmOperatorEd::selectModuleTab(int moduleId)
{
    // Setting the index emits currentChanged, which reloads the rights tree; an unknown id changes
    // nothing.
    for (int i = 0; i < TabModules->count(); ++i)
        if (TabModules->tabData(i).toInt() == moduleId) TabModules->setCurrentIndex(i);
}

void TFmOperatorEd::showRights()
{
    TvRights->clear();
    oldPriv_.clear();
    // Nothing is shown until an operator is chosen and a tab exists; oldPriv_ is emptied with the
    // tree so grant never sees masks of another operator or tab.
    if (current_.isEmpty() || TabModules->currentIndex() < 0) return;
    ScopedWait wait(QStringLiteral("正在读取权限资料..."));
    const int top = TabModules->tabData(TabModules->currentIndex()).toInt();
    // The tab's module's children and grandchildren that offer bits.
    const RowSet rows = db().select(
        QStringLiteral("select ModuleId, MenuCName, popedom from ModuleList where pflag = 4 and bVisable = 1 "
                       "and popedom > 0 and MenuCName <> '-' and (ParentId = ? or ParentId in "
                       "(select ModuleId from ModuleList where ParentId = ?)) order by ParentId, EqNo, ModuleId"),
        {top, top});
    OperatorRights rights(db(), logon().UserID);
    for (const Row &r : rows) {
        const int id = int(r.integer(QStringLiteral("ModuleId")));
        const int offered = int(r.integer(QStringLiteral("popedom")));
        // held is the operator's stored mask for the module; it is recorded in oldPriv_ so grant
        // can keep the bits not shown.
        const int held = rights.rights(current_, id);
        oldPriv_.insert(id, held);
        auto *node = new QTreeWidgetItem(TvRights, {r.text(QStringLiteral("MenuCName"))});
        node->setData(0, kModuleRole, id);
        for (int i = 0; i < popedomCaptions().size(); ++i) {
            const int bit = 1 << i;
            // Only bits the module offers get a leaf. Example: offered 7 and held 5 give three
            // leaves, the first and third ticked.
            if (!(offered & bit)) continue;
            auto *leaf = new QTreeWidgetItem(node, {popedomCaptions()[i]});
            leaf->setData(0, kBitRole, bit);
            leaf->setFlags(leaf->flags() | Qt::ItemIsUserCheckable);
            leaf->setCheckState(0, (held & bit) ? Qt::Checked : Qt::Unchecked);
        }
    }
    TvRights->expandAll();
}

void TFmOperatorEd::showStores()
{
    TvStores->clear();
    if (current_.isEmpty()) return;
    // An operator without an Operator row is treated as chosen stores with none ticked.
    const auto op = db().selectOne(QStringLiteral("select bCkAcc, ckAcclst from Operator where lower(Userid) = lower(?)"), {current_});
    const bool all = op && op->flag(QStringLiteral("bCkAcc"));
    const QString list = op ? op->text(QStringLiteral("ckAcclst")) : QString();
    (all ? RbAllStores : RbChosenStores)->setChecked(true);
    TvStores->setEnabled(!all);
    auto *root = new QTreeWidgetItem(TvStores, {QStringLiteral("全部")});
    QHash<QString, QTreeWidgetItem *> byCode;
    const RowSet departs = db().select(QStringLiteral("select DepartId, CName from Depart where coalesce(bSys, 0) = 0 order by DepartId"));
    for (const Row &d : departs) {
        const QString code = d.text(QStringLiteral("DepartId"));
        // Parents are found by dropping the last three characters of the code.
        QTreeWidgetItem *parent = code.size() <= 3 ? root : byCode.value(code.left(code.size() - 3).toLower());
        const QStringList caption{u'[' + code + u']' + d.text(QStringLiteral("CName"))};
        // Depart ids are ordered, so a parent code, being a prefix, comes before its children; an
        // id whose parent is missing goes to the top level. Example: "001002" goes under "001",
        // and "001" under the root.
        auto *item = parent ? new QTreeWidgetItem(parent, caption) : new QTreeWidgetItem(TvStores, caption);
        item->setData(0, kCodeRole, code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        bool ticked = false;
        // When all stores are allowed nothing is ticked. The stored list is split on ';' and
        // compared ignoring case.
        if (!all)
            for (const QString &c : list.split(u';', Qt::SkipEmptyParts)) ticked = ticked || c.compare(code, Qt::CaseInsensitive) == 0;
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        // Keys are lower-cased to match the parent lookup above.
        byCode.insert(code.toLower(), item);
    }
    TvStores->expandAll();
}

void TFmOperatorEd::tickAll(bool on)
{
    // Only the bit leaves of the rights tree change; store ticks are left alone.
    for (int i = 0; i < TvRights->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = TvRights->topLevelItem(i);
        for (int j = 0; j < node->childCount(); ++j) node->child(j)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
}

QTreeWidgetItem *TFmOperatorEd::moduleItem(int moduleId) const
{
    // Searches only the modules of the current tab and gives nullptr for any other.
    for (int i = 0; i < TvRights->topLevelItemCount(); ++i)
        if (TvRights->topLevelItem(i)->data(0, kModuleRole).toInt() == moduleId) return TvRights->topLevelItem(i);
    return nullptr;
}

bool TFmOperatorEd::setBit(int moduleId, int bit, bool on)
{
    // Gives false when the module is not on the current tab or does not offer that bit.
    QTreeWidgetItem *node = moduleItem(moduleId);
    if (!node) return false;
    for (int j = 0; j < node->childCount(); ++j)
        if (node->child(j)->data(0, kBitRole).toInt() == bit) {
            node->child(j)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

bool TFmOperatorEd::setStoreTicked(const QString &code, bool on)
{
    // Walks the whole store tree depth-first and sets the first item whose code matches ignoring
    // case.
    for (QTreeWidgetItemIterator it(TvStores); *it; ++it)
        if ((*it)->data(0, kCodeRole).toString().compare(code, Qt::CaseInsensitive) == 0) {
            (*it)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

void TFmOperatorEd::grant()
{
    if (current_.isEmpty()) return;
    QMap<int, int> bits;
    for (int i = 0; i < TvRights->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = TvRights->topLevelItem(i);
        int value = 0;
        for (int j = 0; j < node->childCount(); ++j)
            if (node->child(j)->checkState(0) == Qt::Checked) value |= node->child(j)->data(0, kBitRole).toInt();
        // Bits the module no longer offers stay as they were stored.
        const int id = node->data(0, kModuleRole).toInt();
        int offered = 0;
        for (int j = 0; j < node->childCount(); ++j) offered |= node->child(j)->data(0, kBitRole).toInt();
        // Example: stored 133 (128 + 5), offered 7 and ticked 1 and 2: (133 & ~7) | 3 = 128 | 3 =
        // 131, so bit 128 survives.
        bits.insert(id, (oldPriv_.value(id) & ~offered) | value);
    }
    QStringList stores;
    // Only items with a code are taken, so the root is skipped; the ticks are sent even when all
    // stores is chosen, with that flag beside them.
    for (QTreeWidgetItemIterator it(TvStores); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked && !(*it)->data(0, kCodeRole).toString().isEmpty())
            stores << (*it)->data(0, kCodeRole).toString();
    OperatorRights rights(db(), logon().UserID);
    // If grant throws, the success box and the store setting are skipped and oldPriv_ stays;
    // otherwise oldPriv_ then holds what was stored, so a second grant starts from it.
    rights.grant(current_, bits);
    for (auto it = bits.cbegin(); it != bits.cend(); ++it) oldPriv_[it.key()] = it.value();
    // The success message comes before the store setting, whose failure is reported on its own.
    MsgokBox(QStringLiteral("系统访问授权成功!!!"));
    attempt([&] { rights.setStoreRooms(current_, RbAllStores->isChecked(), stores); },
            QStringLiteral("设置仓库权限失败,原因如下:\r\n"));
}

void TFmOperatorEd::addOperator()
{
    auto *dialog = new TfmAddOperator;
    // Kept alive past the modal close so the typed code can be read before deletion.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = dialog->showModal();
    const QString code = dialog->EdCode->text().trimmed();
    delete dialog;
    if (result != ModalOk) return;
    // current_ is set to the new code so fillOperators selects it.
    current_ = code;
    fillOperators();
}

void TFmOperatorEd::deleteOperator()
{
    if (current_.isEmpty()) return;
    // The logged-on operator cannot delete itself, case ignored.
    if (current_.compare(logon().UserID, Qt::CaseInsensitive) == 0) {
        MsgErrBox(QStringLiteral("当前用户正在使用中，不能删除!"));
        return;
    }
    if (MsgYesnoBox(QStringLiteral("确定删除[%1]号操作员吗?").arg(current_)) != MrYes) return;
    // Reloads only on success; the deleted code is then gone, so the first operator is selected.
    if (attempt([&] { OperatorRights(db(), logon().UserID).deleteOperator(current_); })) fillOperators();
}

void TFmOperatorEd::copyRights()
{
    auto *dialog = new TFmCopyPriv;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->showModal();
    delete dialog;
    // The copy may have targeted the operator shown, so its rights tree is read again.
    showRights();
}

void TFmOperatorEd::resetPassword()
{
    if (current_.isEmpty()) return;
    QString first, second;
    // Cancel at either prompt stops without change; the two entries must match exactly before
    // OperatorRights stores the new password.
    if (!IInteraction::instance().inputText(QStringLiteral("重设密码"), QStringLiteral("请输入[%1]的新密码").arg(current_), first, true))
        return;
    if (!IInteraction::instance().inputText(QStringLiteral("重设密码"), QStringLiteral("请再输入一次新密码"), second, true)) return;
    if (first != second) {
        MsgErrBox(QStringLiteral("两次密码不相同!"));
        return;
    }
    if (attempt([&] { OperatorRights(db(), logon().UserID).resetPassword(current_, first); }))
        MsginfoBox(QStringLiteral("密码已重设!"));
}

} // namespace storeroom
