/*
 * Exercises the stock engine while several writers run at once or a writer is cut off mid-run.
 * Threads each open their own connection and StockEngine, then audit and unaudit receipt and issue
 * bills at random, race a month closing, or run alongside the consistency checks. A separate
 * admin-tool process is killed at random moments. After each run the main thread checks the books
 * through invariantViolations and expectBillsWhole, which ties each bill's audit flag to its
 * journal rows. The threads share only atomics, the TestDb they connect through, and the bills
 * seeded beforehand on the main connection.
 */
#include "AccountFile.h"
#include "EngineFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace storeroom::test {
namespace {

// Adds nothing to BackendTest; the backend parameter comes from the STOREROOM_ALL_BACKENDS
// instantiation at the end of the file.
class ConcurrencyTest : public BackendTest {};

// Each audited bill has all its movements, each unaudited bill none.
void expectBillsWhole(Database &db, const QString &table, const QString &detail)
{
    // One query gives each bill its detail-line count and the number of GoodsInout rows whose
    // pBillNo names it; table fills %1 and detail fills %2, so the same check serves
    // StockIn/StockInDtl and StockOut/StockOutDtl.
    const RowSet bills = db.select(QStringLiteral("select b.BillNo, b.bTrans, (select count(*) from %2 d where d.BillNo = b.BillNo) nlines, "
                                                  "(select count(*) from GoodsInout g where g.pBillNo = b.BillNo) nmoves from %1 b")
                                       .arg(table, detail));
    for (const Row &b : bills) {
        const qlonglong moves = b.integer(QStringLiteral("nmoves"));
        // For example, an audited receipt with lines A and B must have exactly 2 movements, while
        // an unaudited one must have 0; the BillNo is streamed so a failure names the bill.
        if (b.flag(QStringLiteral("bTrans"))) EXPECT_EQ(moves, b.integer(QStringLiteral("nlines"))) << b.text(QStringLiteral("BillNo")).toStdString();
        else EXPECT_EQ(moves, 0) << b.text(QStringLiteral("BillNo")).toStdString();
    }
}

TEST_P(ConcurrencyTest, WorkstationsAuditAndIssueFromTheSameLots)
{
    // Writers only truly overlap on PostgreSQL, so the race is not tried elsewhere.
    if (backend() != Backend::PostgreSQL) GTEST_SKIP() << "SQLite serialises every writer";
    TestDb t(backend());
    StockFixture f(t.db());
    const QString admin = QStringLiteral("admin");
    for (int i = 0; i < 20; ++i) {
        // Receipts are dated March 1 to 5 (1 + i % 5), with A priced 2, 3 or 4 (2.0 + i % 3) and B
        // priced 1. Each issue on March 10 draws 7 A and 3 B, so whether it can be audited depends
        // on which receipts are audited.
        f.receipt(QStringLiteral("R%1").arg(i), at(2020, 3, 1 + i % 5), QStringLiteral("01"),
                  {{QStringLiteral("A"), 10, 2.0 + i % 3}, {QStringLiteral("B"), 5, 1}});
        f.issue(QStringLiteral("I%1").arg(i), at(2020, 3, 10), QStringLiteral("01"),
                {{QStringLiteral("B"), 3, 0}, {QStringLiteral("A"), 7, 0}});
    }
    // R0 to R9 start audited and R10 to R19 do not, so from the first step both audit and unaudit
    // calls meet bills in either state.
    for (int i = 0; i < 10; ++i) f.engine().auditInStockBill(QStringLiteral("R%1").arg(i), admin);

    std::atomic<int> audits{0}, errors{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 6; ++w) {
        // Each thread uses its own connection and engine, never t.db(). Seed w + 1 makes each
        // thread's 60 random (bill, operation) pairs repeatable from run to run.
        threads.emplace_back([&, w] {
            auto db = t.connect();
            StockEngine e(*db);
            std::mt19937 rng(w + 1);
            for (int n = 0; n < 60; ++n) {
                const int i = int(rng() % 20);
                const int op = int(rng() % 4);
                try {
                    if (op == 0) e.auditInStockBill(QStringLiteral("R%1").arg(i), admin);
                    else if (op == 1) e.unAuditInStockBill(QStringLiteral("R%1").arg(i), admin);
                    else if (op == 2) e.auditStockOutBill(QStringLiteral("I%1").arg(i), admin);
                    else e.unAuditOutStockBill(QStringLiteral("I%1").arg(i), admin);
                    // Only calls that return normally count. A Refusal is the engine declining the
                    // request under its rules and is neither counted nor a failure.
                    ++audits;
                } catch (const Refusal &) {
                } catch (const StoreroomError &err) {
                    ++errors; // deadlocks or other server failures
                    ADD_FAILURE() << err.message().toStdString();
                }
            }
        });
    }
    // All workers must finish before the checks read the books on the main connection.
    for (auto &th : threads) th.join();
    EXPECT_EQ(errors.load(), 0);
    // Guards against a run where every call was refused, which would prove nothing.
    EXPECT_GT(audits.load(), 0);
    EXPECT_EQ(f.engine().invariantViolations(), QStringList());
    expectBillsWhole(t.db(), QStringLiteral("StockIn"), QStringLiteral("StockInDtl"));
    expectBillsWhole(t.db(), QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"));
}

// Audits racing a month closing never book into the period once it is closed.
TEST_P(ConcurrencyTest, ClosingAndAuditsDoNotInterleave)
{
    if (backend() != Backend::PostgreSQL) GTEST_SKIP() << "SQLite serialises every writer";
    TestDb t(backend());
    StockFixture f(t.db());
    // Set by the main thread once monthFoot succeeds. Each writer reads it after every bill and
    // stops at most one bill later.
    std::atomic<bool> closed{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            auto db = t.connect();
            StockEngine e(*db);
            // Writers keep going until the period is closed, so the two overlap.
            for (int n = 0; n < 500; ++n) {
                // W<writer>_<n> is unique across all writers and iterations, so the header inserts
                // never collide.
                const QString no = QStringLiteral("W%1_%2").arg(w).arg(n);
                try {
                    // Header, line and audit share one transaction, and commit is reached only
                    // when the audit did not throw.
                    Transaction tx(*db);
                    // Dated inside January 2020, the month that the main thread closes.
                    db->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid) values (?, ?, '01')"), {no, at(2020, 1, 15)});
                    db->exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) "
                                            "values (?, 1, 'A', 'kg', 1, 2, 2)"),
                             {no});
                    e.auditInStockBill(no, QStringLiteral("admin"));
                    tx.commit();
                } catch (const Refusal &) {
                } catch (const StoreroomError &err) {
                    ++failures;
                    ADD_FAILURE() << err.message().toStdString();
                }
                if (closed) break;
            }
        });
    }
    while (t->scalar(QStringLiteral("select count(*) from StockIn where bTrans = 1")).toInt() < 20) QThread::msleep(5);
    // Up to 200 attempts, 5 ms apart. refusalOf yields empty text when monthFoot went through, and
    // only that ends the loop.
    for (int attempt = 0; attempt < 200 && !closed; ++attempt) {
        if (refusalOf([&] { f.engine().monthFoot(QStringLiteral("202001"), true, QStringLiteral("admin")); }).isEmpty()) closed = true;
        else QThread::msleep(5);
    }
    for (auto &th : writers) th.join();
    EXPECT_EQ(failures.load(), 0);
    // Without a successful close, the checks below would compare against a period that was never
    // closed.
    ASSERT_TRUE(closed.load());
    // Every January bill adds goods A to department 01. If an audit booked into January after the
    // close, current stock would no longer equal the closing QmQty.
    const RowSet month = t->select(QStringLiteral("select QmQty from MonthGoods where YearMth = '202001' and Goodsid = 'A'"));
    // Exactly one closing row for A in 202001 is expected.
    ASSERT_EQ(month.size(), 1);
    EXPECT_EQ(month[0].decimal(QStringLiteral("QmQty")).rounded(4), f.stockQty(QStringLiteral("01"), QStringLiteral("A")));
    EXPECT_EQ(f.engine().invariantViolations(), QStringList());
}

