#pragma once

#include <QDateTime>
#include <QString>

namespace storeroom {

// "ErrLog.Log" in the app home: an INI file, one section per day, one key per
// error (the time to the second). A second error in the same second gets the
// key suffix "-2", "-3" ... instead of replacing the first.
class ErrorLog {
public:
    static QString defaultPath();
    // Writes one entry and returns its key. Failures are silent: the error
    // log is the last resort and has nobody left to report to.
    static QString write(const QString &message, const QDateTime &when, const QString &path = defaultPath());
    static QString sectionOf(const QDateTime &when);
};

} // namespace storeroom
