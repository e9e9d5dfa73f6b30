/*
 * Books stock movements against lots. A receipt adds a lot, and an issue draws quantity and value
 * from a position's open lots in lotOrder(); with priceMode 2, receipts and issues also re-average
 * the position's positive lots. Movements go to GoodsInout, lots to GoodsStock, and each change a
 * movement makes to a lot goes to GoodsLotUse as quantity and amount taken plus the price
 * replaced; reverse() reads these rows to put lots back when a bill is taken back. After
 * beginBatch(), inserts and lot updates are queued with keys drawn ahead, and direct() writes the
 * queue before any read goes through it. preloadLots() and preloadNegativeCheck() fill
 * per-position caches, which issue(), receive() and rememberLots() consult, update or drop.
 */
#include "StockLedger.h"
#include "StockRows.h"

#include <algorithm>

namespace storeroom {

namespace {

// An empty text binds as a typed null string, not as an empty string, so a movement without a
// provNo stores NULL.
QVariant nullableText(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

QString StockLedger::lotOrder() const
{
    // With priceMode 1 the newest lot (then the highest stkno) is drawn first, otherwise the
    // oldest. preloadLots() and openLots() both sort by this, so cached lots and freshly read lots
    // come in the same order.
    return s_.priceMode == 1 ? QStringLiteral("FDate desc, stkno desc") : QStringLiteral("FDate asc, stkno asc");
}

StockLedger::Lot StockLedger::lotOf(const Row &r) const
{
    // newQty, newPrice and newAmount start equal to the stored values. writeLots() later writes
    // only lots whose new values differ and records the difference as a use.
    Lot lot;
    lot.stkno = r.integer(QStringLiteral("stkno"));
    lot.qty = lot.newQty = r.decimal(QStringLiteral("Qty")).rounded(4);
    lot.price = lot.newPrice = r.decimal(QStringLiteral("Price")).rounded(4);
    lot.amount = lot.newAmount = r.decimal(QStringLiteral("Amount")).rounded(4);
    return lot;
}

namespace {

QStringList distinctGoods(const QVector<Position> &positions)
{
    // Keeps the first occurrence of each goods code in input order, so positions that differ only
    // by unit yield one code for the query.
    QStringList goods;
    for (const Position &p : positions)
        if (!goods.contains(p.goods)) goods << p.goods;
    return goods;
}

// A text[] literal, every element quoted, for binding as one parameter.
QString postgresTextArray(const QStringList &items)
{
    // Example: A1 and B"2 give {"A1","B\"2"}. Backslashes are doubled and quotes escaped so that
    // any code survives the array parse.
    QStringList quoted;
    for (QString item : items) {
        item.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        quoted << u'"' + item + u'"';
    }
    return u'{' + quoted.join(u',') + u'}';
}

// "select <columns> ... order by <order>" over the lots holding stock of
// some goods in one store-room, `condition` (with its `conditionParams`)
// narrowing them further. One probe of ix_GoodsStock_open (Deptid, Goodsid,
// ...) per goods item. PostgreSQL is held to that by a lateral subquery
// that "offset 0" keeps from being merged into a join: with statistics taken
// while no lot was open, its planner scanned every open lot of the
// store-room and filtered the goods (EXPLAIN ANALYZE: 6 ms instead of
// 0.1 ms against a million old movements).
RowSet selectOpenLotsOfGoods(Database &db, const QString &columns, const QString &dept, const QVector<Position> &positions,
                             const QString &condition, const QVariantList &conditionParams, const QString &order)
{
    // The query narrows by store-room and goods but not by unit; callers match each row's Goodsid
    // and Unit against their own positions. On PostgreSQL the parameters run array, store-room,
    // condition values; elsewhere they run store-room, each goods code, condition values,
    // following the placeholders.
    const QStringList goods = distinctGoods(positions);
    if (db.isPostgres()) {
        return db.select(QStringLiteral("select %1 from unnest(cast(? as text[])) k(id) cross join lateral "
                                        "(select * from GoodsStock where Deptid = ? and Goodsid = k.id and Qty <> 0 and %2 offset 0) s "
                                        "order by %3")
                             .arg(columns, condition, order),
                         QVariantList{postgresTextArray(goods), dept} + conditionParams);
    }
    QVariantList params{dept};
    for (const QString &g : goods) params << g;
    return db.select(QStringLiteral("select %1 from GoodsStock where Deptid = ? and Goodsid in (%2) and Qty <> 0 and %3 "
                                    "order by %4")
                         .arg(columns, QStringList(goods.size(), QStringLiteral("?")).join(u','), condition, order),
                     params + conditionParams);
}

} // namespace

void StockLedger::preloadLots(const QString &dept, const QVector<Position> &positions, const QDateTime &upTo)
{
    // The old cache goes first. With no positions or an invalid upTo the cache stays empty, and
    // openLots() then always queries.
    cachedLots_.clear();
    cachedUpTo_ = upTo;
    if (positions.isEmpty() || !upTo.isValid()) return;
    // Negative lots are read whatever their date and positive lots only up to upTo, the same
    // condition openLots() uses. Sorting by goods and unit before lotOrder() lets each position's
    // lots be appended already in issue order.
    const RowSet rows = selectOpenLotsOfGoods(direct(), QStringLiteral("stkno, Goodsid, Unit, Qty, Price, Amount"), dept,
                                              positions, QStringLiteral("(Qty < 0 or FDate <= ?)"), {upTo},
                                              QStringLiteral("Goodsid, Unit, ") + lotOrder());
    // Every requested position gets an entry, even an empty one, so a position without open lots
    // is answered from the cache as having none. Rows of units not asked for find no entry and are
    // skipped.
    for (const Position &p : positions) cachedLots_[cacheKey(p)];
    for (const Row &r : rows) {
        const QString key = cacheKey(Position{dept, r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("Unit"))});
        const auto it = cachedLots_.find(key);
        if (it != cachedLots_.end()) it->append(lotOf(r));
    }
}

void StockLedger::preloadNegativeCheck(const QString &dept, const QVector<Position> &positions)
{
    // Marks the positions of one store-room that hold no lot below zero. settleNegativeLots() then
    // skips its query for them until rememberLots() removes the mark after an issue.
    withoutNegative_.clear();
    if (positions.isEmpty()) return;
    QSet<QString> negative;
    // A lot below zero is a lot with Qty <> 0 too.
    for (const Row &r : selectOpenLotsOfGoods(direct(), QStringLiteral("distinct Goodsid, Unit"), dept, positions,
                                              QStringLiteral("Qty < 0"), {}, QStringLiteral("Goodsid, Unit")))
        negative.insert(cacheKey(Position{dept, r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("Unit"))}));
    for (const Position &p : positions)
        if (!negative.contains(cacheKey(p))) withoutNegative_.insert(cacheKey(p));
}

QVector<StockLedger::Lot> StockLedger::openLots(const Position &pos, const QDateTime &upTo)
{
    // The cache answers only for the cut-off it was loaded with; receive() and rememberLots()
    // remove entries that a movement has made stale.
    if (upTo.isValid() && upTo == cachedUpTo_) {
        const auto it = cachedLots_.constFind(cacheKey(pos));
        if (it != cachedLots_.cend()) return *it;
    }
    QString sql = QStringLiteral("select stkno, Qty, Price, Amount from GoodsStock "
                                 "where Deptid = ? and Goodsid = ? and Unit = ? and Qty <> 0");
    QVariantList params{pos.dept, pos.goods, pos.unit};
    // Without a cut-off every open lot counts; with one, negative lots of any date and positive
    // lots dated up to it.
    if (upTo.isValid()) {
        sql += QStringLiteral(" and (Qty < 0 or FDate <= ?)");
        params << upTo;
    }
    const RowSet rows = direct().select(sql + QStringLiteral(" order by ") + lotOrder(), params);
    QVector<Lot> lots;
    lots.reserve(rows.size());
    for (const Row &r : rows) lots << lotOf(r);
    return lots;
}

namespace {

// The first column of each list is the key. Unbatched inserts omit it and let the database assign
// it, while queued rows get a key from newKey() prepended. The value lists built below follow
// these column orders exactly.
const QStringList kMovementColumns{
    QStringLiteral("gdsinno"), QStringLiteral("Fdate"), QStringLiteral("Goodsid"), QStringLiteral("Unit"),
    QStringLiteral("Deptid"), QStringLiteral("inoutid"), QStringLiteral("Qty"), QStringLiteral("Price"),
    QStringLiteral("Amount"), QStringLiteral("CostPrice"), QStringLiteral("costAmt"), QStringLiteral("pBillNo"),
    QStringLiteral("pitemno"), QStringLiteral("provno"), QStringLiteral("billkind")};
const QStringList kLotColumns{QStringLiteral("stkno"), QStringLiteral("FDate"), QStringLiteral("Deptid"),
                              QStringLiteral("Goodsid"), QStringLiteral("Unit"), QStringLiteral("Qty"),
                              QStringLiteral("Price"), QStringLiteral("Amount"), QStringLiteral("gdsinno")};
const QStringList kUseColumns{QStringLiteral("gdsinno"), QStringLiteral("stkno"), QStringLiteral("Qty"),
                              QStringLiteral("Amount"), QStringLiteral("OldPrice")};

QString insertStatement(const QString &table, const QStringList &columns)
{
    // Example: table T with columns a, b gives "insert into T (a, b) values (?, ?)".
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

} // namespace

void StockLedger::beginBatch(int expectedRows)
{
    // Rows queued earlier are written before the new size applies. batchSize_ is also the number
    // of PostgreSQL sequence values that newKey() reserves per round trip, and never less than
    // one.
    flush();
    batching_ = true;
    batchSize_ = std::max(1, expectedRows);
}

Database &StockLedger::direct()
{
    // Reads go through here so that rows still queued are in the tables before a query looks at
    // them.
    flush();
    return db_;
}

void StockLedger::flush()
{
    // With nothing queued, no statement is sent.
    if (queuedMoves_.isEmpty() && queuedLots_.isEmpty() && queuedLotValues_.isEmpty() && queuedUses_.isEmpty()) return;
    // Lots before their changes: a lot made in this batch may change in it too.
    insertRows(db_, QStringLiteral("GoodsInout"), kMovementColumns, queuedMoves_);
    insertRows(db_, QStringLiteral("GoodsStock"), kLotColumns, queuedLots_);
    // Found by key (EXPLAIN QUERY PLAN: "SEARCH GoodsStock USING INTEGER
    // PRIMARY KEY"; EXPLAIN: a nested loop over the values list with an
    // index scan of goodsstock_pkey).
    QVector<QVariantList> changes;
    changes.reserve(queuedLotValues_.size());
    for (auto it = queuedLotValues_.cbegin(); it != queuedLotValues_.cend(); ++it)
        changes.append(QVariantList{it.key()} + it.value());
    // Each changed lot is updated once, with the values last given to updateLot(). Each row is
    // [stkno, Qty, Price, Amount], typed as integer and three numerics.
    updateRows(db_, QStringLiteral("GoodsStock"), QStringLiteral("stkno"),
               {QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount")},
               {QStringLiteral("integer"), QStringLiteral("numeric"), QStringLiteral("numeric"), QStringLiteral("numeric")},
               changes);
    // Uses are written after the movements and lots whose keys they carry.
    insertRows(db_, QStringLiteral("GoodsLotUse"), kUseColumns, queuedUses_);
    queuedMoves_.clear();
    queuedLots_.clear();
    queuedLotValues_.clear();
    queuedUses_.clear();
    // Statements outside the batch may have added rows since: count afresh.
    moveKeys_.last = lotKeys_.last = -1;
}

qlonglong StockLedger::newKey(KeySource &source)
{
    // A key is drawn before its row exists, so queued movements, lots and uses can refer to each
    // other within a batch.
    if (db_.isPostgres()) {
        // On PostgreSQL, batchSize_ values come from the table's serial sequence in one statement
        // and are used one by one. Values still reserved after a flush are used later.
        if (source.reserved.isEmpty()) {
            // Sequence values are never handed out twice, whatever other sessions do.
            for (const Row &r : db_.select(QStringLiteral("select nextval(pg_get_serial_sequence(?, ?)) k "
                                                          "from generate_series(1, cast(? as integer))"),
                                           {source.table.toLower(), source.column, batchSize_}))
                source.reserved.append(r.integer(QStringLiteral("k")));
        }
        return source.reserved.takeFirst();
    }
    // On SQLite the starting point is read after each flush and then counted up locally. Example:
    // a highest key of 40 and a sqlite_sequence of 42 make 43 the next key.
    if (source.last < 0) {
        // Keys are never reused (autoincrement): past the highest ever given.
        // max() of the key is one probe of the table's b-tree.
        source.last = db_.scalar(QStringLiteral("select max((select coalesce(max(%1), 0) from %2), "
                                                "(select coalesce(max(seq), 0) from sqlite_sequence where lower(name) = lower(?)))")
                                     .arg(source.column, source.table),
                                 {source.table})
                          .toLongLong();
    }
    return ++source.last;
}

qlonglong StockLedger::insertMovement(const Movement &m, Decimal price, Decimal amount, Decimal costPrice,
                                      Decimal costAmount)
{
    // The values follow kMovementColumns without its key. The result is the movement's gdsinno:
    // assigned by the database when not batching, otherwise drawn by newKey() with the row queued.
    QVariantList values{m.date, m.pos.goods, m.pos.unit, m.pos.dept, m.kind, m.qty.toVariant(), price.toVariant(),
                        amount.toVariant(), costPrice.toVariant(), costAmount.toVariant(), m.billNo, m.itemNo,
                        nullableText(m.provNo), m.billKind};
    if (!batching_)
        return db_.insert(insertStatement(QStringLiteral("GoodsInout"), kMovementColumns.mid(1)), values, QStringLiteral("gdsinno"));
    const qlonglong gdsinno = newKey(moveKeys_);
    // Prepending the key lines the queued row up with kMovementColumns.
    values.prepend(gdsinno);
    queuedMoves_.append(values);
    return gdsinno;
}

qlonglong StockLedger::insertLot(const Movement &m, Decimal qty, Decimal price, Decimal amount, qlonglong gdsinno)
{
    // gdsinno ties the lot to the movement that created it. dropEmptyLotsOf() and
    // takeOutRevaluedReceipt() find a movement's lots by it.
    QVariantList values{m.date, m.pos.dept, m.pos.goods, m.pos.unit, qty.toVariant(), price.toVariant(), amount.toVariant(),
                        gdsinno};
    if (!batching_)
        return db_.insert(insertStatement(QStringLiteral("GoodsStock"), kLotColumns.mid(1)), values, QStringLiteral("stkno"));
    const qlonglong stkno = newKey(lotKeys_);
    values.prepend(stkno);
    queuedLots_.append(values);
    return stkno;
}

void StockLedger::updateLot(qlonglong stkno, Decimal qty, Decimal price, Decimal amount)
{
    const QVariantList values{qty.toVariant(), price.toVariant(), amount.toVariant()};
    // Within a batch, repeated updates of one lot collapse into one map entry, so flush() issues
    // one update per lot.
    if (batching_) queuedLotValues_.insert(stkno, values); // the latest values win
    else db_.exec(QStringLiteral("update GoodsStock set Qty = ?, Price = ?, Amount = ? where stkno = ?"), values + QVariantList{stkno});
}

// Gives every lot holding stock one average price while keeping the total amount. Each lot but one
// gets its quantity times the average, rounded to amountDecimals, and the holder takes what is
// left. The holder is the keepRemainderOn lot when present, else the first positive lot. Example
// with two decimals: three lots of 1, worth 10, 10 and 11, average 10.33; two lots get 10.33 and
// the holder 10.34, which keeps the total at 31.
void StockLedger::averageLots(QVector<Lot> &lots, qlonglong keepRemainderOn)
{
    Decimal totalQty, totalAmount;
    int holder = -1;
    for (int i = 0; i < lots.size(); ++i) {
        // Lots at or below zero are neither counted nor revalued.
        if (lots[i].newQty.sign() <= 0) continue;
        totalQty += lots[i].newQty;
        totalAmount += lots[i].newAmount;
        if (holder < 0 || lots[i].stkno == keepRemainderOn) holder = i;
    }
    // With no positive quantity, or a negative total value, the lots stay as they are.
    if (totalQty.sign() <= 0 || totalAmount.sign() < 0) return;
    const Decimal avg = Decimal::divide(totalAmount, totalQty, s_.priceDecimals);
    Decimal others;
    for (int i = 0; i < lots.size(); ++i) {
        if (lots[i].newQty.sign() <= 0 || i == holder) continue;
        others += Decimal::multiply(lots[i].newQty, avg, s_.amountDecimals);
    }
    if ((totalAmount - others).sign() < 0) return; // rounding cannot be absorbed; keep lots as they are
    for (int i = 0; i < lots.size(); ++i) {
        if (lots[i].newQty.sign() <= 0) continue;
        lots[i].newAmount = i == holder ? totalAmount - others
                                        : Decimal::multiply(lots[i].newQty, avg, s_.amountDecimals);
        lots[i].newPrice = avg;
    }
}

void StockLedger::writeLots(const QVector<Lot> &lots, qlonglong gdsinno)
{
    // Each changed lot is written and recorded as a GoodsLotUse row of this movement. Qty and
    // Amount are old minus new: positive for stock taken, negative for stock added. OldPrice is
    // set only when the price changed. refuseIfMovedOn(), restoreUses() and
    // takeOutRevaluedReceipt() rely on these signs.
    for (const Lot &lot : lots) {
        const bool priceChanged = lot.newPrice != lot.price;
        // Unchanged lots leave no use, so a later reversal never touches them.
        if (lot.newQty == lot.qty && lot.newAmount == lot.amount && !priceChanged) continue;
        updateLot(lot.stkno, lot.newQty, lot.newPrice, lot.newAmount);
        const QVariantList use{gdsinno, lot.stkno, (lot.qty - lot.newQty).toVariant(), (lot.amount - lot.newAmount).toVariant(),
                               priceChanged ? lot.price.toVariant() : QVariant(QMetaType(QMetaType::QString))};
        if (batching_) queuedUses_.append(use);
        else db_.exec(insertStatement(QStringLiteral("GoodsLotUse"), kUseColumns), use);
    }
}

Decimal StockLedger::fallbackPrice(const Position &pos)
{
    // Price for a shortfall when no lot was drawn. It is the price of the position's newest lot,
    // emptied or not, else the goods' MaxPchPrice, rounded to priceDecimals.
    const QVariant lotPrice = direct().scalar(
        QStringLiteral("select Price from GoodsStock where Deptid = ? and Goodsid = ? and Unit = ? "
                       "order by FDate desc, stkno desc limit 1"),
        {pos.dept, pos.goods, pos.unit});
    if (lotPrice.isValid()) return Decimal::fromVariant(lotPrice).rounded(s_.priceDecimals);
    return Decimal::fromVariant(direct().scalar(QStringLiteral("select MaxPchPrice from Goods where Goodsid = ?"),
                                           {pos.goods}))
        .rounded(s_.priceDecimals);
}

qlonglong StockLedger::insertCostMovement(const Movement &m, Decimal difference)
{
    // Books the gap between what a receipt paid and what issues booked for the same stock as a
    // movement of zero quantity. A positive difference uses kCostOutKind and a negative one
    // kCostInKind, with the absolute value as both amount and cost amount.
    Movement cost = m;
    cost.kind = difference.sign() > 0 ? kCostOutKind : kCostInKind;
    cost.qty = Decimal();
    cost.itemNo = 0; // not a bill line: the bill-line checks leave it alone
    const Decimal value = difference.abs();
    return insertMovement(cost, Decimal(), value, Decimal(), value);
}

void StockLedger::settleNegativeLots(const Movement &m, qlonglong gdsinno, Decimal &qtyLeft, Decimal &amountLeft)
{
    // Lots below zero are filled from the incoming quantity, oldest first, before any new lot is
    // made. qtyLeft and amountLeft return what remains for the receipt's own lot.
    if (withoutNegative_.contains(cacheKey(m.pos))) return;
    const RowSet rows = direct().select(
        QStringLiteral("select stkno, Qty, Price, Amount from GoodsStock "
                       "where Deptid = ? and Goodsid = ? and Unit = ? and Qty < 0 order by FDate, stkno"),
        {m.pos.dept, m.pos.goods, m.pos.unit});
    if (rows.isEmpty()) return;
    const Decimal receivedQty = qtyLeft;
    const Decimal receivedAmount = amountLeft;
    QVector<Lot> lots;
    Decimal difference;
    for (const Row &r : rows) {
        // Once the receipt is used up, later negative lots stay below zero.
        if (qtyLeft.sign() <= 0) break;
        Lot lot;
        lot.stkno = r.integer(QStringLiteral("stkno"));
        lot.qty = lot.newQty = r.decimal(QStringLiteral("Qty")).rounded(4);
        lot.price = lot.newPrice = r.decimal(QStringLiteral("Price")).rounded(4);
        lot.amount = lot.newAmount = r.decimal(QStringLiteral("Amount")).rounded(4);
        // When a take uses up the rest of the receipt, it gets all of amountLeft. That way the
        // rounding of the proportional shares never leaves value behind.
        const Decimal take = std::min(qtyLeft, -lot.qty);
        // The shortfall is valued at what this receipt paid for it...
        const Decimal value = take == qtyLeft
                                  ? amountLeft
                                  : Decimal::divide(Decimal::multiply(receivedAmount, take, Decimal::kScale), receivedQty,
                                                    s_.amountDecimals);
        // ...against what the issues booked for it.
        const Decimal carried = take == -lot.qty ? -lot.amount : Decimal::multiply(take, lot.price, s_.amountDecimals);
        // Example: a receipt of 10 for 50 meets a lot of −4 worth −16. The take is 4, valued at 50
        // × 4 / 10 = 20, and 16 is carried because the lot fills. The lot ends at 0 and 0, 6 and
        // 30 remain, and the difference of 4 becomes a cost movement.
        lot.newQty += take;
        lot.newAmount += carried;
        qtyLeft -= take;
        amountLeft -= value;
        difference += value - carried;
        lots << lot;
    }
    // Filled lots get uses with a negative Qty, which refuseIfMovedOn() reads as a settlement.
    writeLots(lots, gdsinno);
    if (!difference.isZero()) insertCostMovement(m, difference);
}

Booked StockLedger::receive(const Movement &m)
{
    cachedLots_.remove(cacheKey(m.pos)); // a new lot, settled or revalued lots: read afresh
    // A receipt is booked at its own price, so its cost equals what it paid.
    const Decimal price = m.price.rounded(s_.priceDecimals);
    const Decimal amount = m.amount.rounded(s_.amountDecimals);
    Booked b;
    b.costPrice = price;
    b.costAmount = amount;
    // The movement is inserted first so that its gdsinno can tag the settlement uses and the new
    // lot.
    b.gdsinno = insertMovement(m, price, amount, price, amount);
    Decimal qtyLeft = m.qty;
    Decimal amountLeft = amount;
    settleNegativeLots(m, b.gdsinno, qtyLeft, amountLeft);
    if (qtyLeft.isZero()) return b; // all of it filled stock below zero
    // The new lot holds the remainder at the receipt's price. Its amount is what the settlements
    // left, which can differ from quantity times price.
    const qlonglong stkno = insertLot(m, qtyLeft, price, amountLeft, b.gdsinno);
    if (s_.priceMode == 2) {
        // The new lot is read back with the others because the cache entry was removed and
        // direct() has written any queued row. The rounding remainder of the average stays on the
        // new lot.
        QVector<Lot> lots = openLots(m.pos);
        averageLots(lots, stkno);
        // The new lot belongs to this movement: its value is set directly.
        for (int i = 0; i < lots.size(); ++i) {
            if (lots[i].stkno != stkno) continue;
            // The new lot is updated without a use row since it already belongs to this movement.
            // The older lots get uses carrying their OldPrice, which takeOutRevaluedReceipt() can
            // later undo.
            const Lot own = lots.takeAt(i);
            if (own.newAmount != own.amount || own.newPrice != own.price)
                updateLot(stkno, own.qty, own.newPrice, own.newAmount);
            break;
        }
        writeLots(lots, b.gdsinno);
    }
    return b;
}

Booked StockLedger::issue(const Movement &m, qlonglong firstLot)
{
    // Lots are taken as of the movement's date. When firstLot is not 0, that lot is moved to the
    // front and drawn before the others.
    QVector<Lot> lots = openLots(m.pos, m.date);
    if (firstLot != 0) {
        // The loop starts at 1 because a lot already first stays in place.
        for (int i = 1; i < lots.size(); ++i)
            if (lots[i].stkno == firstLot) lots.move(i, 0);
    }
    // Averaging before drawing gives every lot the same price. The remainder stays on the last lot
    // in issue order.
    if (s_.priceMode == 2) averageLots(lots, lots.isEmpty() ? 0 : lots.last().stkno);

    Decimal need = m.qty;
    Decimal cost;
    Decimal lastPrice;
    bool havePrice = false;
    for (Lot &lot : lots) {
        if (need.isZero()) break;
        if (lot.newQty.sign() <= 0) continue;
        const Decimal take = std::min(need, lot.newQty);
        Decimal value;
        // A partial take is valued at the lot's price, but never above what a non-negative lot
        // still holds. Example: a lot of 3 worth 10 at 3.33 gives 3.33 for one unit and the full
        // 10 for all three.
        if (take == lot.newQty) {
            value = lot.newAmount; // an emptied lot gives up all its value
        } else {
            value = Decimal::multiply(take, lot.newPrice, s_.amountDecimals);
            if (lot.newAmount.sign() >= 0 && value > lot.newAmount) value = lot.newAmount;
        }
        lot.newQty -= take;
        lot.newAmount -= value;
        need -= take;
        cost += value;
        lastPrice = lot.newPrice;
        havePrice = true;
    }

    int negativeLot = -1;
    Decimal shortValue;
    // When stock is short, the issue is refused unless negative stock is allowed. Otherwise the
    // rest is valued at the price of the first lot below zero, else the last drawn lot's price,
    // else fallbackPrice(). It is then added to that negative lot or to a new one.
    if (!need.isZero()) {
        if (!s_.negativeAllowed) {
            const Available a = available(m.pos, m.date);
            // The refusal names the store-room and goods and sets the positive stock available up
            // to the movement's date beside the quantity asked for.
            throw Refusal(QStringLiteral("仓库[%1]物品[%2]库存不足,现有库存%3,需要%4!")
                              .arg(m.pos.dept, m.pos.goods, a.qty.toString(-1), m.qty.toString(-1)));
        }
        for (int i = 0; i < lots.size(); ++i)
            if (lots[i].newQty.sign() < 0) { negativeLot = i; break; }
        const Decimal price = negativeLot >= 0 ? lots[negativeLot].newPrice
                                               : (havePrice ? lastPrice : fallbackPrice(m.pos));
        shortValue = Decimal::multiply(need, price, s_.amountDecimals);
        cost += shortValue;
        if (negativeLot >= 0) {
            lots[negativeLot].newQty -= need;
            lots[negativeLot].newAmount -= shortValue;
        } else {
            lastPrice = price;
        }
    }

    Booked b;
    b.costAmount = cost;
    // costPrice is the drawn value divided by the whole quantity, rounded to priceDecimals.
    b.costPrice = Decimal::divide(cost, m.qty, s_.priceDecimals);
    // With keepPrice the movement keeps its given price and amount, while its cost fields still
    // carry the drawn value.
    const Decimal price = m.keepPrice ? m.price.rounded(s_.priceDecimals) : b.costPrice;
    const Decimal amount = m.keepPrice ? m.amount.rounded(s_.amountDecimals) : b.costAmount;
    b.gdsinno = insertMovement(m, price, amount, b.costPrice, b.costAmount);

    if (!need.isZero() && negativeLot < 0) {
        // Stock below zero goes onto a lot of its own, created by this movement.
        Lot lot;
        // The lot is inserted at zero and set to −need through writeLots(), so the shortfall
        // becomes a use of this movement. restoreUses() later brings it back to zero, and
        // dropEmptyLotsOf() deletes it.
        lot.stkno = insertLot(m, Decimal(), lastPrice, Decimal(), b.gdsinno);
        lot.price = lot.newPrice = lastPrice;
        lot.newQty = -need;
        lot.newAmount = -shortValue;
        lots << lot;
    }
    writeLots(lots, b.gdsinno);
    // The cache may be updated in place only when the lots kept their issue order and no lot was
    // created.
    rememberLots(m, lots, firstLot == 0 && (need.isZero() || negativeLot >= 0));
    return b;
}

void StockLedger::rememberLots(const Movement &m, const QVector<Lot> &lots, bool keep)
{
    const QString key = cacheKey(m.pos);
    // The issue may have left stock below zero, so the position's negative check no longer holds.
    withoutNegative_.remove(key);
    const auto it = cachedLots_.find(key);
    if (it == cachedLots_.end()) return;
    // Lots reordered for a stocktake or a lot created here: read afresh.
    if (!keep || m.date != cachedUpTo_) {
        cachedLots_.erase(it);
        return;
    }
    QVector<Lot> now;
    now.reserve(lots.size());
    for (const Lot &lot : lots) {
        if (lot.newQty.isZero()) continue; // no longer holding stock
        Lot l = lot;
        // The new values become the stored ones, just as openLots() would read them after the
        // write.
        l.qty = lot.newQty;
        l.price = lot.newPrice;
        l.amount = lot.newAmount;
        now << l;
    }
    *it = now;
}

Booked StockLedger::record(const Movement &m)
{
    Booked b;
    // Books a movement that touches no lot, with its given price as its cost.
    b.costPrice = m.price.rounded(s_.priceDecimals);
    b.costAmount = m.amount.rounded(s_.amountDecimals);
    b.gdsinno = insertMovement(m, b.costPrice, b.costAmount, b.costPrice, b.costAmount);
    return b;
}

StockLedger::Available StockLedger::available(const Position &pos, const QDateTime &upTo)
{
    Available a;
    // Only positive lots count, dated up to upTo when it is valid, so stock below zero does not
    // lower the result.
    QString sql = QStringLiteral("select Qty, Amount from GoodsStock where Deptid = ? and Goodsid = ? and Unit = ? and Qty > 0");
    QVariantList params{pos.dept, pos.goods, pos.unit};
    if (upTo.isValid()) {
        sql += QStringLiteral(" and FDate <= ?");
        params << upTo;
    }
    const RowSet rows = direct().select(sql, params);
    for (const Row &r : rows) {
        a.qty += r.decimal(QStringLiteral("Qty")).rounded(4);
        a.amount += r.decimal(QStringLiteral("Amount")).rounded(4);
    }
    return a;
}

QVector<Position> StockLedger::bookedPositions(const QString &billKind, const QString &billNo)
{
    QVector<Position> positions;
    // The distinct store-room, goods and unit of one bill's movements.
    const RowSet rows = direct().select(
        QStringLiteral("select distinct Deptid, Goodsid, Unit from GoodsInout where pBillNo = ? and billkind = ?"),
        {billNo, billKind});
    for (const Row &r : rows)
        positions << Position{r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("Goodsid")),
                              r.text(QStringLiteral("Unit"))};
    return positions;
}

void StockLedger::refuseIfMovedOn(const Row &mv, qlonglong gdsinno, bool incoming)
{
    // lastOwnUse is the highest useno this movement wrote, or 0 if it wrote none. The query counts
    // uses by other movements in three cases. The first is any use of a lot the movement created,
    // for receipts. The second is a use after lastOwnUse of a lot it revalued (OldPrice set) or
    // added to (Qty ≤ 0). The third is a settlement after lastOwnUse (Qty < 0) of a lot it drew
    // from (Qty > 0).
    const qlonglong lastOwnUse =
        direct().scalar(QStringLiteral("select coalesce(max(useno), 0) from GoodsLotUse where gdsinno = ?"), {gdsinno})
            .toLongLong();
    // Taking the movement back must not strand or distort value that later
    // movements rely on: a lot it created used since; a lot it revalued,
    // settled or topped up used since; a lot it consumed settled since.
    const qlonglong used = direct().scalar(
        QStringLiteral("select count(*) from GoodsLotUse u where u.gdsinno <> ? and ("
                       "(? = 1 and u.stkno in (select stkno from GoodsStock where gdsinno = ?)) or "
                       "(u.useno > ? and u.stkno in (select r.stkno from GoodsLotUse r where r.gdsinno = ? "
                       "and (r.OldPrice is not null or r.Qty <= 0))) or "
                       "(u.useno > ? and u.Qty < 0 and u.stkno in (select r.stkno from GoodsLotUse r where r.gdsinno = ? "
                       "and r.Qty > 0)))"),
        {gdsinno, incoming ? 1 : 0, gdsinno, lastOwnUse, gdsinno, lastOwnUse, gdsinno}).toLongLong();
    // Any such use stops the reversal with a Refusal naming the bill, item and goods.
    if (used > 0)
        throw Refusal(QStringLiteral("单据[%1]第%2项物品[%3]%4的库存已被后续业务出库或调整,不能反审核!")
                          .arg(mv.text(QStringLiteral("pBillNo")), mv.text(QStringLiteral("pitemno")),
                               mv.text(QStringLiteral("Goodsid")),
                               incoming ? QStringLiteral("入库") : QStringLiteral("调整")));
}

void StockLedger::restoreUses(qlonglong gdsinno)
{
    // Each use of this movement is undone. The lot gets back the quantity and amount the use took,
    // and its OldPrice when one was stored, else it keeps its current price. Example: a lot of 2
    // worth 6 with a use of Qty 3 and Amount 9 returns to 5 worth 15. Uses whose lot is gone drop
    // out of the join.
    const RowSet uses = direct().select(
        QStringLiteral("select u.stkno, u.Qty, u.Amount, u.OldPrice, s.Qty LotQty, s.Amount LotAmount, s.Price LotPrice "
                       "from GoodsLotUse u join GoodsStock s on s.stkno = u.stkno where u.gdsinno = ?"),
        {gdsinno});
    for (const Row &u : uses) {
        const Decimal qty = u.decimal(QStringLiteral("LotQty")).rounded(4) + u.decimal(QStringLiteral("Qty")).rounded(4);
        const Decimal amount =
            u.decimal(QStringLiteral("LotAmount")).rounded(4) + u.decimal(QStringLiteral("Amount")).rounded(4);
        const Decimal price = u.isNull(QStringLiteral("OldPrice")) ? u.decimal(QStringLiteral("LotPrice")).rounded(4)
                                                                   : u.decimal(QStringLiteral("OldPrice")).rounded(4);
        direct().exec(QStringLiteral("update GoodsStock set Qty = ?, Price = ?, Amount = ? where stkno = ?"),
                 {qty.toVariant(), price.toVariant(), amount.toVariant(), u.integer(QStringLiteral("stkno"))});
    }
    // All of the movement's uses go afterwards, so only other movements' uses remain on its lots.
    direct().exec(QStringLiteral("delete from GoodsLotUse where gdsinno = ?"), {gdsinno});
}

void StockLedger::dropEmptyLotsOf(qlonglong gdsinno)
{
    // Incoming means a positive direction of the movement's kind, as in reverse().
    const bool incoming = direct().scalar(QStringLiteral("select k.idir from GoodsInout g join inoutkinds k on k.Inoutid = g.inoutid "
                                                    "where g.gdsinno = ?"),
                                     {gdsinno}).toInt() > 0;
    // Lots this movement created: a received lot, or an emptied lot that held stock below zero.
    direct().exec(QStringLiteral("delete from GoodsStock where gdsinno = ? and (? > 0 or (Qty = 0 and Amount = 0)) "
                            "and not exists (select 1 from GoodsLotUse u where u.stkno = GoodsStock.stkno)"),
             {gdsinno, incoming ? 1 : 0});
    // Stock below zero that later issues deepened outlives this movement:
    // the lot passes to the latest movement that still uses it.
    direct().exec(QStringLiteral("update GoodsStock set gdsinno = (select max(u.gdsinno) from GoodsLotUse u "
                            "where u.stkno = GoodsStock.stkno) where gdsinno = ?"),
             {gdsinno});
}

// Handles a receipt whose own lot was only revalued by later receipts, which refuseIfMovedOn()
// would refuse. It returns false before writing anything unless four things hold: its lot has uses
// by others, no stock of the position moved in a later movement, every use of it and on its lot
// has Qty 0 with an OldPrice, and each revaluing receipt still has a lot holding stock.
bool StockLedger::takeOutRevaluedReceipt(const Position &pos, qlonglong gdsinno)
{
    // Only the receipt's first lot, the one with the lowest stkno, is treated as its own.
    const auto own = direct().selectOne(QStringLiteral("select stkno from GoodsStock where gdsinno = ? order by stkno limit 1"),
                                   {gdsinno});
    if (!own) return false;
    const qlonglong ownLot = own->integer(QStringLiteral("stkno"));
    const RowSet others = direct().select(
        QStringLiteral("select useno, gdsinno, Qty, Amount, OldPrice from GoodsLotUse where stkno = ? and gdsinno <> ?"),
        {ownLot, gdsinno});
    // Without later uses the lot can be restored exactly by refuseIfMovedOn(), restoreUses() and
    // dropEmptyLotsOf().
    if (others.isEmpty()) return false; // untouched: the exact way back applies
    // No stock of the position may have moved since the receipt.
    const qlonglong moved = direct().scalar(
        QStringLiteral("select count(*) from GoodsLotUse u join GoodsStock s on s.stkno = u.stkno "
                       "where s.Deptid = ? and s.Goodsid = ? and s.Unit = ? and u.gdsinno > ? and u.Qty <> 0"),
        {pos.dept, pos.goods, pos.unit, gdsinno}).toLongLong();
    if (moved > 0) return false;
    const RowSet ownRows = direct().select(
        QStringLiteral("select useno, stkno, Qty, Amount, OldPrice from GoodsLotUse where gdsinno = ? order by useno"),
        {gdsinno});
    for (const Row &r : ownRows)
        if (!r.decimal(QStringLiteral("Qty")).isZero() || r.isNull(QStringLiteral("OldPrice"))) return false;
    // Each later receipt that revalued this lot takes the value it put in back on its own lot.
    QVector<std::pair<qlonglong, Decimal>> handBack;
    for (const Row &o : others) {
        if (!o.decimal(QStringLiteral("Qty")).isZero() || o.isNull(QStringLiteral("OldPrice"))) return false;
        const QVariant absorber = direct().scalar(
            QStringLiteral("select stkno from GoodsStock where gdsinno = ? and Qty > 0 order by stkno limit 1"),
            {o.integer(QStringLiteral("gdsinno"))});
        if (!absorber.isValid()) return false;
        // The negated use Amount is the value that receipt's averaging put into this lot. It goes
        // back onto that receipt's first lot holding stock.
        handBack.append({absorber.toLongLong(), -o.decimal(QStringLiteral("Amount")).rounded(4)});
    }

    const auto readLot = [&](qlonglong stkno) {
        return direct().selectOne(QStringLiteral("select Qty, Amount from GoodsStock where stkno = ?"), {stkno});
    };
    const auto setLot = [&](qlonglong stkno, Decimal amount, const QVariant &price) {
        direct().exec(QStringLiteral("update GoodsStock set Price = ?, Amount = ? where stkno = ?"),
                 {price, amount.toVariant(), stkno});
    };
    const auto averagePrice = [&](Decimal qty, Decimal amount) {
        // A lot without quantity gets price 0 instead of a division by zero.
        return qty.isZero() ? Decimal().toVariant() : Decimal::divide(amount, qty, s_.priceDecimals).toVariant();
    };
    // Its own revaluations of older lots are undone; a later revaluation of
    // the same lot then starts from the price before this receipt.
    for (const Row &r : ownRows) {
        const qlonglong lot = r.integer(QStringLiteral("stkno"));
        const auto now = readLot(lot);
        if (!now) continue;
        const Decimal qty = now->decimal(QStringLiteral("Qty")).rounded(4);
        // Adding the use's Amount back undoes this receipt's revaluation on top of whatever came
        // later.
        const Decimal amount = now->decimal(QStringLiteral("Amount")).rounded(4) + r.decimal(QStringLiteral("Amount")).rounded(4);
        const QVariant later = direct().scalar(
            QStringLiteral("select min(useno) from GoodsLotUse where stkno = ? and useno > ? and gdsinno <> ?"),
            {lot, r.integer(QStringLiteral("useno")), gdsinno});
        if (later.isValid() && !later.isNull()) {
            // The later use inherits the price from before this receipt, so reversing that one
            // afterwards restores the right price. The lot's price meanwhile becomes its amount
            // over its quantity.
            direct().exec(QStringLiteral("update GoodsLotUse set OldPrice = ? where useno = ?"),
                     {r.value(QStringLiteral("OldPrice")), later});
            setLot(lot, amount, averagePrice(qty, amount));
        } else {
            setLot(lot, amount, Decimal::fromVariant(r.value(QStringLiteral("OldPrice"))).rounded(4).toVariant());
        }
    }
    for (const auto &[lot, value] : handBack) {
        const auto now = readLot(lot);
        const Decimal qty = now->decimal(QStringLiteral("Qty")).rounded(4);
        const Decimal amount = now->decimal(QStringLiteral("Amount")).rounded(4) + value;
        setLot(lot, amount, averagePrice(qty, amount));
    }
    // Once the values are moved back, the uses on the own lot and of this receipt go, then the
    // lot; reverse() deletes the movement itself.
    direct().exec(QStringLiteral("delete from GoodsLotUse where stkno = ? or gdsinno = ?"), {ownLot, gdsinno});
    direct().exec(QStringLiteral("delete from GoodsStock where stkno = ?"), {ownLot});
    return true;
}

void StockLedger::reverse(const QString &billKind, const QString &billNo)
{
    // Movements are undone newest gdsinno first. A bill's later movements are then gone before its
    // earlier ones are checked against later uses.
    const RowSet moves = direct().select(
        QStringLiteral("select g.gdsinno, g.Deptid, g.Goodsid, g.Unit, g.pBillNo, g.pitemno, k.idir from GoodsInout g "
                       "join inoutkinds k on k.Inoutid = g.inoutid "
                       "where g.pBillNo = ? and g.billkind = ? order by g.gdsinno desc"),
        {billNo, billKind});
    for (const Row &mv : moves) {
        const qlonglong gdsinno = mv.integer(QStringLiteral("gdsinno"));
        const bool incoming = mv.integer(QStringLiteral("idir")) > 0;
        const Position pos{mv.text(QStringLiteral("Deptid")), mv.text(QStringLiteral("Goodsid")),
                           mv.text(QStringLiteral("Unit"))};
        // Receipts first try the revaluation path. Otherwise the movement must not have been built
        // upon; its uses are undone, then its lots dropped. That order holds because
        // dropEmptyLotsOf() needs this movement's uses gone.
        if (!(incoming && takeOutRevaluedReceipt(pos, gdsinno))) {
            refuseIfMovedOn(mv, gdsinno, incoming);
            restoreUses(gdsinno);
            dropEmptyLotsOf(gdsinno);
        }
        direct().exec(QStringLiteral("delete from GoodsInout where gdsinno = ?"), {gdsinno});
    }
}

} // namespace storeroom
