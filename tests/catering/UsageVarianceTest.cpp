/*
 * Posts a month of stock movements for one outlet and checks the usage-variance report against
 * figures worked out by hand in the comment above marchAtTheOutlet. The test builds the data
 * through StockFixture helpers and StockEngine audits, then calls usageVariance for the period. It
 * repeats the call with a store filter and for a later month, and where the admin tool is built it
 * checks the same report printed by the command line. Each test runs once per database backend.
 */
#include "EngineFixture.h"
#include "UsageVariance.h"

#include <QProcess>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// STOREROOM_ALL_BACKENDS at the end instantiates this fixture once for each backend.
class UsageVarianceTest : public BackendTest {};

// Lets the expected table hold plain numbers while each comparison is still Decimal against
// Decimal.
Decimal d(double v)
{
    return Decimal::fromDouble(v);
}

// Store-room 01 is the outlet's; 02 the main store. Costs: A 2, B 3, C 5 a kg.
// In March: 50 portions of a dish (A 0.2 + B 0.1) posted from 01 -> theoretical
// A 10 (20.00), B 5 (15.00). Also: 3 A issued from 01 (6.00), 2 C directly
// issued to 01 (10.00), 1 A returned into 01 (-2.00), 4 A issued by 02 to 01
// (8.00), a stocktake of 01 finding 2 A short (4.00) and 1 B over (-3.00).
// A sale in April is outside the period.
//   A: actual 10 + 3 - 1 + 4 + 2 = 18 (36.00), variance 8 (16.00), 80.00 %
//   C: actual 2 (10.00), variance 2 (10.00), no theoretical: no percent
//   B: actual 5 - 1 = 4 (12.00), variance -1 (-3.00), -20.00 %
void marchAtTheOutlet(StockFixture &f)
{
    Database &db = f.db();
    StockEngine &e = f.engine();
    const QString admin = QStringLiteral("admin");
    // R1 stocks the outlet 01 at A 2, B 3 and C 5 a kg, and R2 stocks the main store 02 with A.
    // Both are audited before any movement draws on them.
    f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"),
              {{QStringLiteral("A"), 100, 2}, {QStringLiteral("B"), 50, 3}, {QStringLiteral("C"), 10, 5}});
    f.receipt(QStringLiteral("R2"), at(2020, 3, 1), QStringLiteral("02"), {{QStringLiteral("A"), 100, 2}});
    e.auditInStockBill(QStringLiteral("R1"), admin);
    e.auditInStockBill(QStringLiteral("R2"), admin);
    // Recipe M1 takes 0.2 kg A and 0.1 kg B a portion, so 50 portions give theoretical A 10
    // (20.00) and B 5 (15.00).
    db.exec(QStringLiteral("insert into FMenu (BillNo, FName, fMenuId) values ('CD1', '青椒肉丝', 'M1')"));
    db.exec(QStringLiteral("insert into FMenuDtl (BillNo, ItemNo, Goodsid, Unit, Qty) values ('CD1', 1, 'A', 'kg', 0.2), ('CD1', 2, 'B', 'kg', 0.1)"));
    e.doRsStockOther({QStringLiteral("1"), QStringLiteral("M1"), Decimal(50), QStringLiteral("01"), at(2020, 3, 5)});
    // This 10-portion sale falls on April 2, so the March report ignores it and the April report
    // holds it alone.
    e.doRsStockOther({QStringLiteral("2"), QStringLiteral("M1"), Decimal(10), QStringLiteral("01"), at(2020, 4, 2)});
    f.issue(QStringLiteral("O1"), at(2020, 3, 6), QStringLiteral("01"), {{QStringLiteral("A"), 3}});
    e.auditStockOutBill(QStringLiteral("O1"), admin);
    f.directIssue(QStringLiteral("Q1"), at(2020, 3, 6), QStringLiteral("01"), {{QStringLiteral("C"), 2, 5}});
    e.auditInStockQum(QStringLiteral("Q1"), admin);
    f.departmentReturn(QStringLiteral("K1"), at(2020, 3, 7), QStringLiteral("01"), {{QStringLiteral("A"), 1, 2}});
    e.auditStockBack(QStringLiteral("K1"), admin);
    // O2 goes out of 02, and its receiving department is set to 01 before the audit. That makes it
    // count in 01's actual use, as A's issued 6 = 3 - 1 + 4 shows.
    f.issue(QStringLiteral("O2"), at(2020, 3, 7), QStringLiteral("02"), {{QStringLiteral("A"), 4}});
    db.exec(QStringLiteral("update StockOut set AccDeptid = '01' where BillNo = 'O2'"));
    e.auditStockOutBill(QStringLiteral("O2"), admin);
    // The two quantities per line differ by 2 kg short for A at cost 2 and 1 kg over for B at cost
    // 3. These give the stocktake column values 2 and -1.
    f.stocktake(QStringLiteral("C1"), at(2020, 3, 10), QStringLiteral("01"),
                {{QStringLiteral("A"), 87, 85, 2, f.lotAt(QStringLiteral("01"), QStringLiteral("A"), 2)},
                 {QStringLiteral("B"), 45, 46, 3, f.lotAt(QStringLiteral("01"), QStringLiteral("B"), 3)}});
    e.auditStockCheck(QStringLiteral("C1"), admin);
}

