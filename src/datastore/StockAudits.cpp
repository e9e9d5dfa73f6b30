/*
 * Audits and un-audits stock bills: receipts, issues, transfers, quality registrations,
 * stocktakes, returns and supplier quotes, each inside one database transaction. Every audit
 * builds a BillAudit, whose constructor checks the user's right, takes the shared period lock,
 * loads the settings and flips the bill's bTrans flag with one conditional update that also
 * returns the head. The per-kind helpers then read and validate the lines, lock their positions,
 * preload the ledger and book each line as a receipt or an issue before flushing the batch.
 * Un-audit flips the flag back and has the ledger reverse every movement it booked for the bill.
 * Stocktakes also tie each line to a lot and refuse to book when the book quantities have changed
 * since the lines were made; refreshStockCheckBook rewrites those book figures.
 */
#include "StockEngine.h"
#include "StockLedger.h"
#include "StockRows.h"

#include <QSet>
#include <algorithm>


namespace storeroom {

namespace {

// A code of a bill's head that must name a row of its master table.
struct HeadCode {
    // Selects the master table that requireKnownCodes checks the code against: Depart, Employees
    // or Provider.
    enum Of { Department, Employee, Supplier };
    // Head column holding the code; a head row without this column is skipped rather than refused.
    QString column;
    Of of;
    QString what; // the head field's caption
};

// Static description of one bill type. BillAudit keeps only a reference to it, which is sound
// because every instance below is a namespace-scope constant.
struct BillKind {
    QString table;     // master table, also the movement's billkind
    QString detail;    // detail table
    // Passed to StockGuard::requireRight together with the audit or un-audit right.
    QString formClass; // module whose rights govern the bill
    QVector<HeadCode> codes; // besides the store-room, which the booking checks
};

// Each kind lists only the head codes that are checked on audit. The Deptid store-room is left out
// because storeRoom() validates it separately and also requires the bStock flag.
const BillKind kStockIn{QStringLiteral("StockIn"), QStringLiteral("StockInDtl"), QStringLiteral("TFmStockIn"),
                        {{QStringLiteral("ProvNo"), HeadCode::Supplier, QStringLiteral("供应商")},
                         {QStringLiteral("Accepter"), HeadCode::Employee, QStringLiteral("验收人")}}};
const BillKind kStockOut{QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"), QStringLiteral("TFmStockOut"),
                         {{QStringLiteral("AccDeptid"), HeadCode::Department, QStringLiteral("领用部门")},
                          {QStringLiteral("EmpNo"), HeadCode::Employee, QStringLiteral("领物人")}}};
const BillKind kStockMove{QStringLiteral("StockMove"), QStringLiteral("StockMoveDtl"), QStringLiteral("TFmStockMove"),
                          {{QStringLiteral("EmpNo"), HeadCode::Employee, QStringLiteral("领物人")}}};
const BillKind kStockQum{QStringLiteral("StockQum"), QStringLiteral("StockQumDtl"), QStringLiteral("TFmStockQum"),
                         {{QStringLiteral("ProvNo"), HeadCode::Supplier, QStringLiteral("供应商")},
                          {QStringLiteral("qDeptid"), HeadCode::Department, QStringLiteral("登记仓库")},
                          {QStringLiteral("EmpNo"), HeadCode::Employee, QStringLiteral("验收人")},
                          {QStringLiteral("recEmpNo"), HeadCode::Employee, QStringLiteral("领用人")}}};
const BillKind kStockCheck{QStringLiteral("StockCheck"), QStringLiteral("StockCheckDtl"), QStringLiteral("TFmStockCheck"),
                           {{QStringLiteral("EmpNo"), HeadCode::Employee, QStringLiteral("盘点员")}}};
const BillKind kStockReturn{QStringLiteral("StockReturn"), QStringLiteral("StockReturnDtl"), QStringLiteral("TFmStockRtn"),
                            {{QStringLiteral("ProvNo"), HeadCode::Supplier, QStringLiteral("供应商")},
                             {QStringLiteral("EmpNo"), HeadCode::Employee, QStringLiteral("退货人")}}};
const BillKind kStockBack{QStringLiteral("StockBack"), QStringLiteral("StockBackDtl"), QStringLiteral("TFmStockBack"),
                          {{QStringLiteral("backdeptid"), HeadCode::Department, QStringLiteral("退货部门")},
                           {QStringLiteral("Accepter"), HeadCode::Employee, QStringLiteral("验收人")}}};
// Quotes have no head codes, so requireKnownCodes checks nothing for them. auditQuote only refuses
// an empty supplier.
const BillKind kQuote{QStringLiteral("Quote"), QStringLiteral("Quotedtl"), QStringLiteral("TFmQuote"), {}};

// Units are never null in the ledger, so that positions compare with "=".
QString lineUnit(const Row &r)
{
    // The line's own unit wins. The goods master's unit (gunit, from the join) fills in when the
    // line has none.
    QString unit = r.text(QStringLiteral("Unit")).trimmed();
    if (unit.isEmpty()) unit = r.text(QStringLiteral("gunit")).trimmed();
    return unit.isEmpty() ? QStringLiteral("") : unit;
}

// One detail row as read by BillAudit::lines. pos.goods holds the canonical code from Goods and is
// empty for unknown goods, while typedGoods keeps what was typed, for messages.
struct Line {
    int itemNo = 0;
    qlonglong lot = 0; // stocktake: the lot the line was made from
    QString typedGoods;
    Position pos;
    // True only when the left join found the goods. Unknown lines are refused by requireLine and
    // left out by positions().
    bool known = false;
    Decimal qty, price, amount;
    // The raw row is kept so stocktake code can read its extra columns (AcQty, FactQty, LoQty,
    // stkno).
    Row row;
};

// One audit or un-audit of one bill: rights, the conditional state change,
// date checks, line validation and the booking through the ledger.
class BillAudit {
public:
    // The order matters: the right is checked before anything is locked or written, the period
    // lock comes before the settings are read, and the state change comes last, so a refused bill
    // leaves nothing changed.
    BillAudit(Database &db, const BillKind &kind, const QString &billNo, const QString &userId, bool audit)
        : db_(db), kind_(kind), audit_(audit), ledger_(db, settings_)
    {
        StockGuard::requireRight(db, userId, kind.formClass,
                                 audit ? StockGuard::RightAudit : StockGuard::RightUnAudit,
                                 audit ? QStringLiteral("审核该单据") : QStringLiteral("反审核该单据"));
        // Shared, so that audits can run side by side; the existing comment below explains why the
        // settings are read only afterwards.
        StockGuard::lockPeriodsShared(db);
        // Read after the lock, so a closing that just committed is seen.
        settings_ = StockSettings::load(db);
        // The conditional update makes the state change happen exactly once
        // whatever other workstations do; it also locks the bill row.
        // The head comes back from the same statement (read once per audit).
        const RowSet changed = db.select(
            QStringLiteral("update %1 set bTrans = ?, Transfer = ? where lower(BillNo) = lower(?) and bTrans = ? returning *")
                .arg(kind.table),
            {audit ? 1 : 0, userId, billNo, audit ? 0 : 1});
        // When no row changed, a second query tells a missing bill apart from one that is already
        // in the wanted state. For example, auditing an audited bill matches no row because
        // "bTrans = 0" fails.
        if (changed.size() != 1) {
            const bool exists = db.scalar(QStringLiteral("select count(*) from %1 where lower(BillNo) = lower(?)")
                                              .arg(kind.table),
                                          {billNo}).toInt() > 0;
            if (!exists) throw Refusal(QStringLiteral("单据[%1]不存在!").arg(billNo));
            throw Refusal(audit ? QStringLiteral("单据[%1]已经审核,不能重复审核!").arg(billNo)
                                : QStringLiteral("单据[%1]还没有审核,不能反审核!").arg(billNo));
        }
        // From here on the stored BillNo is used, because the caller's number only matched
        // case-insensitively. Detail queries compare it with plain "=".
        header_ = changed[0];
        billNo_ = header_.text(QStringLiteral("BillNo"));
        // This date drives requireOpenDate, the movement dates, lot preloading and the stocktake
        // book quantities.
        date_ = header_.dateTime(QStringLiteral("FDate"));
        // Taking back a bill never depends on its names still existing.
        if (audit) requireKnownCodes();
    }

