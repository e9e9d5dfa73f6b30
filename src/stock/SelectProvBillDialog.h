#pragma once

#include "BaseForm.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QTreeWidget;

namespace storeroom {

class DataSet;
class TDBGridehEx;

// The purchase-order selection dialog ("选择采购单", dialog kind
// DtlSelectProvBill): open orders by supplier and date, with their lines;
// marked lines narrow what a stock-in bill imports.
class TFmSelectProvBill : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmSelectProvBill(QWidget *parent = nullptr);

    QTreeWidget *TvProvider = nullptr;
    QCheckBox *CkFrom = nullptr;
    QCheckBox *CkTo = nullptr;
    QDateEdit *EdFrom = nullptr;
    QDateEdit *EdTo = nullptr;
    QLabel *LbProvider = nullptr;
    QCheckBox *CkAudited = nullptr;
    TDBGridehEx *DbgBill = nullptr;
    TDBGridehEx *DbgDetail = nullptr;
    DataSet *AdsBill = nullptr;
    DataSet *AdsDetail = nullptr;

    // Reads the orders for the chosen supplier, dates and audit state.
    void queryBills();
    // Reads the lines of the current order.
    void queryDetail();
    // Marks lines of the current order by their row numbers (tests, keyboard).
    void markLines(const QList<int> &rows);
    // Confirms the current order.
    void choose();

    // Shows the dialog; on a choice fills args as TFmStockIn's import reads
    // them: 0 order number, 1 store-room code, 2 its name, 3 supplier code,
    // 4 its name, 5 GoodsQty, 6 the lines (maps by field), 7 the ItemNos of
    // the marked lines, 8 true when no line was marked.
    bool SelectProvBill(QVariantList &args);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillProviders();
    QString provNo_;
};

} // namespace storeroom
