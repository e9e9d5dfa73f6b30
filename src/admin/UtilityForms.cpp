/*
 * Small utility windows: a lock screen that cannot be closed until the logged-on user's password
 * is typed, a password-change dialog (also used for the first login of a new account set), an
 * about box and a usage flow chart. The flow chart's buttons open modules by key after an optional
 * right check. Passwords are checked with passwordAccepted against logon().Password, and a
 * successful change writes the new value back there, so later checks use it. LockFrm, ChangePasswd
 * and ShowAbout turn off delete-on-close before showModal, so the object still exists when its
 * state is read after the modal run.
 */
#include "UtilityForms.h"
#include "AdminWidgets.h"

#include "Database.h"
#include "HelpWindow.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MessageBoxes.h"
#include "OperatorPasswords.h"
#include "OperatorRights.h"
#include "ProgramVersion.h"
#include "SchemaUpgrade.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace storeroom {

namespace {

// Masks input and caps it at 64 characters, for every password field below.
QLineEdit *maskedEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 35;")); // "#"
    e->setMaxLength(64);
    return e;
}

} // namespace

// ---- TFmLock ---------------------------------------------------------------

TFmLock::TFmLock(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmLock"));
    setWindowTitle(QStringLiteral("系统已锁定,请在下面密码输入区输入密码解锁"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    FisDialog = true;
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("输入密码："), this));
    EdPasswd = maskedEdit(this, QStringLiteral("EdPasswd"));
    layout->addWidget(EdPasswd, 1);
    QPushButton *ok = button(this, QStringLiteral("&O确定"), QStringLiteral("BtnOk"));
    ok->setDefault(true);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(EdPasswd, &QLineEdit::returnPressed, this, [this] { confirm(); });
    resize(460, 80);
}

void TFmLock::LockFrm()
{
    setWindowTitle(QStringLiteral("程序已锁定,请输入密码解除锁定状态"));
    // The object must survive each modal run, because the loop shows it again and reads bclose_
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A refused close ends one modal run; the lock simply shows again.
    while (!bclose_) showModal();
}

void TFmLock::confirm()
{
    // bclose_ is set before closing, so closeEvent lets this close through.
    if (passwordAccepted(logon().Password, EdPasswd->text())) {
        bclose_ = true;
        closeWithResult(ModalOk);
        return;
    }
    MsgErrBox(QStringLiteral("密码不对,请再想一想! \r:)D"));
    EdPasswd->setFocus();
}

void TFmLock::closeEvent(QCloseEvent *event)
{
    // Every close is refused until the password is accepted, whether it comes from the title bar
    // or elsewhere.
    if (!bclose_) {
        event->ignore();
        return;
    }
    TBaseFm::closeEvent(event);
}

bool TFmLock::handleKey(QWidget *focus, QKeyEvent *event)
{
    // Returning true consumes Escape, so it cannot dismiss the lock; other keys go to the base
    // handler.
    if (event->key() == Qt::Key_Escape) return true;
    return TBaseFm::handleKey(focus, event);
}

// ---- TFmChangePasswd ----------------------------------------------------------

TFmChangePasswd::TFmChangePasswd(bool firstLogin, QWidget *parent) : TBaseFm(parent), firstLogin_(firstLogin)
{
    setObjectName(QStringLiteral("FmChangePasswd"));
    setWindowTitle(firstLogin ? QStringLiteral("设置新密码") : QStringLiteral("更改密码"));
    setWindowFlags(Qt::Tool);
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    if (firstLogin)
        layout->addWidget(new QLabel(QStringLiteral("这是新账套的第一次登录,请为系统管理员设置密码。"), this));
    auto *grid = new QGridLayout;
    EdOldPasswd = maskedEdit(this, QStringLiteral("EdOldPasswd"));
    EdNewPasswd = maskedEdit(this, QStringLiteral("EdNewPasswd"));
    EdConfirmPasswd = maskedEdit(this, QStringLiteral("EdConfirmPasswd"));
    int row = 0;
    if (!firstLogin) {
        grid->addWidget(new QLabel(QStringLiteral("旧密码："), this), row, 0);
        grid->addWidget(EdOldPasswd, row++, 1);
    } else {
        // On first login the old password is neither shown nor checked.
        EdOldPasswd->hide();
    }
    grid->addWidget(new QLabel(QStringLiteral("新密码："), this), row, 0);
    grid->addWidget(EdNewPasswd, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("确认密码："), this), row, 0);
    grid->addWidget(EdConfirmPasswd, row++, 1);
    layout->addLayout(grid);
    layout->addLayout(commandRow(QStringLiteral("&O确定"), QStringLiteral("BtnOk"), [this] { confirm(); }));
    resize(340, firstLogin ? 170 : 150);
}

