#pragma once

#include <QStringList>

class QTextStream;

namespace storeroom {
class Database;

// "post-sales --from YYYY-MM-DD --to YYYY-MM-DD": posts the point-of-sale
// lines of the period not yet posted and prints the counts posted / no recipe
// / short of stock / failed. Exits 1 when a line failed or the link refused,
// 3 when the point-of-sale database cannot be reached, 2 on bad usage.
int runPostSales(Database &db, const QString &operatorId, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace storeroom
