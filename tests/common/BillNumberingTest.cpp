/*
 * Exercises BillNumbering, which builds bill numbers from BillSetting rules holding a prefix, a
 * date style, a sequence width and an optional target table and field, and records the last number
 * issued per type in MaxBillNo. The tests pin the clock through ScopedScriptedInteraction and
 * check several behaviours. They cover the date part per style, the restart on a new day,
 * caller-supplied prefixes, skipping numbers already in the target table, and refusals when a
 * sequence runs out or a target is invalid. They also check the time-based fallback of
 * TCommFunction when no rule exists. A separate test has several threads, each with its own
 * connection, draw from one rule and checks the numbers never collide.
 */
#include "BillNumbering.h"
#include "CommFunction.h"
#include "Interaction.h"
#include "TestDb.h"

#include <QSet>
#include <atomic>
#include <mutex>
#include <thread>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

class BillNumberingTest : public test::BackendTest {
protected:
    // Any rule of the same type is deleted first, ignoring case, so a test can redefine a type. An
    // empty table or field is stored as NULL rather than an empty string.
    static void addRule(Database &db, const QString &type, const QString &prefix, int style, int width,
                        const QString &table = QStringLiteral("StockIn"), const QString &field = QStringLiteral("BillNo"))
    {
        db.exec(QStringLiteral("delete from BillSetting where lower(BillNo) = lower(?)"), {type});
        db.exec(QStringLiteral("insert into BillSetting (BillNo, PreFix, TableName, FieldName, BillStyle, SeqNoLen) "
                               "values (?, ?, ?, ?, ?, ?)"),
                {type, prefix, table.isEmpty() ? QVariant() : table, field.isEmpty() ? QVariant() : field, style, width});
    }
    // The rows come back sorted, so a single-element list shows that only one MaxBillNo row is
    // kept per type.
    static QStringList maxRows(Database &db, const QString &type)
    {
        QStringList out;
        for (const Row &r : db.select(QStringLiteral("select MaxVal from MaxBillNo where BillType = ? order by MaxVal"), {type}))
            out << r.text(QStringLiteral("MaxVal"));
        return out;
    }
};

TEST_P(BillNumberingTest, EveryStyleBuildsPrefixDateAndSequence)
{
    TestDb t(backend());
    ScopedScriptedInteraction ui;
    // Pinning the clock makes the date part predictable: 2026-03-05 09:05:07.
    ui->fixedNow = QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7));
    BillNumbering numbering(t.db());
    struct Case {
        int style;
        int width;
        const char *first;
        const char *second;
    };
    // Style 0 gives yyyyMMdd, 1 gives yyMMdd, 2 gives yy then month and day without leading zeros
    // (2635), and styles 3 and 7 add no date. The width pads the sequence with zeros.
    const Case cases[] = {
        {0, 4, "RK202603050001", "RK202603050002"},
        {1, 3, "RK260305001", "RK260305002"},
        {2, 4, "RK26350001", "RK26350002"},
        {3, 6, "RK000001", "RK000002"},
        {7, 2, "RK01", "RK02"},
        {3, 0, "RK1", "RK2"}, // a width of 0 counts as one digit
    };
    for (const Case &c : cases) {
        const QString type = QStringLiteral("T_Style%1_%2").arg(c.style).arg(c.width);
        addRule(t.db(), type, QStringLiteral("RK"), c.style, c.width);
        EXPECT_EQ(numbering.next(type), QString::fromLatin1(c.first)) << type.toStdString();
        // The lower-cased type reaches the same rule and continues its sequence, giving 0002
        // rather than a fresh 0001.
        EXPECT_EQ(numbering.next(type.toLower()), QString::fromLatin1(c.second)) << type.toStdString();
    }
    EXPECT_EQ(BillNumbering::datePart(2, QDate(2026, 12, 31)), QStringLiteral("261231"));
    EXPECT_EQ(BillNumbering::datePart(2, QDate(2026, 3, 5)), QStringLiteral("2635"));
}

