/*
 * Checks and repairs the stock lots (GoodsStock) against the journal (GoodsInout), per department,
 * goods and unit. compareLots builds both totals for each position. writeOffStranded clears value
 * left on lots that hold no quantity, and alignJournal writes one adjustment line for each
 * position whose journal differs from its lots. Repairs post those lines as kind 6 or 23 under the
 * bill REPAIR and always run stranded value first, then alignment. Every entry point locks the
 * periods exclusively so that no audit books while it reads. invariantViolations also checks lot
 * links and the arithmetic and month-to-month chaining of MonthGoods.
 */
#include "AccountingPeriod.h"
#include "StockEngine.h"
#include "StockJournal.h"
#include "StockLedger.h"
#include "StockRows.h"

namespace storeroom {

namespace {

// Marks repair lines: pBillNo REPAIR and billkind Repair, with pitemno 0.
const QString kRepairBill = QStringLiteral("REPAIR");
const QString kRepairForm = QStringLiteral("TFmRepairDb");
const QString kRepairKind = QStringLiteral("Repair");

struct Totals {
    Decimal lotQty, lotAmount, journalQty, journalAmount;
    // Exact equality after both sides are rounded to 4 decimals, so any difference at that scale
    // counts as a disagreement.
    bool agrees() const { return lotQty == journalQty && lotAmount == journalAmount; }
};

// Lots against journal per position; `where` narrows both (alias-free columns).
QMap<PositionKey, Totals> compareLots(Database &db, const QString &where = {}, const QVariantList &params = {})
{
    // A position found on only one side keeps the default, zero, totals on the other side.
    QMap<PositionKey, Totals> out;
    const RowSet lots = db.select(
        QStringLiteral("select Deptid, Goodsid, Unit, sum(Qty) qty, sum(Amount) amount from GoodsStock where 1 = 1 %1 "
                       "group by Deptid, Goodsid, Unit")
            .arg(where),
        params);
    for (const Row &r : lots) {
        Totals &t = out[{r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("Unit"))}];
        t.lotQty = r.decimal(QStringLiteral("qty")).rounded(4);
        t.lotAmount = r.decimal(QStringLiteral("amount")).rounded(4);
    }
    // where must use the bare names Deptid, Goodsid and Unit. Plain text replacement adds the g.
    // prefix for the join and would also rewrite those words anywhere else in the text.
    QString journalWhere = where;
    journalWhere.replace(QLatin1String("Deptid"), QLatin1String("g.Deptid"))
        .replace(QLatin1String("Goodsid"), QLatin1String("g.Goodsid"))
        .replace(QLatin1String("Unit"), QLatin1String("g.Unit"));
    // Kinds with idir 0 are left out, so they never count toward the journal totals.
    const RowSet journal = db.select(
        QStringLiteral("select g.Deptid, g.Goodsid, g.Unit, sum(k.idir * g.Qty) qty, sum(k.idir * g.costAmt) amount "
                       "from GoodsInout g join inoutkinds k on k.Inoutid = g.inoutid where k.idir <> 0 %1 "
                       "group by g.Deptid, g.Goodsid, g.Unit")
            .arg(journalWhere),
        params);
    for (const Row &r : journal) {
        Totals &t = out[{r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("Unit"))}];
        t.journalQty = r.decimal(QStringLiteral("qty")).rounded(4);
        t.journalAmount = r.decimal(QStringLiteral("amount")).rounded(4);
    }
    return out;
}

// Adjustment dates fall in the open period, never in a closed one.
QDateTime adjustmentDate(const StockSettings &s)
{
    QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds so the stored time has whole seconds.
    now = now.addMSecs(-now.time().msec());
    const QDateTime open = s.openFrom();
    // A time before the start of the open period is moved forward to that start, so that no line
    // lands in a closed month.
    return open.isValid() && now < open ? open : now;
}

