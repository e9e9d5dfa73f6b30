#pragma once

#include "Errors.h"

#include <QString>
#include <QVariant>
#include <climits>
#include <compare>
#include <cstdint>

namespace storeroom {

// A value beyond the range of Decimal, or a text that is not a number. It is
// a refusal: the operation stops and the user sees the text.
class DecimalError : public Refusal {
public:
    using Refusal::Refusal;
};

// Fixed-point number for every quantity, price and amount. Six decimals are
// kept internally so that values with four price or amount decimals survive
// arithmetic exactly; rounding is always half away from zero. Every
// operation checks its range (about +-9.2 million million) and throws
// DecimalError instead of wrapping.
class Decimal {
public:
    static constexpr int kScale = 6;
    static constexpr std::int64_t kOne = 1'000'000;

    constexpr Decimal() = default;
    constexpr Decimal(int whole) : units_(std::int64_t(whole) * kOne) {}
    Decimal(long long whole);

    static constexpr Decimal fromUnits(std::int64_t units) { Decimal d; d.units_ = units; return d; }
    // Parses "-12.345", "1e3" is not accepted; extra decimals round half away
    // from zero. Bad or out-of-range text sets *ok to false and gives zero;
    // without `ok` it throws DecimalError.
    static Decimal fromString(QStringView text, bool *ok = nullptr);
    // Doubles come from SQLite's REAL storage; they are rounded to six
    // decimals. Throws DecimalError when out of range or not finite.
    static Decimal fromDouble(double value);
    // Null or empty values give zero; a value that is not a number or does
    // not fit throws DecimalError (never a silent zero).
    static Decimal fromVariant(const QVariant &value);
    // The largest magnitude, for messages and tests.
    static constexpr std::int64_t kMaxUnits = INT64_MAX;
    [[noreturn]] static void throwOutOfRange();

    std::int64_t units() const { return units_; }
    bool isZero() const { return units_ == 0; }
    int sign() const { return units_ > 0 ? 1 : (units_ < 0 ? -1 : 0); }
    Decimal abs() const { return units_ < 0 ? -*this : *this; }
    double toDouble() const { return double(units_) / double(kOne); }

    // Round half away from zero to the given number of decimals (0..6).
    Decimal rounded(int decimals) const;
    // Cut towards zero to the given number of decimals.
    Decimal truncated(int decimals) const;

    // Fixed number of decimals; decimals < 0 prints as few as needed (at least none).
    QString toString(int decimals = -1) const;
    // Bound into SQL as text so that neither backend passes through a double.
    QVariant toVariant() const { return toString(); }

    Decimal operator-() const
    {
        if (units_ == INT64_MIN) throwOutOfRange();
        return fromUnits(-units_);
    }
    Decimal &operator+=(Decimal o)
    {
        if (__builtin_add_overflow(units_, o.units_, &units_)) throwOutOfRange();
        return *this;
    }
    Decimal &operator-=(Decimal o)
    {
        if (__builtin_sub_overflow(units_, o.units_, &units_)) throwOutOfRange();
        return *this;
    }
    friend Decimal operator+(Decimal a, Decimal b) { return a += b; }
    friend Decimal operator-(Decimal a, Decimal b) { return a -= b; }
    // Product rounded half away from zero to the internal scale.
    friend Decimal operator*(Decimal a, Decimal b);
    // Quotient rounded to the given decimals directly (no double rounding).
    // Throws std::domain_error on division by zero.
    static Decimal divide(Decimal a, Decimal b, int decimals = kScale);
    // Product rounded to the given decimals directly.
    static Decimal multiply(Decimal a, Decimal b, int decimals);

    friend constexpr bool operator==(Decimal a, Decimal b) = default;
    friend constexpr auto operator<=>(Decimal a, Decimal b) = default;

private:
    std::int64_t units_ = 0;
};

} // namespace storeroom

Q_DECLARE_METATYPE(storeroom::Decimal)
