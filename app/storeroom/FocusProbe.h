#pragma once

class QString;

// Keyboard tests only: with STOREROOM_FOCUS_PROBE naming a file, the client
// keeps in it one JSON line describing where the keyboard is (active window,
// focus widget, its bound field or grid column, its text), rewritten whenever
// that changes, so a test typing through xdotool can check where keys land.
void installFocusProbe(const QString &path);
