/*
 * Checks that the stock journal's balances equal the sums over the whole journal, whether they
 * start from closed month rows, from the lots or from nothing closed. The helpers turn balance
 * maps and MonthGoods rows into one text line per position, so a mismatch shows as a text diff.
 * expectJournalSums compares balances() with journalBalances() for every filter, start day, period
 * length and direct flag. The parameterised tests build data through StockFixture bills and
 * StockEngine audits and closings, and check again after each closing. The last test uses a table
 * to check which WHERE fragments narrowsPositionsOnly accepts.
 */
#include "EngineFixture.h"
#include "AccountingPeriod.h"
#include "StockJournal.h"

#include <gtest/gtest.h>
#include <random>

namespace storeroom::test {
namespace {

// Adds nothing to BackendTest. STOREROOM_ALL_BACKENDS at the end instantiates its TEST_P cases,
// and backend() picks the database each run uses.
class BalancesTest : public BackendTest {};

// Prints each entry as dept/goods/unit followed by its six figures at four decimals, in the QMap's
// key order. Two maps give the same string only if they have the same positions and all figures
// agree to four places.
QString text(const QMap<PositionKey, Balance> &balances, bool skipEmpty = false)
{
    QStringList out;
    for (auto it = balances.begin(); it != balances.end(); ++it) {
        const Balance &b = it.value();
        // The skip looks only at the opening quantity and amount, so a position with in or out
        // figures but a zero opening is dropped too.
        if (skipEmpty && b.qcQty.isZero() && b.qcAmount.isZero()) continue;
        out << QStringLiteral("%1/%2/%3 %4 %5 %6 %7 %8 %9")
                   .arg(it.key().dept, it.key().goods, it.key().unit, b.qcQty.toString(4), b.qcAmount.toString(4),
                        b.inQty.toString(4), b.inAmount.toString(4), b.outQty.toString(4), b.outAmount.toString(4));
    }
    // An empty map gives an empty string.
    return out.join(u'\n');
}

// The journal's sums without the positions whose figures are all zero, which
// the balances from a base leave out.
QMap<PositionKey, Balance> nonEmpty(QMap<PositionKey, Balance> balances)
{
    // The map is taken by value, so the caller's map keeps its all-zero entries.
    balances.removeIf([](const auto &entry) { return entry.value().isEmpty(); });
    return balances;
}

// balances() against the whole journal for every narrowing, period start and length.
void expectJournalSums(Database &db, const QList<StockFilter> &filters, const QList<QDate> &days)
{
    StockJournal journal(db);
    for (const StockFilter &filter : filters) {
        // Turned once per filter into the WHERE fragment and parameters that both sides receive.
        const FilterSql sql = filterSql(db, filter);
        for (const QDate &day : days) {
            // Length 0 makes begin equal end. 40 days from 2020-01-11 ends on 2020-02-20, so that
            // period crosses a month boundary.
            for (const int length : {0, 9, 40}) {
                for (const bool direct : {false, true}) {
                    // Labels any failure with the day, length, direct flag and WHERE fragment, so
                    // it can be traced to one combination.
                    SCOPED_TRACE(QStringLiteral("%1 +%2 %3 %4").arg(day.toString(Qt::ISODate)).arg(length).arg(direct).arg(sql.where).toStdString());
                    const QDateTime begin = day.startOfDay();
                    const QDateTime end = day.addDays(length).startOfDay();
                    // ASSERT_EQ returns from this helper at the first mismatch, so later
                    // combinations for that call go unchecked.
                    ASSERT_EQ(text(journal.balances(begin, end, sql.where, sql.params, direct)),
                              text(nonEmpty(journal.journalBalances(begin, end, sql.where, sql.params, direct))));
                }
            }
        }
    }
}

// Prints the stored MonthGoods rows of one YearMth in text()'s format, ordered by Deptid, Goodsid
// and Unit, so a month's closing can be compared with the journal's sums for that month.
QString monthRows(Database &db, const QString &yearMonth)
{
    QStringList out;
    for (const Row &r : db.select(QStringLiteral("select Deptid, Goodsid, Unit, QcQty, QcAmount, InQty, inAmount, OutQty, OutAmount "
                                                 "from MonthGoods where YearMth = ? order by Deptid, Goodsid, Unit"),
                                  {yearMonth})) {
        QStringList figures;
        // Columns 3 to 8 are the six figures, in the order text() prints them.
        for (int i = 3; i < 9; ++i) figures << Decimal::fromVariant(r.value(i)).toString(4);
        out << QStringLiteral("%1/%2/%3 ").arg(r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("Unit")))
                   + figures.join(u' ');
    }
    return out.join(u'\n');
}

// Random bills over four months, the first two closed and a stale trial
// closing of the third left behind: balances started from the closed months
// and stock read from the lots equal the sums over the whole journal, for
// any period and narrowing.
TEST_P(BalancesTest, ClosedMonthsAndLotsGiveTheJournalSums)
{
    // Each closing day gets a fresh database and its own seed, 1700 or 1710, so both runs repeat
    // the same bills every time.
    for (const int closingDay : {0, 10}) {
        SCOPED_TRACE(closingDay);
        TestDb t(backend());
        StockFixture f(t.db(), 0, QDate(2020, 1, 1));
        f.setClosingDay(closingDay);
        f.setNegativeAllowed(true); // every audit goes through, so every month can close
        auto &e = f.engine();
        const QString admin = QStringLiteral("admin");
        std::mt19937 rng(1700 + closingDay);
        // Returns 0 to n-1 by modulo. For example, pick(2) chooses a room index.
        const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        const QStringList goods{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        const QStringList rooms{QStringLiteral("01"), QStringLiteral("02")};
        int serial = 0;
        // Bills are dated on days 1 to 28, which exist in every month. The serial is shared across
        // calls, so the numbers B1, B2 and so on never repeat.
        const auto someBills = [&](int month, int count) {
            for (int i = 0; i < count; ++i) {
                const QString no = QStringLiteral("B%1").arg(++serial);
                const QDateTime date = at(2020, month, 1 + pick(28), pick(24), pick(60));
                const QString room = rooms[pick(2)];
                // The first line has a quantity from 1 to 20 and a third figure from 1.00 to 9.99.
                // The second has a quantity in quarters from 0.25 to 2.00 and a third figure from
                // 1.00 to 3.99.
                const QVector<BillLine> lines{{goods[pick(3)], double(1 + pick(20)), 1 + pick(900) / 100.0},
                                              {goods[pick(3)], double(1 + pick(8)) / 4, 1 + pick(300) / 100.0}};
                // Cases 0 and 1 both write receipts, so receipts come about twice as often as each
                // other kind. Each bill is audited as soon as it is written.
                switch (pick(5)) {
                case 0:
                case 1:
                    f.receipt(no, date, room, lines);
                    e.auditInStockBill(no, admin);
                    break;
                case 2:
                    f.issue(no, date, room, lines);
                    e.auditStockOutBill(no, admin);
                    break;
                case 3:
                    // indexOf gives 0 or 1, and 1 minus it picks the other room.
                    f.transfer(no, date, room, rooms[1 - rooms.indexOf(room)], lines);
                    e.auditStockMove(no, admin);
                    break;
                default:
                    f.directIssue(no, date, room, lines);
                    e.auditInStockQum(no, admin);
                    break;
                }
            }
        };
        someBills(1, 15);
        someBills(2, 10);
        // Nothing closed yet: every opening starts from the lots.
        expectJournalSums(t.db(), {{}}, {QDate(2020, 1, 1), QDate(2020, 1, 11), QDate(2020, 2, 1), QDate(2020, 3, 1)});
        // Closes January for real. The stored month rows must then match the journal summed over
        // that accounting period, whose bounds depend on closingDay.
        e.monthFoot(QStringLiteral("202001"), true, admin);
        {
            const AccountingPeriod january = AccountingPeriod::of(QStringLiteral("202001"), closingDay);
            EXPECT_EQ(monthRows(t.db(), QStringLiteral("202001")),
                      text(nonEmpty(StockJournal(t.db()).journalBalances(january.begin, january.end))));
        }
        someBills(3, 5);
        e.monthFoot(QStringLiteral("202002"), true, admin);
        // The false flag makes this a trial run for March. The ten bills written after it, five of
        // them in March, leave its rows stale, yet every check below still expects the journal's
        // sums.
        e.monthFoot(QStringLiteral("202003"), false, admin);
        someBills(3, 5);
        someBills(4, 10);
        // The ledger must be consistent before any balance is compared.
        ASSERT_EQ(e.invariantViolations(), QStringList());

        StockJournal journal(t.db());
        StockFilter room01;
        room01.deptId = QStringLiteral("0");
        room01.includeSubDepts = true;
        StockFilter twoGoods;
        // The lowercase a is checked against goods stored as A, so the goods narrowing is tested
        // with a different letter case.
        twoGoods.goodsIds = {QStringLiteral("a"), QStringLiteral("C")};
        StockFilter byName;
        byName.goodsName = QStringLiteral("物品B");
        byName.deptId = QStringLiteral("02");
        StockFilter byKind;
        byKind.kindPrefix = QStringLiteral("0");
        const QList<StockFilter> filters{{}, room01, twoGoods, byName, byKind};
        // The days fall before, on and after each closing. 2020-05-01 comes after every bill,
        // because April bills fall on days 1 to 28.
        const QList<QDate> days{QDate(2020, 1, 1), QDate(2020, 1, 11), QDate(2020, 1, 20), QDate(2020, 2, 1),
                                QDate(2020, 2, 11), QDate(2020, 3, 1), QDate(2020, 3, 17), QDate(2020, 5, 1)};
        expectJournalSums(t.db(), filters, days);
        for (const StockFilter &filter : filters) {
            const FilterSql sql = filterSql(t.db(), filter);
            // After the newest movement the lots hold the journal's stock.
            const QDateTime later = QDate(2020, 6, 1).startOfDay();
            // Makes sure June 1 lies after every movement. With begin equal to end there, the
            // journal's opening figures are the whole stock.
            ASSERT_FALSE(journal.hasMovementsFrom(later));
            EXPECT_EQ(text(journal.lotBalances(sql.where, sql.params), true),
                      text(journal.journalBalances(later, later, sql.where, sql.params), true));
        }
        // There are April movements, so every earlier start day has later movements to account
        // for.
        EXPECT_TRUE(journal.hasMovementsFrom(QDate(2020, 4, 1).startOfDay()));
        // Narrowings by movement or kind sum the whole journal, as before.
        const QDateTime feb = QDate(2020, 2, 1).startOfDay(), apr = QDate(2020, 4, 1).startOfDay();
        // This fragment narrows on movement and kind columns, which narrowsPositionsOnly does not
        // accept, so balances() must sum the journal itself.
        const QString byMovement = QStringLiteral(" and k.idir > ? and g.inoutid = ?");
        const auto receipts = journal.balances(feb, apr, byMovement, {0, 4});
        EXPECT_FALSE(receipts.isEmpty());
        // Every position this narrowing returns is expected to have no out quantity.
        for (const Balance &b : receipts) EXPECT_TRUE(b.outQty.isZero());
        EXPECT_EQ(text(receipts), text(journal.journalBalances(feb, apr, byMovement, {0, 4})));
        // The stock query answers the same from the lots and from the journal.
        const RowSet today = e.queryStock(QDate(2020, 1, 1), QDate(2020, 5, 31), {}, false);
        const RowSet march = e.queryStock(QDate(2020, 1, 1), QDate(2020, 3, 31), {}, false);
        QStringList fromLots;
        // The key runs dept and goods together with no separator, then the quantity and amount.
        for (const Row &r : today)
            fromLots << r.text(QStringLiteral("Deptid")) + r.text(QStringLiteral("Goodsid")) + r.decimal(QStringLiteral("Qty")).toString(4)
                            + u' ' + r.decimal(QStringLiteral("Amount")).toString(4);
        // The expected list keeps only positions with a nonzero opening quantity or amount at June
        // 1.
        EXPECT_EQ(fromLots.join(u'\n'), [&] {
            QStringList expected;
            const auto all = journal.journalBalances(QDate(2020, 6, 1).startOfDay(), QDate(2020, 6, 1).startOfDay());
            for (auto it = all.begin(); it != all.end(); ++it)
                if (!it.value().qcQty.isZero() || !it.value().qcAmount.isZero())
                    expected << it.key().dept + it.key().goods + it.value().qcQty.toString(4) + u' ' + it.value().qcAmount.toString(4);
            return expected.join(u'\n');
        }());
        // March's query is checked only for returning some rows.
        EXPECT_FALSE(march.isEmpty());
        EXPECT_EQ(e.invariantViolations(), QStringList());
    }
}

// Positions the later movements never show (stock held in the lots only, a
// value stranded on an emptied lot, a position emptied long ago), history
// from before the start date and a movement of no known kind: every base and
// the first two closings give the journal's sums.
TEST_P(BalancesTest, HistoryAndOddRowsGiveTheJournalSums)
{
    TestDb t(backend());
    Database &db = t.db();
    StockFixture f(db, 0, QDate(2020, 1, 1));
    auto &e = f.engine();
    const QString admin = QStringLiteral("admin");
    // Adds goods D, E and F of kind 02 directly, for the planted history below.
    for (const char *g : {"D", "E", "F"})
        db.exec(QStringLiteral("insert into Goods (Goodsid, GoodsKind, CName, Unit, MaxPchPrice) values (?, '02', ?, 'kg', 1)"),
                {QLatin1String(g), QStringLiteral("物品") + QLatin1String(g)});
    // Writes a GoodsInout row dated as given with pBillNo OLD, bypassing the engine. If a lot is
    // given, it also writes a GoodsStock row with the lot's quantity and amount, linked by the
    // gdsinno id the insert returns.
    const auto plant = [&db](const QDateTime &date, const char *dept, const char *goods, int kind, double qty, double amount,
                             std::optional<std::pair<double, double>> lot = std::nullopt) {
        const qlonglong id = db.insert(
            QStringLiteral("insert into GoodsInout (Fdate, Goodsid, Unit, Deptid, inoutid, Qty, Price, Amount, CostPrice, costAmt, "
                           "pBillNo, pitemno, billkind) values (?, ?, 'kg', ?, ?, ?, 0, ?, 0, ?, 'OLD', 1, 'Old')"),
            {date, QLatin1String(goods), QLatin1String(dept), kind, qty, amount, amount}, QStringLiteral("gdsinno"));
        if (lot)
            db.exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount, gdsinno) "
                                   "values (?, ?, ?, 'kg', ?, 0, ?, ?)"),
                    {date, QLatin1String(dept), QLatin1String(goods), lot->first, lot->second, id});
    };
    // This date, 2019-12-15, falls before the fixture's start date of 2020-01-01.
    const QDateTime old = at(2019, 12, 15);
    plant(old, "01", "D", 1, 5, 10, std::pair(5.0, 10.0));  // stock held in the lots only
    plant(old, "02", "E", 6, 0, 0.5, std::pair(0.0, 0.5));  // a value without quantity
    plant(old, "01", "F", 1, 3, 6, std::pair(0.0, 0.0));    // emptied long ago
    // A second F movement with no lot row.
    plant(old, "01", "F", 29, 3, 6);
    f.receipt(QStringLiteral("R1"), at(2020, 1, 5), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}});
    e.auditInStockBill(QStringLiteral("R1"), admin);
    f.directIssue(QStringLiteral("Q1"), at(2020, 1, 8), QStringLiteral("01"), {{QStringLiteral("B"), 2, 3}});
    e.auditInStockQum(QStringLiteral("Q1"), admin);
    plant(at(2020, 1, 20), "01", "A", 99, 7, 7); // a kind nobody knows moves nothing
    f.issue(QStringLiteral("I1"), at(2020, 2, 3), QStringLiteral("01"), {{QStringLiteral("A"), 4, 0}});
    e.auditStockOutBill(QStringLiteral("I1"), admin);

    StockFilter kind02;
    kind02.kindPrefix = QStringLiteral("02");
    StockFilter someGoods;
    someGoods.goodsIds = {QStringLiteral("d"), QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("B")};
    // The goods list mixes a lowercase d with stored ids, as BalancesTest's other test does.
    const QList<StockFilter> filters{{}, kind02, someGoods};
    // 2019-12-01 comes before the planted history and 2019-12-15 falls exactly on it. The other
    // days are those of the bills and a day after them all.
    const QList<QDate> days{QDate(2019, 12, 1), QDate(2019, 12, 15), QDate(2020, 1, 1), QDate(2020, 1, 8),
                            QDate(2020, 2, 3),  QDate(2020, 3, 1)};
    // The sums are checked before any closing and again after each of the two closings.
    expectJournalSums(db, filters, days);
    StockJournal journal(db);
    // Gives the journal's sums for one month, using closing day 0 as the fixture does.
    const auto month = [&](const char *ym) {
        const AccountingPeriod p = AccountingPeriod::of(QLatin1String(ym), 0);
        return text(nonEmpty(journal.journalBalances(p.begin, p.end)));
    };
    e.monthFoot(QStringLiteral("202001"), true, admin);
    EXPECT_EQ(monthRows(db, QStringLiteral("202001")), month("202001"));
    expectJournalSums(db, filters, days);
    e.monthFoot(QStringLiteral("202002"), true, admin);
    EXPECT_EQ(monthRows(db, QStringLiteral("202002")), month("202002"));
    expectJournalSums(db, filters, days);
    // The stock query shows the held and the stranded value, not the emptied position.
    QStringList stock;
    for (const Row &r : e.queryStock(QDate(2020, 1, 1), QDate(2020, 1, 31), {}, false))
        stock << r.text(QStringLiteral("Goodsid")) + u' ' + r.decimal(QStringLiteral("Qty")).toString(4) + u' '
                     + r.decimal(QStringLiteral("Amount")).toString(4);
    // A shows R1's 10 at 2, that is 10 and 20, while the unknown-kind row's 7 and 7 leave it
    // unchanged. B, issued directly by Q1, does not appear, and neither does the emptied F.
    EXPECT_EQ(stock, QStringList({QStringLiteral("A 10.0000 20.0000"), QStringLiteral("D 5.0000 10.0000"),
                                  QStringLiteral("E 0.0000 0.5000")}));
}

