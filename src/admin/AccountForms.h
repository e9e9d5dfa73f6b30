#pragma once

#include "AccountFile.h"
#include "BaseForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace storeroom {

// "输入帐套密码": the account-management password. Without one stored
// (there is no built-in password) it asks to choose one first.
class TFmEntryPass : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmEntryPass(QWidget *parent = nullptr);
    // Shows the dialog; true when the typed password is the stored one.
    bool EntryPasswd();
    void changePassword();
    QLineEdit *EdPasswd = nullptr;
    QLabel *LabHint = nullptr;

private:
    void showHint();
};

// "帐套管理": the account sets of "Account.sys": create (empty or with the
// demo data), edit, delete, back up and install from a backup.
class TFmAccountMgr : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmAccountMgr(QWidget *parent = nullptr);
    void AccountList();

    QListWidget *LstAccounts = nullptr;
    QLineEdit *EdName = nullptr;
    QComboBox *CbDriver = nullptr;
    QComboBox *CbServer = nullptr;
    QRadioButton *RbPeer = nullptr;
    QRadioButton *RbPassword = nullptr;
    QLineEdit *EdUser = nullptr;
    QLineEdit *EdPasswd = nullptr;
    QLineEdit *EdDbName = nullptr;
    QCheckBox *CbShowAcc = nullptr;
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnEdit = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnDemo = nullptr;
    QPushButton *BtnRestore = nullptr;
    QPushButton *BtnBackup = nullptr;

    void newAccount();
    void editAccount();
    void save(bool demo = false);
    void cancel();
    void deleteAccount();
    void restoreFromBackup();
    void backupAccount();
    void showAccount(const QString &name);
    void reloadList(const QString &select = {});

private:
    AccountSet gather() const;
    bool checkFields();
    void setMode(bool editing);
    bool newMode_ = false;
    bool editMode_ = false;
};

} // namespace storeroom
