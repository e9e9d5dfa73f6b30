/*
 * Keeps purchase orders in step with the stock receipts filled from them and handles paying those
 * orders, each change inside one Transaction that commits only after every step has run. orderOf
 * links a receipt to its order, orderReceipt works out what auditing the receipt brings the order
 * to, and bookOrder writes the order's received totals back from its audited receipts. call is the
 * by-name entry point: it checks the argument count and who the call acts for, then hands off to
 * auditReceipt, unAuditReceipt or payOrder.
 */
#include "StockPurchase.h"

#include "Errors.h"
#include "StockContext.h"
#include "StockEngine.h"

namespace storeroom {

// Refuses an unknown receipt. A receipt with no order gives an empty string, which callers read as
// "nothing to book".
QString StockPurchase::orderOf(const QString &billNo)
{
    const auto bill = db_.selectOne(QStringLiteral("select pBillNo from StockIn where lower(BillNo) = lower(?)"), {billNo});
    if (!bill) throw Refusal(QStringLiteral("入库单[%1]不存在!").arg(billNo));
    return bill->text(QStringLiteral("pBillNo")).trimmed();
}

std::optional<StockPurchase::OrderReceipt> StockPurchase::orderReceipt(const QString &billNo)
{
    // orderOf throws on an unknown receipt, so only a receipt that exists can reach the None
    // results below.
    const QString order = orderOf(billNo);
    if (order.isEmpty()) return std::nullopt;
    const auto ordered = db_.selectOne(QStringLiteral("select BillNo, GoodsQty from PurChase where lower(BillNo) = lower(?)"), {order});
    if (!ordered) return std::nullopt;
    // Example: ordered 100, other audited receipts 60, this receipt 40 gives received 100, which
    // completes the order. With this receipt at 30 it gives 90, a partial receipt.
    const Decimal others = Decimal::fromVariant(
        db_.scalar(QStringLiteral("select coalesce(sum(GoodsQty), 0) from StockIn where lower(pBillNo) = lower(?) "
                                  "and bTrans = 1 and lower(BillNo) <> lower(?)"),
                   {order, billNo}));
    // This receipt's quantity counts whatever its bTrans is, because it is read before
    // auditReceipt audits it.
    const Decimal mine = Decimal::fromVariant(
        db_.scalar(QStringLiteral("select coalesce(GoodsQty, 0) from StockIn where lower(BillNo) = lower(?)"), {billNo}));
    return OrderReceipt{ordered->text(QStringLiteral("BillNo")), ordered->decimal(QStringLiteral("GoodsQty")), others + mine};
}

void StockPurchase::bookOrder(const QString &orderNo, int state)
{
    // Sums the order's receipts with bTrans = 1, so it must run after the audit or un-audit that
    // changes this receipt's flag.
    const auto totals = db_.selectOne(QStringLiteral("select coalesce(sum(GoodsQty), 0) qty, coalesce(sum(GoodsAmt), 0) amt "
                                                     "from StockIn where lower(pBillNo) = lower(?) and bTrans = 1"),
                                      {orderNo});
    const Decimal qty = totals ? totals->decimal(QStringLiteral("qty")) : Decimal();
    const Decimal amt = totals ? totals->decimal(QStringLiteral("amt")) : Decimal();
    if (state >= 0)
        db_.exec(QStringLiteral("update PurChase set PurQty = ?, purAmt = ?, iState = ? where lower(BillNo) = lower(?)"),
                 {qty.toVariant(), amt.toVariant(), state, orderNo});
    else
        db_.exec(QStringLiteral("update PurChase set PurQty = ?, purAmt = ? where lower(BillNo) = lower(?)"),
                 {qty.toVariant(), amt.toVariant(), orderNo});
}

void StockPurchase::auditReceipt(const QString &billNo, const QString &userId, bool markCompleted)
{
    Transaction tx(db_);
    // Read before the audit so that the decision below uses the state before this receipt is
    // booked.
    const std::optional<OrderReceipt> receipt = orderReceipt(billNo);
    StockEngine(db_).auditInStockBill(billNo, userId);
    if (receipt) {
        int state = -1;
        // A completing receipt without markCompleted keeps -1, which leaves iState as it is. A
        // receipt that leaves nothing received also keeps -1.
        if (receipt->completes()) state = markCompleted ? 1 : -1;
        else if (receipt->received > Decimal()) state = 2;
        // Runs even when the state stays, so the order's PurQty and purAmt always follow the
        // audit.
        bookOrder(receipt->orderNo, state);
    }
    tx.commit();
}

void StockPurchase::unAuditReceipt(const QString &billNo, const QString &userId)
{
    Transaction tx(db_);
    const QString order = orderOf(billNo);
    StockEngine(db_).unAuditInStockBill(billNo, userId);
    // Passing -1 updates only the received totals and never changes the order's state.
    if (!order.isEmpty()) bookOrder(order, -1);
    tx.commit();
}

bool StockPurchase::payOrder(const QString &billNo, const QDateTime &now)
{
    Transaction tx(db_);
    // The order's row lock makes a second payment of it wait and then see it paid.
    const auto order = db_.selectOne(QStringLiteral("select ProvNo, purAmt, bTrans, iPayState from PurChase "
                                                    "where lower(BillNo) = lower(?)%1")
                                         .arg(db_.dialect().forUpdate()),
                                     {billNo});
    // Returns before commit, so nothing is written when the order is unknown, unaudited or already
    // paid.
    if (!order || order->integer(QStringLiteral("bTrans")) == 0 || order->integer(QStringLiteral("iPayState")) != 0) return false;
    // The same conditions as the check above are repeated here. Exactly one updated row is what
    // proves this call is the one that paid.
    const int marked = db_.exec(QStringLiteral("update PurChase set iPayState = 1, Remark = ? where lower(BillNo) = lower(?) "
                                               "and bTrans = 1 and coalesce(iPayState, 0) = 0"),
                                {now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("已付"), billNo});
    if (marked != 1) return false;
    // Adds the purAmt read under the lock to the supplier's Pay, counting a null Pay as zero.
    db_.exec(QStringLiteral("update Provider set Pay = coalesce(Pay, 0) + ? where lower(ProvNo) = lower(?)"),
             {order->decimal(QStringLiteral("purAmt")).toVariant(), order->text(QStringLiteral("ProvNo"))});
    tx.commit();
    return true;
}

QStringList StockPurchase::procedureNames()
{
    return {QStringLiteral("Proc_AuditInStockBillOrder"), QStringLiteral("Proc_unAuditInStockBillOrder"),
            QStringLiteral("Proc_PayPurchase")};
}

bool StockPurchase::handles(const QString &procedure)
{
    for (const QString &name : procedureNames())
        if (name.compare(procedure, Qt::CaseInsensitive) == 0) return true;
    return false;
}

RowSet StockPurchase::call(const QString &procedure, const QStringList &args, const QDateTime &now,
                           const QString &operatorId)
{
    const QString own = operatorId.trimmed();
    // With no operator the named UserId is used as given. With an operator, UserId may be empty or
    // equal it (case ignored), and the operator is returned either way.
    const auto actingFor = [&](const QString &named) {
        if (own.isEmpty()) return named;
        if (!named.isEmpty() && named.compare(own, Qt::CaseInsensitive) != 0)
            throw Refusal(QStringLiteral("只能以操作员[%1]的身份执行,不能代替操作员[%2]!").arg(own, named));
        return own;
    };
    const auto need = [&](int count) {
        if (args.size() < count)
            throw Refusal(QStringLiteral("过程[%1]需要%2个参数,只给了%3个!").arg(procedure).arg(count).arg(args.size()));
    };
    const auto is = [&](const char *name) { return procedure.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("Proc_AuditInStockBillOrder")) {
        // With an operator the UserId argument may be left out, so only BillNo is required.
        need(own.isEmpty() ? 2 : 1);
        const QString user = actingFor(args.value(1).trimmed());
        // MarkCompleted is on only when the third argument is exactly "1" after trimming. A
        // missing argument, or any other value, leaves it off.
        auditReceipt(args[0].trimmed(), user, args.size() > 2 && args[2].trimmed() == QLatin1String("1"));
    } else if (is("Proc_unAuditInStockBillOrder")) {
        need(own.isEmpty() ? 2 : 1);
        unAuditReceipt(args[0].trimmed(), actingFor(args.value(1).trimmed()));
    } else if (is("Proc_PayPurchase")) {
        need(1);
        // The payment right is checked only when an operator is given.
        if (!own.isEmpty()) StockGuard::requireRight(db_, own, QStringLiteral("TfmpurPayment"), 4, QStringLiteral("付款"));
        if (!payOrder(args[0].trimmed(), now))
            throw Refusal(QStringLiteral("采购单[%1]未审核或已经付款,不能付款!").arg(args[0].trimmed()));
    } else {
        throw Refusal(QStringLiteral("过程[%1]不存在!").arg(procedure));
    }
    // Every procedure returns an empty row set; errors come back as Refusal.
    return RowSet();
}

} // namespace storeroom
