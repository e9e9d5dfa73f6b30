/*
 * Queues a MainEvent carrying lParam on the target; a null target gets nothing.
 */
#include "MainEvents.h"

#include <QCoreApplication>

namespace storeroom {

void postMainEvent(QObject *target, QEvent::Type type, quintptr lParam)
{
    if (target) QCoreApplication::postEvent(target, new MainEvent(type, lParam));
}

} // namespace storeroom
