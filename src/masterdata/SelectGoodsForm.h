#pragma once

#include "ListFrames.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTreeWidget;

namespace storeroom {

// The goods picker (dialog kind DtlGetGoods): filters by code, name,
// category, pinyin, bar codes, specification, origin and maker, a store-room
// restriction, a category tree, and pages with stock lots and prices.
class TFmSelectGoodsinfo : public TSelectFmBillBaseFm {
    Q_OBJECT
public:
    explicit TFmSelectGoodsinfo(QWidget *parent = nullptr);

    QLineEdit *edSearch = nullptr;
    QLineEdit *edGoodsid = nullptr;
    QLineEdit *edGoodsName = nullptr;
    QLineEdit *edKind = nullptr;
    QLineEdit *edKindName = nullptr;
    QLineEdit *edPym = nullptr;
    QLineEdit *edBarCode = nullptr;
    QLineEdit *EdSpecs = nullptr;
    QLineEdit *edPdcaddr = nullptr;
    QLineEdit *edMakeName = nullptr;
    QComboBox *CmbDeptid = nullptr;
    QTreeWidget *tvMainkindsInfo = nullptr;
    QTabWidget *PageMain = nullptr;
    TDBGridehEx *DbgSelectGoods = nullptr;
    TDBGridehEx *DbgStock = nullptr;
    DataSet *AdsStock = nullptr;
    QLineEdit *EdPrice = nullptr;
    QLineEdit *EdPrice1 = nullptr;

    QString MyDeptid;
    QString sGoodsid;

    // The filter query: the boxes' conditions, the store-room restriction,
    // no category narrowing.
    void ActSearchExecute() override;
    // Narrows to the selected category and its sub-categories.
    void tvMainkindsInfoClick();
    void CmbDeptidChange();
    // Moves to the first row whose code, names, pinyin or bar codes begin with the text.
    void edSearchChange();
    void PageMainChange();
    // Only these goods may be listed (the goods search hands over its hits).
    void restrictTo(const QStringList &codes);
    // Remembers the choice; true when a row is current.
    bool select();

    // The picker's first and second forms; third form: restrictTo + sGoodsid.
    bool SelectGoodsinfo(QString &goodsId, QString &name, QString &unit, QString &specs, QString &pdcAddr,
                         Decimal &price1, Decimal &price2, bool &pausePurchase, bool &pauseSale, const QString &deptId);
    bool SelectAmong(QString &goodsId, const QStringList &codes);

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillTreeAndStores();
    void openGoods(const QString &kindPrefix);
    bool locateBeginning(const QStringList &columns, const QString &text);
    QStringList only_;
    bool restricted_ = false;
};

} // namespace storeroom
