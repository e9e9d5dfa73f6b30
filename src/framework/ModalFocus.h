#pragma once

#include <functional>

namespace storeroom {

// Keeps the keyboard where the user was typing across a modal box or
// dialog: remember() notes the focused control (or the grid cell being
// edited); the function it returns gives the focus back to it, or to the
// grid's cell when its editor is gone, and reactivates its window. Window
// managers hand the activation back late, and the grid closes its editor
// meanwhile; without this the next key typed would go nowhere.
std::function<void()> rememberFocus();

// Routes every message box through rememberFocus (once per program).
void installModalFocusGuard();

} // namespace storeroom