// Runs the admin tool as a child process and kills it at random moments, then checks that no bill
// is left half booked.
TEST_P(ConcurrencyTest, KilledAdminProcessLeavesInvariantsIntact)
{
#ifndef STOREROOM_ADMIN_PATH
    GTEST_SKIP() << "storeroom-admin is not built";
#else
    TestDb t(backend());
    StockFixture f(t.db());
    QStringList args{QStringLiteral("--home"), temporaryHome(), QStringLiteral("--operator"), QStringLiteral("admin")};
    // SQLite is reached through the database file itself. For PostgreSQL an account set is written
    // to Account.sys under the temporary home and selected by name with --account.
    if (backend() == Backend::SQLite) {
        args << QStringLiteral("--db") << t.settings().database;
    } else {
        AccountSet set;
        set.name = QStringLiteral("crash_") + t.settings().database;
        set.driver = QStringLiteral("QPSQL");
        set.server = t.settings().host;
        set.checkMode = 1;
        set.logonName = t.settings().user;
        set.dbName = t.settings().database;
        AccountFile(temporaryHome() + QStringLiteral("/Account.sys")).write(set);
        args << QStringLiteral("--account") << set.name;
    }
    // 16 receipts of 150 lines (50 each of A, B, C at qty 1, price 2) and 16 issues of 60 lines
    // (20 each), so a kill can land inside a long audit.
    const int bills = 16;
    for (int i = 0; i < bills; ++i) {
        QVector<BillLine> lines;
        // l % 3 cycles through A, B, C.
        for (int l = 0; l < 150; ++l) lines.append({QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}[l % 3], 1, 2});
        f.receipt(QStringLiteral("R%1").arg(i), at(2020, 3, 1), QStringLiteral("01"), lines);
        QVector<BillLine> out;
        for (int l = 0; l < 60; ++l) out.append({QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}[l % 3], 1, 0});
        f.issue(QStringLiteral("I%1").arg(i), at(2020, 3, 2), QStringLiteral("01"), out);
    }
    std::mt19937 rng(7);
    int killed = 0;
    // 3 rounds × 16 bills × 3 procedures = 144 tool runs.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < bills; ++i) {
            for (const QString &proc : {QStringLiteral("Proc_AuditInStockBill"), QStringLiteral("Proc_AuditStockOutBill"),
                                        QStringLiteral("Proc_unAuditOutStockBill")}) {
                QProcess p;
                // Procedures whose name contains InStock act on receipt R<i>; the others act on
                // issue I<i>.
                const QString bill = (proc.contains(QLatin1String("InStock")) ? QStringLiteral("R%1") : QStringLiteral("I%1")).arg(i);
                p.start(QStringLiteral(STOREROOM_ADMIN_PATH), args + QStringList{proc, bill, QStringLiteral("admin")});
                ASSERT_TRUE(p.waitForStarted());
                // Waits 0 to 119 ms. A process still running then is killed and reaped before the
                // next start, and counted.
                if (!p.waitForFinished(int(rng() % 120))) {
                    p.kill();
                    p.waitForFinished();
                    ++killed;
                }
            }
        }
    }
    // PostgreSQL rolls back the killed session once it notices the lost client.
    if (backend() == Backend::PostgreSQL) QThread::msleep(300);
    // At least one kill is needed for the invariant checks to test anything.
    EXPECT_GT(killed, 0);
    EXPECT_EQ(f.engine().invariantViolations(), QStringList());
    expectBillsWhole(t.db(), QStringLiteral("StockIn"), QStringLiteral("StockInDtl"));
    expectBillsWhole(t.db(), QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"));
#endif
}

