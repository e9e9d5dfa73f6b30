#pragma once

#include "Decimal.h"

namespace storeroom {

// The rounding and cutting rules of quantities, prices and amounts; every
// form uses these and nothing else.
namespace NumberRules {

// Half away from zero to n places; n is limited to 0..6.
Decimal roundValue(int n, Decimal x);
// For n <= 0 or x = 0: x. Otherwise |x| rounded to 4 places (half away from
// zero) and then cut to n places (at most 4); the sign stays.
Decimal truncValue(int n, Decimal x);

// Quantities are cut to 2 places, unit prices to the price places,
// amounts rounded half away from zero to the amount places.
Decimal quantity(Decimal x);
Decimal unitPrice(Decimal x, int pointlenprc);
Decimal amount(Decimal x, int pointlen);

} // namespace NumberRules
} // namespace storeroom
