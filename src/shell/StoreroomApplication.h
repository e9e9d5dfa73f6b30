#pragma once

#include <QApplication>
#include <functional>

namespace storeroom {

// The application object: every exception that escapes an event handler is
// caught here and handed to the main window's error handler, so one failing
// command never ends the program.
class StoreroomApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;

    static void setErrorHandler(std::function<void(const QString &)> handler);
    // Passes a message to the installed handler (or stderr when none is installed).
    static void reportError(const QString &message);
    // Qt's own Chinese texts (file, print and colour dialogs, the context
    // menus of text fields, standard buttons) from Qt's translations folder
    // (Debian package qt6-translations-l10n); false when they are missing.
    static bool installChineseTranslations();
};

} // namespace storeroom
