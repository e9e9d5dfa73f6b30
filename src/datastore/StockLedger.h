#pragma once

#include "StockContext.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringBuilder>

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

    // A new lot; stock below zero in the position is settled first at the
    // receipt's price, the difference to the value the issues booked going
    // to a quantity-free cost movement of the same bill line.
    Booked receive(const Movement &m);
    // Consumes lots received at or before the movement's date (the lot
    // `firstLot`, when given, before any other). Throws Refusal when stock
    // is short and negative stock is not allowed.
    Booked issue(const Movement &m, qlonglong firstLot = 0);
    // A movement without stock effect (direct issue).
    Booked record(const Movement &m);

    // Reads in one statement what the lines of one bill will look at: the
    // lots holding stock up to `upTo` (issues), and which positions hold no
    // stock below zero (receipts skip settling those). All positions are of
    // store-room `dept`. Later reads of these positions come from memory
    // while only this ledger writes them (positions are locked).
    void preloadLots(const QString &dept, const QVector<Position> &positions, const QDateTime &upTo);
    void preloadNegativeCheck(const QString &dept, const QVector<Position> &positions);

    // From here the ledger queues the movements, lots, lot changes and lot
    // uses it writes, numbering new rows itself, and sends them in a few set
    // statements at flush() or before its next read. For the lines of one
    // bill, whose positions are locked; `expectedRows` sizes the numbering.
    void beginBatch(int expectedRows);
    // Sends what is queued; the batch goes on.
    void flush();

    // Positions booked by a bill, for locking before reverse().
    QVector<Position> bookedPositions(const QString &billKind, const QString &billNo);
    // Takes back every movement of the bill, newest first; refuses when
    // stock it fed or settled has moved on since.
    void reverse(const QString &billKind, const QString &billNo);

    // Stock that an issue dated `upTo` would find (positive lots received by
    // then; all of them when upTo is invalid).
    struct Available {
        Decimal qty;
        Decimal amount;
    };
    Available available(const Position &pos, const QDateTime &upTo = {});

    // Kinds of the quantity-free movements that carry a cost difference.
    static constexpr int kCostInKind = 6;   // 其他入库
    static constexpr int kCostOutKind = 31; // 其他出库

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
    // Lots holding stock; with `upTo` only those received by then (lots
    // below zero always count).
    QVector<Lot> openLots(const Position &pos, const QDateTime &upTo = {});
    void settleNegativeLots(const Movement &m, qlonglong gdsinno, Decimal &qtyLeft, Decimal &amountLeft);
    qlonglong insertCostMovement(const Movement &m, Decimal difference);
    void refuseIfMovedOn(const Row &movement, qlonglong gdsinno, bool incoming);
    // A receipt whose lot later receipts only revalued (moving average, no
    // stock has left since) is taken out and its value handed back.
    bool takeOutRevaluedReceipt(const Position &pos, qlonglong gdsinno);
    void restoreUses(qlonglong gdsinno);
    void dropEmptyLotsOf(qlonglong gdsinno);
    qlonglong insertMovement(const Movement &m, Decimal price, Decimal amount, Decimal costPrice,
                             Decimal costAmount);
    // Moving average: brings every positive lot to the position's average
    // price; the changes are recorded against the movement.
    void averageLots(QVector<Lot> &lots, qlonglong keepRemainderOn);
    void writeLots(const QVector<Lot> &lots, qlonglong gdsinno);
    // Keeps the preloaded lots of the position as the issue left them.
    void rememberLots(const Movement &m, const QVector<Lot> &lots, bool keep);
    Decimal fallbackPrice(const Position &pos);

    // Keys for new rows while batching: from the server's sequence in
    // blocks on PostgreSQL, counted on from the highest key on SQLite (the
    // audit holds the write lock).
    struct KeySource {
        QString table, column;
        QVector<qlonglong> reserved;
        qlonglong last = -1;
    };
    qlonglong newKey(KeySource &source);
    qlonglong insertLot(const Movement &m, Decimal qty, Decimal price, Decimal amount, qlonglong gdsinno);
    void updateLot(qlonglong stkno, Decimal qty, Decimal price, Decimal amount);
    // The connection for any statement that is not queued: what is queued
    // goes first, so every read sees it.
    Database &direct();

    static QString cacheKey(const Position &pos)
    {
        return pos.dept % QChar(0x1f) % pos.goods % QChar(0x1f) % pos.unit; // one allocation
    }
    QString lotOrder() const;
    Lot lotOf(const Row &r) const;

    Database &db_;
    const StockSettings &s_;
    // Preloaded open lots in issue order, valid for issues dated cachedUpTo_.
    QDateTime cachedUpTo_;
    QHash<QString, QVector<Lot>> cachedLots_;
    QSet<QString> withoutNegative_;

    bool batching_ = false;
    int batchSize_ = 1;
    KeySource moveKeys_{QStringLiteral("GoodsInout"), QStringLiteral("gdsinno"), {}, -1};
    KeySource lotKeys_{QStringLiteral("GoodsStock"), QStringLiteral("stkno"), {}, -1};
    QVector<QVariantList> queuedMoves_, queuedLots_, queuedUses_;
    QMap<qlonglong, QVariantList> queuedLotValues_; // stkno -> its latest Qty, Price, Amount
};

} // namespace storeroom
