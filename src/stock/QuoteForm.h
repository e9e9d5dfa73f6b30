#pragma once

#include "MdBaseBill.h"

class QDateTimeEdit;
class QLineEdit;
class QToolButton;

namespace storeroom {

class BillHeadLookups;
class FieldBinder;

// A supplier's quote ("报价信息"): the prices one supplier offers for goods
// during a validity period. Quotes come from the supplier's price list by
// the import dialog ("新增"); auditing one makes its prices the supplier's
// current prices, which new stock-in lines take. Quotes belong to no
// store-room and are not bound to the accounting periods.
class TFmQuote : public TMdFmBaseBill {
    Q_OBJECT
public:
    explicit TFmQuote(QWidget *parent = nullptr);

    TDBGridehEx *DBGridDetail = nullptr;
    QLineEdit *EdBillNo = nullptr;
    QDateTimeEdit *EdFdate = nullptr;
    QLineEdit *EdProvNo = nullptr;
    QLineEdit *EdProvName = nullptr;
    QToolButton *BtnProv = nullptr;
    QDateTimeEdit *EdStdate = nullptr;
    QDateTimeEdit *EdEtdate = nullptr;
    QLineEdit *EdRemark = nullptr;
    QLineEdit *EdCreater = nullptr;
    QLineEdit *EdTransfer = nullptr;
    QDateTimeEdit *EdCreateDate = nullptr;
    FieldBinder *binder() const { return headBinder(); }

    // The quote's audit: the validity must be set; no question is asked and
    // no period checked. The list is reloaded whatever the outcome.
    void ActAuditExecute() override;

protected:
    // "新增" imports supplier price lists instead of adding an empty bill.
    void ActNewExecute() override;
    bool UnAudit(QString &sMsg) override;
    bool BeforeSaveBill(QString &msg) override;
    // Quotes belong to no store-room: the store-room access check does not apply.
    bool CheckCkPriv() override { return true; }
    void Displayinfo() override;

private:
    // A typed goods code fills the line's name, unit and specs from the goods.
    void goodsTyped();

    BillHeadLookups *lookups_ = nullptr;
    bool fillingLine_ = false;
};

} // namespace storeroom
