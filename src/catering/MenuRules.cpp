/*
 * Pure cost-card arithmetic shared by the dish window and other callers: per-portion line costs,
 * sale prices derived from the food-cost rate, the default costing method and unit of a line, the
 * reference purchase price and the depth rules of dish-type codes.
 */
#include "MenuRules.h"

#include "Database.h"
#include "NumberRules.h"
#include "StockEngine.h"

namespace storeroom::MenuRules {

Portions portionCosts(const Portions &quantities, Decimal purchasePrice)
{
    return {quantities.small * purchasePrice, quantities.medium * purchasePrice, quantities.large * purchasePrice};
}

std::optional<Decimal> salePrice(Decimal cost, Decimal ratePercent)
{
    if (ratePercent.sign() <= 0) return std::nullopt;
    // Example: a portion costing 19 at a rate of 38 gives 1900 / 38 = 50, rounded to 0 decimals.
    return Decimal::divide(cost * Decimal(100), ratePercent, 0);
}

std::optional<Portions> salePrices(const Portions &costSums, Decimal ratePercent)
{
    // Checking the rate once here means each of the three salePrice calls below returns a value
    // before it is dereferenced.
    if (ratePercent.sign() <= 0) return std::nullopt;
    return Portions{*salePrice(costSums.small, ratePercent), *salePrice(costSums.medium, ratePercent),
                    *salePrice(costSums.large, ratePercent)};
}

int costMethodFor(int itemKind) { return itemKind == Seasoning ? DirectAmount : QuantityTimesPrice; }

QString unitAfterMethodChange(int method, const QString &goodsId, const QString &unit)
{
    // Only the quantity method without goods switches to the money unit; a direct-amount line or
    // any goods line keeps its unit.
    if (method == QuantityTimesPrice && goodsId.trimmed().isEmpty()) return kMoneyUnit;
    return unit;
}

Decimal referencePrice(Database &db, const QString &goodsId, const QString &deptId, int priceDecimals)
{
    // Without goods or a store-room no price is asked for and a default-constructed Decimal is
    // returned.
    if (goodsId.trimmed().isEmpty() || deptId.trimmed().isEmpty()) return {};
    return NumberRules::unitPrice(StockEngine(db).goodsPrice(goodsId, 2, deptId), priceDecimals);
}

// Two characters per level, odd lengths rounding up: "01" is 1, "0102" is 2, "010203" is 3, "010"
// is 2.
int menuTypeLevel(const QString &code) { return int((code.trimmed().size() + 1) / 2); }

// With three levels a type code of up to four characters may take children; an empty code never
// does.
bool canHaveSubType(const QString &code) { return !code.trimmed().isEmpty() && menuTypeLevel(code) < kMenuTypeLevels; }

} // namespace storeroom::MenuRules
