/*
 * Sets Chinese (China) as the default locale on every call, and on the first call whose load
 * succeeds installs Qt's Chinese texts.
 */
#include "ChineseLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace storeroom {

bool installChineseLocale()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // The static keeps the installed translator, so later calls return true at once; a failed load
    // leaves it empty, and the next call tries again.
    static QTranslator *installed = nullptr;
    if (installed) return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace storeroom