    // Every code of the head names an existing row; an empty one is allowed.
    void requireKnownCodes()
    {
        for (const HeadCode &c : kind_.codes) {
            if (!header_.has(c.column)) continue;
            const QString typed = header_.text(c.column).trimmed();
            if (typed.isEmpty()) continue;
            // The lookup is case-insensitive, like the bill lookup. A code with no matching row
            // refuses the audit and names the head field's caption.
            const QString sql = c.of == HeadCode::Department ? QStringLiteral("select 1 from Depart where lower(DepartId) = lower(?)")
                : c.of == HeadCode::Employee ? QStringLiteral("select 1 from Employees where lower(EmpNo) = lower(?)")
                                             : QStringLiteral("select 1 from Provider where lower(ProvNo) = lower(?)");
            if (!db_.selectOne(sql, {typed})) throw Refusal(QStringLiteral("%1[%2]不存在!").arg(c.what, typed));
        }
    }

    const Row &header() const { return header_; }
    const QString &billNo() const { return billNo_; }
    StockLedger &ledger() { return ledger_; }
    const StockSettings &settings() const { return settings_; }
    const QDateTime &date() const { return date_; }

    // Checks the bill's FDate against the loaded settings. Every booking path calls it before
    // touching the ledger; auditQuote does not.
    void requireOpenDate() { StockGuard::requireOpenDate(settings_, date(), audit_); }

    // Canonical code of a store-room (a department marked as stock point).
    QString storeRoom(const QString &column, const QString &what)
    {
        // An empty, missing or non-stock department is refused. Otherwise the stored casing is
        // returned so positions compare with "=": typed "wh01" against a Depart row "WH01" yields
        // "WH01".
        const QString typed = header_.text(column).trimmed();
        if (typed.isEmpty()) throw Refusal(QStringLiteral("%1不能为空!").arg(what));
        const auto row = db_.selectOne(QStringLiteral("select DepartId, bStock from Depart where lower(DepartId) = lower(?)"),
                                       {typed});
        if (!row) throw Refusal(QStringLiteral("%1[%2]不存在!").arg(what, typed));
        if (!row->flag(QStringLiteral("bStock"))) throw Refusal(QStringLiteral("[%1]不是仓库!").arg(typed));
        return row->text(QStringLiteral("DepartId"));
    }

    // The kind on the bill when it has the wanted direction, else the default.
    int movementKind(const QString &column, int fallback, int direction)
    {
        // A null column falls back to the default. Any kind, given or default, must have an
        // inoutkinds row whose idir equals the direction (1 for receipts, -1 for issues, 0 for
        // quality registration); a wrong one is refused, not replaced.
        const int kind = header_.isNull(column) ? fallback : int(header_.integer(column));
        // An invalid QVariant here means no inoutkinds row exists for the kind.
        const QVariant dir = db_.scalar(QStringLiteral("select idir from inoutkinds where Inoutid = ?"), {kind});
        if (!dir.isValid() || dir.toInt() != direction)
            throw Refusal(QStringLiteral("单据[%1]的出入库方式[%2]无效!").arg(billNo_).arg(kind));
        return kind;
    }

