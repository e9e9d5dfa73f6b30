#pragma once

#include "BaseForm.h"

class QLineEdit;

namespace storeroom {

class DataSet;
class TDBGridehEx;

// The goods list that drops down under the goods-code cell of a bill grid
// ("物品资料"): every goods in use, narrowed while typing; Enter or a double
// click takes the row.
class TFmGoodsInfo : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmGoodsInfo(QWidget *parent = nullptr);

    QLineEdit *EdSearch = nullptr;
    TDBGridehEx *DbgGoods = nullptr;
    DataSet *AdsGoods = nullptr;

    // Opens under the given global rectangle (a grid cell), positioned on the
    // current code; true with the chosen code and name.
    bool DropDown(const QRect &cell, const QString &current, QString &goodsId, QString &goodsName);
    // Shows only the rows whose code, name, pinyin, bar code or specification
    // contains the text (letter case ignored); the first shown row becomes current.
    void filter(const QString &text);
    int shownRows() const;
    // Takes the current row (when shown) and closes.
    void accept();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool arrowUsed_ = false;
    QString chosenId_;
    QString chosenName_;
};

} // namespace storeroom
