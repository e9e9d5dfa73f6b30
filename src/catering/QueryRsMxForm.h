#pragma once

#include "QueryFrame.h"
#include "SalesPosting.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace storeroom {

// "菜式材料出库": the point-of-sale sold lines with their posting state, and
// posting them to stock (SalesPosting) with a log of the run. Posted lines
// are drawn blue, failed ones gray.
class TFmQueryRsMx : public TBaseQueryFrm {
    Q_OBJECT
public:
    explicit TFmQueryRsMx(QWidget *parent = nullptr);

    SoldLineFilter filter() const;
    // Lists the lines; false after the error box.
    bool queryLines();
    // "&T过帐" over the lines listed.
    bool postLines();
    // Caption of the chosen record range, for the report variables.
    QString rangeCaption() const;

    QCheckBox *ChkDate1 = nullptr;
    QCheckBox *ChkDate2 = nullptr;
    QDateEdit *DtpDate1 = nullptr;
    QDateEdit *DtpDate2 = nullptr;
    QLineEdit *EdDishCode = nullptr;
    QLineEdit *EdAccount = nullptr;
    QRadioButton *RbPosted = nullptr;
    QRadioButton *RbUnposted = nullptr;
    QRadioButton *RbFailed = nullptr;
    QRadioButton *RbAll = nullptr;
    TDBGridehEx *dbgLines = nullptr;
    TxAction *ActPost = nullptr;
    QWidget *PanelLog = nullptr;
    QPlainTextEdit *MemoLog = nullptr;

protected:
    void ActQueryDataExecute() override;
    void ActViewDetailExecute() override;
    void ActPrintFromFileExecute() override;
    void ActReportDesignExecute() override;

private:
    void buildConditions();
    void pickDish();
    void setReportVariables();
};

} // namespace storeroom
