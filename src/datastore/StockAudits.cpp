#include "StockEngine.h"
#include "StockLedger.h"


namespace storeroom {

namespace {

struct BillKind {
    QString table;     // master table, also the movement's billkind
    QString detail;    // detail table
    QString formClass; // module whose rights govern the bill
};

const BillKind kStockIn{QStringLiteral("StockIn"), QStringLiteral("StockInDtl"), QStringLiteral("TFmStockIn")};
const BillKind kStockOut{QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"), QStringLiteral("TFmStockOut")};
const BillKind kStockMove{QStringLiteral("StockMove"), QStringLiteral("StockMoveDtl"), QStringLiteral("TFmStockMove")};
const BillKind kStockQum{QStringLiteral("StockQum"), QStringLiteral("StockQumDtl"), QStringLiteral("TFmStockQum")};
const BillKind kStockCheck{QStringLiteral("StockCheck"), QStringLiteral("StockCheckDtl"), QStringLiteral("TFmStockCheck")};
const BillKind kStockReturn{QStringLiteral("StockReturn"), QStringLiteral("StockReturnDtl"), QStringLiteral("TFmStockRtn")};
const BillKind kStockBack{QStringLiteral("StockBack"), QStringLiteral("StockBackDtl"), QStringLiteral("TFmStockBack")};
const BillKind kQuote{QStringLiteral("Quote"), QStringLiteral("Quotedtl"), QStringLiteral("TFmQuote")};

// Units are never null in the ledger, so that positions compare with "=".
QString lineUnit(const Row &r)
{
    QString unit = r.text(QStringLiteral("Unit")).trimmed();
    if (unit.isEmpty()) unit = r.text(QStringLiteral("gunit")).trimmed();
    return unit.isEmpty() ? QStringLiteral("") : unit;
}

struct Line {
    int itemNo = 0;
    QString typedGoods;
    Position pos;
    bool known = false;
    Decimal qty, price, amount;
    Row row;
};

// One audit or un-audit of one bill: rights, the conditional state change,
// date checks, line validation and the booking through the ledger.
class BillAudit {
public:
    BillAudit(Database &db, const BillKind &kind, const QString &billNo, const QString &userId, bool audit)
        : db_(db), kind_(kind), audit_(audit), ledger_(db, settings_)
    {
        StockGuard::requireRight(db, userId, kind.formClass,
                                 audit ? StockGuard::RightAudit : StockGuard::RightUnAudit,
                                 audit ? QStringLiteral("审核该单据") : QStringLiteral("反审核该单据"));
        StockGuard::lockPeriodsShared(db);
        // Read after the lock, so a closing that just committed is seen.
        settings_ = StockSettings::load(db);
        // The conditional update makes the state change happen exactly once
        // whatever other workstations do; it also locks the bill row.
        const int changed = db.exec(
            QStringLiteral("update %1 set bTrans = ?, Transfer = ? where lower(BillNo) = lower(?) and bTrans = ?")
                .arg(kind.table),
            {audit ? 1 : 0, userId, billNo, audit ? 0 : 1});
        if (changed != 1) {
            const bool exists = db.scalar(QStringLiteral("select count(*) from %1 where lower(BillNo) = lower(?)")
                                              .arg(kind.table),
                                          {billNo}).toInt() > 0;
            if (!exists) throw Refusal(QStringLiteral("单据[%1]不存在!").arg(billNo));
            throw Refusal(audit ? QStringLiteral("单据[%1]已经审核,不能重复审核!").arg(billNo)
                                : QStringLiteral("单据[%1]还没有审核,不能反审核!").arg(billNo));
        }
        header_ = *db.selectOne(QStringLiteral("select * from %1 where lower(BillNo) = lower(?)").arg(kind.table),
                                {billNo});
        billNo_ = header_.text(QStringLiteral("BillNo"));
    }

    const Row &header() const { return header_; }
    const QString &billNo() const { return billNo_; }
    StockLedger &ledger() { return ledger_; }
    const StockSettings &settings() const { return settings_; }
    QDateTime date() const { return header_.dateTime(QStringLiteral("FDate")); }

    void requireOpenDate() { StockGuard::requireOpenDate(settings_, date(), audit_); }

    // Canonical code of a store-room (a department marked as stock point).
    QString storeRoom(const QString &column, const QString &what)
    {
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
        const int kind = header_.isNull(column) ? fallback : int(header_.integer(column));
        const QVariant dir = db_.scalar(QStringLiteral("select idir from inoutkinds where Inoutid = ?"), {kind});
        if (!dir.isValid() || dir.toInt() != direction)
            throw Refusal(QStringLiteral("单据[%1]的出入库方式[%2]无效!").arg(billNo_).arg(kind));
        return kind;
    }

    // Lines with their goods resolved; `extra` names further detail columns.
    QVector<Line> lines(const QString &dept, const QString &extra = QStringLiteral("d.Qty, d.Price, d.Amount"))
    {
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
            l.pos = Position{dept, r.text(QStringLiteral("gid")), lineUnit(r)};
            if (r.has(QStringLiteral("Qty"))) {
                l.qty = r.decimal(QStringLiteral("Qty")).rounded(4);
                l.price = r.decimal(QStringLiteral("Price")).rounded(4);
                l.amount = r.decimal(QStringLiteral("Amount")).rounded(4);
            }
            l.row = r;
            out << l;
        }
        return out;
    }

    void requireLines(const QVector<Line> &lines)
    {
        if (lines.isEmpty()) throw Refusal(QStringLiteral("单据[%1]没有明细记录,不能审核!").arg(billNo_));
        for (const Line &l : lines) requireLine(l);
    }

    void requireLine(const Line &l)
    {
        if (!l.known) throw Refusal(QStringLiteral("第%1项物品[%2]不存在!").arg(l.itemNo).arg(l.typedGoods));
        if (l.qty.sign() <= 0)
            throw Refusal(QStringLiteral("第%1项物品[%2]的数量必须大于零!").arg(l.itemNo).arg(l.pos.goods));
    }

    static QVector<Position> positions(const QVector<Line> &lines)
    {
        QVector<Position> out;
        for (const Line &l : lines)
            if (l.known) out << l.pos;
        return out;
    }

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
    void setLineCost(const Line &l, const Booked &b)
    {
        db_.exec(QStringLiteral("update %1 set Price = ?, Amount = ? where BillNo = ? and ItemNo = ?").arg(kind_.detail),
                 {b.costPrice.toVariant(), b.costAmount.toVariant(), billNo_, l.itemNo});
    }
    void refreshTotals()
    {
        const RowSet rows = db_.select(QStringLiteral("select Qty, Amount from %1 where BillNo = ?").arg(kind_.detail),
                                       {billNo_});
        Decimal qty, amount;
        for (const Row &r : rows) {
            qty += r.decimal(QStringLiteral("Qty")).rounded(4);
            amount += r.decimal(QStringLiteral("Amount")).rounded(4);
        }
        db_.exec(QStringLiteral("update %1 set GoodsQty = ?, GoodsAmt = ? where BillNo = ?").arg(kind_.table),
                 {qty.toVariant(), amount.toVariant(), billNo_});
    }

    // Un-audit: every movement of the bill is taken back.
    void reverseAll()
    {
        requireOpenDate();
        StockGuard::lockPositions(db_, ledger_.bookedPositions(kind_.table, billNo_));
        ledger_.reverse(kind_.table, billNo_);
    }

private:
    Database &db_;
    const BillKind &kind_;
    bool audit_;
    StockSettings settings_;
    StockLedger ledger_;
    Row header_;
    QString billNo_;
};

template <typename Body>
void inTransaction(Database &db, Body body)
{
    Transaction tx(db);
    body();
    tx.commit();
}

// Receipts and department returns: every line becomes a new lot.
void receiveBill(Database &db, const BillKind &kind, const QString &billNo, const QString &userId,
                 const QString &kindColumn, int defaultKind, const QString &provColumn)
{
    inTransaction(db, [&] {
        BillAudit a(db, kind, billNo, userId, true);
        a.requireOpenDate();
        const int movementKind = a.movementKind(kindColumn, defaultKind, 1);
        const QString dept = a.storeRoom(QStringLiteral("Deptid"), QStringLiteral("仓库"));
        const QVector<Line> lines = a.lines(dept);
        a.requireLines(lines);
        StockGuard::lockPositions(db, BillAudit::positions(lines));
        const QString prov = provColumn.isEmpty() ? QString() : a.header().text(provColumn).trimmed();
        for (const Line &l : lines) {
            Movement m = a.movement(l, movementKind);
            m.provNo = prov;
            a.ledger().receive(m);
        }
    });
}

// Issues and supplier returns: lines consume lots by the costing method.
void issueBill(Database &db, const BillKind &kind, const QString &billNo, const QString &userId,
               const QString &kindColumn, int defaultKind, bool keepLinePrice, const QString &provColumn)
{
    inTransaction(db, [&] {
        BillAudit a(db, kind, billNo, userId, true);
        a.requireOpenDate();
        const int movementKind = a.movementKind(kindColumn, defaultKind, -1);
        const QString dept = a.storeRoom(QStringLiteral("Deptid"), QStringLiteral("仓库"));
        const QVector<Line> lines = a.lines(dept);
        a.requireLines(lines);
        StockGuard::lockPositions(db, BillAudit::positions(lines));
        const QString prov = provColumn.isEmpty() ? QString() : a.header().text(provColumn).trimmed();
        for (const Line &l : lines) {
            Movement m = a.movement(l, movementKind);
            m.keepPrice = keepLinePrice;
            m.provNo = prov;
            const Booked b = a.ledger().issue(m);
            if (!keepLinePrice) a.setLineCost(l, b);
        }
        if (!keepLinePrice) a.refreshTotals();
    });
}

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
    receiveBill(db_, kStockIn, billNo, userId, QStringLiteral("InoutId"), 4, QStringLiteral("ProvNo"));
}

void StockEngine::unAuditInStockBill(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockIn, billNo, userId);
}