TEST_P(ConcurrencyTest, AdminToolPrintsRowsAndRefusals)
{
#ifndef STOREROOM_ADMIN_PATH
    GTEST_SKIP() << "storeroom-admin is not built";
#else
    // One backend is enough here, since only the tool's output and exit codes are checked.
    if (backend() != Backend::SQLite) GTEST_SKIP() << "the tool itself is the same on both backends";
    TestDb t(backend());
    StockFixture f(t.db());
    f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2.5}});
    // Every run gets --home. The helper returns the exit code and stdout, and optionally stores
    // the trimmed stderr.
    const auto run = [&](const QStringList &args, QString *stdErr = nullptr) {
        QProcess p;
        p.start(QStringLiteral(STOREROOM_ADMIN_PATH), QStringList{QStringLiteral("--home"), temporaryHome()} + args);
        p.waitForFinished();
        if (stdErr) *stdErr = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    // Adds the test database and operator admin in front of the given arguments.
    const auto admin = [&](const QStringList &args, QString *stdErr = nullptr) {
        return run(QStringList{QStringLiteral("--db"), t.settings().database, QStringLiteral("--operator"), QStringLiteral("admin")} + args,
                   stdErr);
    };
    // A lower-case procedure name is accepted, so names are matched without regard to case.
    EXPECT_EQ(admin({QStringLiteral("proc_auditinstockbill"), QStringLiteral("R1"), QStringLiteral("admin")}).first, 0);
    const auto price = admin({QStringLiteral("Proc_GetGoodsPrice"), QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("01"), QStringLiteral("0")});
    EXPECT_EQ(price.first, 0);
    // Output is a header line and one row per result; 2.5 is the price R1 was received at.
    EXPECT_EQ(price.second, QStringLiteral("Price\n2.5\n"));
    const auto stock = admin({QStringLiteral("Proc_QueryStock"), QStringLiteral("2020-03-01"), QStringLiteral("2020-03-31"),
                              QStringLiteral("dept=01;goods=A"), QStringLiteral("1")});
    EXPECT_TRUE(stock.second.startsWith(QStringLiteral("Deptid\tDeptName\tGoodsid"))) << stock.second.toStdString();
    // One header line plus exactly one stock row for department 01, goods A.
    EXPECT_EQ(stock.second.count(u'\n'), 2);
    QString err;
    // Auditing R1 a second time must fail with a nonzero exit and the refusal text alone on
    // stderr.
    EXPECT_NE(admin({QStringLiteral("Proc_AuditInStockBill"), QStringLiteral("R1"), QStringLiteral("admin")}, &err).first, 0);
    EXPECT_EQ(err, QStringLiteral("单据[R1]已经审核,不能重复审核!"));
    EXPECT_NE(admin({QStringLiteral("NoSuchProc")}, &err).first, 0);
    EXPECT_EQ(err, QStringLiteral("没有过程[NoSuchProc]!"));

    // The tool acts for --operator only, and never makes a database up.
    f.receipt(QStringLiteral("R2"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 1, 2}});
    // Lies in the temporary home and is never created.
    const QString missing = temporaryHome() + QStringLiteral("/gone.db");
    // Each row gives the tool's arguments, the expected exit code and the exact stderr. The rows
    // cover clerk acting for admin, clerk auditing as itself, an unknown operator, and a missing
    // database file.
    const struct {
        QStringList args;
        int exitCode;
        QString message;
    } table[] = {
        {{QStringLiteral("--db"), t.settings().database, QStringLiteral("--operator"), QStringLiteral("clerk"),
          QStringLiteral("Proc_AuditInStockBill"), QStringLiteral("R2"), QStringLiteral("admin")},
         1, QStringLiteral("只能以操作员[clerk]的身份执行,不能代替操作员[admin]!")},
        {{QStringLiteral("--db"), t.settings().database, QStringLiteral("--operator"), QStringLiteral("clerk"),
          QStringLiteral("Proc_AuditInStockBill"), QStringLiteral("R2")},
         1, QStringLiteral("操作员[clerk]没有审核该单据的权限!")},
        {{QStringLiteral("--db"), t.settings().database, QStringLiteral("--operator"), QStringLiteral("nobody"),
          QStringLiteral("Proc_RepairStock"), QStringLiteral("1"), QStringLiteral("2")},
         1, QStringLiteral("操作员[nobody]不存在!")},
        {{QStringLiteral("--db"), missing, QStringLiteral("--operator"), QStringLiteral("admin"), QStringLiteral("Proc_CheckStock")},
         1, QStringLiteral("数据库文件[%1]不存在!").arg(missing)},
    };
    // SCOPED_TRACE tags each failure with the arguments of that row.
    for (const auto &row : table) {
        SCOPED_TRACE(row.args.join(u' ').toStdString());
        EXPECT_EQ(run(row.args, &err).first, row.exitCode);
        EXPECT_EQ(err, row.message); // the whole of stderr: no driver or Qt noise
    }
    // The failed run with the missing path must not have created the file.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Leaving out --operator gives exit code 2, unlike the 1 that the refusals above return.
    EXPECT_EQ(run({QStringLiteral("--db"), t.settings().database, QStringLiteral("Proc_CheckStock")}).first, 2); // no --operator
    // After both clerk attempts, R2 is still unaudited.
    EXPECT_EQ(t->scalar(QStringLiteral("select bTrans from StockIn where BillNo = 'R2'")).toInt(), 0);
