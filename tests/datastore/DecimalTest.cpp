/*
 * Pins down the fixed-point Decimal type. It rounds half away from zero, truncates toward zero,
 * and parses and prints without binary drift. Products and quotients are rounded once, straight
 * from the exact result. Every operation that would leave the supported range, and every
 * unreadable input, throws DecimalError. fromString is the exception: it reports failure through
 * its ok flag and returns zero.
 */
#include "Decimal.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using storeroom::Decimal;

namespace {

// Parses a literal and records a test failure if it is not accepted, so a typo in a case table
// cannot quietly become zero.
Decimal d(const char *text)
{
    bool ok = false;
    Decimal v = Decimal::fromString(QString::fromLatin1(text), &ok);
    EXPECT_TRUE(ok) << text;
    return v;
}

struct RoundCase { const char *value; int decimals; const char *rounded; const char *truncated; };

TEST(Decimal, RoundsHalfAwayFromZeroAndTruncatesTowardZero)
{
    // 9.995 rounds up with a carry into the integer part, giving 10.00. Negative values mirror
    // positive ones: -0.5 rounds to -1 but truncates to 0.
    const RoundCase cases[] = {
        {"2.345", 2, "2.35", "2.34"},   {"-2.345", 2, "-2.35", "-2.34"}, {"2.344999", 2, "2.34", "2.34"},
        {"0.5", 0, "1", "0"},           {"-0.5", 0, "-1", "0"},          {"1.00005", 4, "1.0001", "1"},
        {"123.456789", 4, "123.4568", "123.4567"}, {"0", 3, "0.000", "0.000"}, {"9.995", 2, "10.00", "9.99"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(d(c.value).rounded(c.decimals).toString(c.decimals), QString::fromLatin1(c.rounded)) << c.value;
        EXPECT_EQ(d(c.value).truncated(c.decimals), d(c.truncated)) << c.value;
    }
}

TEST(Decimal, ParsesAndPrintsExactly)
{
    // Both sides are exact decimal units, so the sum matches 0.3 exactly, unlike double
    // arithmetic.
    EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));
    EXPECT_EQ(d("  -12.50 ").toString(), QStringLiteral("-12.5"));
    // Stored precision is six decimals, so a seventh digit of 5 rounds the sixth up.
    EXPECT_EQ(d("1.0000005").toString(), QStringLiteral("1.000001")); // seventh decimal rounds
    EXPECT_EQ(Decimal::fromString(QString()).isZero(), true);
    bool ok = true;
    // Exponents, repeated signs or points, letters and a lone point all fail to parse.
    for (const char *bad : {"abc", "1.2.3", "1e5", "--1", "."}) {
        Decimal::fromString(QString::fromLatin1(bad), &ok);
        EXPECT_FALSE(ok) << bad;
    }
    // The double nearest 0.145 lies slightly below it, yet the conversion yields 0.145 rather than
    // 0.144.
    EXPECT_EQ(Decimal::fromDouble(0.145).toString(3), QStringLiteral("0.145"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(QStringLiteral("3.14159"))), d("3.14159"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(7)), Decimal(7));
    EXPECT_TRUE(Decimal::fromVariant(QVariant()).isZero());
}

TEST(Decimal, MultipliesAndDividesWithOneRounding)
{
    // 3 × 1.115 = 3.345 exactly, which rounds to 3.35.
    EXPECT_EQ(Decimal::multiply(d("3"), d("1.115"), 2), d("3.35"));       // 3.345 -> 3.35
    EXPECT_EQ(Decimal::multiply(d("-3"), d("1.115"), 2), d("-3.35"));
    EXPECT_EQ(Decimal::divide(d("10"), d("3"), 4), d("3.3333"));
    EXPECT_EQ(Decimal::divide(d("2"), d("3"), 4), d("0.6667"));
    EXPECT_EQ(Decimal::divide(d("-2"), d("3"), 4), d("-0.6667"));
    // Direct rounding: 0.00004999996 is below half a unit of the fourth decimal.
    EXPECT_EQ(Decimal::divide(d("0.049999"), d("1000"), 4), d("0"));
    // Division by zero throws std::domain_error, not DecimalError.
    EXPECT_THROW(Decimal::divide(d("1"), d("0")), std::domain_error);
    EXPECT_EQ(d("12.5") * d("4"), d("50"));
    EXPECT_LT(d("-1"), d("0.000001"));
}

// Every operation that would leave the range refuses instead of wrapping;
// unreadable values refuse instead of becoming zero.
TEST(Decimal, OutOfRangeAndUnreadableValuesAreRefused)
{
    // The largest representable value in raw units, used to step just past the top of the range.
    const Decimal big = Decimal::fromUnits(Decimal::kMaxUnits);
    // 9e12 times 2, or divided by 0.5, gives 1.8e13, which is outside the range. 9.2e12 at the end
    // of the test is still inside it.
    const Decimal nine = d("9000000000000");
    const struct {
        const char *what;
        std::function<void()> op;
    } table[] = {
        {"sum", [&] { (void)(big + Decimal(1)); }},
        {"difference", [&] { (void)(-big - Decimal(2)); }},
        {"product", [&] { (void)Decimal::multiply(nine, d("2"), 2); }},
        {"quotient", [&] { (void)Decimal::divide(nine, d("0.5"), 2); }},
        {"whole number", [&] { (void)Decimal(10'000'000'000'000LL); }},
        {"rounding up past the top", [&] { (void)big.rounded(0); }},
        {"text", [&] { (void)Decimal::fromVariant(QVariant(QStringLiteral("18000000000000.0000"))); }},
        {"double", [&] { (void)Decimal::fromVariant(QVariant(1.8e13)); }},
        {"not a number", [&] { (void)Decimal::fromVariant(QVariant(QStringLiteral("12abc"))); }},
        {"infinity", [&] { (void)Decimal::fromDouble(std::numeric_limits<double>::infinity()); }},
    };
    for (const auto &row : table) EXPECT_THROW(row.op(), storeroom::DecimalError) << row.what;
    bool ok = true;
    // Unlike fromVariant, fromString does not throw for an out-of-range text. It returns zero and
    // clears ok.
    EXPECT_TRUE(Decimal::fromString(u"18000000000000", &ok).isZero());
    EXPECT_FALSE(ok);
    try {
        (void)(big + Decimal(1));
    } catch (const storeroom::DecimalError &e) {
        // The message is user-facing text, fixed here so callers can show it directly.
        EXPECT_EQ(e.message(), QStringLiteral("金额超出范围!"));
    }
    // The edge itself still works.
    EXPECT_EQ(d("9000000000000") + d("200000000000"), d("9200000000000"));
}

} // namespace
