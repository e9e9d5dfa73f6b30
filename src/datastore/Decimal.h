#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

namespace storeroom {

// Fixed-point number for every quantity, price and amount. Six decimals are
// kept internally so that values with four price or amount decimals survive
// arithmetic exactly; rounding is always half away from zero.
class Decimal {
public:
    static constexpr int kScale = 6;
    static constexpr std::int64_t kOne = 1'000'000;

    constexpr Decimal() = default;
    constexpr Decimal(int whole) : units_(std::int64_t(whole) * kOne) {}
    constexpr Decimal(long long whole) : units_(whole * kOne) {}

    static constexpr Decimal fromUnits(std::int64_t units) { Decimal d; d.units_ = units; return d; }
    // Parses "-12.345", "1e3" is not accepted; extra decimals round half away from zero.
    static Decimal fromString(QStringView text, bool *ok = nullptr);
    // Doubles come from SQLite's REAL storage; they are rounded to six decimals.
    static Decimal fromDouble(double value);
    // Null or empty values give zero.
    static Decimal fromVariant(const QVariant &value);

    std::int64_t units() const { return units_; }
    bool isZero() const { return units_ == 0; }
    int sign() const { return units_ > 0 ? 1 : (units_ < 0 ? -1 : 0); }
    Decimal abs() const { return fromUnits(units_ < 0 ? -units_ : units_); }
    double toDouble() const { return double(units_) / double(kOne); }

    // Round half away from zero to the given number of decimals (0..6).
    Decimal rounded(int decimals) const;
    // Cut towards zero to the given number of decimals.
    Decimal truncated(int decimals) const;

    // Fixed number of decimals; decimals < 0 prints as few as needed (at least none).
    QString toString(int decimals = -1) const;
    // Bound into SQL as text so that neither backend passes through a double.
    QVariant toVariant() const { return toString(); }

    Decimal operator-() const { return fromUnits(-units_); }
    Decimal &operator+=(Decimal o) { units_ += o.units_; return *this; }
    Decimal &operator-=(Decimal o) { units_ -= o.units_; return *this; }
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
