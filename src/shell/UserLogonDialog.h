#pragma once

#include "LogonInfo.h"
#include "LogonService.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace storeroom {

// The login dialog. A result other than success means the program ends:
// cancelling, closing it, or the third failed operator check.
class TfmUserLogon : public QDialog {
    Q_OBJECT
public:
    explicit TfmUserLogon(LogonInfo &logon, const QString &accountFilePath = AccountFile::defaultPath(),
                          QWidget *parent = nullptr);

    // Runs the dialog on the logon record; true when an operator logged in.
    static bool Logon(LogonInfo &logon, QWidget *parent = nullptr);

    QLineEdit *accountEdit() const { return account_; }
    QLineEdit *userEdit() const { return user_; }
    QLineEdit *passwordEdit() const { return password_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *chooseButton() const { return choose_; }
    const LogonService &service() const { return service_; }

    void chooseAccount();
    void confirm();

    // Screenshots only: called once when the dialog is on screen.
    static void setShownHook(std::function<void(TfmUserLogon *)> hook);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    LogonService service_;
    QLineEdit *account_;
    QLineEdit *user_;
    QLineEdit *password_;
    QPushButton *choose_;
    QPushButton *ok_;
    QPushButton *cancel_;
};

} // namespace storeroom
