#pragma once

#include <QString>

namespace storeroom {

// The wait message: one borderless, always-on-top window centred on the
// screen with a single line ">>>" + text. There is at most one.
class WaitWindow {
public:
    // Shows the window (creating it when needed) or replaces its text.
    static void begin(const QString &message);
    // Closes the window; nothing happens when none is shown.
    static void end();
    static bool isShown();
    static QString text();
};

} // namespace storeroom
