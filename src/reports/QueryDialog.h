#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace storeroom {

class TKVQQuery;

// The condition dialog ("查询") over the condition builder: pick a field, a
// comparison, a value and a connector; F2 adds, F8 runs, Delete clears, Esc
// leaves. The clause it returns is bound SQL: typed values never become SQL.
class TKVQQDlgFrm : public QDialog {
    Q_OBJECT
public:
    TKVQQDlgFrm(TKVQQuery &query, QWidget *parent = nullptr);

    // Runs the dialog for the query; true when the operator ran it (F8),
    // with the clause in query.QueryTerm.
    static bool execute(TKVQQuery &query);

    QListWidget *LbFields = nullptr;
    QComboBox *CbCompare = nullptr;
    QLineEdit *EdValue = nullptr;
    QDateEdit *DtValue = nullptr;
    QComboBox *CbBool = nullptr;
    QComboBox *CbLogic = nullptr;
    QCheckBox *ChkLeft = nullptr;
    QCheckBox *ChkRight = nullptr;
    QPlainTextEdit *MmExpr = nullptr;
    QPushButton *BtnAdd = nullptr;
    QPushButton *BtnRun = nullptr;
    QPushButton *BtnClear = nullptr;
    QPushButton *BtnExit = nullptr;
    QWidget *PanelDate = nullptr;
    QLabel *LblDate = nullptr;
    QDateEdit *DtStart = nullptr;
    QDateEdit *DtEnd = nullptr;

    void fieldChosen();
    bool addCondition();
    void run();
    void clear();
    bool accepted() const { return accepted_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TKVQQuery &query_;
    bool accepted_ = false;
};

} // namespace storeroom