TEST_P(BillNumberingTest, NextDayStartsAgainAndReplacesTheRecordedNumber)
{
    TestDb t(backend());
    ScopedScriptedInteraction ui;
    ui->fixedNow = QDateTime(QDate(2026, 3, 5), QTime(23, 59, 0));
    addRule(t.db(), QStringLiteral("T_Day"), QStringLiteral("RK"), 0, 4);
    BillNumbering numbering(t.db());
    // Two numbers are drawn before midnight. The record holds only the latest, not both.
    numbering.next(QStringLiteral("T_Day"));
    EXPECT_EQ(numbering.next(QStringLiteral("T_Day")), QStringLiteral("RK202603050002"));
    EXPECT_EQ(maxRows(t.db(), QStringLiteral("T_Day")), QStringList{QStringLiteral("RK202603050002")});
    // One second past midnight the date part changes, so the sequence restarts at 0001 and the
    // record is replaced.
    ui->fixedNow = QDateTime(QDate(2026, 3, 6), QTime(0, 0, 1));
    EXPECT_EQ(numbering.next(QStringLiteral("T_Day")), QStringLiteral("RK202603060001"));
    EXPECT_EQ(maxRows(t.db(), QStringLiteral("T_Day")), QStringList{QStringLiteral("RK202603060001")});

    // Style 3 has no date part: the sequence continues across days.
    addRule(t.db(), QStringLiteral("T_NoDate"), QStringLiteral("G"), 3, 3);
    EXPECT_EQ(numbering.next(QStringLiteral("T_NoDate")), QStringLiteral("G001"));
    ui->fixedNow = QDateTime(QDate(2026, 3, 7), QTime(8, 0, 0));
    EXPECT_EQ(numbering.next(QStringLiteral("T_NoDate")), QStringLiteral("G002"));
}

TEST_P(BillNumberingTest, CallerPrefixForDollarRulesAndSeparateSequences)
{
    TestDb t(backend());
    ScopedScriptedInteraction ui;
    ui->fixedNow = QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0));
    // With the prefix "$$" the caller's prefix is used instead, and each caller prefix keeps its
    // own sequence. 0102 resumes at 03 after 03 and an empty prefix took their own 01.
    addRule(t.db(), QStringLiteral("T_Kinds"), QStringLiteral("$$"), 3, 2, QString(), QString());
    BillNumbering numbering(t.db());
    EXPECT_EQ(numbering.next(QStringLiteral("T_Kinds"), QStringLiteral("0102")), QStringLiteral("010201"));
    EXPECT_EQ(numbering.next(QStringLiteral("T_Kinds"), QStringLiteral("0102")), QStringLiteral("010202"));
    EXPECT_EQ(numbering.next(QStringLiteral("T_Kinds"), QStringLiteral("03")), QStringLiteral("0301"));
    EXPECT_EQ(numbering.next(QStringLiteral("T_Kinds"), QString()), QStringLiteral("01"));
    EXPECT_EQ(numbering.next(QStringLiteral("T_Kinds"), QStringLiteral("0102")), QStringLiteral("010203"));
}

TEST_P(BillNumberingTest, NumbersAlreadyUsedInTheTargetTableAreSkipped)
{
    TestDb t(backend());
    ScopedScriptedInteraction ui;
    ui->fixedNow = QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0));
    // The table and field are named in a different case from the schema. The taken "rk...0002" is
    // lower case yet still skipped, so the check ignores case: the first free numbers are 0003 and
    // 0005.
    addRule(t.db(), QStringLiteral("T_Used"), QStringLiteral("RK"), 0, 4, QStringLiteral("stockin"), QStringLiteral("BILLNO"));
    for (const char *used : {"RK202603050001", "rk202603050002", "RK202603050004"})
        t->exec(QStringLiteral("insert into StockIn (BillNo) values (?)"), {QString::fromLatin1(used)});
    BillNumbering numbering(t.db());
    EXPECT_EQ(numbering.next(QStringLiteral("T_Used")), QStringLiteral("RK202603050003"));
    EXPECT_EQ(numbering.next(QStringLiteral("T_Used")), QStringLiteral("RK202603050005"));

    // Bounded skipping: a run of taken numbers longer than the limit refuses.
    for (int i = 6; i <= 9; ++i)
        t->exec(QStringLiteral("insert into StockIn (BillNo) values (?)"), {QStringLiteral("RK2026030500%1").arg(i, 2, 10, QLatin1Char('0'))});
    numbering.setMaxAttempts(3);
    try {
        numbering.next(QStringLiteral("T_Used"));
        ADD_FAILURE() << "expected a refusal";
    } catch (const Refusal &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("都已被使用"))) << e.message().toStdString();
    }
    // A refused draw leaves the record at the last number actually issued.
    EXPECT_EQ(maxRows(t.db(), QStringLiteral("T_Used")), QStringList{QStringLiteral("RK202603050005")});
}

