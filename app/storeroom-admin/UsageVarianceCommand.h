#pragma once

#include <QStringList>

class QTextStream;

namespace storeroom {
class Database;

// "analysis usage-variance --from YYYY-MM-DD --to YYYY-MM-DD [--store CODE]":
// theoretical against actual usage per store-room and goods, largest loss
// first, as tab-separated text. Exits 2 on bad usage.
int runUsageVariance(Database &db, const QString &operatorId, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace storeroom
