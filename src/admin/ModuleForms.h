#pragma once

#include "ListFrames.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace storeroom {

// A "$" row is a system entry: shown, never changed or deleted here.
bool isSystemModule(const QString &flag);
// The packed shortcut number (virtual key + 8192 Shift, 16384 Ctrl, 32768 Alt) of a key sequence, 0 for none.
int packedShortcut(const QKeySequence &keys);

// Edit dialog of one module-list row.
class TFmModuleEd : public TFmBillBaseEd {
    Q_OBJECT
public:
    explicit TFmModuleEd(QWidget *parent = nullptr);
    QSpinBox *EdModuleId = nullptr;
    QLineEdit *EdBpl = nullptr;
    QLineEdit *EdModuleName = nullptr;
    QComboBox *CbParent = nullptr;
    QLabel *LabParent = nullptr;
    QLineEdit *EdMenuC = nullptr;
    QLineEdit *EdMenuE = nullptr;
    QLineEdit *EdMenuT = nullptr;
    QKeySequenceEdit *EdHotKey = nullptr;
    QLineEdit *EdShortCut = nullptr;
    QComboBox *CbFlag = nullptr;
    QSpinBox *EdPopedom = nullptr;
    QCheckBox *CbVisible = nullptr;
    void bindControls();
    void convertCaption();
    void editBits();
    void showParentCaption();

protected:
    bool RefuseSave(QString &msg) override;
    void FormShow() override;
};

// "模块设置": the menu tree and the modules rights are granted on.
class TFmModuleEdit : public TFmBillBaseFmEx {
    Q_OBJECT
public:
    explicit TFmModuleEdit(QWidget *parent = nullptr);
    QTreeWidget *TvModules = nullptr;
    TDBGridehEx *DBGrid = nullptr;
    TFmModuleEd *editDialog();
    // Lists the children and grandchildren of a top-level entry (0: all).
    void showBranch(int moduleId);
    int selectedBranch() const { return branch_; }

protected:
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;

private:
    bool refuseSystemRow();
    void runEditDialog();
    QPointer<TFmModuleEd> dialog_;
    int branch_ = 0;
};

} // namespace storeroom