void StockEngine::auditStockOutBill(const QString &billNo, const QString &userId)
{
    issueBill(db_, kStockOut, billNo, userId, QStringLiteral("inoutkind"), 29, false, {});
}

void StockEngine::unAuditOutStockBill(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockOut, billNo, userId);
}

void StockEngine::auditStockMove(const QString &billNo, const QString &userId)
{
    inTransaction(db_, [&] {
        BillAudit a(db_, kStockMove, billNo, userId, true);
        a.requireOpenDate();
        const QString from = a.storeRoom(QStringLiteral("OutDeptId"), QStringLiteral("调出仓库"));
        const QString to = a.storeRoom(QStringLiteral("InDeptid"), QStringLiteral("调入仓库"));
        if (from.compare(to, Qt::CaseInsensitive) == 0)
            throw Refusal(QStringLiteral("调出仓库与调入仓库不能相同!"));
        const QVector<Line> lines = a.lines(from);
        a.requireLines(lines);
        QVector<Position> positions = BillAudit::positions(lines);
        for (const Line &l : lines) positions << Position{to, l.pos.goods, l.pos.unit};
        StockGuard::lockPositions(db_, positions);
        for (const Line &l : lines) {
            const Booked out = a.ledger().issue(a.movement(l, 25));
            Movement in = a.movement(l, 5);
            in.pos.dept = to;
            in.price = out.costPrice;
            in.amount = out.costAmount;
            a.ledger().receive(in);
            a.setLineCost(l, out);
        }
        a.refreshTotals();
    });
}

