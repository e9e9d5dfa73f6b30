/*
 * Runs the storeroom admin tool's post-sales command as a child process against a `PosFixture`, on
 * every backend. The tests check the printed tally and the exit status: 0 after a run, 1 with a
 * message on stderr for a refusal, 2 for bad arguments. Runs killed at random moments and two runs
 * started together must still leave each sold line posted once, with one movement per recipe line.
 */
#include "AccountFile.h"
#include "PosFixture.h"
#include "SalesPosting.h"

#include <QProcess>
#include <QThread>
#include <random>

using namespace storeroom;
using namespace storeroom::test;

namespace {

class PostSalesCommandTest : public BackendTest {
protected:
    // The tool's arguments for the fixture's account set, as operator `op`.
    QStringList accountArgs(PosFixture &f, const QString &op)
    {
        // `--home` points the tool at the temporary home, where the account file written below is
        // also placed.
        QStringList args{QStringLiteral("--home"), temporaryHome(), QStringLiteral("--operator"), op};
        const ConnectionSettings &s = f.storeDb().settings();
        // With SQLite the tool opens the account-set file directly.
        if (backend() == Backend::SQLite) return args << QStringLiteral("--db") << s.database;
        // With PostgreSQL the tool finds the database through an account set written to
        // Account.sys and named on the command line.
        AccountSet set;
        set.name = QStringLiteral("pos_") + s.database;
        set.driver = QStringLiteral("QPSQL");
        set.server = s.host;
        set.checkMode = 1;
        set.logonName = s.user;
        set.dbName = s.database;
        AccountFile(temporaryHome() + QStringLiteral("/Account.sys")).write(set);
        return args << QStringLiteral("--account") << set.name;
    }

    struct Run {
        int status;
        QString out;
        QString err;
    };
    Run run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(STOREROOM_ADMIN_PATH), args);
        // Waits up to two minutes; the expectation only reports a hang, so the status and output
        // are still read.
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

TEST_P(PostSalesCommandTest, NightlyRunPrintsCountsAndNeedsTheRight)
{
    PosFixture f(backend());
    menuAndStock(f);
    for (int i = 1; i <= 14; ++i) {
        const QString dish = i <= 10 ? QStringLiteral("M1") : i <= 12 ? QStringLiteral("M4") : QStringLiteral("M3");
        f.sell(i, QStringLiteral("F1"), dish, dish == QStringLiteral("M3") ? 6 : 1, QDate(2020, 3, 5));
    }
    f.sell(15, QStringLiteral("F1"), QStringLiteral("M1"), 1, QDate(2020, 4, 1)); // outside the period
    const QStringList period{QStringLiteral("post-sales"), QStringLiteral("--from"), QStringLiteral("2020-03-01"),
                             QStringLiteral("--to"), QStringLiteral("2020-03-31")};

    Run r = run(accountArgs(f, QStringLiteral("admin")) + period);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("已过帐\t没有定义组成材料\t库存不足\t失败\n11\t2\t1\t0\n"));
    EXPECT_EQ(f.soldLine(15).text(QStringLiteral("rs_do_desc")), QStringLiteral("库存未处理"));

    // Again: only the lines not posted are tried.
    r = run(accountArgs(f, QStringLiteral("admin")) + period);
    // The second run reports 0 posted, but the lines without recipe or stock are tried again and
    // counted again.
    EXPECT_EQ(r.out, QStringLiteral("已过帐\t没有定义组成材料\t库存不足\t失败\n0\t2\t1\t0\n"));

    // clerk has no rights on the posting window, so the run is refused with status 1 and the
    // reason on stderr.
    r = run(accountArgs(f, QStringLiteral("clerk")) + period);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, QStringLiteral("操作员[clerk]没有过帐的权限!\n"));

    const struct {
        const char *name;
        QStringList args;
    } bad[] = {
        {"no dates", {QStringLiteral("post-sales")}},
        {"bad date", {QStringLiteral("post-sales"), QStringLiteral("--from"), QStringLiteral("2020-13-01"), QStringLiteral("--to"), QStringLiteral("2020-03-31")}},
        {"unknown option", {QStringLiteral("post-sales"), QStringLiteral("--since"), QStringLiteral("2020-03-01"), QStringLiteral("--to"), QStringLiteral("2020-03-31")}},
        {"reversed", {QStringLiteral("post-sales"), QStringLiteral("--from"), QStringLiteral("2020-03-31"), QStringLiteral("--to"), QStringLiteral("2020-03-01")}},
    };
    // Missing, malformed, unknown or reversed date arguments must each end with status 2.
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(run(accountArgs(f, QStringLiteral("admin")) + b.args).status, 2);
    }
}

