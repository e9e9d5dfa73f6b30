#pragma once

namespace storeroom {

// Chinese as the default locale, and Qt's own Chinese texts (file, print and
// colour dialogs, the context menus of text fields, standard buttons) from
// Qt's translations folder (Debian package qt6-translations-l10n); false when
// they are missing. Needs the application object; installs once.
bool installChineseLocale();

} // namespace storeroom