    // Lines with their goods resolved; `extra` names further detail columns.
    QVector<Line> lines(const QString &dept, const QString &extra = QStringLiteral("d.Qty, d.Price, d.Amount"))
    {
        // `extra` is spliced into the select list: the default reads Qty, Price and Amount, and
        // stocktakes pass their own columns. The left join keeps lines with unknown goods so
        // requireLine can name them.
        const RowSet rows = db_.select(
            QStringLiteral("select d.ItemNo, d.Goodsid, d.Unit, %1, g.Goodsid gid, g.Unit gunit from %2 d "
                           "left join Goods g on lower(g.Goodsid) = lower(d.Goodsid) "
                           "where d.BillNo = ? order by d.ItemNo")
                .arg(extra, kind_.detail),
            {billNo_});
        QVector<Line> out;
        out.reserve(rows.size());
        for (const Row &r : rows) {
            Line l;
            l.itemNo = int(r.integer(QStringLiteral("ItemNo")));
            l.typedGoods = r.text(QStringLiteral("Goodsid")).trimmed();
            l.known = !r.isNull(QStringLiteral("gid"));
            // Every line gets the same department. The goods part comes from the join, so it is
            // empty for unknown goods.
            l.pos = Position{dept, r.text(QStringLiteral("gid")), lineUnit(r)};
            l.row = r;
            // Decimal reads may throw DecimalError, which forLine turns into a refusal naming the
            // line. Qty is read only when it was selected, so stocktake lines keep a zero qty
            // here.
            forLine(l, [&] {
                if (r.has(QStringLiteral("Qty"))) {
                    l.qty = r.decimal(QStringLiteral("Qty")).rounded(4);
                    l.price = r.decimal(QStringLiteral("Price")).rounded(4);
                    l.amount = r.decimal(QStringLiteral("Amount")).rounded(4);
                }
            });
            out << l;
        }
        return out;
    }

    // Returns may carry negative lines (goods coming the other way); every
    // other bill needs positive quantities.
    void requireLines(const QVector<Line> &lines, bool negativeAllowed = false)
    {
        // A bill with no detail rows is refused before any line check.
        if (lines.isEmpty()) throw Refusal(QStringLiteral("单据[%1]没有明细记录,不能审核!").arg(billNo_));
        for (const Line &l : lines) requireLine(l, negativeAllowed);
    }

    void requireLine(const Line &l, bool negativeAllowed = false)
    {
        if (!l.known) throw Refusal(QStringLiteral("第%1项物品[%2]不存在!").arg(l.itemNo).arg(l.typedGoods));
        // When negatives are allowed, only zero is refused; otherwise zero and negative are both
        // refused. A return line of -2 passes with negativeAllowed and fails without it.
        if (negativeAllowed ? l.qty.isZero() : l.qty.sign() <= 0)
            throw Refusal(negativeAllowed ? QStringLiteral("第%1项物品[%2]的数量不能为零!").arg(l.itemNo).arg(l.pos.goods)
                                          : QStringLiteral("第%1项物品[%2]的数量必须大于零!").arg(l.itemNo).arg(l.pos.goods));
    }

    // Runs `body` for one line; a value out of range names the line.
    template <typename Body>
    static void forLine(const Line &l, Body body)
    {
        // Only DecimalError is rewrapped. A Refusal or any other exception from the body passes
        // through unchanged.
        try {
            body();
        } catch (const DecimalError &e) {
            // Falls back to the typed code when the goods are unknown and pos.goods is empty.
            const QString goods = l.pos.goods.isEmpty() ? l.typedGoods : l.pos.goods;
            throw Refusal(QStringLiteral("第%1项物品[%2]: %3").arg(l.itemNo).arg(goods, e.message()));
        }
    }

    // Skips unknown lines and keeps duplicates, in line order. The result feeds position locks and
    // ledger preloads.
    static QVector<Position> positions(const QVector<Line> &lines)
    {
        QVector<Position> out;
        for (const Line &l : lines)
            if (l.known) out << l.pos;
        return out;
    }

    // billKind is the master table name, the same key that reverseAll hands to bookedPositions and
    // reverse when the bill is taken back.
    Movement movement(const Line &l, int kind) const
    {
        Movement m;
        m.date = date();
        m.pos = l.pos;
        m.kind = kind;
        m.qty = l.qty;
        m.price = l.price;
        m.amount = l.amount;
        m.billNo = billNo_;
        m.billKind = kind_.table;
        m.itemNo = l.itemNo;
        return m;
    }

    // Issue lines take their cost; the bill's totals follow the lines.
    // Costs are collected and written by writeCosts() in one statement.
    void setLineCost(const Line &l, const Booked &b) { costs_.append({l.itemNo, b}); }
    // Builds a single UPDATE with one CASE for Price and one for Amount. Parameters follow the
    // placeholder order: the price pairs, then the amount pairs, then BillNo, then the item list.
    // Costs for items 1 and 2 give "case ItemNo when ? then cast(? as numeric) when ? then cast(?
    // as numeric) end" and "ItemNo in (?, ?)".
    void writeCosts(const QVector<Line> &allLines)
    {
        if (!costs_.isEmpty()) {
            QString prices, amounts, items;
            QVariantList priceParams, amountParams, itemParams;
            // Newest first: a repeated item number ends with its last line's cost.
            for (auto it = costs_.crbegin(); it != costs_.crend(); ++it) {
                const auto &[item, b] = *it;
                prices += QStringLiteral(" when ? then cast(? as numeric)");
                amounts += QStringLiteral(" when ? then cast(? as numeric)");
                items += items.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
                priceParams << item << b.costPrice.toVariant();
                amountParams << item << b.costAmount.toVariant();
                itemParams << item;
            }
            db_.exec(QStringLiteral("update %1 set Price = case ItemNo%2 end, Amount = case ItemNo%3 end "
                                    "where BillNo = ? and ItemNo in (%4)")
                         .arg(kind_.detail, prices, amounts, items),
                     priceParams + amountParams + QVariantList{billNo_} + itemParams);
        }
        // Totals of every line, with the costs just written.
        QHash<int, Decimal> cost;
        // Inserted oldest first, so a repeated item number keeps its last cost, matching the
        // newest-first CASE above.
        for (const auto &[item, b] : std::as_const(costs_)) cost.insert(item, b.costAmount);
        Decimal qty, amount;
        // Lines without a recorded cost keep their own amount. For example, qty 2 with cost 10 on
        // item 1 and qty 3 with amount 7 on uncosted item 2 give GoodsQty 5 and GoodsAmt 17.
        // Zero-quantity lines in allLines add nothing to the quantity.
        for (const Line &l : allLines) {
            qty += l.qty;
            amount += cost.contains(l.itemNo) ? cost.value(l.itemNo) : l.amount;
        }
        db_.exec(QStringLiteral("update %1 set GoodsQty = ?, GoodsAmt = ? where BillNo = ?").arg(kind_.table),
                 {qty.toVariant(), amount.toVariant(), billNo_});
    }

