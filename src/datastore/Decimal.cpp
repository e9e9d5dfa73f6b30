/*
 * Implements Decimal as a signed 64-bit count of millionths. Arithmetic widens to __int128, rounds
 * half away from zero in divRound, and narrows through checked, so an overflow throws DecimalError
 * instead of wrapping. Text input goes through parse, which reports parsed, bad format or out of
 * range; fromString turns that into either the ok flag or an exception. Doubles and QVariants end
 * up in fromUnits or the whole-number constructor. rounded, truncated, multiply and divide take a
 * step of 10^(6-decimals) units from kPow10, so their results are multiples of that step.
 */
#include "Decimal.h"

#include <cmath>
#include <stdexcept>

namespace storeroom {
namespace {

constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Divide rounding half away from zero.
__int128 divRound(__int128 num, __int128 den)
{
    // The divisor's sign is moved into num so only the magnitude is rounded. For example, -25/10
    // gives magnitude 25 and q=2; the remainder 5 doubled is at least 10, so q=3 and the result is
    // -3.
    if (den < 0) { num = -num; den = -den; }
    const bool negative = num < 0;
    __int128 magnitude = negative ? -num : num;
    __int128 q = magnitude / den;
    if ((magnitude % den) * 2 >= den)
        ++q;
    return negative ? -q : q;
}

std::int64_t checked(__int128 units)
{
    // Narrows a wide intermediate, throwing rather than truncating.
    if (units > INT64_MAX || units < INT64_MIN) Decimal::throwOutOfRange();
    return std::int64_t(units);
}

int clampDecimals(int decimals)
{
    return decimals < 0 ? 0 : (decimals > Decimal::kScale ? Decimal::kScale : decimals);
}

} // namespace

void Decimal::throwOutOfRange()
{
    throw DecimalError(QStringLiteral("金额超出范围!"));
}

// The multiplication is done in 128 bits, so whole = 10^13 gives 10^19 units, which exceeds
// INT64_MAX and throws instead of wrapping.
Decimal::Decimal(long long whole) : units_(checked(__int128(whole) * kOne)) {}

namespace {

// 0 parsed, 1 not a number, 2 out of range.
int parse(QStringView text, std::int64_t &result)
{
    QStringView s = text.trimmed();
    result = 0;
    // Blank or whitespace-only text parses as zero, not as a format error.
    if (s.isEmpty()) return 0;
    bool negative = false;
    qsizetype i = 0;
    if (s[0] == u'-' || s[0] == u'+') { negative = s[0] == u'-'; ++i; }
    __int128 whole = 0;
    bool digits = false;
    bool tooBig = false;
    for (; i < s.size() && s[i].isDigit(); ++i) {
        if (!tooBig) whole = whole * 10 + (s[i].unicode() - u'0');
        digits = true;
        // Past 2^80 the digits are no longer added, which keeps whole*kOne inside __int128.
        // Scanning still goes on, so the rest of the text is still checked for format.
        if (whole > (__int128(1) << 80)) tooBig = true;
    }
    __int128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        for (; i < s.size() && s[i].isDigit(); ++i) {
            digits = true;
            const int d = s[i].unicode() - u'0';
            // Only six fraction digits are kept, and the seventh decides rounding. "0.1234565"
            // keeps 123456 and adds one unit, giving 0.123457. Later digits are ignored.
            if (fracDigits < Decimal::kScale) { frac = frac * 10 + d; ++fracDigits; }
            else if (fracDigits == Decimal::kScale) { roundUp = d >= 5; ++fracDigits; }
        }
    }
    // Leftover characters, or a sign or dot with no digit at all, are format errors.
    if (i != s.size() || !digits) return 1;
    if (tooBig) return 2;
    // Pads the fraction to six digits: "1.5" has frac 5, which becomes 500000.
    while (fracDigits < Decimal::kScale) { frac *= 10; ++fracDigits; }
    const __int128 units = whole * Decimal::kOne + frac + (roundUp ? 1 : 0);
    // Only the positive bound is tested on the magnitude, so the most negative accepted value is
    // -INT64_MAX units.
    if (units > INT64_MAX) return 2;
    result = std::int64_t(negative ? -units : units);
    return 0;
}

} // namespace

Decimal Decimal::fromString(QStringView text, bool *ok)
{
    std::int64_t units = 0;
    const int outcome = parse(text, units);
    if (ok) {
        *ok = outcome == 0;
        return outcome == 0 ? fromUnits(units) : Decimal();
    }
    // Without ok, the message quotes at most the first 40 characters of the trimmed text.
    if (outcome == 1) throw DecimalError(QStringLiteral("数值[%1]格式不正确!").arg(text.trimmed().left(40)));
    if (outcome == 2) throwOutOfRange();
    return fromUnits(units);
}