TEST_P(BillNumberingTest, ExhaustedSequenceAndBadTargetAreRefusedClearly)
{
    TestDb t(backend());
    ScopedScriptedInteraction ui;
    ui->fixedNow = QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0));
    addRule(t.db(), QStringLiteral("T_Small"), QStringLiteral("X"), 3, 1, QString(), QString());
    BillNumbering numbering(t.db());
    // A width of 1 allows X1 to X9 only. The tenth draw would need two digits and is refused.
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(numbering.next(QStringLiteral("T_Small")), QStringLiteral("X%1").arg(i));
    EXPECT_THROW(numbering.next(QStringLiteral("T_Small")), Refusal);

    // A target table name carrying a second statement is refused as a table, not executed. Goods
    // survives, and no MaxBillNo row is written for the type.
    addRule(t.db(), QStringLiteral("T_Bad"), QStringLiteral("B"), 3, 4, QStringLiteral("StockIn; drop table Goods"),
            QStringLiteral("BillNo"));
    try {
        numbering.next(QStringLiteral("T_Bad"));
        ADD_FAILURE() << "expected a refusal";
    } catch (const Refusal &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("不存在"))) << e.message().toStdString();
    }
    EXPECT_TRUE(t->hasTable(QStringLiteral("Goods")));
    EXPECT_TRUE(maxRows(t.db(), QStringLiteral("T_Bad")).isEmpty());
}

TEST_P(BillNumberingTest, BillTypeWithoutRuleGetsTimeBasedNumber)
{
    TestDb t(backend());
    ScopedScriptedInteraction ui;
    ui->fixedNow = QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7));
    // With no matching rule, GetBillNo falls back to the time-based number: yyMMdd followed by
    // hour, minute and second without leading zeros, so 09:05:07 gives 957. The "%" is not treated
    // as a wildcard.
    LogonInfo logon;
    TCommFunction f(&t.db(), &logon);
    EXPECT_EQ(f.GetBillNo(QStringLiteral("T_NoSuchRule%"), QStringLiteral("ZZ")), QStringLiteral("260305957"));
    EXPECT_EQ(f.MakeRandNo(), QStringLiteral("260305957"));
    EXPECT_EQ(BillNumbering::timeBasedNumber(QDateTime(QDate(2026, 12, 31), QTime(14, 30, 45))), QStringLiteral("261231143045"));
    // A LIKE pattern is not a bill type: "StockI_" does not reach StockIn's rule.
    EXPECT_EQ(f.GetBillNo(QStringLiteral("StockI_"), QString()).size(), 9);
}

STOREROOM_ALL_BACKENDS(BillNumberingTest);

// Several workstations issuing at the same moment never share a number
// (SQLite writers wait for each other through the busy timeout).
class BillNumberingConcurrencyTest : public test::BackendTest {};

TEST_P(BillNumberingConcurrencyTest, ConcurrentIssuersGetDistinctNumbers)
{
    TestDb t(backend());
    // No clock is pinned here, so numbers carry the real date, as the checks at the end expect.
    t->exec(QStringLiteral("insert into BillSetting (BillNo, PreFix, TableName, FieldName, BillStyle, SeqNoLen) "
                           "values ('T_Busy', 'RK', 'StockIn', 'BillNo', 0, 6)"));
    // Three threads draw 200 numbers each, 600 in all, from the single rule T_Busy.
    constexpr int kThreads = 3;
    constexpr int kEach = 200;
    std::mutex mutex;
    QStringList all;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread opens its own connection. A StoreroomError is caught inside the thread,
        // because an exception escaping a std::thread function would terminate the process.
        threads.emplace_back([&] {
            try {
                auto db = t.connect();
                BillNumbering numbering(*db);
                QStringList mine;
                for (int k = 0; k < kEach; ++k) mine << numbering.next(QStringLiteral("T_Busy"));
                // The lock covers only the merge, so the draws themselves run concurrently.
                std::lock_guard<std::mutex> lock(mutex);
                all += mine;
            } catch (const StoreroomError &e) {
                ++failures;
                ADD_FAILURE() << e.message().toStdString();
            }
        });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(all.size(), kThreads * kEach);
    const QSet<QString> distinct(all.begin(), all.end());
    // Equal sizes mean no number was issued twice.
    EXPECT_EQ(distinct.size(), all.size());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // With 600 distinct numbers, finding both 000001 and 000600 shows the sequence started at one
    // and reached the total drawn.
    EXPECT_TRUE(distinct.contains(QStringLiteral("RK") + today + QStringLiteral("000001")));
    EXPECT_TRUE(distinct.contains(QStringLiteral("RK") + today + QStringLiteral("000600")));
}

// The concurrency test is also instantiated for every backend.
STOREROOM_ALL_BACKENDS(BillNumberingConcurrencyTest);

} // namespace