    // Un-audit: every movement of the bill is taken back.
    void reverseAll()
    {
        // The date check comes first, then the positions the ledger booked for this bill are
        // locked, and only then are the movements reversed.
        requireOpenDate();
        StockGuard::lockPositions(db_, ledger_.bookedPositions(kind_.table, billNo_));
        ledger_.reverse(kind_.table, billNo_);
    }

private:
    Database &db_;
    // A reference into the namespace-scope BillKind constants.
    const BillKind &kind_;
    bool audit_;
    StockSettings settings_;
    StockLedger ledger_;
    Row header_;
    QString billNo_;
    QDateTime date_;
    // Pairs of item number and booked cost, appended in line order by setLineCost.
    QVector<std::pair<int, Booked>> costs_;
};

// commit runs only when body returns normally; an exception from body skips it.
template <typename Body>
void inTransaction(Database &db, Body body)
{
    Transaction tx(db);
    body();
    tx.commit();
}

// Kinds a negative return line moves with: a supplier return line below
// zero is goods received back, a department return line below zero goods
// issued to the department again.
constexpr int kReturnReceivedBack = 4; // 采购入库
constexpr int kReturnIssuedAgain = 29; // 领料出库

// A negative line moves the other way: its quantity and value turn positive.
Line reversedLine(const Line &l)
{
    // Quantity and amount are negated, and a negative price is made positive. Qty -2, price -5,
    // amount -10 becomes 2, 5, 10; a price of 5 stays 5.
    Line r = l;
    r.qty = -l.qty;
    r.amount = -l.amount;
    if (r.price.sign() < 0) r.price = -r.price;
    return r;
}

// Receipts and department returns: every line becomes a new lot.
void receiveBill(Database &db, const BillKind &kind, const QString &billNo, const QString &userId,
                 const QString &kindColumn, int defaultKind, const QString &provColumn, bool returnBill = false)
{
    // Receiving direction is 1. Every line is validated before any position is locked, and locking
    // comes before the ledger preload, so nothing is read unlocked.
    inTransaction(db, [&] {
        BillAudit a(db, kind, billNo, userId, true);
        a.requireOpenDate();
        const int movementKind = a.movementKind(kindColumn, defaultKind, 1);
        const QString dept = a.storeRoom(QStringLiteral("Deptid"), QStringLiteral("仓库"));
        const QVector<Line> lines = a.lines(dept);
        a.requireLines(lines, returnBill);
        // Locks before preloading, so the quantities the negative check loads cannot change before
        // the lines are booked.
        StockGuard::lockPositions(db, BillAudit::positions(lines));
        a.ledger().preloadNegativeCheck(dept, BillAudit::positions(lines));
        // The batch is sized by the line count and completed by flush() after the loop.
        a.ledger().beginBatch(int(lines.size()));
        // The provider is taken only when a column is named; department returns pass none.
        const QString prov = provColumn.isEmpty() ? QString() : a.header().text(provColumn).trimmed();
        for (const Line &l : lines) {
            BillAudit::forLine(l, [&] {
                // Only reachable for department returns, since requireLines refuses negatives
                // otherwise. The line is issued again with its own price kept.
                if (l.qty.sign() < 0) {
                    Movement m = a.movement(reversedLine(l), kReturnIssuedAgain);
                    m.keepPrice = true;
                    a.ledger().issue(m);
                    return;
                }
                Movement m = a.movement(l, movementKind);
                m.provNo = prov;
                a.ledger().receive(m);
            });
        }
        a.ledger().flush();
    });
}

// Issues and supplier returns: lines consume lots by the costing method.
void issueBill(Database &db, const BillKind &kind, const QString &billNo, const QString &userId,
               const QString &kindColumn, int defaultKind, bool keepLinePrice, const QString &provColumn,
               bool returnBill = false)
{
    // Issuing direction is -1. Lots are preloaded at the bill date, and each positive line
    // consumes them through the ledger's issue.
    inTransaction(db, [&] {
        BillAudit a(db, kind, billNo, userId, true);
        a.requireOpenDate();
        const int movementKind = a.movementKind(kindColumn, defaultKind, -1);
        const QString dept = a.storeRoom(QStringLiteral("Deptid"), QStringLiteral("仓库"));
        const QVector<Line> allLines = a.lines(dept);
        // The unfiltered lines are kept for writeCosts, so the bill totals still cover lines
        // cleared to zero.
        QVector<Line> lines = allLines;
        // A line whose quantity was cleared to zero moves nothing.
        if (!returnBill)
            lines.erase(std::remove_if(lines.begin(), lines.end(), [](const Line &l) { return l.qty.isZero(); }),
                        lines.end());
        a.requireLines(lines, returnBill);
        StockGuard::lockPositions(db, BillAudit::positions(lines));
        // Preloads after locking, so the lots cannot change before they are consumed.
        a.ledger().preloadLots(dept, BillAudit::positions(lines), a.date());
        a.ledger().beginBatch(int(lines.size()));
        const QString prov = provColumn.isEmpty() ? QString() : a.header().text(provColumn).trimmed();
        for (const Line &l : lines) {
            BillAudit::forLine(l, [&] {
                // Only reachable for supplier returns: the negative line is received back with
                // kind 4, carrying the provider.
                if (l.qty.sign() < 0) {
                    Movement m = a.movement(reversedLine(l), kReturnReceivedBack);
                    m.provNo = prov;
                    a.ledger().receive(m);
                    return;
                }
                Movement m = a.movement(l, movementKind);
                // When true (supplier returns), the line price is kept and no cost is written
                // back. Stock-out bills pass false, so issues take their cost from the lots.
                m.keepPrice = keepLinePrice;
                m.provNo = prov;
                const Booked b = a.ledger().issue(m);
                if (!keepLinePrice) a.setLineCost(l, b);
            });
        }
        a.ledger().flush();
        // Only after flush, so the costs written come from the finished batch.
        if (!keepLinePrice) a.writeCosts(allLines);
    });
}

// With audit false the constructor flips bTrans from 1 to 0 and skips the head-code check before
// the ledger takes back every movement.
void reverseBill(Database &db, const BillKind &kind, const QString &billNo, const QString &userId)
{
    inTransaction(db, [&] {
        BillAudit a(db, kind, billNo, userId, false);
        a.reverseAll();
    });
}

} // namespace

void StockEngine::auditInStockBill(const QString &billNo, const QString &userId)
{
    // Receipts fall back to kind 4, record the supplier from ProvNo and allow no negative lines.
    receiveBill(db_, kStockIn, billNo, userId, QStringLiteral("InoutId"), 4, QStringLiteral("ProvNo"));
}

void StockEngine::unAuditInStockBill(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockIn, billNo, userId);
}

