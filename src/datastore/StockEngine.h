#pragma once

#include "Database.h"
#include "StockTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace storeroom {

// The stock procedures: audits and un-audits of every stock bill, month
// closing, recalculation and repair, price look-ups and stock queries. Every
// method runs in a transaction (a savepoint inside the caller's) and commits
// all its effects or none; business refusals throw Refusal with the text the
// user sees.
class StockEngine {
public:
    explicit StockEngine(Database &db);

    // Any procedure by its name (case-insensitive) with the textual arguments
    // of the original calls; results come back as a row set (empty when the
    // procedure returns none).
    RowSet call(const QString &procedure, const QStringList &args);
    static QStringList procedureNames();

    // The operator this engine acts for: procedures that take none (month
    // closing, repair, sales posting) check this operator's rights, and
    // call-by-name refuses an operator argument naming anyone else.
    void setOperator(const QString &userId) { operator_ = userId; }
    const QString &operatorId() const { return operator_; }
    // Rows of GoodsinoutSum written by this engine carry this id.
    const QString &sessionId() const { return sessionId_; }

    // Audits: bill number and operator id.
    void auditInStockBill(const QString &billNo, const QString &userId);
    void unAuditInStockBill(const QString &billNo, const QString &userId);
    void auditStockOutBill(const QString &billNo, const QString &userId);
    void unAuditOutStockBill(const QString &billNo, const QString &userId);
    void auditStockMove(const QString &billNo, const QString &userId);
    void unAuditStockMove(const QString &billNo, const QString &userId);
    void auditInStockQum(const QString &billNo, const QString &userId);
    void unAuditStockQum(const QString &billNo, const QString &userId);
    // A stocktake line books its difference on the lot it was made from; an
    // audit refuses lines whose book quantity changed since they were made.
    void auditStockCheck(const QString &billNo, const QString &userId);
    void unAuditStockCheck(const QString &billNo, const QString &userId);
    // Sets the book quantities of an unaudited stocktake to the stock at its
    // date, keeping the counted ones; returns the lines that changed.
    RowSet refreshStockCheckBook(const QString &billNo, const QString &userId);
    // Texts of the counted lines whose book quantity no longer matches.
    QStringList staleStockCheckLines(const QString &billNo);
    void auditStockReturn(const QString &billNo, const QString &userId);
    void unAuditStockReturn(const QString &billNo, const QString &userId);
    void auditStockBack(const QString &billNo, const QString &userId);
    void unAuditStockBack(const QString &billNo, const QString &userId);
    void auditQuote(const QString &billNo, const QString &userId);
    void unAuditQuote(const QString &billNo, const QString &userId);

    // Month closing: close (true) or trial (false) the period "yyyymm".
    void monthFoot(const QString &yearMonth, bool close, const QString &userId);
    // Re-opens the last closed period.
    void unMonthFoot(const QString &yearMonth, const QString &userId);
    // The unaudited bills that move stock and are dated in the period
    // "yyyymm", oldest first, at most ten ("date  kind: [number]没有审核...");
    // any one of them blocks the period's closing.
    QStringList unauditedBills(const QString &yearMonth);

    // A bill dated in a closed period is read-only: refuses editing or
    // deleting the stored bill `billNo` of a dated bill table, and saving it
    // (stored or new) with a date in a closed period.
    enum class BillChange { Edit, Save, Delete };
    void requireOpenBill(const QString &billTable, const QString &billNo, BillChange change,
                         const QDateTime &newDate = {});

    // Mends one position (store-room, goods, unit) so that its lots agree
    // with the movement journal; returns the adjustments made. Needs the
    // special right of the repair window for the engine's operator.
    RowSet reCalc(const QString &deptId, const QString &goodsId, const QString &unit);
    // mode 0 checks (rows of mismatches), mode 1 repairs (the engine's
    // operator needs the special right of the repair window); kind 0 lots vs
    // journal, 1 movements with zero quantity and an amount, 2 such lots.
    RowSet repairStock(int mode, int kind);

    // Unit cost of goods: kind 2 issue, 1 transfer (next lot by the costing
    // method), 0 purchase (last receipt price).
    Decimal goodsPrice(const QString &goodsId, int kind, const QString &deptId);
    // Stock positions at the end of `to` (from the journal).
    RowSet queryStock(const QDate &from, const QDate &to, const StockFilter &filter, bool hideZero);
    // Opening, in, out and closing of each position over the period, in the order of the positions.
    RowSet goodsInoutSum(const QDate &from, const QDate &to, const StockFilter &filter, bool directInOut);
    // Movements of one goods item with running balances.
    RowSet queryGoodsInout(const QString &goodsId, const QDate &from, const QDate &to);
    // Issues the recipe goods of one sold dish line for the portion sold
    // (once: a line issued before books nothing); columns f0 (goods that
    // could not be issued) and f1 (recipe lines with goods). Refuses a
    // portion the cost card gives no quantity for.
    RowSet doRsStockOther(const SoldLine &line);
    // Posting sales needs the posting right of the sales posting window.
    static void requireSalesRight(Database &db, const QString &userId);

    // Corrections of one lot of the stock table (StockCorrections.cpp).
    // A new unit price: the lot's amount becomes price x quantity and the
    // difference is booked as an amount-only movement, so the journal keeps
    // agreeing with the lots. Needs the special right of the stock table.
    void changeLotPrice(qlonglong stkno, const Decimal &newPrice, const QString &userId);
    // A new lot date (it decides the issue order); refused in a closed period.
    void changeLotDate(qlonglong stkno, const QDateTime &newDate, const QString &userId);

    // Broken invariants, one text per finding (empty when all hold); read
    // while no audit can book (the period lock), so the picture is whole.
    QStringList invariantViolations();

private:
    Database &db_;
    QString operator_;
    QString sessionId_;
};

} // namespace storeroom