bool TFmChangePasswd::ChangePasswd()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    showModal();
    // True only after changeOwnPassword has succeeded.
    return changed_;
}

void TFmChangePasswd::confirm()
{
    LogonInfo &info = logon();
    // Checks run in order: user id, the old password (except on first login), new equal to
    // confirm, then an empty new password, which first login refuses and otherwise needs a Yes.
    if (info.UserID.isEmpty()) {
        MsgErrBox(QStringLiteral("取得用户ID失败!"));
        return;
    }
    if (!firstLogin_ && !passwordAccepted(info.Password, EdOldPasswd->text())) {
        MsgErrBox(QStringLiteral("旧密码不对!"));
        return;
    }
    if (EdNewPasswd->text() != EdConfirmPasswd->text()) {
        MsgErrBox(QStringLiteral("新密码与确认密码不相同,不能进行密码更改!"));
        return;
    }
    if (EdNewPasswd->text().isEmpty()) {
        if (firstLogin_) {
            MsgErrBox(QStringLiteral("新账套的管理员密码不能为空!"));
            return;
        }
        if (MsgYesnoBox(QStringLiteral("密码为空!,确认不需要密码了吗?")) != MrYes) return;
    }
    try {
        // The returned value replaces the logged-on password. On first login the old password is
        // passed empty.
        info.Password = changeOwnPassword(db(), info.UserID, info.Password,
                                          firstLogin_ ? QString() : EdOldPasswd->text(), EdNewPasswd->text());
        changed_ = true;
        MsginfoBox(QStringLiteral("密码更改成功!"));
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("更改密码失败,出错信息如下:\r") + e.message());
        // A first login keeps the dialog open for another try; otherwise a failure closes it with
        // ModalCancel.
        if (firstLogin_) return;
    }
    closeWithResult(changed_ ? ModalOk : ModalCancel);
}

// ---- TFmAbout ------------------------------------------------------------------

TFmAbout::TFmAbout(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Tool);
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("岚帆仓库管理系统 v 2020.5.0"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *picture = new QLabel(QStringLiteral("仓"), this);
    QFont pf = picture->font();
    pf.setPointSize(pf.pointSize() + 28);
    picture->setFont(pf);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("color: white; background: #2E7D32; border-radius: 12px;"));
    picture->setFixedSize(96, 96);
    layout->addWidget(picture, 0, Qt::AlignCenter);
    for (const QString &line : {QStringLiteral("程序版本 %1, 账套结构版本 %2").arg(programVersion()).arg(SchemaUpgrade::currentVersion()),
                                QStringLiteral("岚帆软件工作室"), QStringLiteral("酒店及餐饮仓库管理"),
                                QStringLiteral("本程序在 Linux 上以 Qt 运行, 数据保存在 SQLite 或 PostgreSQL")}) {
        auto *label = new QLabel(line, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    QPushButton *ok = button(this, QStringLiteral("&O确定"), QStringLiteral("BtnOk"));
    connect(ok, &QPushButton::clicked, this, [this] { closeWithResult(ModalOk); });
    layout->addWidget(ok, 0, Qt::AlignCenter);
    resize(420, 300);
}

bool TFmAbout::ShowAbout()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // True only when the dialog was closed with OK.
    return showModal() == ModalOk;
}

// ---- TFmFlowChar ---------------------------------------------------------------

