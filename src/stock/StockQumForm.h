#pragma once

#include "MdBaseBill.h"
#include "SupplierPricedLines.h"

class QDateTimeEdit;
class QLineEdit;
class QToolButton;

namespace storeroom {

class BillHeadLookups;
class FieldBinder;

// The direct-issue bill ("物品直拨"): goods bought from a supplier and handed
// straight to a using department without passing through a store-room. Its
// audit records the movement and changes no lot; the registration store-room
// only marks the bill.
class TFmStockQum : public TMdFmBaseBill {
    Q_OBJECT
public:
    explicit TFmStockQum(QWidget *parent = nullptr);

    TDBGridehEx *DBGridDetail = nullptr;
    QLineEdit *EdBillNo = nullptr;
    QDateTimeEdit *EdFDate = nullptr;
    QLineEdit *EdDeptid = nullptr;
    QLineEdit *EdDeptName = nullptr;
    QLineEdit *EdProvNo = nullptr;
    QLineEdit *EdProvName = nullptr;
    QLineEdit *EdOrgBillNo = nullptr;
    QLineEdit *EdInvoiceNo = nullptr;
    QLineEdit *EdEmpNo = nullptr;
    QLineEdit *EdEmpName = nullptr;
    QLineEdit *EdRecEmpNo = nullptr;
    QLineEdit *EdRecEmpName = nullptr;
    QLineEdit *EdQid = nullptr;
    QLineEdit *EdQName = nullptr;
    QLineEdit *EdqDeptid = nullptr;
    QLineEdit *EdqDeptName = nullptr;
    QLineEdit *EdGoodsQty = nullptr;
    QLineEdit *EdGoodsAmt = nullptr;
    QLineEdit *EdRemark = nullptr;
    QLineEdit *EdCreateName = nullptr;
    QToolButton *BtnDept = nullptr;
    QToolButton *BtnqDept = nullptr;
    QToolButton *BtnProv = nullptr;
    QToolButton *BtnEmp = nullptr;
    QToolButton *BtnRecEmp = nullptr;
    QToolButton *BtnQid = nullptr;
    FieldBinder *binder() const { return headBinder(); }
    BillHeadLookups *lookups() const { return lookups_; }

protected:
    void FormShow() override;
    void Displayinfo() override;
    void MasterScrolled() override;
    bool BeforeSaveBill(QString &msg) override;
    bool GoodsDropDownAllowed() override;
    bool Audit(QString &sMsg) override;
    bool UnAudit(QString &sMsg) override;

private:
    BillHeadLookups *lookups_ = nullptr;
    SupplierPricedLines *lines_ = nullptr;
};

} // namespace storeroom
