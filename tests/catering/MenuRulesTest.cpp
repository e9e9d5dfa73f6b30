/*
 * Tests the menu rules alone, with no database or window: sale price from cost and rate, cost per
 * portion, cost method and unit by line kind, and menu type levels by code length. Tables of cases
 * run in loops, and each case is streamed into its failure message.
 */
#include "MenuRules.h"

#include <gtest/gtest.h>

using namespace storeroom;

namespace {
// Builds a Decimal from Latin-1 text, so cases can be written as string literals.
Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }
} // namespace

TEST(MenuRules, SalePriceIsCostOverRateRoundedToWholeYuan)
{
    struct Case {
        const char *cost, *rate;
        // An empty price means salePrice gives no value, and the prices typed stand.
        std::optional<const char *> price;
    } cases[] = {
        {"19", "38", "50"},     // the medium portion of the worked example
        {"19.19", "38", "51"},  // 50.5 rounds away from zero
        {"18.99", "38", "50"},  // 49.97
        {"10", "30", "33"},     // 33.33
        {"0", "38", "0"},       // a dish without costs sells for nothing
        {"19", "0", {}},        // no rate: the prices typed stand
        {"19", "-5", {}},       // a negative rate would give negative prices
    };
    for (const Case &c : cases) {
        // The rate is a percentage: 19 / 0.38 = 50.
        const auto price = MenuRules::salePrice(dec(c.cost), dec(c.rate));
        // has_value must match before the values are compared, so a missing price is never
        // dereferenced.
        ASSERT_EQ(price.has_value(), c.price.has_value()) << c.cost << " at " << c.rate;
        if (price) {
            EXPECT_EQ(*price, dec(*c.price)) << c.cost << " at " << c.rate;
        }
    }
}

TEST(MenuRules, PortionCostsAreQuantityTimesPriceUnrounded)
{
    // Each portion is quantity times price with no rounding: 0.333 x 12.34 = 4.10922.
    const auto costs = MenuRules::portionCosts({dec("0.125"), dec("0.2"), dec("0.333")}, dec("12.34"));
    EXPECT_EQ(costs, (MenuRules::Portions{dec("1.5425"), dec("2.468"), dec("4.10922")}));
}

TEST(MenuRules, KindDecidesCostMethodAndMethodDecidesUnit)
{
    EXPECT_EQ(MenuRules::costMethodFor(MenuRules::Seasoning), MenuRules::DirectAmount);
    EXPECT_EQ(MenuRules::costMethodFor(MenuRules::MainIngredient), MenuRules::QuantityTimesPrice);
    EXPECT_EQ(MenuRules::costMethodFor(MenuRules::Auxiliary), MenuRules::QuantityTimesPrice);
    struct Case {
        int method;
        const char *goods, *unit, *expected;
    } cases[] = {
        {MenuRules::QuantityTimesPrice, "", "", "元"},        // a line without goods counts money
        {MenuRules::QuantityTimesPrice, "A1", "kg", "kg"},    // goods keep the unit their stock is in
        {MenuRules::DirectAmount, "", "克", "克"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuRules::unitAfterMethodChange(c.method, QString::fromUtf8(c.goods), QString::fromUtf8(c.unit)),
                  QString::fromUtf8(c.expected));
}

TEST(MenuRules, SubTypesStopAtTheThirdLevel)
{
    struct Case {
        const char *code;
        int level;
        bool sub;
    } cases[] = {{"01", 1, true}, {"0102", 2, true}, {"010203", 3, false}, {"", 0, false}};
    // Codes grow two digits per level: "0102" is level 2, a six-digit code is level 3 and takes no
    // sub-type, and an empty code is level 0.
    for (const Case &c : cases) {
        EXPECT_EQ(MenuRules::menuTypeLevel(QString::fromLatin1(c.code)), c.level) << c.code;
        EXPECT_EQ(MenuRules::canHaveSubType(QString::fromLatin1(c.code)), c.sub) << c.code;
    }
}
