/*
 * Corrects a single lot of GoodsStock for an operator, either with a new unit price or a new lot
 * date. Each correction opens its own transaction, checks the operator's right, takes the shared
 * period lock so no month closing runs alongside, loads the settings and refuses a moment inside a
 * closed period. A price change also locks the lot's position and books any value difference in
 * GoodsInout and GoodsLotUse, so the journal still sums to the lots.
 */
#include "StockEngine.h"
#include "StockContext.h"

#include <optional>

namespace storeroom {

namespace {

const QString kStockTableForm = QStringLiteral("TFmGoodsStock");
// Adjustments share the repair's bill marks, so the checks of movements with
// zero quantity do not report them as faults.
const QString kAdjustBill = QStringLiteral("REPAIR");
const QString kAdjustKind = QStringLiteral("Repair");
constexpr int kRightEdit = 4;
constexpr int kKindIn = 6;   // 其他入库
constexpr int kKindOut = 23; // 报损出库

// Snapshot of one GoodsStock row, its numbers rounded to four places on reading.
struct Lot {
    qlonglong stkno = 0;
    Position pos;
    Decimal qty, price, amount;
};

std::optional<Lot> readLot(Database &db, qlonglong stkno)
{
    const auto row = db.selectOne(
        QStringLiteral("select stkno, Deptid, Goodsid, Unit, Qty, Price, Amount from GoodsStock where stkno = ?"), {stkno});
    // A missing stkno yields no lot; the callers turn that into a refusal.
    if (!row) return std::nullopt;
    Lot lot;
    lot.stkno = row->integer(QStringLiteral("stkno"));
    lot.pos = {row->text(QStringLiteral("Deptid")), row->text(QStringLiteral("Goodsid")), row->text(QStringLiteral("Unit"))};
    lot.qty = row->decimal(QStringLiteral("Qty")).rounded(4);
    lot.price = row->decimal(QStringLiteral("Price")).rounded(4);
    lot.amount = row->decimal(QStringLiteral("Amount")).rounded(4);
    return lot;
}

// The moment an adjustment is booked at; refused when it lies in a closed period.
QDateTime openMoment(const StockSettings &s, const QString &what)
{
    QDateTime now = QDateTime::currentDateTime();
    // Milliseconds are dropped so that the booked moment falls on a whole second.
    now = now.addMSecs(-now.time().msec());
    const QDateTime open = s.openFrom();
    if (open.isValid() && now < open)
        throw Refusal(QStringLiteral("当前日期所在的期间已经月结,不能%1!").arg(what));
    return now;
}

} // namespace

void StockEngine::changeLotPrice(qlonglong stkno, const Decimal &newPrice, const QString &userId)
{
    const QString what = QStringLiteral("更改库存单价");
    Transaction tx(db_);
    StockGuard::requireRight(db_, userId, kStockTableForm, StockGuard::RightSpecial, what);
    StockGuard::lockPeriodsShared(db_);
    const StockSettings s = StockSettings::load(db_);
    // This first read only learns which position to lock. The lot is read again once the lock is
    // held, since another writer may have changed or removed it in between.
    std::optional<Lot> lot = readLot(db_, stkno);
    if (!lot) throw Refusal(QStringLiteral("库存记录[%1]不存在!").arg(stkno));
    StockGuard::lockPositions(db_, {lot->pos});
    lot = readLot(db_, stkno); // as it stands once the position is ours
    if (!lot) throw Refusal(QStringLiteral("库存记录[%1]不存在!").arg(stkno));

    // The price is rounded before the checks, so a new price that differs from the old one only
    // beyond priceDecimals counts as the same and is refused.
    const Decimal price = newPrice.rounded(s.priceDecimals);
    if (price.sign() < 0) throw Refusal(QStringLiteral("单价不能为负数!"));
    if (price == lot->price) throw Refusal(QStringLiteral("单价相同,系统不接受修改操作!"));
    const QDateTime moment = openMoment(s, what);

    // Example: with qty 10 and amount 25.00, a new price of 3 gives amount 30.00 and a difference
    // of 5.00, booked below as an incoming value of 5.00. A new price of 2 would give -5.00,
    // booked as outgoing.
    const Decimal amount = Decimal::multiply(lot->qty, price, s.amountDecimals);
    const Decimal difference = amount - lot->amount;
    db_.exec(QStringLiteral("update GoodsStock set Price = ?, Amount = ? where stkno = ?"),
             {price.toVariant(), amount.toVariant(), stkno});
    // A zero difference, as for a lot with zero quantity and zero amount, changes only the price
    // and books no movement.
    if (difference.isZero()) {
        tx.commit();
        return;
    }
    // The value difference enters (kind 6) or leaves (kind 23) the journal
    // without quantity; the lot use keeps the old state, so un-auditing the
    // receipt that made the lot is refused instead of stranding this value.
    const bool incoming = difference.sign() > 0;
    const Decimal value = difference.abs();
    const qlonglong gdsinno = db_.insert(
        QStringLiteral("insert into GoodsInout (Fdate, Goodsid, Unit, Deptid, inoutid, Qty, Price, Amount, CostPrice, "
                       "costAmt, pBillNo, pitemno, billkind) values (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)"),
        {moment, lot->pos.goods, lot->pos.unit, lot->pos.dept, incoming ? kKindIn : kKindOut, price.toVariant(),
         value.toVariant(), price.toVariant(), value.toVariant(), kAdjustBill, stkno, kAdjustKind},
        QStringLiteral("gdsinno"));
    // The lot use ties the new movement to this lot, holding the negated difference and the price
    // before the change.
    db_.exec(QStringLiteral("insert into GoodsLotUse (gdsinno, stkno, Qty, Amount, OldPrice) values (?, ?, 0, ?, ?)"),
             {gdsinno, stkno, (-difference).toVariant(), lot->price.toVariant()});
    tx.commit();
}

void StockEngine::changeLotDate(qlonglong stkno, const QDateTime &newDate, const QString &userId)
{
    Transaction tx(db_);
    StockGuard::requireRight(db_, userId, kStockTableForm, kRightEdit, QStringLiteral("调整库存日期"));
    // The right is checked before the date, so an operator without it is refused even when the
    // date is empty.
    if (!newDate.isValid()) throw Refusal(QStringLiteral("库存日期不能为空!"));
    StockGuard::lockPeriodsShared(db_);
    const StockSettings s = StockSettings::load(db_);
    const QDateTime open = s.openFrom();
    if (open.isValid() && newDate < open)
        throw Refusal(QStringLiteral("日期[%1]所在的期间已经月结,不能调整库存日期!")
                          .arg(newDate.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    // The affected-row count doubles as the existence check: any count but one is refused. Only
    // the date column changes here, so no position lock is taken.
    if (db_.exec(QStringLiteral("update GoodsStock set FDate = ? where stkno = ?"), {newDate, stkno}) != 1)
        throw Refusal(QStringLiteral("库存记录[%1]不存在!").arg(stkno));
    tx.commit();
}

} // namespace storeroom
