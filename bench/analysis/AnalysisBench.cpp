// Every analysis of the catalogue over a year of audited bills: 20,000
// movements by default, 1,000,000 with --big. Bills and their journal rows
// are written by set statements (what the engine would have booked), so that
// the figures measure the analyses, not the audits. Prints "name value unit".
#include "Analysis.h"
#include "Database.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace storeroom;

namespace {

QTextStream out(stdout);
constexpr int kLines = 20; // lines per bill

QString series(const Database &db, qlonglong count)
{
    return db.isPostgres() ? QStringLiteral("select i from generate_series(0, %1) i").arg(count - 1)
                           : QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) select i from n")
                                 .arg(count - 1);
}

// The bill day of bill number b: spread over 2023.
QString dayOf(const Database &db, const QString &b)
{
    return db.isPostgres() ? QStringLiteral("(timestamp '2023-01-01 09:00' + ((%1) % 365) * interval '1 day')").arg(b)
                           : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', '2023-01-01 09:00', '+' || ((%1) % 365) || ' days')").arg(b);
}

// Bills b with b % 20 in [lo, hi]: 0-7 receipts, 8-15 issues, 16 transfers,
// 17 direct issues, 18 returns to suppliers, 19 returns from departments.
void build(Database &db, qlonglong movements)
{
    Transaction tx(db);
    db.exec(QStringLiteral("update sysSetting set bStart = 1, StartDate = ?, pointlen = 2, pointlen2 = 4"), {QDate(2022, 1, 1).startOfDay()});
    for (int k = 1; k <= 9; ++k) {
        db.exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values (?, ?)"), {QStringLiteral("0%1").arg(k), QStringLiteral("大类%1").arg(k)});
        db.exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values (?, ?)"), {QStringLiteral("0%101").arg(k), QStringLiteral("中类%1").arg(k)});
    }
    for (int r = 0; r < 5; ++r)
        db.exec(QStringLiteral("insert into Depart (DepartId, deptid, CName, bStock, bSys) values (?, ?, ?, 1, 0)"),
                {QStringLiteral("S%1").arg(r), QStringLiteral("S%1").arg(r), QStringLiteral("仓库%1").arg(r)});
    for (int d = 0; d < 20; ++d)
        db.exec(QStringLiteral("insert into Depart (DepartId, deptid, CName, bStock, bSys) values (?, ?, ?, 0, 0)"),
                {QStringLiteral("D%1").arg(d), QStringLiteral("D%1").arg(d), QStringLiteral("部门%1").arg(d)});
    for (int p = 0; p < 20; ++p)
        db.exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values (?, ?)"), {QStringLiteral("P%1").arg(p), QStringLiteral("供应商%1").arg(p)});
    db.exec(QStringLiteral("insert into Goods (Goodsid, GoodsKind, CName, Unit, MinStock, MaxStock) select 'G' || i, "
                           "'0' || (1 + i % 9) || '01', '物品' || i, '个', 10, 500 from (%1) s").arg(series(db, 2000)));

    const qlonglong bills = movements / kLines;
    const QString b = QStringLiteral("(i / %1)").arg(kLines);
    auto headers = [&](const QString &table, const QString &columns, const QString &values, int lo, int hi) {
        db.exec(QStringLiteral("insert into %1 (BillNo, FDate, bTrans, %2) select '%1' || i, %3, 1, %4 from (%5) s "
                               "where i % 20 between %6 and %7")
                    .arg(table, columns, dayOf(db, QStringLiteral("i")), values, series(db, bills))
                    .arg(lo)
                    .arg(hi));
    };
    headers(QStringLiteral("StockIn"), QStringLiteral("Deptid, ProvNo, InoutId"), QStringLiteral("'S' || (i % 5), 'P' || (i % 20), 4"), 0, 7);
    headers(QStringLiteral("StockOut"), QStringLiteral("Deptid, AccDeptid, EmpNo, inoutkind"),
            QStringLiteral("'S' || (i % 5), 'D' || (i % 20), 'admin', 29"), 8, 15);
    headers(QStringLiteral("StockMove"), QStringLiteral("OutDeptId, InDeptid"), QStringLiteral("'S' || (i % 5), 'S' || ((i + 1) % 5)"), 16, 16);
    headers(QStringLiteral("StockQum"), QStringLiteral("Deptid, ProvNo, Qid, qDeptid, InoutId"),
            QStringLiteral("'D' || (i % 20), 'P' || (i % 20), 1 + i % 2, 'S' || (i % 5), 7"), 17, 17);
    headers(QStringLiteral("StockReturn"), QStringLiteral("Deptid, ProvNo, inoutkind"), QStringLiteral("'S' || (i % 5), 'P' || (i % 20), 32"), 18, 18);
    headers(QStringLiteral("StockBack"), QStringLiteral("Deptid, backdeptid, inoutid"), QStringLiteral("'S' || (i % 5), 'D' || (i % 20), 8"), 19, 19);

    auto lines = [&](const QString &table, int lo, int hi) {
        db.exec(QStringLiteral("insert into %1Dtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) "
                               "select '%1' || %2, i % %3, 'G' || ((i * 7) % 2000), '个', 1 + i % 9, 2, 2 * (1 + i % 9) from (%4) s "
                               "where %2 % 20 between %5 and %6")
                    .arg(table, b)
                    .arg(kLines)
                    .arg(series(db, bills * kLines))
                    .arg(lo)
                    .arg(hi));
    };
    lines(QStringLiteral("StockIn"), 0, 7);
    lines(QStringLiteral("StockOut"), 8, 15);
    lines(QStringLiteral("StockMove"), 16, 16);
    lines(QStringLiteral("StockQum"), 17, 17);
    lines(QStringLiteral("StockReturn"), 18, 18);
    lines(QStringLiteral("StockBack"), 19, 19);

    // The journal as the audits book it: one movement per line (two per transfer line).
    auto journal = [&](const QString &table, int inoutId, const QString &dept) {
        db.exec(QStringLiteral("insert into GoodsInout (Fdate, Goodsid, Unit, Deptid, inoutid, Qty, Price, Amount, CostPrice, costAmt, "
                               "pBillNo, pitemno, provno, billkind) select h.FDate, d.Goodsid, d.Unit, %3, %2, d.Qty, d.Price, d.Amount, "
                               "d.Price, d.Amount, h.BillNo, d.ItemNo, null, '%1' from %1 h join %1Dtl d on d.BillNo = h.BillNo")
                    .arg(table)
                    .arg(inoutId)
                    .arg(dept));
    };
    journal(QStringLiteral("StockIn"), 4, QStringLiteral("h.Deptid"));
    journal(QStringLiteral("StockOut"), 29, QStringLiteral("h.Deptid"));
    journal(QStringLiteral("StockMove"), 25, QStringLiteral("h.OutDeptId"));
    journal(QStringLiteral("StockMove"), 5, QStringLiteral("h.InDeptid"));
    journal(QStringLiteral("StockQum"), 7, QStringLiteral("h.Deptid"));
    journal(QStringLiteral("StockReturn"), 32, QStringLiteral("h.Deptid"));
    journal(QStringLiteral("StockBack"), 8, QStringLiteral("h.Deptid"));
    db.exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount) "
                           "select '2023-01-01 00:00:00.000', 'S' || (i % 5), 'G' || (i % 2000), '个', i % 700, 2, 2 * (i % 700) "
                           "from (%1) s").arg(series(db, 10000)));
    tx.commit();
    if (db.isPostgres()) db.exec(QStringLiteral("analyze"));
}

