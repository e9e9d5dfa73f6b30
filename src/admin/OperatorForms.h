#pragma once

#include "BaseForm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace storeroom {

// One permission bit set: a box per bit, the running value, all / none.
class TFmPopeDom : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmPopeDom(QWidget *parent = nullptr);
    // Shows the dialog starting from bits; the edited set after "&O确定", else 0.
    static int edit(int bits);
    void setValue(int bits);
    int value() const { return value_; }
    QList<QCheckBox *> boxes;
    QLabel *LabValue = nullptr;

private:
    void recompute();
    int value_ = 0;
};

// The captions of the thirteen permission bits, lowest bit first.
const QStringList &popedomCaptions();

// A new operator: an employee's code, his name and the password twice.
class TfmAddOperator : public TBaseFm {
    Q_OBJECT
public:
    explicit TfmAddOperator(QWidget *parent = nullptr);
    QLineEdit *EdCode = nullptr;
    QLineEdit *EdName = nullptr;
    QLineEdit *EdPasswd = nullptr;
    QLineEdit *EdConfirm = nullptr;
    void confirm();
    void lookUpName();

private:
    void pickEmployee();
};

// Copies one operator's module rights to another.
class TFmCopyPriv : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmCopyPriv(QWidget *parent = nullptr);
    QListWidget *LstSource = nullptr;
    QListWidget *LstTarget = nullptr;
    void copy();
};

// "权限设置": operators, their rights per module (one tab per top-level
// module) and their store-rooms. The rules live in OperatorRights.
class TFmOperatorEd : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmOperatorEd(QWidget *parent = nullptr);

    QTreeWidget *TvOperator = nullptr;
    QLabel *LabOperator = nullptr;
    QTabBar *TabModules = nullptr;
    QTreeWidget *TvRights = nullptr;
    QRadioButton *RbAllStores = nullptr;
    QRadioButton *RbChosenStores = nullptr;
    QTreeWidget *TvStores = nullptr;
    TxAction *ActAddOperator = nullptr;
    TxAction *ActDelOperator = nullptr;
    TxAction *ActCopyPriv = nullptr;
    TxAction *ActResetPasswd = nullptr;
    TxAction *ActGrant = nullptr;
    QAction *ActExpand = nullptr;
    QAction *ActCollapse = nullptr;
    QAction *ActSelectAll = nullptr;
    QAction *ActClearAll = nullptr;

    QString currentOperator() const { return current_; }
    void selectOperator(const QString &code);
    // Selects the tab of a top-level module by its id.
    void selectModuleTab(int moduleId);
    // Ticks (or clears) one bit of one module in the rights tree.
    bool setBit(int moduleId, int bit, bool on);
    // Ticks the store-room of that code in the store-room tree.
    bool setStoreTicked(const QString &code, bool on);
    void grant();
    void addOperator();
    void deleteOperator();
    void copyRights();
    void resetPassword();
    void fillOperators();

protected:
    void FormShow() override;

private:
    void fillTabs();
    void showRights();
    void showStores();
    void tickAll(bool on);
    QTreeWidgetItem *moduleItem(int moduleId) const;

    QString current_;
    QMap<int, int> oldPriv_;
};

} // namespace storeroom