// Writes a journal line that brings the journal to the lots: incoming kind 6
// when stock (or value) is missing from the journal, outgoing kind 23 otherwise.
void writeAdjustment(Database &db, const StockSettings &s, const PositionKey &pos, Decimal qty, Decimal amount)
{
    // Example: qty -3, amount -15 goes out as kind 23 with q 3, a 15, price 5. Qty 0, amount 2
    // comes in as kind 6 with q 0, a 2, price 0.
    const bool incoming = qty.sign() > 0 || (qty.isZero() && amount.sign() > 0);
    const Decimal q = qty.abs();
    // Outgoing lines store the amount negated, because kind 23 subtracts it when the journal is
    // summed.
    const Decimal a = incoming ? amount : -amount;
    const Decimal price = q.isZero() ? Decimal() : Decimal::divide(a, q, s.priceDecimals);
    db.exec(QStringLiteral("insert into GoodsInout (Fdate, Goodsid, Unit, Deptid, inoutid, Qty, Price, Amount, CostPrice, "
                           "costAmt, pBillNo, pitemno, billkind) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
            {adjustmentDate(s), pos.goods, pos.unit, pos.dept, incoming ? 6 : 23, q.toVariant(), price.toVariant(),
             a.toVariant(), price.toVariant(), a.toVariant(), kRepairBill, kRepairKind});
}

struct Narrowing {
    QString where;
    QVariantList params;
};

// Department and goods ignore case. Unit must match exactly, and an empty unit covers all of the
// position's units. Bare column names are kept for compareLots.
Narrowing position(const QString &dept, const QString &goods, const QString &unit)
{
    Narrowing n;
    n.where = QStringLiteral(" and lower(Deptid) = lower(?) and lower(Goodsid) = lower(?)");
    n.params << dept.trimmed() << goods.trimmed();
    if (!unit.trimmed().isEmpty()) {
        n.where += QStringLiteral(" and Unit = ?");
        n.params << unit.trimmed();
    }
    return n;
}

const QStringList kAdjustmentColumns{QStringLiteral("Deptid"), QStringLiteral("Goodsid"), QStringLiteral("Unit"),
                                     QStringLiteral("qty"), QStringLiteral("Amount"), QStringLiteral("sFlag")};

// Zero-quantity lots give their stranded value up through the journal.
void writeOffStranded(Database &db, const StockSettings &s, const Narrowing &n, RowSetBuilder &done)
{
    // n.where may be empty, which covers every department, goods and unit.
    const RowSet lots = db.select(
        QStringLiteral("select stkno, Deptid, Goodsid, Unit, Amount from GoodsStock where Qty = 0 and Amount <> 0 %1 "
                       "order by stkno")
            .arg(n.where),
        n.params);
    for (const Row &lot : lots) {
        const PositionKey key{lot.text(QStringLiteral("Deptid")), lot.text(QStringLiteral("Goodsid")),
                              lot.text(QStringLiteral("Unit"))};
        const Decimal amount = lot.decimal(QStringLiteral("Amount")).rounded(4);
        // Example: a lot with Amount 7 passes (0, -7), which is written as an outgoing kind 23
        // line of 7. The journal loses 7 just as the lot does.
        writeAdjustment(db, s, key, Decimal(), -amount);
        // Done after the journal line, so that lots and journal both drop the same value.
        db.exec(QStringLiteral("update GoodsStock set Amount = 0 where stkno = ?"), {lot.integer(QStringLiteral("stkno"))});
        // The report row shows the negated lot amount and zero quantity.
        done.add({key.dept, key.goods, key.unit, Decimal().toVariant(), (-amount).toVariant(),
                  QStringLiteral("零数量库存金额冲销")});
    }
}

void alignJournal(Database &db, const StockSettings &s, const Narrowing &n, RowSetBuilder &done)
{
    const auto totals = compareLots(db, n.where, n.params);
    for (auto it = totals.begin(); it != totals.end(); ++it) {
        if (it.value().agrees()) continue;
        // Lots minus journal. Example: lots 10 worth 50, journal 12 worth 62 gives -2 worth -12,
        // written as an outgoing line of 2 worth 12.
        const Decimal qty = it.value().lotQty - it.value().journalQty;
        const Decimal amount = it.value().lotAmount - it.value().journalAmount;
        writeAdjustment(db, s, it.key(), qty, amount);
        done.add({it.key().dept, it.key().goods, it.key().unit, qty.toVariant(), amount.toVariant(),
                  QStringLiteral("进销存与库存差异调整")});
    }
}

} // namespace

RowSet StockEngine::reCalc(const QString &deptId, const QString &goodsId, const QString &unit)
{
    Transaction tx(db_);
    // The right is checked before the lock and before any write, so a refusal changes nothing.
    StockGuard::requireRight(db_, operator_, kRepairForm, StockGuard::RightSpecial, QStringLiteral("重算库存"));
    StockGuard::lockPeriodsExclusive(db_);
    const StockSettings s = StockSettings::load(db_);
    const Narrowing n = position(deptId, goodsId, unit);
    RowSetBuilder done(kAdjustmentColumns);
    writeOffStranded(db_, s, n, done);
    // Runs after the write-off, so the journal is compared against lots whose stranded value is
    // already cleared.
    alignJournal(db_, s, n, done);
    tx.commit();
    return done.take();
}