void StockEngine::auditStockOutBill(const QString &billNo, const QString &userId)
{
    // Stock-out bills fall back to kind 29, write the issue costs back onto the lines and carry no
    // provider.
    issueBill(db_, kStockOut, billNo, userId, QStringLiteral("inoutkind"), 29, false, {});
}

void StockEngine::unAuditOutStockBill(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockOut, billNo, userId);
}

void StockEngine::auditStockMove(const QString &billNo, const QString &userId)
{
    // A transfer issues each line from the out store-room and receives it into the in store-room
    // at the issue's cost, so the value that leaves equals the value that arrives.
    inTransaction(db_, [&] {
        BillAudit a(db_, kStockMove, billNo, userId, true);
        a.requireOpenDate();
        const QString from = a.storeRoom(QStringLiteral("OutDeptId"), QStringLiteral("调出仓库"));
        const QString to = a.storeRoom(QStringLiteral("InDeptid"), QStringLiteral("调入仓库"));
        // Both codes are already canonical, but the comparison is case-insensitive anyway.
        if (from.compare(to, Qt::CaseInsensitive) == 0)
            throw Refusal(QStringLiteral("调出仓库与调入仓库不能相同!"));
        const QVector<Line> lines = a.lines(from);
        a.requireLines(lines);
        QVector<Position> positions = BillAudit::positions(lines);
        QVector<Position> received;
        // One receiving position per line at the target store-room; unknown lines were already
        // refused by requireLines.
        for (const Line &l : lines) received << Position{to, l.pos.goods, l.pos.unit};
        StockGuard::lockPositions(db_, positions + received);
        a.ledger().preloadLots(from, positions, a.date());
        a.ledger().preloadNegativeCheck(to, received);
        // Each line books two movements, an issue and a receipt, hence twice the line count.
        a.ledger().beginBatch(int(lines.size()) * 2);
        for (const Line &l : lines) {
            BillAudit::forLine(l, [&] {
                const Booked out = a.ledger().issue(a.movement(l, 25));
                Movement in = a.movement(l, 5);
                in.pos.dept = to;
                // The receipt takes the issue's cost price and amount in place of the line's own
                // figures.
                in.price = out.costPrice;
                in.amount = out.costAmount;
                a.ledger().receive(in);
                a.setLineCost(l, out);
            });
        }
        a.ledger().flush();
        // Transfers always write costs back, over all their lines.
        a.writeCosts(lines);
    });
}

void StockEngine::unAuditStockMove(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockMove, billNo, userId);
}

// A quality registration uses direction 0 and only records movements through the ledger: no
// position locks, preloads or batch.
void StockEngine::auditInStockQum(const QString &billNo, const QString &userId)
{
    inTransaction(db_, [&] {
        BillAudit a(db_, kStockQum, billNo, userId, true);
        a.requireOpenDate();
        const int movementKind = a.movementKind(QStringLiteral("InoutId"), 7, 0);
        // The receiving department may be left empty; when given it must exist.
        QString dept = a.header().text(QStringLiteral("Deptid")).trimmed();
        if (dept.isEmpty()) dept = QStringLiteral("");
        else {
            // A department that is given is stored in its canonical casing; an unknown one is
            // refused.
            const QVariant canonical =
                db_.scalar(QStringLiteral("select DepartId from Depart where lower(DepartId) = lower(?)"), {dept});
            if (!canonical.isValid()) throw Refusal(QStringLiteral("部门[%1]不存在!").arg(dept));
            dept = canonical.toString();
        }
        const QVector<Line> lines = a.lines(dept);
        a.requireLines(lines);
        const QString prov = a.header().text(QStringLiteral("ProvNo")).trimmed();
        for (const Line &l : lines) {
            BillAudit::forLine(l, [&] {
                Movement m = a.movement(l, movementKind);
                m.provNo = prov;
                // record is used here in place of receive or issue.
                a.ledger().record(m);
            });
        }
    });
}

void StockEngine::unAuditStockQum(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockQum, billNo, userId);
}

