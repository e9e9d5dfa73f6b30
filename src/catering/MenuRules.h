#pragma once

#include "Decimal.h"

#include <QString>
#include <optional>

namespace storeroom {

class Database;

// The rules of a dish's cost card ("成本卡"): what one small, medium and
// large portion costs by its recipe lines, and the sale prices that follow
// from the dish's target food-cost rate. No widgets: the window, the tests
// and any batch job share them.
namespace MenuRules {

// Kind of a recipe line (FMenuDtl.itype).
enum ItemKind { MainIngredient = 0, Auxiliary = 1, Seasoning = 2 };
// How a line is costed (FMenuDtl.icalc).
enum CostMethod { QuantityTimesPrice = 0, DirectAmount = 1 };

constexpr int kDefaultFoodCostRate = 38; // percent, for a new dish
inline const QString kMoneyUnit = QStringLiteral("元");

// One figure per portion size: Qty/qty2/qty3, Price/price2/price3, sprice/sprice2/sprice3.
struct Portions {
    Decimal small, medium, large;
    friend bool operator==(const Portions &, const Portions &) = default;
};

// The cost of each portion of a line: quantity times the purchase price,
// unrounded (whatever the line's costing method).
Portions portionCosts(const Portions &quantities, Decimal purchasePrice);

// Sale price of a portion whose goods cost `cost`: cost / (rate / 100),
// rounded half away from zero to whole yuan. None while the rate is not
// positive: the prices typed then stand.
std::optional<Decimal> salePrice(Decimal cost, Decimal ratePercent);
// The three sale prices from the summed costs of a dish's lines.
std::optional<Portions> salePrices(const Portions &costSums, Decimal ratePercent);

// A seasoning line is costed at the amount entered; every other kind by quantity.
int costMethodFor(int itemKind);
// The unit a line shows after its costing method became `method`: a line
// costed by quantity without goods is counted in "元"; a goods line keeps
// the unit its stock is kept in (the sales posting issues in that unit).
QString unitAfterMethodChange(int method, const QString &goodsId, const QString &unit);

// The purchase price of goods for a cost card: the issue price from the
// reference store-room; zero without a store-room (prices are then typed).
Decimal referencePrice(Database &db, const QString &goodsId, const QString &deptId, int priceDecimals);

// Dish types: codes of two characters per level, at most three levels.
constexpr int kMenuTypeLevels = 3;
int menuTypeLevel(const QString &code);
// A sub-type may be added under a type of the first or second level.
bool canHaveSubType(const QString &code);

} // namespace MenuRules
} // namespace storeroom
