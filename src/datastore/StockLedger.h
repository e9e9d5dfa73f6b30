#pragma once

#include "StockContext.h"

namespace storeroom {

// One line to book into the movement journal.
struct Movement {
    QDateTime date;
    Position pos;
    int kind = 0;
    Decimal qty;
    Decimal price;  // incoming: unit cost; outgoing: used only with keepPrice
    Decimal amount; // incoming: value received
    QString billNo;
    QString billKind; // bill table the movement comes from
    int itemNo = 0;
    QString provNo;
    bool keepPrice = false; // outgoing: keep price/amount, cost goes to CostPrice/costAmt
};

struct Booked {
    qlonglong gdsinno = 0;
    Decimal costPrice;
    Decimal costAmount;
};

// Lots and movements: receives into new lots, issues from lots by the
// costing method (recording each lot consumed in GoodsLotUse) and reverses
// a bill's movements exactly.
class StockLedger {
public:
    StockLedger(Database &db, const StockSettings &settings) : db_(db), s_(settings) {}

    Booked receive(const Movement &m);
    // Throws Refusal when stock is short and negative stock is not allowed.
    Booked issue(const Movement &m);
    // A movement without stock effect (direct issue).
    Booked record(const Movement &m);

    // Positions booked by a bill, for locking before reverse().
    QVector<Position> bookedPositions(const QString &billKind, const QString &billNo);
    // Takes back every movement of the bill, newest first; refuses when a
    // lot it created or revalued has been used since.
    void reverse(const QString &billKind, const QString &billNo);

    // Stock that an issue would find (positive lots).
    struct Available {
        Decimal qty;
        Decimal amount;
    };
    Available available(const Position &pos);

private:
    struct Lot {
        qlonglong stkno = 0;
        Decimal qty;
        Decimal price;
        Decimal amount;
        Decimal newAmount; // after this movement
        Decimal newQty;
        Decimal newPrice;
    };
    QVector<Lot> openLots(const Position &pos);
    qlonglong insertMovement(const Movement &m, Decimal price, Decimal amount, Decimal costPrice,
                             Decimal costAmount);
    // Moving average: brings every positive lot to the position's average
    // price; the changes are recorded against the movement.
    void averageLots(QVector<Lot> &lots, qlonglong keepRemainderOn);
    void writeLots(const QVector<Lot> &lots, qlonglong gdsinno);
    Decimal fallbackPrice(const Position &pos);

    Database &db_;
    const StockSettings &s_;
};

} // namespace storeroom
