#pragma once

#include "MdBaseBill.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace storeroom {

// The dish cost card ("菜单--成本卡"): a dish with its recipe lines for a
// small, medium and large portion. Costs and sale prices follow the rules
// of MenuRules; there is no audit and no store-room of its own. Prices of
// the goods come from the reference store-room chosen above the lines.
class TFmMenuList : public TMdFmBaseBill {
    Q_OBJECT
public:
    explicit TFmMenuList(QWidget *parent = nullptr);

    TDBGridehEx *DBGridDetail = nullptr;
    QLineEdit *EdBillNo = nullptr;
    QLineEdit *EdFName = nullptr;
    QLineEdit *EdfMenuId = nullptr;
    QComboBox *CbFUnit = nullptr;
    QLineEdit *EdScrate = nullptr;
    QLineEdit *EdSprice = nullptr;
    QLineEdit *EdSprice2 = nullptr;
    QLineEdit *EdSprice3 = nullptr;
    QLineEdit *EdStd = nullptr;
    QLineEdit *EdMetd = nullptr;
    QLineEdit *EdYq = nullptr;
    QLineEdit *EdGx = nullptr;
    QLineEdit *EdRemark = nullptr;
    QLineEdit *EdRefDept = nullptr; // "材料单价参考仓库:", not stored
    QToolButton *BtnFName = nullptr;
    QToolButton *BtnRefDept = nullptr;
    QAction *ActBatchMenu = nullptr;
    FieldBinder *binder() const { return headBinder(); }

    // The reference store-room: a typed code is looked up, its name becomes the hint.
    void setReferenceStore(const QString &code);
    void pickReferenceStore();
    // The point-of-sale dish picker: the chosen dish's name, code and unit.
    void pickDish();
    // "批量生成菜单": the batch import of dishes, then the dishes again.
    void ActBatchMenuExecute();

protected:
    void Displayinfo() override;

private:
    void goodsEntered();
    void recomputeCosts();
    void recomputeSalePrices();
    void itemKindChanged();
    void costMethodChanged();
    void fillUnits();
    bool editing() const { return FEditModes == EmInsert || FEditModes == EmModify; }

    bool busy_ = false;
};

} // namespace storeroom
