/*
 * Returns the release string compiled in as STOREROOM_VERSION.
 */
#include "ProgramVersion.h"

namespace storeroom {

QString programVersion()
{
    return QStringLiteral(STOREROOM_VERSION);
}

} // namespace storeroom
