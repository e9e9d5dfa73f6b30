/*
 * Dialogs for the account sets kept by AccountFile. TFmEntryPass checks the manager password held
 * by AccountSets::ManagerPassword and lets the user set or change it. TFmAccountMgr lists the sets
 * and shows the selected one in a form. It switches between browsing and a new or edit mode, held
 * in newMode_ and editMode_, and setMode enables the widgets that suit the current mode.
 * reloadList clears both flags and refills the list after a save, delete, restore or cancel
 * completes. Creating, removing, backing up and restoring sets is handed to AccountSetBuilder and
 * AccountSets, and their StoreroomErrors are shown in message boxes.
 */
#include "AccountForms.h"
#include "AdminWidgets.h"

#include "AccountBackup.h"
#include "AccountSetBuilder.h"
#include "AccountSets.h"
#include "AppHome.h"
#include "Interaction.h"
#include "IMainForm.h"
#include "MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace storeroom {

namespace {

// The server and login of one set carried over to another.
void takeServer(AccountSet &to, const AccountSet &from)
{
    to.server = from.server;
    to.checkMode = from.checkMode;
    to.logonName = from.logonName;
    to.password = from.password;
}

// Only the exact driver name QPSQL counts as PostgreSQL; any other value, including an empty one,
// is handled as a local set.
bool isPostgres(const QString &driver)
{
    return driver == QLatin1String("QPSQL");
}

} // namespace

// ---- TFmEntryPass -------------------------------------------------------------