namespace {

// One counted line of a stocktake with the lot it belongs to.
struct CountLine {
    // counted is set when FactQty is non-null and hasBook when AcQty is non-null. Both steer which
    // lines are checked, booked or refreshed.
    Line line;
    bool counted = false;
    bool hasBook = false;
    Decimal book, fact, factPrice, bookPrice;
};

// stkno is appended only when StockCheckDtl has that column, so tables without it are still read.
QString stockCheckColumns(Database &db)
{
    QString columns = QStringLiteral("d.AcQty, d.AcPrice, d.FactQty, d.FactPrice, d.LoQty");
    if (db.columns(QStringLiteral("StockCheckDtl")).contains(QStringLiteral("stkno"), Qt::CaseInsensitive))
        columns += QStringLiteral(", d.stkno");
    return columns;
}

// The decimals are read inside forLine, so a bad value names its line. A non-null stkno sets the
// line's lot; otherwise the lot stays 0.
QVector<CountLine> countLines(const QVector<Line> &lines)
{
    QVector<CountLine> out;
    for (const Line &l : lines) {
        CountLine c;
        c.line = l;
        const Row &r = l.row;
        BillAudit::forLine(l, [&] {
            c.counted = !r.isNull(QStringLiteral("FactQty"));
            c.hasBook = !r.isNull(QStringLiteral("AcQty"));
            c.fact = r.decimal(QStringLiteral("FactQty")).rounded(4);
            c.book = r.decimal(QStringLiteral("AcQty")).rounded(4);
            c.factPrice = r.decimal(QStringLiteral("FactPrice")).rounded(4);
            c.bookPrice = r.decimal(QStringLiteral("AcPrice")).rounded(4);
        });
        if (r.has(QStringLiteral("stkno")) && !r.isNull(QStringLiteral("stkno")))
            c.line.lot = r.integer(QStringLiteral("stkno"));
        out << c;
    }
    return out;
}

// Lines name the lot they were made from; older lines without one take an
// unclaimed lot of the position at their book price.
void resolveLots(Database &db, QVector<CountLine> &lines)
{
    // Two passes. The first keeps only named lots that still exist at the line's position. The
    // second gives each remaining line with a non-zero book quantity an unclaimed lot at its book
    // price.
    QSet<qlonglong> claimed;
    for (CountLine &c : lines) {
        if (c.line.lot == 0 || !c.line.known) continue;
        // A named lot must still exist at the same department, goods and unit; otherwise the lot
        // is cleared to 0 so the second pass may pick one.
        const bool ok = db.scalar(QStringLiteral("select count(*) from GoodsStock where stkno = ? and Deptid = ? "
                                                 "and Goodsid = ? and Unit = ?"),
                                  {c.line.lot, c.line.pos.dept, c.line.pos.goods, c.line.pos.unit}).toInt() > 0;
        if (ok) claimed.insert(c.line.lot);
        else c.line.lot = 0;
    }
    for (CountLine &c : lines) {
        // Skips lines that already have a lot, unknown goods, and a null or zero book quantity.
        if (c.line.lot != 0 || !c.line.known || !c.hasBook || c.book.isZero()) continue;
        // Lots that still hold stock come first, then the lowest stkno. With equally priced lots 7
        // (qty 0), 9 (qty 3) and 12 (qty 1), the order is 9, 12, 7.
        const RowSet lots = db.select(QStringLiteral("select stkno from GoodsStock where Deptid = ? and Goodsid = ? "
                                                     "and Unit = ? and Price = ? order by case when Qty = 0 then 1 else 0 end, stkno"),
                                      {c.line.pos.dept, c.line.pos.goods, c.line.pos.unit, c.bookPrice.toVariant()});
        for (const Row &lot : lots) {
            const qlonglong stkno = lot.integer(QStringLiteral("stkno"));
            // The second pass never hands out a lot that is already in the claimed set.
            if (claimed.contains(stkno)) continue;
            c.line.lot = stkno;
            claimed.insert(stkno);
            break;
        }
    }
}

// Quantity a lot held at `date`: what it holds now plus what later movements took from it.
Decimal lotQtyAt(Database &db, qlonglong stkno, const QDateTime &date)
{
    // Current lot quantity plus the quantity later movements took from it. A lot holding 5 now
    // with 3 used after the date held 8. Movements on exactly the date count as before it, because
    // the comparison is strict.
    const Decimal now = Decimal::fromVariant(db.scalar(QStringLiteral("select Qty from GoodsStock where stkno = ?"), {stkno}));
    const Decimal later = Decimal::fromVariant(db.scalar(
        QStringLiteral("select coalesce(sum(u.Qty), 0) from GoodsLotUse u join GoodsInout g on g.gdsinno = u.gdsinno "
                       "where u.stkno = ? and g.Fdate > ?"),
        {stkno, date}));
    return (now + later).rounded(4);
}

// Book quantity of a line at the count date: its lot's, or for a line
// without a lot the position's lots no other line claims.
Decimal bookAt(Database &db, const CountLine &c, const QVector<CountLine> &all, const QDateTime &date)
{
    // A line with a lot uses that lot alone. Otherwise it sums every unclaimed lot of the position
    // that is negative or dated no later than the count date.
    if (c.line.lot != 0) return lotQtyAt(db, c.line.lot, date);
    QSet<qlonglong> claimed;
    for (const CountLine &o : all)
        if (o.line.lot != 0) claimed.insert(o.line.lot);
    Decimal total;
    const RowSet lots = db.select(QStringLiteral("select stkno from GoodsStock where Deptid = ? and Goodsid = ? and Unit = ? "
                                                 "and (Qty < 0 or FDate <= ?)"),
                                  {c.line.pos.dept, c.line.pos.goods, c.line.pos.unit, date});
    for (const Row &lot : lots) {
        const qlonglong stkno = lot.integer(QStringLiteral("stkno"));
        if (!claimed.contains(stkno)) total += lotQtyAt(db, stkno, date);
    }
    return total;
}

// Lines whose book quantity no longer matches the stock at the count date.
QStringList staleLines(Database &db, const QVector<CountLine> &lines, const QDateTime &date)
{
    // Only counted lines with a book quantity and known goods are compared. Each mismatch yields a
    // message with the item number, goods, old and current book quantity.
    QStringList stale;
    for (const CountLine &c : lines) {
        if (!c.counted || !c.hasBook || !c.line.known) continue;
        const Decimal book = bookAt(db, c, lines, date);
        if (book != c.book)
            stale << QStringLiteral("第%1项[%2]帐面数量%3,现为%4")
                         .arg(c.line.itemNo)
                         .arg(c.line.pos.goods, c.book.toString(-1), book.toString(-1));
    }
    return stale;
}

// The loss is truncated to 2 places and the price to 4 before multiplying to `decimals`: a loss of
// 1.239 at 2.34567 multiplies 1.23 by 2.3456.
Decimal lossAmount(Decimal loss, Decimal price, int decimals)
{
    return Decimal::multiply(loss.truncated(2), price.truncated(4), decimals);
}

} // namespace

