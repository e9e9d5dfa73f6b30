#pragma once

#include "BaseForm.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace storeroom {

// The quick goods entry ("物品资料"): creates a goods record from a bill line
// whose typed goods code is not on file and hands the new code back.
class TFmInputGoods : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmInputGoods(QWidget *parent = nullptr);

    // Shows the dialog with the typed text as the name; true and the new
    // goods code when the record was saved.
    bool InputGoods(const QString &typedName, QString &goodsId);
    // Creates the dialog for one call (it frees itself on close).
    static bool run(const QString &typedName, QString &goodsId);

    QLineEdit *EdGoodsid = nullptr;
    QLineEdit *EdName = nullptr;
    QComboBox *CbUnit = nullptr;
    QLineEdit *EdPym = nullptr;
    QLineEdit *EdDeptid = nullptr;
    QLineEdit *EdDeptName = nullptr;
    QLineEdit *EdSpecs = nullptr;
    QLineEdit *EdKind = nullptr;
    QLineEdit *EdKindName = nullptr;
    QToolButton *BtnDept = nullptr;
    QToolButton *BtnKind = nullptr;
    QToolButton *BtnNewCode = nullptr;
    QPushButton *BtnOk = nullptr;

    // The commands, public for tests.
    void takeNewCode();
    void lookUpDepart();
    void lookUpKind();
    void pickDepart();
    void pickKind();
    // Checks and saves; closes with OK when saved.
    bool confirm();

private:
    void fillUnits();
    QString savedCode_;
};

} // namespace storeroom
