#pragma once

#include "QueryFrame.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QTabWidget;

namespace storeroom {

// A condition fragment with its bound values.
struct StockCondition {
    QString where; // starts with " and " when not empty
    QVariantList params;
};

// The stock table ("物品库存表"): the lots the audited bills left in the
// store-rooms, their sums by goods category, and corrections of a lot's
// unit price and date.
class TFmGoodsStock : public TBaseQueryFrm {
    Q_OBJECT
public:
    explicit TFmGoodsStock(QWidget *parent = nullptr);

    // The goods codes of the code field: surrounding commas dropped, each
    // code trimmed, empty ones skipped.
    static QStringList goodsCodes(const QString &text);
    // Conditions of the filter fields (lot alias s, goods alias g).
    StockCondition conditions() const;
    // Both lists; false after the error box.
    bool queryStock();
    // The lot list alone (what the zero-stock switch re-reads).
    bool queryLots();
    bool queryKinds();
    // Category code length of the "分类选项" choice: 2, 4 or 6.
    int kindLevel() const;

    // Ctrl+Alt+Shift+M on the current lot.
    void changePrice();
    // "调整日期" on the current lot.
    void changeDate();
    void openRepair();
    void showMovements();

    QLineEdit *EdDeptid = nullptr;
    QLineEdit *EdDeptName = nullptr;
    QLineEdit *EdKindId = nullptr;
    QLineEdit *EdKindName = nullptr;
    QLineEdit *EdGoodsId = nullptr;
    QLineEdit *EdGoodsName = nullptr;
    QCheckBox *ChkHideZero = nullptr;
    QComboBox *CbKindLevel = nullptr;
    QTabWidget *PageControl = nullptr;
    TDBGridehEx *dbgStock = nullptr;
    TDBGridehEx *dbgKinds = nullptr;
    DataSet *AdsKinds = nullptr;
    QMenu *PopMenuStock = nullptr;
    TxAction *ActRepair = nullptr;
    TxAction *ActChangeDate = nullptr;
    TxAction *ActChangePrice = nullptr;

protected:
    void ActQueryDataExecute() override;
    void ActPrintFromFileExecute() override;
    void ActReportDesignExecute() override;
    void ActExportDataExecute() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildConditions();
    void buildPages();
    void chooseDepart();
    void chooseKind();
    void chooseGoods();
    void fillReportVars();
};

} // namespace storeroom
