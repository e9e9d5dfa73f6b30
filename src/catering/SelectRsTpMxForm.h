#pragma once

#include "BaseForm.h"

class QComboBox;

namespace storeroom {

class DataSet;

// "选择菜式编码": picks a point-of-sale dish by outlet and category; offered
// to other windows as the common function SelectRsParam. The last outlet,
// category and dish are remembered and preselected.
class TFmSelectRsTpMx : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmSelectRsTpMx(QWidget *parent = nullptr);

    // Lists the outlets (false after the error box: no link).
    bool open();
    void chooseOutlet(int index);
    void chooseCategory();
    // "&X选择": closes with OK when a dish is current.
    void confirm();

    QComboBox *CbOutlet = nullptr;
    DataSet *AdsCategories = nullptr;
    DataSet *AdsDishes = nullptr;
    TDBGridehEx *dbgCategories = nullptr;
    TDBGridehEx *dbgDishes = nullptr;
};

// Registers the picker as dialog kind DtlGetRsParam (args: code, name, unit, price, cost).
void registerRsParamDialog();

} // namespace storeroom
