#pragma once

#include "QueryFrame.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace storeroom {

class Database;

// Purchase payment ("采购付款"): audited orders by number, date, store-room,
// buyer, supplier and payment state; paying an order marks it paid and adds
// its received amount to the supplier's accumulated payments, once.
class TfmpurPayment : public TBaseQueryFrm {
    Q_OBJECT
public:
    explicit TfmpurPayment(QWidget *parent = nullptr);

    QLineEdit *EdBillNo = nullptr;
    QCheckBox *CkDate1 = nullptr;
    QCheckBox *CkDate2 = nullptr;
    QDateEdit *EdDate1 = nullptr;
    QDateEdit *EdDate2 = nullptr;
    QLineEdit *EdDeptid = nullptr;
    QLineEdit *EdEmpNo = nullptr;
    QLineEdit *EdProvNo = nullptr;
    QComboBox *CbPayState = nullptr;
    QCheckBox *ChkShowDetail = nullptr;
    TDBGridehEx *DbgBill = nullptr;
    TDBGridehEx *DbgDetail = nullptr;
    DataSet *AdsDetail = nullptr;
    QAction *ActSelectAll = nullptr;
    TxAction *ActPay = nullptr;

    void query();
    // Marks result rows by their grid row numbers (tests, keyboard).
    void markRows(const QList<int> &rows);
    // The order numbers to pay: the marked rows, else the current one.
    QStringList chosenOrders() const;
    void ActPayExecute();

    // Pays one order in its own transaction; false when it was already paid
    // (or is not audited), leaving everything unchanged.
    static bool payOrder(Database &d, const QString &billNo, const QDateTime &now);

protected:
    void ActQueryDataExecute() override;

private:
    void buildConditions();
    void refreshDetail();
};

} // namespace storeroom