// Checks, locks and lot resolution all come before anything is booked, so a stale bill is refused
// with its whole list of changed lines and nothing moved.
void StockEngine::auditStockCheck(const QString &billNo, const QString &userId)
{
    inTransaction(db_, [&] {
        BillAudit a(db_, kStockCheck, billNo, userId, true);
        a.requireOpenDate();
        const QString dept = a.storeRoom(QStringLiteral("DeptId"), QStringLiteral("盘点仓库"));
        QVector<CountLine> lines = countLines(a.lines(dept, stockCheckColumns(db_)));
        // Only counted lines with unknown goods are refused; uncounted ones are ignored.
        for (const CountLine &c : lines)
            if (c.counted && !c.line.known)
                throw Refusal(QStringLiteral("第%1项物品[%2]不存在!").arg(c.line.itemNo).arg(c.line.typedGoods));
        QVector<Position> positions;
        for (const CountLine &c : lines)
            if (c.counted) positions << c.line.pos;
        // Only counted positions are locked, before lots are resolved and book quantities read.
        StockGuard::lockPositions(db_, positions);
        // Lots are resolved before the stale check, because a line's book quantity depends on its
        // lot.
        resolveLots(db_, lines);

        // The count is against the book quantity the lines were made with.
        const QStringList stale = staleLines(db_, lines, a.date());
        if (!stale.isEmpty())
            throw Refusal(QStringLiteral("盘点单[%1]生成后库存已经变化,请刷新帐面数量后再审核:\r%2")
                              .arg(a.billNo(), stale.join(QStringLiteral("\r"))));

        for (const CountLine &c : lines) {
            if (!c.counted) continue; // not counted: never written off
            BillAudit::forLine(c.line, [&] {
                // With a book quantity the delta is fact minus book; without one, LoQty when
                // given, else the whole fact quantity. Book 10 and fact 8 give -2, which issues 2
                // with kind 21.
                const Decimal delta = c.hasBook ? c.fact - c.book
                                                : (c.line.row.isNull(QStringLiteral("LoQty"))
                                                       ? c.fact
                                                       : c.line.row.decimal(QStringLiteral("LoQty")).rounded(4));
                if (delta.isZero()) return;
                Line l = c.line;
                l.qty = delta.abs();
                // The fact price is used unless it is zero, in which case the book price is used.
                l.price = c.factPrice.isZero() ? c.bookPrice : c.factPrice;
                l.amount = Decimal::multiply(l.qty, l.price, a.settings().amountDecimals);
                Booked b;
                if (delta.sign() > 0) {
                    b = a.ledger().receive(a.movement(l, 2));
                } else {
                    // A loss leaves its own lot at that lot's value.
                    b = a.ledger().issue(a.movement(l, 21), l.lot);
                }
                // LoQty keeps the signed delta, and loAmt the booked cost with the same sign:
                // positive for gains, negative for losses.
                db_.exec(QStringLiteral("update StockCheckDtl set LoQty = ?, loAmt = ? where BillNo = ? and ItemNo = ?"),
                         {delta.toVariant(), (delta.sign() > 0 ? b.costAmount : -b.costAmount).toVariant(), a.billNo(),
                          l.itemNo});
            });
        }
    });
}

namespace {

// An unaudited stocktake with its lines resolved to their lots.
struct OpenStocktake {
    // Canonical bill number and count date, taken from the stored head.
    QString billNo;
    QDateTime date;
    QVector<CountLine> lines;
};

// Reads a stocktake without BillAudit, so no right check and no state change happen. A missing or
// already audited bill is refused, with `action` naming the refused step.
OpenStocktake openStocktake(Database &db, const QString &billNo, const QString &action)
{
    const auto header = db.selectOne(QStringLiteral("select BillNo, FDate, DeptId, bTrans from StockCheck where lower(BillNo) = lower(?)"),
                                     {billNo});
    if (!header) throw Refusal(QStringLiteral("单据[%1]不存在!").arg(billNo));
    if (header->flag(QStringLiteral("bTrans"))) throw Refusal(QStringLiteral("单据[%1]已经审核,不能%2!").arg(billNo, action));
    OpenStocktake out;
    out.billNo = header->text(QStringLiteral("BillNo"));
    out.date = header->dateTime(QStringLiteral("FDate"));
    const QString dept = db.scalar(QStringLiteral("select DepartId from Depart where lower(DepartId) = lower(?)"),
                                   {header->text(QStringLiteral("DeptId")).trimmed()}).toString();
    const RowSet rows = db.select(
        QStringLiteral("select d.ItemNo, d.Goodsid, d.Unit, %1, g.Goodsid gid, g.Unit gunit from StockCheckDtl d "
                       "left join Goods g on lower(g.Goodsid) = lower(d.Goodsid) where d.BillNo = ? order by d.ItemNo")
            .arg(stockCheckColumns(db)),
        {out.billNo});
    // Built like BillAudit::lines, but without reading Qty, Price or Amount.
    QVector<Line> plain;
    for (const Row &r : rows) {
        Line l;
        l.itemNo = int(r.integer(QStringLiteral("ItemNo")));
        l.typedGoods = r.text(QStringLiteral("Goodsid")).trimmed();
        l.known = !r.isNull(QStringLiteral("gid"));
        l.pos = Position{dept, r.text(QStringLiteral("gid")), lineUnit(r)};
        l.row = r;
        plain << l;
    }
    out.lines = countLines(plain);
    resolveLots(db, out.lines);
    return out;
}

} // namespace

// Only reads. The transaction keeps the lot resolution and book queries on one consistent view.
QStringList StockEngine::staleStockCheckLines(const QString &billNo)
{
    Transaction tx(db_);
    const OpenStocktake t = openStocktake(db_, billNo, QStringLiteral("刷新帐面数量"));
    const QStringList stale = staleLines(db_, t.lines, t.date);
    tx.commit();
    return stale;
}

