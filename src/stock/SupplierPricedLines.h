#pragma once

#include "Decimal.h"

#include <QObject>
#include <functional>

class QWidget;

namespace storeroom {

class DataSet;
class TDBGridehEx;
class TMdFmBaseBill;

// Amount, price and quantity of a stock line by the number rules: the
// quantity cut to 2 places, the price to the price places, the amount
// rounded half away from zero to the amount places.
struct StockLineFigures {
    Decimal qty;
    Decimal price;
    Decimal amount;
    static StockLineFigures of(Decimal qty, Decimal price, int pointlen, int pointlenprc);
};

// What a bill adds to its supplier-priced lines.
struct SupplierPricedLineHooks {
    // After a goods item was filled into the current line.
    std::function<void(const QString &goodsId)> goodsEntered;
    // After quantity, price and amount of a line with goods were recomputed.
    std::function<void(const QString &goodsId, const StockLineFigures &figures)> figuresChanged;
    // The price a new goods line starts from; unset: the supplier's valid
    // quote, which then locks the price. A price from here stays editable.
    std::function<Decimal(const QString &goodsId)> price;
    // A line (and the goods list) needs the bill's supplier first.
    bool supplierRequired = true;
};

// The lines of a bill bought from the bill's supplier (stock-in, direct
// issue): a line needs the supplier; a goods code (or name, bar code,
// pinyin) fills the goods and takes the supplier's valid quote as its price,
// which then cannot be overwritten (bchange false), while an unquoted price
// must be typed; goods whose purchase is paused are refused; quantity, price
// and amount follow each other by the number rules.
class SupplierPricedLines : public QObject {
    Q_OBJECT
public:
    using Hooks = SupplierPricedLineHooks;

    // newLinePriceEditable: bchange of a new line before its goods is known.
    // Install before the bill registers its data sets.
    SupplierPricedLines(TMdFmBaseBill *bill, TDBGridehEx *grid, QWidget *supplierEdit, bool newLinePriceEditable,
                        Hooks hooks = {});

    // After the bill registered: grid columns, footers and display places.
    void setUpGrid();
    // The price and amount columns are editable exactly when the current line's bchange is.
    void applyPriceAccess();
    bool priceEditable() const;
    // The goods list of a line needs the supplier first ("请先输入供应商!").
    bool dropDownAllowed();
    // Refuses lines with a negative quantity ("第%d项数量小于零!!!").
    static bool checkQuantities(const DataSet &lines, QString &msg);

private:
    void goodsChanged();
    void qtyPriceChanged();
    void amountChanged();

    TMdFmBaseBill *bill_;
    TDBGridehEx *grid_;
    QWidget *supplierEdit_;
    bool newLinePriceEditable_;
    Hooks hooks_;
    bool resolving_ = false;
    bool recomputing_ = false;
};

} // namespace storeroom