#endif
}

// The check sees one picture of the books while other workstations audit.
TEST_P(ConcurrencyTest, CheckDuringAuditsReportsNothing)
{
    if (backend() != Backend::PostgreSQL) GTEST_SKIP() << "SQLite serialises every writer";
    TestDb t(backend());
    StockFixture f(t.db());
    // 40 receipt/issue pairs laid out as in the first test, so the writers have more bills to
    // spread over.
    for (int i = 0; i < 40; ++i) {
        f.receipt(QStringLiteral("R%1").arg(i), at(2020, 3, 1 + i % 5), QStringLiteral("01"),
                  {{QStringLiteral("A"), 10, 2.0 + i % 3}, {QStringLiteral("B"), 5, 1}});
        f.issue(QStringLiteral("I%1").arg(i), at(2020, 3, 10), QStringLiteral("01"), {{QStringLiteral("B"), 3, 0}, {QStringLiteral("A"), 7, 0}});
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    // Three writers loop until done is set. Only Refusal is caught, so any other exception leaving
    // the lambda ends the process through std::terminate.
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&, w] {
            auto db = t.connect();
            StockEngine e(*db);
            std::mt19937 rng(w + 11);
            while (!done) {
                const int i = int(rng() % 40);
                try {
                    switch (rng() % 4) {
                    case 0: e.auditInStockBill(QStringLiteral("R%1").arg(i), QStringLiteral("admin")); break;
                    case 1: e.unAuditInStockBill(QStringLiteral("R%1").arg(i), QStringLiteral("admin")); break;
                    case 2: e.auditStockOutBill(QStringLiteral("I%1").arg(i), QStringLiteral("admin")); break;
                    default: e.unAuditOutStockBill(QStringLiteral("I%1").arg(i), QStringLiteral("admin")); break;
                    }
                } catch (const Refusal &) {
                }
            }
        });
    }
    // On the main connection, 60 rounds of invariantViolations and repairStock(0, 0) run while the
    // writers audit. Each call returns a list of problems, and the sizes are added up.
    int problems = 0;
    for (int n = 0; n < 60; ++n) {
        problems += f.engine().invariantViolations().size();
        problems += f.engine().repairStock(0, 0).size();
    }
    // Stops the writers; join waits for each to finish its current call.
    done = true;
    for (auto &th : writers) th.join();
    EXPECT_EQ(problems, 0);
}

// Instantiates every test above once per backend.
STOREROOM_ALL_BACKENDS(ConcurrencyTest);

} // namespace
} // namespace storeroom::test
