#pragma once

#include <QDateTime>

namespace storeroom {

class Database;

// A day of bills for the demo account set, so every bill window, the stock
// table and month closing have something to show: receipts and an issue
// audited through the stock engine, the other kinds left unaudited. The
// system is marked in use.
namespace DemoBills {
void create(Database &db, const QDateTime &day);
}

} // namespace storeroom
