/*
 * Closes and reopens stock periods, and guards bills against periods already closed. monthFoot
 * checks, under an exclusive period lock, that the month asked for is the one after the last
 * closed month. When really closing, it also requires every stock bill of the period to be audited
 * and, unless negative stock is allowed, no closing balance below zero. It then rewrites the
 * MonthGoods rows from the journal's balances and, when closing, moves sysSetting on. unMonthFoot
 * removes only the last closed month. requireOpenBill takes the shared lock so a bill check waits
 * for any running closing.
 */
#include "AccountingPeriod.h"
#include "StockEngine.h"
#include "StockJournal.h"
#include "StockRows.h"

#include <algorithm>

namespace storeroom {

namespace {

const QString kMonthForm = QStringLiteral("TFmMonthFoot");

QString firstPeriod(const StockSettings &s)
{
    // Without a valid start date there is no first period, and the result is an empty string.
    return s.startDate.isValid() ? s.startDate.toString(QStringLiteral("yyyyMM")) : QString();
}

QString nextPeriod(const StockSettings &s)
{
    // Before any closing, the first period to close is the start month; afterwards it is the month
    // AccountingPeriod::next gives after closedYearMonth.
    return s.closedYearMonth.isEmpty() ? firstPeriod(s) : AccountingPeriod::next(s.closedYearMonth);
}

// Every bill kind that moves stock when audited: all of them must be
// audited (or deleted) before their period closes.
struct StockBillKind {
    const char *table;
    const char *label;
};
// Each table is paired with the label its bill numbers get in the refusal text.
const StockBillKind kStockBills[] = {{"StockIn", "入库单号"},    {"StockOut", "出库单号"},   {"StockMove", "调拨单号"},
                                     {"StockCheck", "盘点单号"}, {"StockQum", "直拨单号"},   {"StockReturn", "退货单号"},
                                     {"StockBack", "退回单号"}};
// Caps both each table's query and the combined list. Each table's rows come earliest first, so
// the overall earliest ten are always among the per-table tens.
constexpr int kListed = 10;

QStringList unauditedIn(Database &db, const AccountingPeriod &period)
{
    struct Found {
        QDateTime date;
        QString text;
    };
    QVector<Found> found;
    for (const StockBillKind &k : kStockBills) {
        // Rows with bTrans = 0 are the ones reported as not audited. The period is half-open:
        // FDate from begin up to, but not including, end.
        const RowSet rows = db.select(
            QStringLiteral("select FDate, BillNo from %1 where bTrans = 0 and FDate >= ? and FDate < ? "
                           "order by FDate, BillNo limit %2")
                .arg(QLatin1String(k.table))
                .arg(kListed),
            {period.begin, period.end});
        for (const Row &r : rows) {
            const QDateTime date = r.dateTime(QStringLiteral("FDate"));
            found.append({date, QStringLiteral("%1  %2: [%3]没有审核...")
                                    .arg(date.toString(QStringLiteral("yyyy-MM-dd")), QString::fromUtf8(k.label),
                                         r.text(QStringLiteral("BillNo")))});
        }
    }
    // A stable sort keeps bills with equal dates in kStockBills order, and within one table in
    // BillNo order.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.date < b.date; });
    QStringList out;
    for (const Found &f : std::as_const(found)) {
        if (out.size() >= kListed) break;
        out << f.text;
    }
    return out;
}

// Throws a Refusal listing at most ten bills, one per line, joined by carriage returns.
void requireAllAudited(Database &db, const AccountingPeriod &period)
{
    const QStringList found = unauditedIn(db, period);
    if (!found.isEmpty())
        throw Refusal(QStringLiteral("有以下单据没有审核,请处理后再做月结:\r") + found.join(QStringLiteral("\r")));
}

// Without negative stock allowed no period closes below zero.
void requireNoNegativeBalance(const QString &ym, const QMap<PositionKey, Balance> &balances)
{
    // Scans every balance but lists only the first ten negatives, in the map's key order.
    QStringList found;
    for (auto it = balances.begin(); it != balances.end(); ++it) {
        if (it.value().qmQty().sign() >= 0) continue;
        if (found.size() < 10)
            found << QStringLiteral("仓库[%1]物品[%2]单位[%3]期末数量%4")
                         .arg(it.key().dept, it.key().goods, it.key().unit, it.value().qmQty().toString());
    }
    if (!found.isEmpty())
        throw Refusal(QStringLiteral("%1期末有负库存,系统不允许负库存,不能月结:\r").arg(ym) + found.join(QStringLiteral("\r")));
}

} // namespace

// With close false this is a trial run: MonthGoods rows are written, but the audit and negative
// checks are skipped and the closed month stays put. The right check and the exclusive lock come
// before the settings are read, so the settings cannot change under the checks.
void StockEngine::monthFoot(const QString &yearMonth, bool close, const QString &userId)
{
    Transaction tx(db_);
    StockGuard::requireRight(db_, userId, kMonthForm, StockGuard::RightRun, QStringLiteral("月结"));
    StockGuard::lockPeriodsExclusive(db_);
    const StockSettings s = StockSettings::load(db_);
    const QString ym = yearMonth.trimmed();
    if (ym.isEmpty()) throw Refusal(QStringLiteral("结帐年月不能为空."));
    if (!AccountingPeriod::isValidYearMonth(ym)) throw Refusal(QStringLiteral("结帐年月[%1]不正确!").arg(ym));
    if (!s.started || !s.startDate.isValid()) throw Refusal(QStringLiteral("系统还没有启用,不能月结!"));
    const QString expected = nextPeriod(s);
    // Year-months are compared as strings. Example: with 202405 closed, asking for 202405 is
    // refused as already closed, and asking for 202407 is refused naming the expected month.
    if (!s.closedYearMonth.isEmpty() && ym <= s.closedYearMonth)
        throw Refusal(QStringLiteral("%1已经月结!").arg(ym));
    if (ym != expected) throw Refusal(QStringLiteral("只能对%1进行月结!").arg(expected));

    const AccountingPeriod period = AccountingPeriod::of(ym, s.closingDay);
    if (close) requireAllAudited(db_, period);

    // Trial rows of later periods never outlive a new result.
    db_.exec(QStringLiteral("delete from MonthGoods where YearMth >= ?"), {ym});
    // The opening is the last closed month's closing (the month before this
    // one) plus nothing in between; only this period's movements are read.
    // The first closing starts from the lots when they are nearer, whatever
    // history lies before it. Positions whose figures are all zero get no row.
    const auto balances = StockJournal(db_).balances(period.begin, period.end);
    // Runs after the balances are computed, because the closing quantities are what it tests.
    if (close && !s.negativeAllowed) requireNoNegativeBalance(ym, balances);
    QVector<QVariantList> rows;
    rows.reserve(balances.size());
    for (auto it = balances.begin(); it != balances.end(); ++it) {
        const Balance &b = it.value();
        const Decimal qmQty = b.qmQty();
        // Zero closing quantity gives a zero price and avoids division by zero. Otherwise price is
        // closing amount over closing quantity at priceDecimals; for example, amount 100 over
        // quantity 4 gives 25.
        const Decimal price = qmQty.isZero() ? Decimal() : Decimal::divide(b.qmAmount(), qmQty, s.priceDecimals);
        rows.append({ym, it.key().dept, it.key().goods, it.key().unit, price.toVariant(), b.qcQty.toVariant(),
                     b.qcAmount.toVariant(), b.inQty.toVariant(), b.inAmount.toVariant(), b.outQty.toVariant(),
                     b.outAmount.toVariant(), qmQty.toVariant(), b.qmAmount().toVariant()});
    }
    // The column names must stay in the same order as the values appended to each row above.
    insertRows(db_, QStringLiteral("MonthGoods"),
               {QStringLiteral("YearMth"), QStringLiteral("Deptid"), QStringLiteral("Goodsid"), QStringLiteral("Unit"),
                QStringLiteral("Price"), QStringLiteral("QcQty"), QStringLiteral("QcAmount"), QStringLiteral("InQty"),
                QStringLiteral("inAmount"), QStringLiteral("OutQty"), QStringLiteral("OutAmount"), QStringLiteral("QmQty"),
                QStringLiteral("QmAmount")},
               rows);
    // Only a real close records the month and its closing date. A trial leaves sysSetting
    // untouched, so the same month can be run again.
    if (close) {
        db_.exec(QStringLiteral("update sysSetting set YearMth = ?, ChkOutDate = ?"),
                 {ym, AccountingPeriod::closingDate(ym, s.closingDay)});
    }
    tx.commit();
}

// Needs the special right rather than the run right, and accepts only the last closed month. It
// deletes that month's rows together with any later trial rows.
void StockEngine::unMonthFoot(const QString &yearMonth, const QString &userId)
{
    Transaction tx(db_);
    StockGuard::requireRight(db_, userId, kMonthForm, StockGuard::RightSpecial, QStringLiteral("反月结"));
    StockGuard::lockPeriodsExclusive(db_);
    const StockSettings s = StockSettings::load(db_);
    if (s.closedYearMonth.isEmpty()) throw Refusal(QStringLiteral("系统没有月结过，不需要反月结!"));
    const QString ym = yearMonth.trimmed();
    if (ym != s.closedYearMonth) throw Refusal(QStringLiteral("请从最后一个月开始反月结!"));
    db_.exec(QStringLiteral("delete from MonthGoods where YearMth >= ?"), {ym});
    const QString previous = AccountingPeriod::previous(ym);
    // If the previous month falls before the start month, no closed month remains and YearMth is
    // set to null. ChkOutDate is not changed here.
    const bool anyLeft = previous >= firstPeriod(s);
    db_.exec(QStringLiteral("update sysSetting set YearMth = ?"),
             {anyLeft ? QVariant(previous) : QVariant(QMetaType(QMetaType::QString))});
    tx.commit();
}

// Only lists bills. It checks no right and takes no period lock; the transaction just keeps the
// settings read and the bill reads together.
QStringList StockEngine::unauditedBills(const QString &yearMonth)
{
    const QString ym = yearMonth.trimmed();
    if (!AccountingPeriod::isValidYearMonth(ym)) throw Refusal(QStringLiteral("结帐年月[%1]不正确!").arg(ym));
    Transaction tx(db_);
    const StockSettings s = StockSettings::load(db_);
    const QStringList found = unauditedIn(db_, AccountingPeriod::of(ym, s.closingDay));
    tx.commit();
    return found;
}

namespace {

// Bill tables whose bills belong to the period of their date.
const char *const kDatedBills[] = {"StockIn", "StockOut", "StockMove", "StockCheck", "StockQum",
                                   "StockReturn", "StockBack", "PurChase"};

// Matches the name without regard to case and returns the canonical spelling, so only names from
// the fixed list reach the statement text. Any other name is refused.
QString datedBillTable(const QString &table)
{
    for (const char *t : kDatedBills)
        if (table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) return QLatin1String(t);
    throw Refusal(QStringLiteral("单据表[%1]不正确!").arg(table));
}

} // namespace

void StockEngine::requireOpenBill(const QString &billTable, const QString &billNo, BillChange change,
                                  const QDateTime &newDate)
{
    const QString table = datedBillTable(billTable);
    Transaction tx(db_);
    // A closing that runs meanwhile is waited for, and then seen.
    StockGuard::lockPeriodsShared(db_);
    const QDateTime open = StockSettings::load(db_).openFrom();
    // An invalid openFrom date means no period is closed, so every change is allowed.
    if (!open.isValid()) {
        tx.commit();
        return;
    }
    const QString action = change == BillChange::Delete ? QStringLiteral("删除") : QStringLiteral("修改");
    // Whether the bill is being deleted or modified, its stored date decides. The bill number is
    // matched without regard to case.
    if (!billNo.trimmed().isEmpty()) {
        const auto stored = db_.selectOne(QStringLiteral("select BillNo, FDate from %1 where lower(BillNo) = lower(?)").arg(table),
                                          {billNo.trimmed()});
        if (stored && stored->dateTime(QStringLiteral("FDate")).isValid() && stored->dateTime(QStringLiteral("FDate")) < open)
            throw Refusal(QStringLiteral("单据[%1]所在月份已作月结,不能%2当前单据!")
                              .arg(stored->text(QStringLiteral("BillNo")), action));
    }
    // Only a save checks the new date, so moving an open bill into a closed month is refused as
    // well.
    if (change == BillChange::Save && newDate.isValid() && newDate < open)
        throw Refusal(QStringLiteral("单据日期[%1]所在月份已作月结,不能保存单据!")
                          .arg(newDate.toString(QStringLiteral("yyyy-MM-dd"))));
    tx.commit();
}

} // namespace storeroom