// Runs are killed at random moments, between the issue and the write-back
// too; the runs that follow post every line exactly once.
TEST_P(PostSalesCommandTest, KilledRunsPostEachLineExactlyOnce)
{
    PosFixture f(backend());
    menuAndStock(f);
    // Enough lines that a run outlasts the first deadlines even on a fast machine.
    const int lines = 600;
    for (int i = 1; i <= lines; ++i)
        f.sell(i, QStringLiteral("F%1").arg(i % 7), i % 2 ? QStringLiteral("M2") : QStringLiteral("M1"), 1, QDate(2020, 3, 5));
    const QStringList args = accountArgs(f, QStringLiteral("admin")) +
        QStringList{QStringLiteral("post-sales"), QStringLiteral("--from"), QStringLiteral("2020-03-05"), QStringLiteral("--to"),
                    QStringLiteral("2020-03-05")};
    // A fixed seed makes the deadlines of 20–169 ms the same on each run of the test.
    std::mt19937 rng(20);
    int killed = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        QProcess p;
        p.start(QStringLiteral(STOREROOM_ADMIN_PATH), args);
        ASSERT_TRUE(p.waitForStarted());
        // A run that finishes within its deadline is left alone; only the runs still going are
        // killed.
        if (!p.waitForFinished(20 + int(rng() % 150))) {
            p.kill();
            p.waitForFinished();
            ++killed;
        }
    }
    // PostgreSQL rolls back a killed session once it notices the lost client.
    if (backend() == Backend::PostgreSQL) QThread::msleep(300);
    // The final uninterrupted run must post whatever the killed runs left.
    const Run last = run(args);
    EXPECT_EQ(last.status, 0) << last.err.toStdString();
    EXPECT_GT(killed, 0);
    for (int i = 1; i <= lines; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.soldLine(i).text(QStringLiteral("rs_do_desc")), SalesPosting::postedText());
        // Exactly one movement per recipe line shows that no killed run issued a line that a later
        // run issued again.
        EXPECT_EQ(f.movementsOf(i), i % 2 ? 1 : 2);
    }
    // 300 M2 lines at 0.5 B each take 150 from 02, leaving 850.
    EXPECT_EQ(f.stock().stockQty(QStringLiteral("02"), QStringLiteral("B")), Decimal::fromDouble(1000 - lines / 2 * 0.5));
    EXPECT_EQ(f.stock().engine().invariantViolations(), QStringList());
}

TEST_P(PostSalesCommandTest, PointOfSaleTablesWithoutTheLinkColumnsAreALinkNotSetUp)
{
    // Without the link columns the tool must refuse before printing any tally.
    PosFixture f(backend(), false);
    f.sell(1, QStringLiteral("F1"), QStringLiteral("M1"), 1, QDate(2020, 3, 5));
    const Run r = run(accountArgs(f, QStringLiteral("admin")) +
                      QStringList{QStringLiteral("post-sales"), QStringLiteral("--from"), QStringLiteral("2020-03-01"),
                                  QStringLiteral("--to"), QStringLiteral("2020-03-31")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("餐饮系统数据库还没有设置好与本系统的接口"))) << r.err.toStdString();
    // The message names where in the program the link is set up.
    EXPECT_TRUE(r.err.contains(QStringLiteral("餐饮接口 → 连接餐饮系统参数设置"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// Two nightly runs started together: their counts add up to the lines posted.
TEST_P(PostSalesCommandTest, ParallelRunsCountEachLineOnce)
{
    PosFixture f(backend());
    menuAndStock(f);
    const int lines = 120;
    for (int i = 1; i <= lines; ++i) f.sell(i, QStringLiteral("F1"), i % 2 ? QStringLiteral("M2") : QStringLiteral("M1"), 1, QDate(2020, 3, 5));
    const QStringList args = accountArgs(f, QStringLiteral("admin")) +
        QStringList{QStringLiteral("post-sales"), QStringLiteral("--from"), QStringLiteral("2020-03-05"), QStringLiteral("--to"),
                    QStringLiteral("2020-03-05")};
    QProcess a, b;
    a.start(QStringLiteral(STOREROOM_ADMIN_PATH), args);
    b.start(QStringLiteral(STOREROOM_ADMIN_PATH), args);
    // Both processes use the same arguments and start without waiting for each other, so their
    // postings overlap.
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    int posted = 0;
    for (QProcess *p : {&a, &b}) {
        const QString err = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
        // The second output line holds the counts; its first tab-separated field is the number
        // posted by that run.
        const QStringList out = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n');
        ASSERT_GE(out.size(), 2);
        posted += out[1].section(u'\t', 0, 0).toInt();
    }
    // If any line had been posted by both runs, the sum would exceed the number of lines.
    EXPECT_EQ(posted, lines);
    for (int i = 1; i <= lines; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.soldLine(i).text(QStringLiteral("rs_do_desc")), SalesPosting::postedText());
        EXPECT_EQ(f.movementsOf(i), i % 2 ? 1 : 2);
    }
}

// Instantiates every test above for each backend.
STOREROOM_ALL_BACKENDS(PostSalesCommandTest);

} // namespace
