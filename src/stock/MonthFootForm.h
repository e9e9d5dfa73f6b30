#pragma once

#include "QueryFrame.h"

#include <QDateTime>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace storeroom {

// Month closing ("月结"): closes the stock books one period at a time through
// the stock engine, runs trial closings, shows the balances of a closed
// period and re-opens the last closed one.
class TFmMonthFoot : public TBaseQueryFrm {
    Q_OBJECT
public:
    explicit TFmMonthFoot(QWidget *parent = nullptr);

    // The period after the last closed one, or the month of the start date
    // when nothing is closed yet ("yyyymm"; empty without a start date).
    static QString nextPeriodOf(const QString &closedYearMonth, const QDateTime &startDate);

    // Outcome of the check for unaudited bills before a real closing.
    struct BillCheck {
        bool passed = false;
        QString refusal; // the period or the closing day is missing
        QString listing; // one line per unaudited bill, newest first
    };
    BillCheck checkBills(const QString &period);

    // Refills both period fields from the settings and the closed balances.
    void refreshPeriods();
    // Shows the balances of a period with the current filters; false after the error box.
    bool showBalances(const QString &period);
    void trialClose();
    void closeMonth();
    void reopenMonth();
    // Removes balances of periods after the last closed one (trial results).
    void deleteTrialRows();

    QString nextPeriod() const;
    QString selectedPeriod() const;

    QComboBox *CbYearMth = nullptr;     // "已结帐年月："
    QLineEdit *EdNextYearMth = nullptr; // "未结帐年月："
    QLineEdit *EdDeptid = nullptr;      // "仓库："
    QRadioButton *RbAll = nullptr;
    QRadioButton *RbNotEmpty = nullptr;
    QRadioButton *RbNotZero = nullptr;
    TDBGridehEx *dbgMonth = nullptr;
    TxAction *ActTrial = nullptr;
    TxAction *ActMonthFoot = nullptr;
    TxAction *ActUnMonthFoot = nullptr;

protected:
    void ActQueryDataExecute() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildConditions();
    void chooseDepart();
    // Runs the engine's closing; false after the error box.
    bool runClosing(const QString &period, bool close);
};

} // namespace storeroom