RowSet StockEngine::repairStock(int mode, int kind)
{
    if (mode != 0 && mode != 1) throw Refusal(QStringLiteral("修复方式[%1]不正确,应为0(检测)或1(修复)!").arg(mode));
    if (kind < 0 || kind > 2) throw Refusal(QStringLiteral("检测类别[%1]不正确!").arg(kind));
    Transaction tx(db_);
    RowSet result;
    // Check mode takes the period lock but asks for no right.
    if (mode == 0) {
        // One picture: no audit books while the check reads lots and journal.
        StockGuard::lockPeriodsExclusive(db_);
        if (kind == 0) {
            RowSetBuilder out({QStringLiteral("Deptid"), QStringLiteral("Goodsid"), QStringLiteral("Unit"),
                               QStringLiteral("qty"), QStringLiteral("Qty_1"), QStringLiteral("Amount"),
                               QStringLiteral("Amount_1"), QStringLiteral("dist")});
            // dist is lot amount minus journal amount for each position that disagrees.
            const auto totals = compareLots(db_);
            for (auto it = totals.begin(); it != totals.end(); ++it) {
                const Totals &t = it.value();
                if (t.agrees()) continue;
                out.add({it.key().dept, it.key().goods, it.key().unit, t.lotQty.toVariant(), t.journalQty.toVariant(),
                         t.lotAmount.toVariant(), t.journalAmount.toVariant(), (t.lotAmount - t.journalAmount).toVariant()});
            }
            result = out.take();
        } else if (kind == 1) {
            // Lists journal lines with zero quantity that still carry value. Repair lines and the
            // pitemno 0 lines of the cost in/out kinds are left out.
            result = db_.select(QStringLiteral(
                "select gdsinno, Fdate, Deptid, Goodsid, Unit, inoutid, Qty qty, Amount, costAmt, pBillNo from GoodsInout "
                "where Qty = 0 and (Amount <> 0 or costAmt <> 0) and (billkind is null or billkind <> ?) "
                "and not (pitemno = 0 and inoutid in (?, ?)) order by gdsinno"),
                {kRepairKind, StockLedger::kCostInKind, StockLedger::kCostOutKind});
        } else {
            result = db_.select(QStringLiteral("select stkno, FDate, Deptid, Goodsid, Unit, Qty qty, Price, Amount "
                                               "from GoodsStock where Qty = 0 and Amount <> 0 order by stkno"));
        }
    } else {
        // Kind 1 can be checked but has no repair; the refusal comes before any right check or
        // write.
        if (kind == 1) throw Refusal(QStringLiteral("该项数据只能检测,不能自动修复!"));
        StockGuard::requireRight(db_, operator_, kRepairForm, StockGuard::RightSpecial, QStringLiteral("修复库存"));
        StockGuard::lockPeriodsExclusive(db_);
        const StockSettings s = StockSettings::load(db_);
        RowSetBuilder done(kAdjustmentColumns);
        // Stranded values first, so that the journal then follows the lots.
        writeOffStranded(db_, s, {}, done);
        // Kind 2 only writes off stranded lots, while kind 0 also aligns the journal. The lines
        // written are not returned.
        if (kind == 0) alignJournal(db_, s, {}, done);
        result = RowSet();
    }
    tx.commit();
    return result;
}

