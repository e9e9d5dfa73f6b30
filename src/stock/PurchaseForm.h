#pragma once

#include "MdBaseBill.h"

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QToolButton;

namespace storeroom {

class BillHeadLookups;
class FieldBinder;
class SupplierPricedLines;

// The purchase order ("物品采购单"): what is to be bought from a supplier for
// a store-room. It moves no stock; stock-in bills imported from it record
// what arrived. Its audit is a plain state change of the order.
class TFmPurchase : public TMdFmBaseBill {
    Q_OBJECT
public:
    explicit TFmPurchase(QWidget *parent = nullptr);

    TDBGridehEx *DBGridDetail = nullptr;
    QLineEdit *EdBillNo = nullptr;
    QDateTimeEdit *EdCreateTime = nullptr;
    QDateTimeEdit *EdFdate = nullptr;
    QLineEdit *EdDeptid = nullptr;
    QLineEdit *EdDeptName = nullptr;
    QLineEdit *EdProvNo = nullptr;
    QLineEdit *EdProvName = nullptr;
    QLineEdit *EdEmpNo = nullptr;
    QLineEdit *EdEmpName = nullptr;
    QLineEdit *EdReqDeptid = nullptr;
    QLineEdit *EdReqDeptName = nullptr;
    QLineEdit *EdGoodsQty = nullptr;
    QLineEdit *EdGoodsAmt = nullptr;
    QLineEdit *EdPurQty = nullptr;
    QLineEdit *EdPurAmt = nullptr;
    QLineEdit *EdState = nullptr;
    QLineEdit *EdRemark = nullptr;
    QLineEdit *EdCreateName = nullptr;
    QLabel *LbState = nullptr;    // the state in words and colour
    QLabel *LbPayState = nullptr; // "未付" / "已付"
    QToolButton *BtnDept = nullptr;
    QToolButton *BtnProv = nullptr;
    QToolButton *BtnEmp = nullptr;
    QToolButton *BtnReqDept = nullptr;
    QAction *ActState = nullptr; // "<<"
    FieldBinder *binder() const { return headBinder(); }

    // The state label's text and colour for a state (empty text: unknown state).
    static QPair<QString, QString> stateLabel(int state);
    // The three latest receipts of a goods as reference texts:
    // "(supplier)month.day /price", newest first.
    QStringList referencePrices(const QString &goodsId);
    // "<<": asks for the new state and writes it.
    void ActStateExecute();

protected:
    void FormShow() override;
    void Displayinfo() override;
    bool Audit(QString &sMsg) override;
    bool UnAudit(QString &sMsg) override;

private:
    void fillGoodsFacts(const QString &goodsId);
    // Under the order's row lock: the stored audit state must be `audited`.
    void lockOrder(Database &d, bool audited);

    BillHeadLookups *lookups_ = nullptr;
    SupplierPricedLines *lines_ = nullptr;
};

} // namespace storeroom