// Needs the audit right and the shared period lock, like an audit. Each known line whose book
// quantity is missing or has changed gets its book and loss figures rewritten, and the changed
// lines are returned.
RowSet StockEngine::refreshStockCheckBook(const QString &billNo, const QString &userId)
{
    Transaction tx(db_);
    StockGuard::requireRight(db_, userId, kStockCheck.formClass, StockGuard::RightAudit, QStringLiteral("刷新盘点帐面数量"));
    StockGuard::lockPeriodsShared(db_);
    const StockSettings s = StockSettings::load(db_);
    OpenStocktake t = openStocktake(db_, billNo, QStringLiteral("刷新帐面数量"));
    const QString no = t.billNo;
    const QDateTime date = t.date;
    const QVector<CountLine> &lines = t.lines;
    RowSetBuilder changed({QStringLiteral("ItemNo"), QStringLiteral("Goodsid"), QStringLiteral("OldQty"), QStringLiteral("AcQty")});
    for (const CountLine &c : lines) {
        if (!c.line.known) continue;
        BillAudit::forLine(c.line, [&] {
            const Decimal book = bookAt(db_, c, lines, date);
            // Lines that have a book quantity equal to the current one are left untouched.
            if (c.hasBook && book == c.book) return;
            // The price comes from the lot when the line has one, else from the line's own book
            // price.
            const Decimal price = c.line.lot != 0 ? Decimal::fromVariant(db_.scalar(
                                                        QStringLiteral("select Price from GoodsStock where stkno = ?"), {c.line.lot})).rounded(4)
                                                  : c.bookPrice;
            // Lines that were not counted get a null loss and loss value.
            const QVariant loss = c.counted ? (c.fact - book).toVariant() : QVariant(QMetaType(QMetaType::QString));
            const QVariant lossValue =
                c.counted ? lossAmount(c.fact - book, c.factPrice.isZero() ? price : c.factPrice, s.amountDecimals).toVariant()
                          : QVariant(QMetaType(QMetaType::QString));
            db_.exec(QStringLiteral("update StockCheckDtl set AcQty = ?, AcPrice = ?, AcAmt = ?, LoQty = ?, loAmt = ? "
                                    "where BillNo = ? and ItemNo = ?"),
                     {book.toVariant(), price.toVariant(), Decimal::multiply(book, price, s.amountDecimals).toVariant(), loss,
                      lossValue, no, c.line.itemNo});
            // Each returned row reports the old and the new book quantity of the line.
            changed.add({c.line.itemNo, c.line.pos.goods, c.book.toVariant(), book.toVariant()});
        });
    }
    tx.commit();
    return changed.take();
}

void StockEngine::unAuditStockCheck(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockCheck, billNo, userId);
}

void StockEngine::auditStockReturn(const QString &billNo, const QString &userId)
{
    // Supplier returns fall back to kind 32, keep their line prices, carry the supplier and allow
    // negative lines.
    issueBill(db_, kStockReturn, billNo, userId, QStringLiteral("inoutkind"), 32, true, QStringLiteral("ProvNo"), true);
}

void StockEngine::unAuditStockReturn(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockReturn, billNo, userId);
}

void StockEngine::auditStockBack(const QString &billNo, const QString &userId)
{
    // Department returns fall back to kind 8, carry no provider and allow negative lines.
    receiveBill(db_, kStockBack, billNo, userId, QStringLiteral("inoutid"), 8, {}, true);
}

void StockEngine::unAuditStockBack(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockBack, billNo, userId);
}

void StockEngine::auditQuote(const QString &billNo, const QString &userId)
{
    // Quotes book nothing through the ledger and skip the date check. Approved lines become
    // providerQuo rows for the bill's validity period.
    inTransaction(db_, [&] {
        BillAudit a(db_, kQuote, billNo, userId, true);
        const Row &h = a.header();
        // Both validity dates are required before any line is handled.
        if (h.isNull(QStringLiteral("stdate")) || h.isNull(QStringLiteral("etdate")))
            throw Refusal(QStringLiteral("请设置好当前报价有效期,开始日期与结束日期!"));
        const QString prov = h.text(QStringLiteral("provno")).trimmed();
        if (prov.isEmpty()) throw Refusal(QStringLiteral("报价单的供应商不能为空!"));
        const RowSet rows = db_.select(
            QStringLiteral("select q.itemno, q.price, g.Goodsid gid from Quotedtl q "
                           "left join Goods g on lower(g.Goodsid) = lower(q.goodsid) where q.billno = ? order by q.itemno"),
            {a.billNo()});
        for (const Row &r : rows) {
            QString outcome;
            const Decimal price = r.decimal(QStringLiteral("price")).rounded(4);
            // A line with unknown goods or a non-positive price is not inserted, but it is still
            // marked with its outcome; the other lines still take effect.
            if (r.isNull(QStringLiteral("gid"))) outcome = QStringLiteral("物品编号不存在,未生效");
            else if (price.sign() <= 0) outcome = QStringLiteral("价格无效,未生效");
            if (outcome.isEmpty()) {
                db_.exec(QStringLiteral("insert into providerQuo (provno, goodsid, price, stdate, etdate, billno) "
                                        "values (?, ?, ?, ?, ?, ?)"),
                         {prov, r.text(QStringLiteral("gid")), price.toVariant(), h.dateTime(QStringLiteral("stdate")),
                          h.dateTime(QStringLiteral("etdate")), a.billNo()});
            }
            // iflag is 1 only for lines that were inserted into providerQuo.
            db_.exec(QStringLiteral("update Quotedtl set iflag = ?, donedesc = ? where itemno = ?"),
                     {outcome.isEmpty() ? 1 : 0, outcome.isEmpty() ? QStringLiteral("审核通过,报价已生效") : outcome,
                      r.integer(QStringLiteral("itemno"))});
        }
    });
}

void StockEngine::unAuditQuote(const QString &billNo, const QString &userId)
{
    // The constructor flips bTrans back; then every quote this bill created is deleted and its
    // lines' flags and descriptions are cleared.
    inTransaction(db_, [&] {
        BillAudit a(db_, kQuote, billNo, userId, false);
        db_.exec(QStringLiteral("delete from providerQuo where billno = ?"), {a.billNo()});
        db_.exec(QStringLiteral("update Quotedtl set iflag = 0, donedesc = null where billno = ?"), {a.billNo()});
    });
}

} // namespace storeroom