TFmEntryPass::TFmEntryPass(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmEntryPass"));
    setWindowTitle(QStringLiteral("输入帐套密码"));
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    EdPasswd = new QLineEdit(this);
    EdPasswd->setObjectName(QStringLiteral("EdPasswd"));
    EdPasswd->setEchoMode(QLineEdit::Password);
    layout->addWidget(EdPasswd);
    LabHint = new QLabel(this);
    LabHint->setObjectName(QStringLiteral("LabHint"));
    layout->addWidget(LabHint);
    auto *buttons = new QHBoxLayout;
    QPushButton *ok = button(this, QStringLiteral("&O.确定"), QStringLiteral("BtnOk"));
    QPushButton *cancel = button(this, QStringLiteral("&C.取消"), QStringLiteral("BtnCancel"));
    QPushButton *change = button(this, QStringLiteral("&P.更改密码"), QStringLiteral("BtnChange"));
    ok->setDefault(true);
    // OK and Return only close with ModalOk; the password is checked afterwards in EntryPasswd,
    // not here.
    connect(ok, &QPushButton::clicked, this, [this] { closeWithResult(ModalOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithResult(ModalCancel); });
    connect(change, &QPushButton::clicked, this, [this] { guarded([this] { changePassword(); }); });
    connect(EdPasswd, &QLineEdit::returnPressed, this, [this] { closeWithResult(ModalOk); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(change);
    layout->addLayout(buttons);
    showHint();
    resize(320, 120);
}

// The hint is empty once a manager password is stored; otherwise it tells the user to set one with
// the change button first.
void TFmEntryPass::showHint()
{
    LabHint->setText(AccountSets::ManagerPassword().isSet() ? QString()
                                                            : QStringLiteral("[还没有帐套管理密码,请先按\"更改密码\"设置]"));
}

// The old password is asked for only when one is stored, then the new one twice. Cancelling any
// prompt, an empty first entry, a wrong old password or two different entries all return with the
// stored password unchanged.
void TFmEntryPass::changePassword()
{
    AccountSets::ManagerPassword stored;
    IInteraction &ui = IInteraction::instance();
    if (stored.isSet()) {
        QString old;
        if (!ui.inputText(QStringLiteral("提示"), QStringLiteral("===请输入旧密码==="), old, true)) return;
        if (!stored.accepts(old)) {
            MsgErrBox(QStringLiteral("旧密码不对，不能改密码!"));
            return;
        }
    }
    QString first, second;
    if (!ui.inputText(QStringLiteral("提示"), QStringLiteral("===输入新密码==="), first, true) || first.isEmpty()) return;
    if (!ui.inputText(QStringLiteral("提示"), QStringLiteral("===请再输入一次确认密码==="), second, true)) return;
    if (first != second) {
        MsgErrBox(QStringLiteral("输入的两次密码不一致,修改密码失败"));
        return;
    }
    stored.set(first);
    MsginfoBox(QStringLiteral("修改密码成功!"));
    // Refreshing here clears the "no password yet" hint as soon as the first password is saved.
    showHint();
}

// Delete-on-close is turned off so the same dialog can be shown again after it closes. The field
// is cleared each time so an earlier entry is never reused.
bool TFmEntryPass::EntryPasswd()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    EdPasswd->clear();
    showHint();
    if (showModal() != ModalOk) return false;
    // A fresh ManagerPassword is read at check time, so a password changed while this dialog was
    // open is the one compared.
    if (AccountSets::ManagerPassword().accepts(EdPasswd->text())) return true;
    MsginfoBox(QStringLiteral("密码不对!,不能进行帐套管理!!!"));
    return false;
}

// ---- TFmAccountMgr ---------------------------------------------------------------

TFmAccountMgr::TFmAccountMgr(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmAccountMgr"));
    setWindowTitle(QStringLiteral("帐套管理"));
    FisDialog = true;
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("帐套列表："), this));
    LstAccounts = new QListWidget(this);
    LstAccounts->setObjectName(QStringLiteral("LstAccounts"));
    left->addWidget(LstAccounts, 1);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    EdName = new QLineEdit(this);
    EdName->setObjectName(QStringLiteral("EdName"));
    CbDriver = new QComboBox(this);
    CbDriver->setObjectName(QStringLiteral("CbDriver"));
    CbDriver->addItem(QStringLiteral("SQLite (本机文件)"), QStringLiteral("QSQLITE"));
    CbDriver->addItem(QStringLiteral("PostgreSQL (服务器)"), QStringLiteral("QPSQL"));
    CbServer = new QComboBox(this);
    CbServer->setObjectName(QStringLiteral("CbServer"));
    CbServer->setEditable(true);
    auto *auth = new QGroupBox(QStringLiteral("验证模式"), this);
    auto *authLayout = new QHBoxLayout(auth);
    RbPeer = new QRadioButton(QStringLiteral("本机验证"), auth);
    RbPeer->setObjectName(QStringLiteral("RbPeer"));
    RbPassword = new QRadioButton(QStringLiteral("用户名及密码验证"), auth);
    RbPassword->setObjectName(QStringLiteral("RbPassword"));
    authLayout->addWidget(RbPeer);
    authLayout->addWidget(RbPassword);
    EdUser = new QLineEdit(this);
    EdUser->setObjectName(QStringLiteral("EdUser"));
    EdPasswd = new QLineEdit(this);
    EdPasswd->setObjectName(QStringLiteral("EdPasswd"));
    EdPasswd->setEchoMode(QLineEdit::Password);
    EdDbName = new QLineEdit(this);
    EdDbName->setObjectName(QStringLiteral("EdDbName"));
    CbShowAcc = new QCheckBox(QStringLiteral("登录时是否显示账套"), this);
    CbShowAcc->setObjectName(QStringLiteral("CbShowAcc"));
    form->addRow(QStringLiteral("账套名称："), EdName);
    form->addRow(QStringLiteral("数据库类型："), CbDriver);
    form->addRow(QStringLiteral("服务器："), CbServer);
    form->addRow(auth);
    form->addRow(QStringLiteral("登录用户名："), EdUser);
    form->addRow(QStringLiteral("登录密码："), EdPasswd);
    form->addRow(QStringLiteral("数据库名(文件)："), EdDbName);
    form->addRow(QString(), CbShowAcc);
    right->addLayout(form);
    auto *note = new QLabel(QStringLiteral("注意：SQLite 账套保存在程序目录; PostgreSQL 账套需要服务器及可建库的登录。"), this);
    note->setWordWrap(true);
    right->addWidget(note);

    auto *buttons = new QHBoxLayout;
    BtnNew = button(this, QStringLiteral("&N新建帐套"), QStringLiteral("BtnNew"));
    BtnEdit = button(this, QStringLiteral("&E修改帐套"), QStringLiteral("BtnEdit"));
    BtnSave = button(this, QStringLiteral("&S保存帐套"), QStringLiteral("BtnSave"));
    BtnCancel = button(this, QStringLiteral("&C取消"), QStringLiteral("BtnCancel"));
    BtnDelete = button(this, QStringLiteral("&D删除帐套"), QStringLiteral("BtnDelete"));
    BtnDemo = button(this, QStringLiteral("&I安装示例数据<-"), QStringLiteral("BtnDemo"));
    BtnRestore = button(this, QStringLiteral("&R从备份安装"), QStringLiteral("BtnRestore"));
    BtnBackup = button(this, QStringLiteral("&B备份帐套"), QStringLiteral("BtnBackup"));
    QPushButton *exit = button(this, QStringLiteral("&X退出"), QStringLiteral("BtnExit"));
    for (QPushButton *b : {BtnNew, BtnEdit, BtnSave, BtnCancel, BtnDelete}) buttons->addWidget(b);
    right->addLayout(buttons);
    auto *more = new QHBoxLayout;
    for (QPushButton *b : {BtnDemo, BtnRestore, BtnBackup, exit}) more->addWidget(b);
    right->addLayout(more);
    right->addStretch(1);
    layout->addLayout(right, 2);

    // A list selection loads a set only while browsing; in new or edit mode the form keeps what is
    // being typed.
    connect(LstAccounts, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        if (!newMode_ && !editMode_) guarded([this, name] { showAccount(name); });
    });
    connect(EdName, &QLineEdit::textEdited, this, [this](const QString &text) {
        // For a new PostgreSQL set the database name follows the set name as it is typed.
        // textEdited fires only on user edits, so setText calls elsewhere do not trigger it.
        if (newMode_ && isPostgres(CbDriver->currentData().toString())) EdDbName->setText(text);
    });
    // Login name and password can be typed only when password authentication is chosen and a set
    // is being created or edited.
    connect(RbPassword, &QRadioButton::toggled, this, [this](bool on) {
        EdUser->setEnabled(on && (newMode_ || editMode_));
        EdPasswd->setEnabled(on && (newMode_ || editMode_));
    });
    connect(BtnNew, &QPushButton::clicked, this, [this] { newAccount(); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { editAccount(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { guarded([this] { save(false); }); });
    // The demo button runs the same save as the Save button, but asks for the demo data.
    connect(BtnDemo, &QPushButton::clicked, this, [this] { guarded([this] { save(true); }); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { guarded([this] { deleteAccount(); }); });
    connect(BtnRestore, &QPushButton::clicked, this, [this] { guarded([this] { restoreFromBackup(); }); });
    connect(BtnBackup, &QPushButton::clicked, this, [this] { guarded([this] { backupAccount(); }); });
    connect(exit, &QPushButton::clicked, this, [this] { closeWithResult(ModalOk); });
    // Filling the list also calls setMode(false), so the form starts read-only.
    reloadList();
    resize(760, 420);
}

void TFmAccountMgr::AccountList()
{
    // As in EntryPasswd, the form survives being closed, and the caller is left to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    showModal();
}

void TFmAccountMgr::setMode(bool editing)
{
    // The editing widgets follow the mode; the lines below then override parts of this for edit
    // mode and for the login fields.
    for (QWidget *w : std::initializer_list<QWidget *>{EdName, CbDriver, CbServer, RbPeer, RbPassword, EdDbName, CbShowAcc,
                                                        BtnSave, BtnCancel, BtnDemo})
        w->setEnabled(editing);
    // The name and place of an existing set stay as they are.
    if (editMode_) {
        EdName->setEnabled(false);
        CbDriver->setEnabled(false);
        EdDbName->setEnabled(false);
        BtnDemo->setEnabled(false);
    }
    // The login fields also require password authentication, matching the RbPassword toggle
    // handler.
    EdUser->setEnabled(editing && RbPassword->isChecked());
    EdPasswd->setEnabled(editing && RbPassword->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{BtnNew, BtnEdit, LstAccounts, BtnRestore, BtnBackup}) w->setEnabled(!editing);
    // Edit, Backup and Delete need at least one listed set. Delete is in neither list above, so
    // these lines alone decide it.
    BtnEdit->setEnabled(!editing && LstAccounts->count() > 0);
    BtnBackup->setEnabled(!editing && LstAccounts->count() > 0);
    BtnDelete->setEnabled(!editing && LstAccounts->count() > 0);
}

void TFmAccountMgr::reloadList(const QString &select)
{
    // Clearing both flags first abandons any pending new or edit.
    newMode_ = editMode_ = false;
    // Blocking signals stops clear and setCurrentRow from calling showAccount through
    // currentTextChanged; the chosen set is shown explicitly below instead.
    const QSignalBlocker block(LstAccounts);
    LstAccounts->clear();
    try {
        // If reading fails the list stays empty, and the branch below clears the form.
        LstAccounts->addItems(AccountFile().names(false));
    } catch (const StoreroomError &) {
        MsgErrBox(QStringLiteral("读取账套文件失败!"));
    }
    // The row named by select is chosen when present; otherwise, including the default empty name,
    // row 0 is used. If names repeat, the last match wins.
    int row = 0;
    for (int i = 0; i < LstAccounts->count(); ++i)
        if (LstAccounts->item(i)->text() == select) row = i;
    if (LstAccounts->count() > 0) {
        LstAccounts->setCurrentRow(row);
        showAccount(LstAccounts->item(row)->text());
    } else {
        for (QLineEdit *e : {EdName, EdUser, EdPasswd, EdDbName}) e->clear();
    }
    setMode(false);
}

void TFmAccountMgr::showAccount(const QString &name)
{
    // An empty name, as sent when the list is cleared, leaves the form as it is.
    if (name.isEmpty()) return;
    const AccountSet set = AccountFile().read(name);
    EdName->setText(set.name);
    // findData returns -1 for an unknown driver, so qMax falls back to the first entry, SQLite.
    CbDriver->setCurrentIndex(qMax(0, CbDriver->findData(set.driver)));
    // A server not yet in the drop-down is added so it can be picked again; an empty server is
    // never added.
    if (CbServer->findText(set.server) < 0 && !set.server.isEmpty()) CbServer->addItem(set.server);
    CbServer->setCurrentText(set.server);
    (set.checkMode > 0 ? RbPassword : RbPeer)->setChecked(true);
    EdUser->setText(set.logonName);
    EdPasswd->setText(set.password);
    EdDbName->setText(set.dbName);
    CbShowAcc->setChecked(set.showAcc);
}

void TFmAccountMgr::newAccount()
{
    // A new set starts with empty text fields, the first driver (SQLite), password authentication
    // and shown at login.
    for (QLineEdit *e : {EdName, EdUser, EdPasswd, EdDbName}) e->clear();
    CbDriver->setCurrentIndex(0);
    CbServer->setCurrentText(QString());
    RbPassword->setChecked(true);
    CbShowAcc->setChecked(true);
    newMode_ = true;
    setMode(true);
    EdName->setFocus();
}

void TFmAccountMgr::editAccount()
{
    // With an empty list there is nothing to edit, so the form stays in browse mode.
    if (LstAccounts->count() == 0) return;
    editMode_ = true;
    setMode(true);
}

void TFmAccountMgr::cancel()
{
    // Cancelling rereads the file, which discards typed values and keeps the same set selected
    // when there is one.
    const QString current = LstAccounts->currentItem() ? LstAccounts->currentItem()->text() : QString();
    reloadList(current);
}

AccountSet TFmAccountMgr::gather() const
{
    // Text fields are trimmed, except the password. With peer authentication (checkMode 0) the
    // login name and password come back empty even if their fields still hold text.
    AccountSet set;
    set.name = EdName->text().trimmed();
    set.driver = CbDriver->currentData().toString();
    set.server = CbServer->currentText().trimmed();
    set.checkMode = RbPassword->isChecked() ? 1 : 0;
    set.logonName = set.checkMode ? EdUser->text().trimmed() : QString();
    set.password = set.checkMode ? EdPasswd->text() : QString();
    set.dbName = EdDbName->text().trimmed();
    set.showAcc = CbShowAcc->isChecked();
    return set;
}

bool TFmAccountMgr::checkFields()
{
    // The name is required for every driver. PostgreSQL also needs a server, a database name and,
    // with password authentication, a login name; for example, a SQLite set with only a name
    // passes.
    const AccountSet set = gather();
    if (set.name.isEmpty()) {
        MsgErrBox(QStringLiteral("请输入账套名称!"));
        return false;
    }
    if (isPostgres(set.driver)) {
        if (set.checkMode && set.logonName.isEmpty()) {
            MsgErrBox(QStringLiteral("请输入登录用户名!"));
            return false;
        }
        if (set.server.isEmpty()) {
            MsgErrBox(QStringLiteral("请输入服务器名称!"));
            return false;
        }
        if (set.dbName.isEmpty()) {
            MsgErrBox(QStringLiteral("请输入数据库名称!"));
            return false;
        }
    }
    return true;
}

void TFmAccountMgr::save(bool demo)
{
    // In edit mode only the server, authentication, login and show-at-login flag come from the
    // form. Name, driver and database name stay as stored, matching the fields setMode disables
    // for editing.
    if (editMode_) {
        if (!checkFields()) return;
        // The stored set is looked up by the name field, which is disabled while editing and so
        // still holds the stored name.
        AccountSet set = AccountFile().read(EdName->text().trimmed());
        const AccountSet typed = gather();
        takeServer(set, typed);
        set.showAcc = typed.showAcc;
        AccountFile file;
        file.write(set);
        reloadList(set.name);
        return;
    }
    // A failed check returns without reloading, so the form stays in new mode and the input can be
    // corrected.
    if (!newMode_ || !checkFields()) return;
    AccountSet set = gather();
    AccountFile file;
    QString where;
    {
        // The error path ends the wait before showing its message box; on success the inner braces
        // close the wait scope before the success box.
        ScopedWait wait(QStringLiteral("正在安装数据库, 请稍候..."));
        try {
            where = AccountSetBuilder::create(file, set, {demo, {}});
        } catch (const StoreroomError &e) {
            wait.end();
            MsgErrBox(QStringLiteral("安装数据库失败,原因如下:\r") + e.message());
            return;
        }
    }
    // where is the text returned by AccountSetBuilder::create and is shown under the success line.
    MsgokBox(QStringLiteral("创建账套成功!\r") + where);
    reloadList(set.name);
}

void TFmAccountMgr::deleteAccount()
{
    const QString name = EdName->text().trimmed();
    if (name.isEmpty()) return;
    // The first question confirms removal; the second decides whether the database is dropped as
    // well. Errors are reported, and the list is reloaded in either case.
    if (MsgYesnoBox(QStringLiteral("确定要删除[%1]账套吗?").arg(name)) != MrYes) return;
    const bool dropDatabase = MsgYesnoBox(QStringLiteral("是否连数据库一起删除?")) == MrYes;
    AccountFile file;
    try {
        ScopedWait wait(QStringLiteral("正在删除数据库..."));
        AccountSets::remove(file, name, dropDatabase);
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("删除数据[%1]失败!\r").arg(name) + e.message());
    }
    reloadList();
}

namespace {

// Copies the PostgreSQL server and login of the shown set (else of the first
// PostgreSQL set) into target; false when there is none.
bool takeServerOf(AccountSet server, AccountSet &target)
{
    // For a set that is not PostgreSQL, sets are scanned in file order and the first PostgreSQL
    // one is used. For example, with SQLite shown and the file listing A (SQLite) then B
    // (PostgreSQL), B's server and login are copied. server is a copy, so the caller's set is
    // untouched.
    if (!isPostgres(server.driver)) {
        const AccountFile file;
        server = AccountSet();
        for (const QString &name : file.names(false)) {
            const AccountSet set = file.read(name);
            if (isPostgres(set.driver)) {
                server = set;
                break;
            }
        }
        if (!isPostgres(server.driver)) return false;
    }
    target.driver = server.driver;
    takeServer(target, server);
    return true;
}

} // namespace

void TFmAccountMgr::restoreFromBackup()
{
    IInteraction &ui = IInteraction::instance();
    const QString backup = ui.openFileName(QStringLiteral("选择备份文件"), AppHome::path(),
                                           QStringLiteral("账套备份 (*.bak *.db *.dump);;所有文件 (*)"));
    if (backup.isEmpty()) return;
    QString name;
    if (!ui.inputText(QStringLiteral("从备份安装"), QStringLiteral("请输入新账套名称"), name, false) || name.trimmed().isEmpty())
        return;
    AccountSet target;
    target.name = name.trimmed();
    target.showAcc = true;
    bool overwrite = false;
    // An existing name needs confirmation and turns on overwrite. A new name from a PostgreSQL
    // backup needs a server and a database name. Any other backup goes ahead with only the name
    // and show-at-login set here.
    if (AccountFile().contains(target.name)) {
        if (MsgYesnoBox(QStringLiteral("账套[%1]已经存在,用备份覆盖它吗?").arg(target.name)) != MrYes) return;
        overwrite = true;
    } else if (AccountBackup::kindOf(backup) == AccountBackup::Kind::PostgreSQL) {
        // A new database beside the others on the server.
        if (!takeServerOf(gather(), target)) {
            MsgErrBox(QStringLiteral("这是PostgreSQL账套的备份,需要一个PostgreSQL服务器:请先新建一个PostgreSQL账套,"
                                     "或在列表中选中一个,再从备份安装"));
            return;
        }
        // The suggested database name is the set name in lower case when the builder accepts it,
        // else empty; the user can still change it.
        QString dbName = AccountSetBuilder::isValidDatabaseName(target.name) ? target.name.toLower() : QString();
        if (!ui.inputText(QStringLiteral("从备份安装"), QStringLiteral("请输入新数据库名称(字母、数字和下划线)"), dbName, false)
            || dbName.trimmed().isEmpty())
            return;
        target.dbName = dbName.trimmed();
    }
    AccountFile file;
    QString where;
    QStringList notes;
    {
        ScopedWait wait(QStringLiteral("正在安装数据库, 请稍候..."));
        try {
            where = AccountSets::restore(file, backup, target, overwrite, &notes);
        } catch (const StoreroomError &e) {
            wait.end();
            MsgErrBox(QStringLiteral("安装数据库失败,原因如下:\r") + e.message());
            return;
        }
    }
    QString text = QStringLiteral("安装数据库成功\r") + where;
    // Each note that restore filled in is added on its own line under the location.
    for (const QString &note : std::as_const(notes)) text += u'\r' + note;
    MsgokBox(text);
    reloadList(target.name);
}

void TFmAccountMgr::backupAccount()
{
    // Only the name field is used, so the set shown in the form is the one backed up.
    const QString name = EdName->text().trimmed();
    if (name.isEmpty()) return;
    const QString file = IInteraction::instance().saveFileName(QStringLiteral("备份文件"), AppHome::path(),
                                                               QStringLiteral("账套备份 (*.bak)"));
    if (file.isEmpty()) return;
    ScopedWait wait(QStringLiteral("正在备份账套, 请稍候..."));
    try {
        // The save dialog has asked about an existing file already.
        AccountSets::backup(AccountFile(), name, file, true);
    } catch (const StoreroomError &e) {
        wait.end();
        MsgErrBox(QStringLiteral("备份失败,原因如下:\r") + e.message());
        return;
    }
    // The wait is ended before the info box so it does not stay up while the message is read.
    wait.end();
    MsginfoBox(QStringLiteral("账套[%1]已备份到:\r%2").arg(name, file));
}

} // namespace storeroom
