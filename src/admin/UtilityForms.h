#pragma once

#include "BaseForm.h"

class QLabel;
class QLineEdit;

namespace storeroom {

// The screen lock: only the logged-in operator's password releases it; the
// title bar, Alt+F4 and Esc do nothing.
class TFmLock : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmLock(QWidget *parent = nullptr);
    // Shows the lock until it is released.
    void LockFrm();
    bool released() const { return bclose_; }
    void confirm();
    QLineEdit *EdPasswd = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool handleKey(QWidget *focus, QKeyEvent *event) override;

private:
    bool bclose_ = false;
};

// The logged-in operator changes his own password. In first-login mode there
// is no old password to type and the new one may not be empty.
class TFmChangePasswd : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmChangePasswd(bool firstLogin = false, QWidget *parent = nullptr);
    // Shows the dialog; true when a password was stored.
    bool ChangePasswd();
    void confirm();
    QLineEdit *EdOldPasswd = nullptr;
    QLineEdit *EdNewPasswd = nullptr;
    QLineEdit *EdConfirmPasswd = nullptr;

private:
    bool firstLogin_ = false;
    bool changed_ = false;
};

class TFmAbout : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmAbout(QWidget *parent = nullptr);
    bool ShowAbout();
};

// "如何使用": the order in which a new site is set up and worked, with
// buttons that open the modules of each step (after the run-right check).
class TFmFlowChar : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmFlowChar(QWidget *parent = nullptr);
    // Presses the button of a set-up step (1 to 7) or of a daily step (11 to 17).
    void runStep(int step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace storeroom