namespace {

// number ties together the label "LabStep<n>", the button "BtnStep<n>" and runStep's lookup. Setup
// steps use 1–7 and daily steps 11–17, so the two tables never share a number.
struct FlowStep {
    int number;
    const char *label;
    const char *button;
    const char *rightClass; // empty: no right test here (the module opening makes its own)
    const char *moduleKey;  // empty: the password change
};

// Only step 7 has an empty module key, so it runs the password change instead of opening a module.
const FlowStep kSetupSteps[] = {
    {1, "第一步:清库,清库后设置公司信息,完成(1,2,3步)设置,并启用系统.", "(1)设置...", "TFmSetting", "ModuleEdMgr.bpl;TFmSetting"},
    {2, "第二步:设置部门及仓库.", "(2)设置...", "TFmDepart", "Baseinfo.bpl;TFmDepart"},
    {3, "第三步:设置供应商资料.", "(3)设置...", "TFmProvider", "Baseinfo.bpl;TFmProvider"},
    {4, "第四步:物品编码", "(4)设置...", "TFmGoods", "Baseinfo.bpl;TFmGoods"},
    {5, "第五步:增加操作员", "(5)设置...", "TFmEmployees", "Baseinfo.bpl;TFmEmployees"},
    {6, "第六步:操作员授权", "(6)设置...", "TFmOperatorEd", "ModuleEdMgr.bpl;TFmOperatorEd"},
    {7, "第七步:更改密码", "(7)设置...", "", ""},
};

const FlowStep kDailySteps[] = {
    {11, "(1) 入库", "(1)操作...", "", "stockmgr.bpl;TFmStockIn"},
    {12, "(2) 出库", "(2)操作...", "", "stockmgr.bpl;TFmStockOut"},
    {13, "(3) 直拨", "(3)操作...", "", "stockmgr.bpl;TFmStockQum"},
    {14, "(4) 调拨", "(4)操作...", "", "stockmgr.bpl;TFmStockMove"},
    {15, "(5) 盘点", "(5)操作...", "", "stockmgr.bpl;TFmStockCheck"},
    {16, "(6) 退货", "(6)操作...", "", "stockmgr.bpl;TFmStockRtn"},
    {17, "(7) 库存", "(7)操作...", "", "stockmgr.bpl;TFmGoodsStock"},
};

} // namespace

TFmFlowChar::TFmFlowChar(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmFlowChar"));
    setWindowTitle(QStringLiteral("如何使用"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("使用流程:"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    // Each label gets this window as event filter for hover colouring, and each button calls
    // runStep with its number. Column 2 stretches so the label and button stay packed to the left.
    auto group = [this, layout](const QString &caption, const auto &steps) {
        auto *box = new QGroupBox(caption, this);
        auto *grid = new QGridLayout(box);
        int row = 0;
        for (const FlowStep &s : steps) {
            auto *label = new QLabel(QString::fromUtf8(s.label), box);
            label->setObjectName(QStringLiteral("LabStep%1").arg(s.number));
            label->installEventFilter(this);
            QPushButton *b = button(box, QString::fromUtf8(s.button), QStringLiteral("BtnStep%1").arg(s.number));
            const int number = s.number;
            connect(b, &QPushButton::clicked, this, [this, number] { guarded([this, number] { runStep(number); }); });
            grid->addWidget(label, row, 0);
            grid->addWidget(b, row++, 1);
        }
        grid->setColumnStretch(2, 1);
        layout->addWidget(box);
    };
    group(QStringLiteral("(一)基本操作:"), kSetupSteps);
    group(QStringLiteral("(二)日常操作:"), kDailySteps);
    QPushButton *help = button(this, QStringLiteral("帮助文档"), QStringLiteral("BtnHelp"));
    connect(help, &QPushButton::clicked, this, [this] {
        // A document of the hotel's own in the app folder wins; else the help pages we ship.
        const QString path = function() ? QDir(function()->GetAppPath()).filePath(QStringLiteral("仓库使用说明.doc")) : QString();
        if (!path.isEmpty() && QFileInfo::exists(path)) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        else HelpWindow::showPage(QString::fromLatin1(HelpPages::index));
    });
    layout->addWidget(help, 0, Qt::AlignRight);
    layout->addStretch(1);
}

// Looks the number up in both tables; a number found in neither does nothing. A right check with
// Priv::Run happens only when the step names a right class.
void TFmFlowChar::runStep(int step)
{
    auto run = [this](const FlowStep &s) {
        const QString key = QString::fromUtf8(s.moduleKey);
        if (key.isEmpty()) {
            if (function()) function()->ChangePasswd();
            return;
        }
        const QString rightClass = QString::fromUtf8(s.rightClass);
        if (!rightClass.isEmpty() && !HasRight(Priv::Run, rightClass)) {
            MsgErrBox(QStringLiteral("无权限,请联系管理员."));
            return;
        }
        OpenModule(key);
    };
    for (const FlowStep &s : kSetupSteps)
        if (s.number == step) run(s);
    for (const FlowStep &s : kDailySteps)
        if (s.number == step) run(s);
}

bool TFmFlowChar::eventFilter(QObject *watched, QEvent *event)
{
    // Only the step labels react, turning blue on enter and black on leave. The event is always
    // passed on to the base filter, so hovering is never swallowed.
    if (auto *label = qobject_cast<QLabel *>(watched); label && label->objectName().startsWith(QLatin1String("LabStep"))) {
        if (event->type() == QEvent::Enter) label->setStyleSheet(QStringLiteral("color: blue;"));
        if (event->type() == QEvent::Leave) label->setStyleSheet(QStringLiteral("color: black;"));
    }
    return TBaseFm::eventFilter(watched, event);
}

} // namespace storeroom