// Only a narrowing by position or goods also narrows the month balances and
// the lots; anything about the movements themselves sums the journal.
TEST(BalancesNarrowing, PositionAndGoodsColumnsOnly)
{
    // Each fragment is paired with whether narrowsPositionsOnly should accept it. Fragments on
    // Deptid, Goodsid, Unit or the gd goods columns are accepted. Other g columns, k columns, bare
    // column names, spaced qualifiers and subqueries are not.
    const struct {
        const char *where;
        bool positionsOnly;
    } table[] = {
        {"", true},
        {" and lower(g.Deptid) like lower(?) escape '\\'", true},
        {" and lower(g.Goodsid) in (lower(?),lower(?)) and g.Unit = ?", true},
        {" and gd.GoodsKind like ? escape '\\' and gd.CName ilike ?", true},
        {" and gd.Price > ?", true},
        {" and g.inoutid <> ?", false},
        {" and g.ProvNo = ?", false},
        {" and g.Fdate >= ?", false},
        {" and k.idir = 1", false},
        {" and pBillNo = ?", false},
        {" and g . pitemno = ?", false},
        {" and exists (select 1 from StockIn s where s.BillNo = g.pBillNo)", false},
    };
    // The failing fragment is printed with any mismatch.
    for (const auto &row : table)
        EXPECT_EQ(StockJournal::narrowsPositionsOnly(QLatin1String(row.where)), row.positionsOnly) << row.where;
}

STOREROOM_ALL_BACKENDS(BalancesTest);

} // namespace
} // namespace storeroom::test