void run(Database &db, const QString &backend, qlonglong movements)
{
    QElapsedTimer t;
    t.start();
    build(db, movements);
    out << backend << ".analysis_build_s " << QString::number(double(t.elapsed()) / 1000.0, 'f', 1) << " s" << Qt::endl;
    out << backend << ".analysis_movements "
        << db.scalar(QStringLiteral("select count(*) from GoodsInout")).toLongLong() << " rows" << Qt::endl;
    AnalysisFilter f;
    f.from = QDate(2023, 1, 1);
    f.to = QDate(2023, 12, 31);
    f.now = QDateTime(QDate(2024, 1, 15), QTime(12, 0));
    f.level = 4;
    for (const AnalysisEntry &e : analysisCatalogue()) {
        t.restart();
        const AnalysisPages pages = e.run(db, f);
        qlonglong rows = 0;
        for (const AnalysisPage &p : pages) rows += p.rows.size();
        out << backend << ".analysis_" << e.name << "_ms " << t.elapsed() << " ms (" << rows << " rows)" << Qt::endl;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool big = app.arguments().contains(QStringLiteral("--big"));
    const qlonglong movements = big ? 1000000 : 20000;
    const QString suffix = big ? QStringLiteral("_1m") : QString();
    try {
        {
            QTemporaryDir dir;
            // STOREROOM_BENCH_KEEP leaves the SQLite file for a closer look.
            if (qEnvironmentVariableIsSet("STOREROOM_BENCH_KEEP")) {
                dir.setAutoRemove(false);
                out << "# " << dir.path() << "/bench.db" << Qt::endl;
            }
            ConnectionSettings s;
            s.database = dir.path() + QStringLiteral("/bench.db");
            auto db = Database::open(s);
            Schema::create(*db);
            Schema::seed(*db);
            run(*db, QStringLiteral("sqlite") + suffix, movements);
        }
        const QString host = qEnvironmentVariable("STOREROOM_BENCH_PGHOST", qEnvironmentVariable("STOREROOM_TEST_PGHOST"));
        if (host.isEmpty()) {
            out << "# no PostgreSQL cluster (set STOREROOM_BENCH_PGHOST); PostgreSQL figures skipped" << Qt::endl;
            return 0;
        }
        ConnectionSettings admin;
        admin.driver = QStringLiteral("QPSQL");
        admin.host = host;
        admin.user = QStringLiteral("postgres");
        admin.database = QStringLiteral("postgres");
        const QString name = QStringLiteral("analysis_bench_%1").arg(QCoreApplication::applicationPid());
        Database::open(admin)->exec(QStringLiteral("create database %1").arg(name));
        {
            ConnectionSettings s = admin;
            s.database = name;
            auto db = Database::open(s);
            Schema::create(*db);
            Schema::seed(*db);
            run(*db, QStringLiteral("postgres") + suffix, movements);
        }
        Database::open(admin)->exec(QStringLiteral("drop database %1").arg(name));
    } catch (const StoreroomError &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
