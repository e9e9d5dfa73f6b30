#pragma once

#include "TreeListForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace storeroom {

// Edit dialog of a department or store-room.
class TFmDepartsEd : public TFmBillBaseEd {
    Q_OBJECT
public:
    explicit TFmDepartsEd(QWidget *parent = nullptr);
    void bindControls();
};

// Departments and store-rooms (table Depart): codes two characters per
// level from the numbering rule "Depart"; a row with bStock is a store-room.
class TFmDepart : public TTreeListFm {
    Q_OBJECT
public:
    explicit TFmDepart(QWidget *parent = nullptr);
    QAction *Menu1 = nullptr; // "新建分类"
    QAction *Menu2 = nullptr; // "新建子分类"
    bool NewSub = false;

    void FillTree();
    void pmPmNewSubPopup();
    void newSub();

protected:
    void FormShow() override;
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    void ActRefreshExecute() override;
    void treeClicked() override;

private:
    QPointer<TFmDepartsEd> dialog_;
};

// Edit dialog of an employee.
class TFmEmployeesEd : public TFmBillBaseEd {
    Q_OBJECT
public:
    explicit TFmEmployeesEd(QWidget *parent = nullptr);
    void bindControls();
    QLineEdit *EdEmpNo = nullptr;
    QComboBox *CmbSex = nullptr;
    QComboBox *CmbSexText = nullptr;
    QToolButton *BtnDepart = nullptr;
    void CmbSexClick();
    void EdDepartButtonClick();

protected:
    bool DoSave(QString &msg) override;
    void DisplayInfo() override;

private:
    QWidget *codeBox_ = nullptr;
};

// Employees; as a picker (dialog kind DtlGetEmp) it lists the employed only.
class TFmEmployees : public TTreeListFm {
    Q_OBJECT
public:
    explicit TFmEmployees(QWidget *parent = nullptr);
    // Switches to picking mode before the window is shown.
    void setPicking();
    bool SelectEmpInfo(QString &empNo, QString &empName);
    void FillDataToTree();
    QString sDeptid;
    QString sEmpNo;

protected:
    void FormShow() override;
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    void treeClicked() override;
    void gridDoubleClicked() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString baseSql() const;
    void rememberChoice();
    QPointer<TFmEmployeesEd> dialog_;
};

} // namespace storeroom
