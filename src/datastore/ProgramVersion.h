#pragma once

#include <QString>

namespace storeroom {

// The program's own release ("1.0.0"), as the package and the about box show it.
QString programVersion();

} // namespace storeroom