Decimal Decimal::fromDouble(double value)
{
    // llround rounds to the nearest unit, half away from zero. NaN, infinity and anything at or
    // beyond ±2^63 units throw.
    const double scaled = value * double(kOne);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        throwOutOfRange();
    return fromUnits(std::llround(scaled));
}

Decimal Decimal::fromVariant(const QVariant &value)
{
    if (value.isNull() || !value.isValid()) return {};
    // A variant that already holds a Decimal passes through unchanged.
    if (value.canConvert<Decimal>() && value.userType() == qMetaTypeId<Decimal>())
        return value.value<Decimal>();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::ULongLong:
        // Values above INT64_MAX would turn negative in toLongLong, so they are refused first.
        if (value.toULongLong() > quint64(INT64_MAX)) throwOutOfRange();
        return Decimal(value.toLongLong());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return Decimal(value.toLongLong());
    default:
        // Strings, including numeric text, go through fromString without ok, so bad text throws.
        return fromString(value.toString());
    }
}

Decimal Decimal::rounded(int decimals) const
{
    const std::int64_t step = kPow10[kScale - clampDecimals(decimals)];
    // With decimals 2 the step is 10000, and 1234567 units becomes 123*10000, which is 1.23.
    // checked is needed because rounding up near the limit can overflow.
    return fromUnits(checked(divRound(units_, step) * step));
}

Decimal Decimal::truncated(int decimals) const
{
    const std::int64_t step = kPow10[kScale - clampDecimals(decimals)];
    // Integer division truncates toward zero, so -1.239 at two decimals gives -1.23.
    return fromUnits(units_ / step * step);
}

QString Decimal::toString(int decimals) const
{
    // Written into a buffer: values are turned into text for every bound
    // parameter, so this runs for every figure an audit writes.
    const bool fixed = decimals >= 0;
    const Decimal value = fixed ? rounded(decimals) : *this;
    const std::uint64_t magnitude = value.units_ < 0 ? std::uint64_t(-value.units_) : std::uint64_t(value.units_);
    // 32 characters hold 19 digits, a dot, six decimals and a sign.
    char16_t buffer[32];
    char16_t *end = buffer + 32;
    char16_t *p = end;
    std::uint64_t frac = magnitude % kOne;
    int fracDigits = fixed ? clampDecimals(decimals) : kScale;
    // Drops the internal digits beyond the requested count; they are zero after rounding.
    for (int i = fracDigits; i < kScale; ++i) frac /= 10;
    // In free form trailing zeros go: 1500000 units prints "1.5", and 2000000 units prints "2"
    // with no dot.
    if (!fixed)
        while (fracDigits > 0 && frac % 10 == 0) {
            frac /= 10;
            --fracDigits;
        }
    for (int i = 0; i < fracDigits; ++i) {
        *--p = char16_t(u'0' + frac % 10);
        frac /= 10;
    }
    if (fracDigits > 0) *--p = u'.';
    std::uint64_t whole = magnitude / kOne;
    // The do-while always writes at least one whole digit, so values below one print as "0.5".
    do {
        *--p = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (value.units_ < 0) *--p = u'-';
    return QString(reinterpret_cast<const QChar *>(p), end - p);
}

Decimal operator*(Decimal a, Decimal b)
{
    return Decimal::multiply(a, b, Decimal::kScale);
}

Decimal Decimal::multiply(Decimal a, Decimal b, int decimals)
{
    // The product of two unit counts has scale 10^12. Dividing by kOne*step rescales and rounds
    // once. For 1.5*2.5 the product is 3.75e12; at 6 decimals that gives 3750000 units (3.75), and
    // at 1 decimal 37.5 rounds to 38 steps, which is 3.8.
    const __int128 product = __int128(a.units_) * b.units_;
    const std::int64_t step = kPow10[kScale - clampDecimals(decimals)];
    return fromUnits(checked(divRound(product, __int128(kOne) * step) * step));
}

Decimal Decimal::divide(Decimal a, Decimal b, int decimals)
{
    if (b.units_ == 0) throw std::domain_error("division by zero");
    const std::int64_t step = kPow10[kScale - clampDecimals(decimals)];
    // a/b in units of 10^-decimals, then scaled back to internal units.
    const __int128 num = __int128(a.units_) * kOne;
    return fromUnits(checked(divRound(num, __int128(b.units_) * step) * step));
}

} // namespace storeroom
