#pragma once

#include "Database.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace storeroom {

// The stock settings of sysSetting that the engine obeys.
struct StockSettings {
    int priceMode = 0; // 0 oldest lot first, 1 newest first, 2 moving average
    bool started = false;
    QDateTime startDate;
    QString closedYearMonth; // empty: nothing closed
    int closingDay = 0;
    bool negativeAllowed = false;
    int amountDecimals = 2;
    int priceDecimals = 4;

    static StockSettings load(Database &db);
    // First moment that may still be booked (end of the last closed period).
    QDateTime openFrom() const;
};

// A store-room / goods / unit position of the ledger.
struct Position {
    QString dept;
    QString goods;
    QString unit;
    bool operator==(const Position &o) const { return dept == o.dept && goods == o.goods && unit == o.unit; }
    // Stable lock key of the position.
    qint32 lockKey() const;
};

// Rights, periods and locks shared by every stock procedure.
namespace StockGuard {

constexpr int RightRun = 1;
constexpr int RightAudit = 512;
constexpr int RightUnAudit = 1048;
constexpr int RightSpecial = 4096;

// Throws Refusal unless the operator exists and holds all of `bits` (and
// the run bit) on the module whose form class is `formClass`.
void requireRight(Database &db, const QString &userId, const QString &formClass, int bits, const QString &what);

// Audits share this lock; month closing takes it alone, so no audit books
// into a period while it is being closed.
void lockPeriodsShared(Database &db);
void lockPeriodsExclusive(Database &db);
// Locks positions in ascending key order (no deadlock between writers).
void lockPositions(Database &db, const QVector<Position> &positions);

// Refuses a bill date that is missing, before the start or in a closed period.
void requireOpenDate(const StockSettings &settings, const QDateTime &billDate, bool audit);

} // namespace StockGuard

} // namespace storeroom