void StockEngine::unAuditStockMove(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockMove, billNo, userId);
}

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
            const QVariant canonical =
                db_.scalar(QStringLiteral("select DepartId from Depart where lower(DepartId) = lower(?)"), {dept});
            if (!canonical.isValid()) throw Refusal(QStringLiteral("部门[%1]不存在!").arg(dept));
            dept = canonical.toString();
        }
        const QVector<Line> lines = a.lines(dept);
        a.requireLines(lines);
        const QString prov = a.header().text(QStringLiteral("ProvNo")).trimmed();
        for (const Line &l : lines) {
            Movement m = a.movement(l, movementKind);
            m.provNo = prov;
            a.ledger().record(m);
        }
    });
}

void StockEngine::unAuditStockQum(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockQum, billNo, userId);
}

void StockEngine::auditStockCheck(const QString &billNo, const QString &userId)
{
    inTransaction(db_, [&] {
        BillAudit a(db_, kStockCheck, billNo, userId, true);
        a.requireOpenDate();
        const QString dept = a.storeRoom(QStringLiteral("DeptId"), QStringLiteral("盘点仓库"));
        const QVector<Line> lines =
            a.lines(dept, QStringLiteral("d.AcQty, d.AcPrice, d.FactQty, d.FactPrice, d.LoQty"));
        struct Difference {
            Line line;
            bool gain;
        };
        QVector<Difference> differences;
        for (const Line &counted : lines) {
            const Row &r = counted.row;
            if (r.isNull(QStringLiteral("FactQty"))) continue; // not counted: never written off
            const Decimal fact = r.decimal(QStringLiteral("FactQty")).rounded(4);
            Decimal delta;
            if (!r.isNull(QStringLiteral("AcQty"))) delta = fact - r.decimal(QStringLiteral("AcQty")).rounded(4);
            else if (!r.isNull(QStringLiteral("LoQty"))) delta = r.decimal(QStringLiteral("LoQty")).rounded(4);
            else delta = fact;
            if (delta.isZero()) continue;
            if (!counted.known)
                throw Refusal(QStringLiteral("第%1项物品[%2]不存在!").arg(counted.itemNo).arg(counted.typedGoods));
            Line l = counted;
            l.qty = delta.abs();
            l.price = r.decimal(QStringLiteral("FactPrice")).rounded(4);
            if (l.price.isZero()) l.price = r.decimal(QStringLiteral("AcPrice")).rounded(4);
            l.amount = Decimal::multiply(l.qty, l.price, a.settings().amountDecimals);
            differences << Difference{l, delta.sign() > 0};
        }
        QVector<Position> positions;
        for (const Difference &d : differences) positions << d.line.pos;
        StockGuard::lockPositions(db_, positions);
        for (const Difference &d : differences) {
            if (d.gain) a.ledger().receive(a.movement(d.line, 2));
            else a.ledger().issue(a.movement(d.line, 21));
        }
    });
}

