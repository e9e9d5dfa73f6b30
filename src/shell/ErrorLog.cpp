#include "ErrorLog.h"

#include "AppHome.h"
#include "Errors.h"
#include "IniFile.h"

#include <QRegularExpression>

namespace storeroom {

QString ErrorLog::defaultPath()
{
    return AppHome::file(QStringLiteral("ErrLog.Log"));
}

QString ErrorLog::sectionOf(const QDateTime &when)
{
    return when.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ErrorLog::write(const QString &message, const QDateTime &when, const QString &path)
{
    IniFile ini;
    ini.load(path);
    const QString section = sectionOf(when);
    const QString time = when.time().toString(QStringLiteral("HH:mm:ss"));
    QString key = time;
    for (int n = 2; ini.hasKey(section, key); ++n) key = time + QLatin1Char('-') + QString::number(n);
    // One entry per line: line breaks of the message become spaces.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString value = message;
    value.replace(breaks, QStringLiteral(" "));
    ini.setValue(section, key, value);
    try {
        ini.save(path, true); // private like the other files of the app home
    } catch (const StoreroomError &) {
        return {};
    }
    return key;
}

} // namespace storeroom
