#pragma once

#include "MdBaseBill.h"
#include "SupplierPricedLines.h"

class QDateTimeEdit;
class QLineEdit;
class QToolButton;

namespace storeroom {

class BillHeadLookups;
class FieldBinder;

// The stock-in bill ("物品入库"): goods received from a supplier into one
// store-room. Stock moves only when the bill is audited (by the engine).
class TFmStockIn : public TMdFmBaseBill {
    Q_OBJECT
public:
    explicit TFmStockIn(QWidget *parent = nullptr);

    TDBGridehEx *DBGridDetail = nullptr;
    QLineEdit *EdBillNo = nullptr;
    QDateTimeEdit *EdFDate = nullptr;
    QLineEdit *EdDeptid = nullptr;
    QLineEdit *EdDeptName = nullptr;
    QLineEdit *EdProvNo = nullptr;
    QLineEdit *EdProvName = nullptr;
    QLineEdit *EdOriginNo = nullptr;
    QLineEdit *EdInvoiceNo = nullptr;
    QLineEdit *EdAccepter = nullptr;
    QLineEdit *EdAccepterName = nullptr;
    QLineEdit *EdRemark = nullptr;
    QLineEdit *EdpBillNo = nullptr;
    QLineEdit *EdGoodsAmt = nullptr;
    QLineEdit *EdCreateName = nullptr;
    QToolButton *BtnDept = nullptr;
    QToolButton *BtnProv = nullptr;
    QToolButton *BtnAccepter = nullptr;
    QAction *ActImport = nullptr;
    FieldBinder *binder() const { return headBinder(); }

    // The last receipt of goods into a store-room as the hint shows it
    // (empty without one); lastPrice gets its price.
    QString lastReceipt(const QString &goodsId, const QString &deptId, Decimal *lastPrice = nullptr);
    // The picker buttons.
    void pickDepart();
    void pickProvider();
    void pickAccepter();
    // Fills the bill from a purchase order chosen in the order dialog
    // (dialog kind DtlSelectProvBill). The dialog's answer, in its arguments:
    // 0 order number, 1 store-room code, 2 its name, 3 supplier code, 4 its
    // name, 5 the order's GoodsQty, 6 the order's lines (maps with ItemNo,
    // Goodsid, GoodsName, Specs, PdcAddr, Unit, Qty, Price, Amount, Remark),
    // 7 the ItemNos of the marked lines, 8 true to take every line.
    void ActImportExecute();

protected:
    void FormShow() override;
    void Displayinfo() override;
    void MasterScrolled() override;
    bool BeforeSaveBill(QString &msg) override;
    bool GoodsDropDownAllowed() override;
    bool Audit(QString &sMsg) override;
    bool UnAudit(QString &sMsg) override;

private:
    // The warning when a price is far from the last receipt's.
    void checkLastPrice(const QString &goodsId, const StockLineFigures &figures);

    QString lastPriceWarned_;
    BillHeadLookups *lookups_ = nullptr;
    SupplierPricedLines *lines_ = nullptr;
};

} // namespace storeroom
