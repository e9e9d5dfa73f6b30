#pragma once

#include "Database.h"
#include "Decimal.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

namespace storeroom {

// Purchase orders as receipts and payments change them, each in the one
// transaction of the change (a savepoint inside the caller's): auditing a
// receipt filled from an order books the order's received quantity and
// amount (the sum of its audited receipts) and moves its state; paying marks
// an audited order paid exactly once and adds its amount to the supplier.
// Refusals throw Refusal with the text the user sees.
class StockPurchase {
public:
    explicit StockPurchase(Database &db) : db_(db) {}

    // What auditing a receipt brings its order to: the order, its ordered
    // quantity and what its audited receipts and this one received together.
    struct OrderReceipt {
        QString orderNo;
        Decimal ordered;
        Decimal received;
        // The receipt completes the order: the clerk is asked to mark it completed.
        bool completes() const { return received >= ordered; }
    };
    // None when the receipt names no existing order.
    std::optional<OrderReceipt> orderReceipt(const QString &billNo);

    // Audits the receipt and books it on its order: a completing receipt marks
    // the order completed (iState 1) when markCompleted says so and leaves its
    // state otherwise; a partial one marks it not completed (2).
    void auditReceipt(const QString &billNo, const QString &userId, bool markCompleted);
    // Un-audits the receipt; the order's received totals follow, its state stays.
    void unAuditReceipt(const QString &billNo, const QString &userId);

    // Pays an audited, unpaid order; false when it is not audited, unknown or
    // already paid (also by another workstation meanwhile).
    bool payOrder(const QString &billNo, const QDateTime &now);

    // The same by name, for storeroom-admin:
    //   Proc_AuditInStockBillOrder BillNo UserId [MarkCompleted 0|1]
    //   Proc_unAuditInStockBillOrder BillNo UserId
    //   Proc_PayPurchase BillNo
    // With an operator given, the call acts for that operator only: a UserId
    // naming anyone else is refused, and paying needs the payment window's edit right.
    static QStringList procedureNames();
    static bool handles(const QString &procedure);
    RowSet call(const QString &procedure, const QStringList &args, const QDateTime &now,
                const QString &operatorId = QString());

private:
    // The order's received totals from all its audited receipts; state -1 keeps the state.
    void bookOrder(const QString &orderNo, int state);
    QString orderOf(const QString &billNo);

    Database &db_;
};

} // namespace storeroom
