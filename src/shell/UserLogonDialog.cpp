/*
 * Builds and runs the login dialog. The account comes from the account file's default or from the
 * picker, which also stores the choice back as the new default. confirm hands account, operator
 * code and password to the LogonService member, and its outcome decides whether the dialog is
 * accepted, rejected or kept open. Logon is the static entry point: it builds the dialog on the
 * default account file path and runs it through IInteraction.
 */
#include "UserLogonDialog.h"

#include "AccountListDialog.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace storeroom {
namespace {
// One hook shared by every dialog instance; it stays empty unless setShownHook was called.
std::function<void(TfmUserLogon *)> &shownHook()
{
    static std::function<void(TfmUserLogon *)> hook;
    return hook;
}
} // namespace

TfmUserLogon::TfmUserLogon(LogonInfo &logon, const QString &accountFilePath, QWidget *parent)
    : QDialog(parent), service_(logon, accountFilePath)
{
    setWindowTitle(QStringLiteral("用户登录"));
    account_ = new QLineEdit(this);
    account_->setReadOnly(true);
    // The field is read-only, so this filter is what turns a double click on it into the account
    // picker.
    account_->installEventFilter(this);
    choose_ = new QPushButton(QStringLiteral("..."), this);
    choose_->setFixedWidth(32);
    choose_->setAutoDefault(false);
    user_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 35;")); // "#"
    ok_ = new QPushButton(QStringLiteral("确定&O"), this);
    cancel_ = new QPushButton(QStringLiteral("取消&C"), this);
    ok_->setDefault(true);

    auto *accountRow = new QHBoxLayout;
    accountRow->addWidget(account_);
    accountRow->addWidget(choose_);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("帐    套："), accountRow);
    form->addRow(QStringLiteral("用户编号："), user_);
    form->addRow(QStringLiteral("密    码："), password_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("岚帆仓库管理系统"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(choose_, &QPushButton::clicked, this, &TfmUserLogon::chooseAccount);
    connect(ok_, &QPushButton::clicked, this, &TfmUserLogon::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(user_, &QLineEdit::returnPressed, this, &TfmUserLogon::confirm);

    const AccountFile file(accountFilePath);
    const QString defaultName = file.defaultAccount();
    account_->setText(defaultName);
    // Prefills the operator who last used the default account, so showEvent then puts the focus
    // straight on the password.
    if (!defaultName.isEmpty()) user_->setText(file.read(defaultName).lastUser);
}

void TfmUserLogon::chooseAccount()
{
    const QString name = TFmAccountList::choose(service_.accountFilePath(), this);
    // An empty name means the picker was cancelled; the current account stays.
    if (name.isEmpty()) return;
    account_->setText(name);
    // Failing to save the new default only shows a message; the chosen account stays in the field.
    try {
        AccountFile(service_.accountFilePath()).setDefaultAccount(name);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
    }
}

void TfmUserLogon::confirm()
{
    if (account_->text().isEmpty()) {
        MsgErrBox(QStringLiteral("请选择帐套!"));
        return;
    }
    switch (service_.logon(account_->text(), user_->text(), password_->text())) {
    case LogonService::Outcome::LoggedOn: accept(); break;
    case LogonService::Outcome::EndProgram: reject(); break;
    case LogonService::Outcome::Refused:
    // A refused logon or a failed connection keeps the dialog open, with the operator code focused
    // for another try.
    case LogonService::Outcome::ConnectionFailed: user_->setFocus(); break;
    }
}

bool TfmUserLogon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == account_ && event->type() == QEvent::MouseButtonDblClick) {
        chooseAccount();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmUserLogon::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (user_->text().isEmpty()) user_->setFocus();
    else password_->setFocus();
    // The delay lets the dialog be painted before the hook runs. The hook is checked again when
    // the timer fires because it may have been cleared in the meantime.
    if (shownHook()) QTimer::singleShot(200, this, [this] { if (shownHook()) shownHook()(this); });
}

void TfmUserLogon::setShownHook(std::function<void(TfmUserLogon *)> hook)
{
    shownHook() = std::move(hook);
}

bool TfmUserLogon::Logon(LogonInfo &logon, QWidget *parent)
{
    TfmUserLogon dialog(logon, AccountFile::defaultPath(), parent);
    // exec is passed to IInteraction::execDialog as a callback and its result is returned. Only
    // Accepted counts as a logon, so an EndProgram outcome or a cancel gives false.
    const int result = IInteraction::instance().execDialog(&dialog, [&] { return dialog.exec(); });
    return result == QDialog::Accepted;
}

} // namespace storeroom
