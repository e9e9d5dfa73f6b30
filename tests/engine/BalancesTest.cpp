#include "EngineFixture.h"
#include "StockJournal.h"

#include <gtest/gtest.h>
#include <random>

namespace storeroom::test {
namespace {

class BalancesTest : public BackendTest {};

QString text(const QMap<PositionKey, Balance> &balances, bool skipEmpty = false)
{
    QStringList out;
    for (auto it = balances.begin(); it != balances.end(); ++it) {
        const Balance &b = it.value();
        if (skipEmpty && b.qcQty.isZero() && b.qcAmount.isZero()) continue;
        out << QStringLiteral("%1/%2/%3 %4 %5 %6 %7 %8 %9")
                   .arg(it.key().dept, it.key().goods, it.key().unit, b.qcQty.toString(4), b.qcAmount.toString(4),
                        b.inQty.toString(4), b.inAmount.toString(4), b.outQty.toString(4), b.outAmount.toString(4));
    }
    return out.join(u'\n');
}

// Random bills over four months, the first two closed and a stale trial
// closing of the third left behind: balances started from the closed months
// and stock read from the lots equal the sums over the whole journal, for
// any period and narrowing.
TEST_P(BalancesTest, ClosedMonthsAndLotsGiveTheJournalSums)
{
    for (const int closingDay : {0, 10}) {
        SCOPED_TRACE(closingDay);
        TestDb t(backend());
        StockFixture f(t.db(), 0, QDate(2020, 1, 1));
        f.setClosingDay(closingDay);
        f.setNegativeAllowed(true); // every audit goes through, so every month can close
        auto &e = f.engine();
        const QString admin = QStringLiteral("admin");
        std::mt19937 rng(1700 + closingDay);
        const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        const QStringList goods{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        const QStringList rooms{QStringLiteral("01"), QStringLiteral("02")};
        int serial = 0;
        const auto someBills = [&](int month, int count) {
            for (int i = 0; i < count; ++i) {
                const QString no = QStringLiteral("B%1").arg(++serial);
                const QDateTime date = at(2020, month, 1 + pick(28), pick(24), pick(60));
                const QString room = rooms[pick(2)];
                const QVector<BillLine> lines{{goods[pick(3)], double(1 + pick(20)), 1 + pick(900) / 100.0},
                                              {goods[pick(3)], double(1 + pick(8)) / 4, 1 + pick(300) / 100.0}};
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
        e.monthFoot(QStringLiteral("202001"), true, admin);
        someBills(3, 5);
        e.monthFoot(QStringLiteral("202002"), true, admin);
        e.monthFoot(QStringLiteral("202003"), false, admin);
        someBills(3, 5);
        someBills(4, 10);
        ASSERT_EQ(e.invariantViolations(), QStringList());

        StockJournal journal(t.db());
        StockFilter room01;
        room01.deptId = QStringLiteral("0");
        room01.includeSubDepts = true;
        StockFilter twoGoods;
        twoGoods.goodsIds = {QStringLiteral("a"), QStringLiteral("C")};
        StockFilter byName;
        byName.goodsName = QStringLiteral("物品B");
        byName.deptId = QStringLiteral("02");
        const StockFilter filters[] = {{}, room01, twoGoods, byName};
        const QDate days[] = {QDate(2020, 1, 1), QDate(2020, 1, 11), QDate(2020, 1, 20), QDate(2020, 2, 1),
                              QDate(2020, 2, 11), QDate(2020, 3, 1), QDate(2020, 3, 17), QDate(2020, 5, 1)};
        for (const StockFilter &filter : filters) {
            const FilterSql sql = filterSql(t.db(), filter);
            for (const QDate &day : days) {
                for (const int length : {0, 9, 40}) {
                    for (const bool direct : {false, true}) {
                        SCOPED_TRACE(QStringLiteral("%1 +%2 %3 %4").arg(day.toString(Qt::ISODate)).arg(length).arg(direct).arg(sql.where).toStdString());
                        const QDateTime begin = day.startOfDay();
                        const QDateTime end = day.addDays(length).startOfDay();
                        ASSERT_EQ(text(journal.balances(begin, end, sql.where, sql.params, direct)),
                                  text(journal.journalBalances(begin, end, sql.where, sql.params, direct)));
                    }
                }
            }
            // After the newest movement the lots hold the journal's stock.
            const QDateTime later = QDate(2020, 6, 1).startOfDay();
            ASSERT_FALSE(journal.hasMovementsFrom(later));
            EXPECT_EQ(text(journal.lotBalances(sql.where, sql.params), true),
                      text(journal.journalBalances(later, later, sql.where, sql.params), true));
        }
        EXPECT_TRUE(journal.hasMovementsFrom(QDate(2020, 4, 1).startOfDay()));
        // Narrowings by movement or kind sum the whole journal, as before.
        const QDateTime feb = QDate(2020, 2, 1).startOfDay(), apr = QDate(2020, 4, 1).startOfDay();
        const auto receipts = journal.balances(feb, apr, QStringLiteral(" and k.idir > ? and g.inoutid = ?"), {0, 4});
        EXPECT_FALSE(receipts.isEmpty());
        for (const Balance &b : receipts) EXPECT_TRUE(b.outQty.isZero());
        // The stock query answers the same from the lots and from the journal.
        const RowSet today = e.queryStock(QDate(2020, 1, 1), QDate(2020, 5, 31), {}, false);
        const RowSet march = e.queryStock(QDate(2020, 1, 1), QDate(2020, 3, 31), {}, false);
        QStringList fromLots;
        for (const Row &r : today)
            fromLots << r.text(QStringLiteral("Deptid")) + r.text(QStringLiteral("Goodsid")) + r.decimal(QStringLiteral("Qty")).toString(4)
                            + u' ' + r.decimal(QStringLiteral("Amount")).toString(4);
        EXPECT_EQ(fromLots.join(u'\n'), [&] {
            QStringList expected;
            const auto all = journal.journalBalances(QDate(2020, 6, 1).startOfDay(), QDate(2020, 6, 1).startOfDay());
            for (auto it = all.begin(); it != all.end(); ++it)
                if (!it.value().qcQty.isZero() || !it.value().qcAmount.isZero())
                    expected << it.key().dept + it.key().goods + it.value().qcQty.toString(4) + u' ' + it.value().qcAmount.toString(4);
            return expected.join(u'\n');
        }());
        EXPECT_FALSE(march.isEmpty());
        EXPECT_EQ(e.invariantViolations(), QStringList());
    }
}

// Only a narrowing by position or goods also narrows the month balances and
// the lots; anything about the movements themselves sums the journal.
TEST(BalancesNarrowing, PositionAndGoodsColumnsOnly)
{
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
    for (const auto &row : table)
        EXPECT_EQ(StockJournal::narrowsPositionsOnly(QLatin1String(row.where)), row.positionsOnly) << row.where;
}

STOREROOM_ALL_BACKENDS(BalancesTest);

} // namespace
} // namespace storeroom::test
