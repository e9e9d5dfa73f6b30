/*
 * Decides before the login whether the account file holds a set to log into and, while it does
 * not, offers the demo set, a new set or leaving. accountFileState classifies the file and
 * accountFileProblem turns that state into the dialog's first line. FirstRunDialog returns its
 * Choice through done(), and ensureAccountSet moves an unusable file aside, runs the external
 * account-set tool for the choice, and then checks the file again. The loop ends on Ready, on any
 * result other than the two create choices, or when the tool is not executable.
 */
#include "FirstRun.h"

#include "AccountFile.h"
#include "AppHome.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace storeroom {

AccountFileState accountFileState(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) return AccountFileState::Missing;
    QFile file(path);
    // The order matters: a missing path is Missing before anything is opened, and a directory or a
    // file that cannot be opened is Unreadable before AccountFile parses it; only a readable file
    // reaches names(false), where an empty list means NoAccountSet.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return AccountFileState::Unreadable;
    return AccountFile(path).names(false).isEmpty() ? AccountFileState::NoAccountSet : AccountFileState::Ready;
}

QString accountFileProblem(AccountFileState state, const QString &path)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (state) {
    case AccountFileState::Missing:
        return QStringLiteral("还没有建立账套(没有账套文件 %1)。").arg(name);
    case AccountFileState::Unreadable:
        return QStringLiteral("账套文件 %1 无法读取(不是普通文件或没有读取权限)。").arg(name);
    case AccountFileState::NoAccountSet:
        return QStringLiteral("账套文件 %1 中没有账套。").arg(name);
    case AccountFileState::Ready:
        // Ready has no problem to describe and falls through to the empty string.
        break;
    }
    return {};
}

FirstRunDialog::FirstRunDialog(const QString &problem, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("岚帆仓库管理系统 - 建立账套"));
    auto *layout = new QVBoxLayout(this);
    auto *problemLabel = new QLabel(problem, this);
    problemLabel->setObjectName(QStringLiteral("Problem"));
    problemLabel->setWordWrap(true);
    QFont bold = problemLabel->font();
    bold.setBold(true);
    problemLabel->setFont(bold);
    auto *offer = new QLabel(
        QStringLiteral("登录前需要一个账套(一家公司的帐)。\n\n"
                       "· 演示账套:带有仓库、物品、供应商和一天的示例单据,可以马上试用;"
                       "操作员 admin,密码为空。\n"
                       "· 新建账套:空的账套,单机使用 SQLite,多台电脑共用时选 PostgreSQL;"
                       "第一次登录时为管理员设置密码。"),
        this);
    offer->setWordWrap(true);
    layout->addWidget(problemLabel);
    layout->addWidget(offer);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *demo = buttons->addButton(QStringLiteral("建立演示账套(&D)"), QDialogButtonBox::AcceptRole);
    demo->setObjectName(QStringLiteral("BtnDemo"));
    QPushButton *create = buttons->addButton(QStringLiteral("新建账套(&N)..."), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("BtnNew"));
    QPushButton *leave = buttons->addButton(QStringLiteral("退出(&X)"), QDialogButtonBox::RejectRole);
    leave->setObjectName(QStringLiteral("BtnLeave"));
    // done() with the enum value makes exec return that value, so ensureAccountSet tells the two
    // AcceptRole buttons apart by the number and not by the role.
    connect(demo, &QPushButton::clicked, this, [this] { done(CreateDemo); });
    connect(create, &QPushButton::clicked, this, [this] { done(CreateNew); });
    connect(leave, &QPushButton::clicked, this, [this] { done(Leave); });
    layout->addWidget(buttons);
    demo->setDefault(true);
    demo->setFocus();
    resize(520, sizeHint().height());
}

namespace {

// Keeps a file the tool would otherwise write over (unreadable, or holding
// no account set but something else) under a dated name beside it.
bool keepAside(const QString &path, QString &keptAs)
{
    const QFileInfo info(path);
    // A missing path or an empty regular file is left in place and keptAs stays empty, which tells
    // the caller that nothing was moved. Any other file is renamed with a suffix of the current
    // time to the second; if rename fails, the result is false.
    if (!info.exists() || (info.isFile() && info.size() == 0)) return true;
    keptAs = path + QStringLiteral(".") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QDir().rename(path, keptAs);
}

// Runs the account-set tool and waits for it; false with the reason.
bool runTool(const QString &toolPath, const QStringList &arguments, QString &failure)
{
    QProcess tool;
    tool.setWorkingDirectory(AppHome::path());
    tool.start(toolPath, QStringList{QStringLiteral("--home"), AppHome::path()} + arguments);
    if (!tool.waitForStarted()) {
        failure = QStringLiteral("无法启动账套建立工具 %1: %2").arg(toolPath, tool.errorString());
        return false;
    }
    // Waits with no time limit, because the tool may keep its own dialog open for as long as the
    // user likes.
    tool.waitForFinished(-1);
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0) return true;
    // A crash or a nonzero exit makes the tool's standard error the failure text; when that is
    // empty the result is false with no text, which the loop treats as a cancelled choice.
    failure = QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
    return false;
}

} // namespace

bool ensureAccountSet(const QString &toolPath)
{
    const QString path = AccountFile::defaultPath();
    // Each pass reads the file state again, so a tool run that produced a set ends the loop at the
    // top with true.
    for (;;) {
        const AccountFileState state = accountFileState(path);
        if (state == AccountFileState::Ready) return true;
        FirstRunDialog offer(accountFileProblem(state, path));
        const int choice = IInteraction::instance().execDialog(&offer, [&offer] { return offer.exec(); });
        if (choice != FirstRunDialog::CreateDemo && choice != FirstRunDialog::CreateNew) return false;
        // The tool is checked before anything is renamed, so a missing tool leaves the existing
        // file untouched.
        if (!QFileInfo(toolPath).isExecutable()) {
            MsgErrBox(QStringLiteral("找不到账套建立工具 %1,请重新安装本程序。").arg(toolPath));
            return false;
        }
        QString keptAs;
        if (!keepAside(path, keptAs)) {
            MsgErrBox(QStringLiteral("无法把账套文件 %1 改名保存,没有建立账套。").arg(path));
            // A file that cannot be moved aside brings the offer back instead of ending the
            // program.
            continue;
        }
        if (!keptAs.isEmpty()) MsginfoBox(QStringLiteral("原来的账套文件已改名保存为 %1。").arg(keptAs));
        QString failure;
        bool ok;
        if (choice == FirstRunDialog::CreateDemo) {
            // Only the demo set gets a wait message, since it is built without a dialog; the
            // new-set path shows the tool's own dialog instead.
            IInteraction::instance().beginWait(QStringLiteral("正在建立演示账套,请稍候..."));
            ok = runTool(toolPath, {QStringLiteral("ensure-demo")}, failure);
            IInteraction::instance().endWait();
        } else {
            ok = runTool(toolPath, {}, failure);
        }
        // The new-set dialog closed without a set is a choice, not a failure: the offer comes back.
        if (!ok && !failure.isEmpty()) MsgErrBox(QStringLiteral("建立账套失败:\r") + failure);
    }
}

} // namespace storeroom