QStringList StockEngine::invariantViolations()
{
    Transaction tx(db_);
    StockGuard::lockPeriodsExclusive(db_);
    const StockSettings s = StockSettings::load(db_);
    QStringList problems;
    // Negative lots are reported only when negative stock is not allowed.
    if (!s.negativeAllowed) {
        for (const Row &r : db_.select(QStringLiteral("select stkno, Qty from GoodsStock where Qty < 0")))
            problems << QStringLiteral("库存批次%1数量为负数: %2").arg(r.text(QStringLiteral("stkno")), r.text(QStringLiteral("Qty")));
    }
    for (const Row &r : db_.select(QStringLiteral("select stkno, Amount from GoodsStock where Qty = 0 and Amount <> 0")))
        problems << QStringLiteral("库存批次%1数量为零但金额为%2").arg(r.text(QStringLiteral("stkno")), r.text(QStringLiteral("Amount")));
    // Reports lots whose gdsinno points at no journal line. A lot with a null gdsinno is not
    // checked.
    for (const Row &r : db_.select(QStringLiteral(
             "select s.stkno, s.gdsinno from GoodsStock s where s.gdsinno is not null "
             "and not exists (select 1 from GoodsInout g where g.gdsinno = s.gdsinno)")))
        problems << QStringLiteral("库存批次%1指向不存在的进销存记录%2").arg(r.text(QStringLiteral("stkno")), r.text(QStringLiteral("gdsinno")));
    for (const Row &r : db_.select(QStringLiteral(
             "select u.useno from GoodsLotUse u where not exists (select 1 from GoodsInout g where g.gdsinno = u.gdsinno) "
             "or not exists (select 1 from GoodsStock s where s.stkno = u.stkno)")))
        problems << QStringLiteral("批次使用记录%1指向不存在的记录").arg(r.text(QStringLiteral("useno")));
    const auto totals = compareLots(db_);
    for (auto it = totals.begin(); it != totals.end(); ++it) {
        const Totals &t = it.value();
        // A position whose lots sum to zero quantity but carry value is reported, whether or not
        // the journal agrees.
        if (t.lotQty.isZero() && !t.lotAmount.isZero())
            problems << QStringLiteral("仓库[%1]物品[%2]单位[%3]库存数量为零但金额为%4")
                            .arg(it.key().dept, it.key().goods, it.key().unit, t.lotAmount.toString());
        if (t.agrees()) continue;
        problems << QStringLiteral("仓库[%1]物品[%2]单位[%3]: 库存 %4/%5, 进销存 %6/%7")
                        .arg(it.key().dept, it.key().goods, it.key().unit, t.lotQty.toString(), t.lotAmount.toString(),
                             t.journalQty.toString(), t.journalAmount.toString());
    }
    // Every closed month: its own arithmetic and its link to the next month.
    QMap<QString, QMap<PositionKey, std::pair<Decimal, Decimal>>> opening, closing;
    const RowSet months = db_.select(QStringLiteral(
        "select YearMth, Deptid, Goodsid, Unit, QcQty, QcAmount, InQty, inAmount, OutQty, OutAmount, QmQty, QmAmount "
        "from MonthGoods"));
    for (const Row &r : months) {
        const QString ym = r.text(QStringLiteral("YearMth"));
        const PositionKey key{r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("Unit"))};
        const auto d = [&r](const char *c) { return r.decimal(QLatin1String(c)).rounded(4); };
        // Checked for every MonthGoods row: opening plus in minus out must equal closing, for both
        // quantity and amount.
        if (d("QcQty") + d("InQty") - d("OutQty") != d("QmQty") || d("QcAmount") + d("inAmount") - d("OutAmount") != d("QmAmount"))
            problems << QStringLiteral("%1月结记录仓库[%2]物品[%3]期初+入库-出库不等于期末").arg(ym, key.dept, key.goods);
        // Months are compared as strings against closedYearMonth, and no month counts as closed
        // when that value is empty.
        const bool closed = !s.closedYearMonth.isEmpty() && ym <= s.closedYearMonth;
        if (closed && !s.negativeAllowed && d("QmQty").sign() < 0)
            problems << QStringLiteral("%1已月结,仓库[%2]物品[%3]期末数量为负数: %4")
                            .arg(ym, key.dept, key.goods, d("QmQty").toString());
        if (closed && d("QmQty").isZero() && !d("QmAmount").isZero())
            problems << QStringLiteral("%1已月结,仓库[%2]物品[%3]期末数量为零但金额为%4")
                            .arg(ym, key.dept, key.goods, d("QmAmount").toString());
        opening[ym][key] = {d("QcQty"), d("QcAmount")};
        closing[ym][key] = {d("QmQty"), d("QmAmount")};
    }
    for (auto m = closing.begin(); m != closing.end(); ++m) {
        const QString next = AccountingPeriod::next(m.key());
        // Only months whose next month has MonthGoods rows are chained.
        if (!closing.contains(next)) continue;
        const auto &nextOpening = opening[next];
        for (auto p = m.value().begin(); p != m.value().end(); ++p) {
            // A position missing from the next month's openings gets a zero pair, so only a
            // non-zero closing is reported.
            const auto o = nextOpening.value(p.key());
            if (o != p.value())
                problems << QStringLiteral("%1期末与%2期初不符: 仓库[%3]物品[%4]").arg(m.key(), next, p.key().dept, p.key().goods);
        }
        for (auto p = nextOpening.begin(); p != nextOpening.end(); ++p) {
            // Next-month openings with no closing this month are reported only when they are not
            // zero.
            if (!m.value().contains(p.key()) && (!p.value().first.isZero() || !p.value().second.isZero()))
                problems << QStringLiteral("%1期初在%2没有期末: 仓库[%3]物品[%4]").arg(next, m.key(), p.key().dept, p.key().goods);
        }
    }
    tx.commit();
    return problems;
}

} // namespace storeroom