void StockEngine::unAuditStockCheck(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockCheck, billNo, userId);
}

void StockEngine::auditStockReturn(const QString &billNo, const QString &userId)
{
    issueBill(db_, kStockReturn, billNo, userId, QStringLiteral("inoutkind"), 32, true, QStringLiteral("ProvNo"));
}

void StockEngine::unAuditStockReturn(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockReturn, billNo, userId);
}

void StockEngine::auditStockBack(const QString &billNo, const QString &userId)
{
    receiveBill(db_, kStockBack, billNo, userId, QStringLiteral("inoutid"), 8, {});
}

void StockEngine::unAuditStockBack(const QString &billNo, const QString &userId)
{
    reverseBill(db_, kStockBack, billNo, userId);
}

void StockEngine::auditQuote(const QString &billNo, const QString &userId)
{
    inTransaction(db_, [&] {
        BillAudit a(db_, kQuote, billNo, userId, true);
        const Row &h = a.header();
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
            if (r.isNull(QStringLiteral("gid"))) outcome = QStringLiteral("物品编号不存在,未生效");
            else if (price.sign() <= 0) outcome = QStringLiteral("价格无效,未生效");
            if (outcome.isEmpty()) {
                db_.exec(QStringLiteral("insert into providerQuo (provno, goodsid, price, stdate, etdate, billno) "
                                        "values (?, ?, ?, ?, ?, ?)"),
                         {prov, r.text(QStringLiteral("gid")), price.toVariant(), h.dateTime(QStringLiteral("stdate")),
                          h.dateTime(QStringLiteral("etdate")), a.billNo()});
            }
            db_.exec(QStringLiteral("update Quotedtl set iflag = ?, donedesc = ? where itemno = ?"),
                     {outcome.isEmpty() ? 1 : 0, outcome.isEmpty() ? QStringLiteral("审核通过,报价已生效") : outcome,
                      r.integer(QStringLiteral("itemno"))});
        }
    });
}

void StockEngine::unAuditQuote(const QString &billNo, const QString &userId)
{
    inTransaction(db_, [&] {
        BillAudit a(db_, kQuote, billNo, userId, false);
        db_.exec(QStringLiteral("delete from providerQuo where billno = ?"), {a.billNo()});
        db_.exec(QStringLiteral("update Quotedtl set iflag = 0, donedesc = null where billno = ?"), {a.billNo()});
    });
}

} // namespace storeroom