TEST_P(UsageVarianceTest, TheoreticalAgainstActualWorkedOutByHand)
{
    TestDb t(backend());
    StockFixture f(t.db());
    marchAtTheOutlet(f);
    // The postings are checked first, so a failure here points at the fixture rather than at the
    // report.
    ASSERT_EQ(f.engine().invariantViolations(), QStringList());

    const QVector<UsageVarianceRow> rows = usageVariance(t.db(), QDate(2020, 3, 1), QDate(2020, 3, 31));
    // The order A, C, B follows variance amount descending (16, 10, -3), and the loop below relies
    // on it.
    ASSERT_EQ(rows.size(), 3);
    // Each row satisfies actual = theoretical + issued + stocktake. For A that is 10 + 6 + 2 = 18;
    // for B, 5 + 0 - 1 = 4; for C, 0 + 2 + 0 = 2.
    const struct {
        const char *goods;
        double theoQty, theoAmt, issued, stocktake, actualQty, actualAmt, varQty, varAmt;
        // The percent is variance amount over theoretical amount: 16 / 20 = 80.00 and -3 / 15 =
        // -20.00. C has no theoretical amount and so no percent.
        const char *percent; // empty: none
    } expected[] = {
        {"A", 10, 20, 6, 2, 18, 36, 8, 16, "80.00"},
        {"C", 0, 0, 2, 0, 2, 10, 2, 10, ""},
        {"B", 5, 15, 0, -1, 4, 12, -1, -3, "-20.00"},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &x = expected[i];
        const UsageVarianceRow &r = rows[i];
        SCOPED_TRACE(x.goods);
        EXPECT_EQ(r.storeRoom, QStringLiteral("01"));
        EXPECT_EQ(r.goodsId, QLatin1String(x.goods));
        EXPECT_EQ(r.goodsName, QStringLiteral("物品") + QLatin1String(x.goods));
        EXPECT_EQ(r.theoreticalQty, d(x.theoQty));
        EXPECT_EQ(r.theoreticalAmount, d(x.theoAmt));
        EXPECT_EQ(r.issuedQty, d(x.issued));
        EXPECT_EQ(r.stocktakeQty, d(x.stocktake));
        EXPECT_EQ(r.actualQty, d(x.actualQty));
        EXPECT_EQ(r.actualAmount, d(x.actualAmt));
        EXPECT_EQ(r.varianceQty, d(x.varQty));
        EXPECT_EQ(r.varianceAmount, d(x.varAmt));
        // variancePercent is optional. An absent value becomes an empty string, matching the "" in
        // the table.
        EXPECT_EQ(r.variancePercent ? r.variancePercent->toString(2) : QString(), QLatin1String(x.percent));
    }

    // The main store posted no sales: it is listed only when asked for.
    EXPECT_EQ(usageVariance(t.db(), QDate(2020, 3, 1), QDate(2020, 3, 31), QStringLiteral("01")).size(), 3);
    // Store 02 sold nothing but still gets a row for the 4 A it issued. With no theoretical amount
    // its percent stays absent.
    const QVector<UsageVarianceRow> main = usageVariance(t.db(), QDate(2020, 3, 1), QDate(2020, 3, 31), QStringLiteral("02"));
    ASSERT_EQ(main.size(), 1);
    EXPECT_EQ(main[0].actualQty, d(4));
    EXPECT_FALSE(main[0].variancePercent);
    // April holds the later sale alone: no variance.
    const QVector<UsageVarianceRow> april = usageVariance(t.db(), QDate(2020, 4, 1), QDate(2020, 4, 30));
    // Only A and B appear, because only the recipe's goods moved in April. Actual equals
    // theoretical, so the variance is zero, while the non-zero theoretical amount still yields
    // 0.00 percent.
    ASSERT_EQ(april.size(), 2);
    EXPECT_EQ(april[0].varianceQty, Decimal());
    EXPECT_EQ(april[0].variancePercent->toString(2), QStringLiteral("0.00"));

#ifdef STOREROOM_ADMIN_PATH
    // The command-line run is limited to SQLite, where the database setting is a file the child
    // process can open.
    if (backend() == Backend::SQLite) {
        QProcess p;
        p.start(QStringLiteral(STOREROOM_ADMIN_PATH),
                {QStringLiteral("--home"), temporaryHome(), QStringLiteral("--db"), t.settings().database, QStringLiteral("--operator"),
                 QStringLiteral("admin"), QStringLiteral("analysis"), QStringLiteral("usage-variance"), QStringLiteral("--from"),
                 QStringLiteral("2020-03-01"), QStringLiteral("--to"), QStringLiteral("2020-03-31"), QStringLiteral("--store"),
                 QStringLiteral("01")});
        // The child process gets up to 60 seconds before the test fails.
        ASSERT_TRUE(p.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Output is a header line plus one tab-separated line per row. Quantities print without
        // decimals and amounts with two.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[1], QStringLiteral("01\tA\t物品A\tkg\t10\t20.00\t6\t2\t18\t36.00\t8\t16.00\t80.00"));
        // C has no percent, so its line ends with an empty field after the last tab.
        EXPECT_EQ(lines[2], QStringLiteral("01\tC\t物品C\tkg\t0\t0.00\t2\t0\t2\t10.00\t2\t10.00\t"));
    }
#endif
}

STOREROOM_ALL_BACKENDS(UsageVarianceTest);

} // namespace
