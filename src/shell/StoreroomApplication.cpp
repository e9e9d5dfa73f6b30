/*
 * Routes error messages to one process-wide handler and keeps event dispatch alive. notify runs
 * Qt's normal delivery and turns any exception that escapes it into a reported message.
 * reportError writes to stderr while no handler has been set.
 */
#include "StoreroomApplication.h"

#include "ChineseLocale.h"
#include "Errors.h"

#include <cstdio>

namespace storeroom {
namespace {
// A function-local static: the stored handler exists on first use, whatever order static objects
// are initialised in.
std::function<void(const QString &)> &handler()
{
    static std::function<void(const QString &)> h;
    return h;
}
} // namespace

void StoreroomApplication::setErrorHandler(std::function<void(const QString &)> h)
{
    handler() = std::move(h);
}

void StoreroomApplication::reportError(const QString &message)
{
    if (handler()) handler()(message);
    else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

bool StoreroomApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const StoreroomError &e) {
        reportError(e.message());
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportError(QStringLiteral("未知错误"));
    }
    // Reached only after an exception was caught and reported; the event then counts as not
    // handled.
    return false;
}

bool StoreroomApplication::installChineseTranslations()
{
    return installChineseLocale();
}

} // namespace storeroom
