/*
 * Implements the rounding and cutting rules on Decimal values; quantity, unit price and amount
 * only pick the places and the rule.
 */
#include "NumberRules.h"

#include <algorithm>

namespace storeroom::NumberRules {

Decimal roundValue(int n, Decimal x)
{
    return x.rounded(std::clamp(n, 0, Decimal::kScale));
}

Decimal truncValue(int n, Decimal x)
{
    if (x.isZero() || n <= 0) return x;
    // Example: 1.23456 with n = 2 is rounded to 1.2346 and then cut to 1.23; the sign is put back
    // afterwards.
    const Decimal cut = x.abs().rounded(4).truncated(std::min(n, 4));
    return x.sign() < 0 ? -cut : cut;
}

Decimal quantity(Decimal x) { return truncValue(2, x); }
Decimal unitPrice(Decimal x, int pointlenprc) { return truncValue(pointlenprc, x); }
Decimal amount(Decimal x, int pointlen) { return roundValue(pointlen, x); }

} // namespace storeroom::NumberRules
