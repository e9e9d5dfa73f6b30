#pragma once

#include "MdBaseBill.h"
#include "NewStockCheckDialog.h"

#include <QColor>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QToolButton;

namespace storeroom {

class FieldBinder;

// The difference of a counted line: LoQty = FactQty - AcQty, and its amount
// from LoQty cut to 2 places times FactPrice cut to 4 places, rounded half
// away from zero to the amount places.
struct StocktakeFigures {
    Decimal loQty;
    Decimal loAmt;
    static StocktakeFigures of(Decimal acQty, Decimal factQty, Decimal factPrice, int pointlen);
};

// The stocktake ("物品盘点"): a count of one store-room. Its lines are made
// from the store-room's lots when the bill is created (never by hand); the
// counted quantities are typed in; the audit books the differences. Lines
// nobody counted are left alone by the audit.
class TFmStockCheck : public TMdFmBaseBill {
    Q_OBJECT
public:
    explicit TFmStockCheck(QWidget *parent = nullptr);

    TDBGridehEx *DBGridDetail = nullptr;
    QLabel *LblTitle = nullptr;
    QLineEdit *EdBillNo = nullptr;
    QDateTimeEdit *EdFDate = nullptr;
    QLineEdit *EdDeptid = nullptr;
    QLineEdit *EdDeptName = nullptr;
    QLineEdit *EdEmpNo = nullptr;
    QLineEdit *EdEmpName = nullptr;
    QLineEdit *EdRemark = nullptr;
    QLineEdit *EdCreateName = nullptr;
    QLineEdit *EdFind = nullptr;
    QToolButton *BtnEmp = nullptr;
    FieldBinder *binder() const { return headBinder(); }

    // Text colour of a line: red for a loss, blue for a gain, gray otherwise.
    QColor lineColor(int row) const;
    static QColor colorOf(const Decimal &loQty);
    // The search box: moves to the first line whose code, then whose name,
    // begins with the text (letter case ignored).
    void findGoods(const QString &text);
    // Enter in the search box: shows only lines whose code or name contains
    // the text (all lines for an empty text).
    void filterGoods(const QString &text);
    bool isLineShown(int row) const;
    void pickEmployee();

    // Writes the lines of a new stocktake from the store-room's lots (and,
    // from goods, a zero line for each stock-kept goods without a lot).
    static void generateLines(Database &db, const QString &billNo, const QString &deptId, TFmNewStockCheck::Option option);

protected:
    void ActNewExecute() override;
    void FormShow() override;
    void Displayinfo() override;
    bool Audit(QString &sMsg) override;
    bool handleKey(QWidget *focus, QKeyEvent *event) override;

private:
    // Before the new head: the unfinished-stocktake question, the dialog and
    // the store-room right; false cancels the new stocktake.
    bool prepareNew();
    // Saves the new head and its lines in one transaction.
    void createStocktake();
    void countChanged(bool quantityTyped);
    void employeeChanged();
    void moveToShownLine(int step);
    void clearNew();

    QString newDept_;
    QString newDeptName_;
    TFmNewStockCheck::Option newOption_ = TFmNewStockCheck::FromStock;
    QString filter_;
    bool lookingUp_ = false;
};

} // namespace storeroom
