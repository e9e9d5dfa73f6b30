// Every analysis of the catalogue over a year of audited bills: 20,000
// movements by default, 1,000,000 with --big; January to November are
// closed months. Bills, their journal rows and the months' balances are
// written by set statements (what the engine would have booked), so that
// the figures measure the analyses, not the audits. Prints "name value unit".
//   analysis_bench [--big] [--sqlite-only | --postgres-only] [--only NAME]
#include "Analysis.h"
#include "BenchDatabases.h"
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

// The bill day of bill number b out of `bills`: in order over 2023, as a
// store-room books them, so that a month's bills and movements lie together
// as they do in a real journal.
QString dayOf(const Database &db, const QString &b, qlonglong bills)
{
    const QString day = QStringLiteral("((%1) * 365 / %2)").arg(b).arg(bills);
    return db.isPostgres() ? QStringLiteral("(timestamp '2023-01-01 09:00' + %1 * interval '1 day')").arg(day)
                           : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', '2023-01-01 09:00', '+' || %1 || ' days')").arg(day);
}

// Bills b with b % 20 in [lo, hi]: 0-7 receipts, 8-15 issues, 16 transfers,
// 17 direct issues, 18 returns to suppliers, 19 returns from departments.
// Each kind's rows come straight from a series of its own bills (or lines),
// so no statement generates rows it throws away.
struct BillKind {
    QString table;
    int lo, hi;
    int count(qlonglong bills) const { return int(bills / 20 * (hi - lo + 1)); }
    // "(select b, i, item from ...)": bill number b, line number i (b * lines
    // + item) of the kind's j-th line.
    QString lines(const Database &db, qlonglong bills) const
    {
        const int width = hi - lo + 1;
        return QStringLiteral("(select b, b * %1 + item i, item from (select 20 * ((k / %1) / %2) + %3 + (k / %1) % %2 b, "
                              "k % %1 item from (select i k from (%4) n0) n) s)")
            .arg(kLines)
            .arg(width)
            .arg(lo)
            .arg(series(db, qlonglong(count(bills)) * kLines));
    }
    QString bills(const Database &db, qlonglong bills) const
    {
        const int width = hi - lo + 1;
        return QStringLiteral("(select 20 * (k / %1) + %2 + k % %1 i from (select i k from (%3) n0) n)")
            .arg(width)
            .arg(lo)
            .arg(series(db, count(bills)));
    }
};

// Secondary indexes ("ix_...") of a table: dropped before a bulk load and
// made again after it, which is several times cheaper than keeping them up
// to date row by row.
QStringList dropIndexes(Database &db, const QString &table)
{
    const RowSet found =
        db.isPostgres()
            ? db.select(QStringLiteral("select indexname, indexdef from pg_indexes where schemaname = current_schema() "
                                       "and tablename = lower(?) and substr(indexname, 1, 3) = 'ix_'"),
                        {table})
            : db.select(QStringLiteral("select name, sql from sqlite_master where type = 'index' and lower(tbl_name) = lower(?) "
                                       "and substr(name, 1, 3) = 'ix_' and sql is not null"),
                        {table});
    QStringList definitions;
    for (const Row &r : found) {
        db.exec(QStringLiteral("drop index %1").arg(r.value(0).toString()));
        definitions << r.value(1).toString();
    }
    return definitions;
}

// The closed months January to November 2023 (closing day 0): per
// position the month's movements and the running closing balance, as the
// month closing would have written them; a position appears from its first
// month with a movement on.
void closeMonths(Database &db)
{
    const QString month = db.isPostgres() ? QStringLiteral("to_char(g.Fdate, 'YYYYMM')") : QStringLiteral("strftime('%Y%m', g.Fdate)");
    QStringList months;
    for (int m = 1; m <= 11; ++m) months << QStringLiteral("('2023%1')").arg(m, 2, 10, QLatin1Char('0'));
    const QString window = QStringLiteral("over (partition by Deptid, Goodsid, Unit order by ym)");
    db.exec(QStringLiteral(
                "insert into MonthGoods (YearMth, Deptid, Goodsid, Unit, Price, QcQty, QcAmount, InQty, inAmount, OutQty, "
                "OutAmount, QmQty, QmAmount) "
                "with mv as (select %1 ym, g.Deptid, g.Goodsid, g.Unit, "
                "sum(case when k.idir > 0 then g.Qty else 0 end) iq, sum(case when k.idir > 0 then g.costAmt else 0 end) ia, "
                "sum(case when k.idir < 0 then g.Qty else 0 end) oq, sum(case when k.idir < 0 then g.costAmt else 0 end) oa "
                "from GoodsInout g join inoutkinds k on k.Inoutid = g.inoutid where k.idir <> 0 and g.Fdate < ? "
                "group by 1, 2, 3, 4), "
                "months (ym) as (values %2), "
                "pos as (select Deptid, Goodsid, Unit, min(ym) first from mv group by Deptid, Goodsid, Unit), "
                "grid as (select m.ym, p.Deptid, p.Goodsid, p.Unit, coalesce(mv.iq, 0) iq, coalesce(mv.ia, 0) ia, "
                "coalesce(mv.oq, 0) oq, coalesce(mv.oa, 0) oa from months m join pos p on p.first <= m.ym "
                "left join mv on mv.ym = m.ym and mv.Deptid = p.Deptid and mv.Goodsid = p.Goodsid and mv.Unit = p.Unit), "
                "run as (select grid.*, sum(iq - oq) %3 qm, sum(ia - oa) %3 qma from grid) "
                "select ym, Deptid, Goodsid, Unit, case when qm <> 0 then round(qma / qm, 4) else 0 end, "
                "qm - iq + oq, qma - ia + oa, iq, ia, oq, oa, qm, qma from run")
                .arg(month, months.join(QStringLiteral(", ")), window),
            {QDate(2023, 12, 1).startOfDay()});
    db.exec(QStringLiteral("update sysSetting set ChkoutDay = 0, YearMth = '202311', ChkOutDate = ?"),
            {QDateTime(QDate(2023, 11, 30), QTime(23, 59, 59))});
}

void build(Database &db, qlonglong movements)
{
    if (!db.isPostgres()) {
        // The bench's own file: nothing to keep safe while it is written.
        db.exec(QStringLiteral("pragma synchronous = off"));
        db.scalar(QStringLiteral("pragma cache_size = -262144"));
    }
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
    const BillKind in{QStringLiteral("StockIn"), 0, 7}, out{QStringLiteral("StockOut"), 8, 15},
        move{QStringLiteral("StockMove"), 16, 16}, direct{QStringLiteral("StockQum"), 17, 17},
        supplierReturn{QStringLiteral("StockReturn"), 18, 18}, deptReturn{QStringLiteral("StockBack"), 19, 19};
    auto headers = [&](const BillKind &kind, const QString &columns, const QString &values) {
        db.exec(QStringLiteral("insert into %1 (BillNo, FDate, bTrans, %2) select '%1' || i, %3, 1, %4 from %5 s")
                    .arg(kind.table, columns, dayOf(db, QStringLiteral("i"), bills), values, kind.bills(db, bills)));
    };
    headers(in, QStringLiteral("Deptid, ProvNo, InoutId"), QStringLiteral("'S' || (i % 5), 'P' || (i % 20), 4"));
    headers(out, QStringLiteral("Deptid, AccDeptid, EmpNo, inoutkind"), QStringLiteral("'S' || (i % 5), 'D' || (i % 20), 'admin', 29"));
    headers(move, QStringLiteral("OutDeptId, InDeptid"), QStringLiteral("'S' || (i % 5), 'S' || ((i + 1) % 5)"));
    headers(direct, QStringLiteral("Deptid, ProvNo, Qid, qDeptid, InoutId"),
            QStringLiteral("'D' || (i % 20), 'P' || (i % 20), 1 + i % 2, 'S' || (i % 5), 7"));
    headers(supplierReturn, QStringLiteral("Deptid, ProvNo, inoutkind"), QStringLiteral("'S' || (i % 5), 'P' || (i % 20), 32"));
    headers(deptReturn, QStringLiteral("Deptid, backdeptid, inoutid"), QStringLiteral("'S' || (i % 5), 'D' || (i % 20), 8"));

    const QString goods = QStringLiteral("'G' || ((i * 7) % 2000)"), qty = QStringLiteral("1 + i % 9");
    for (const BillKind &kind : {in, out, move, direct, supplierReturn, deptReturn})
        db.exec(QStringLiteral("insert into %1Dtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) "
                               "select '%1' || b, item, %2, '个', %3, 2, 2 * (%3) from %4 s")
                    .arg(kind.table, goods, qty, kind.lines(db, bills)));

    // The journal as the audits book it: one movement per line (two per
    // transfer line), written from the same series as the lines.
    const QStringList journalIndexes = dropIndexes(db, QStringLiteral("GoodsInout"));
    auto journal = [&](const BillKind &kind, int inoutId, const QString &dept) {
        db.exec(QStringLiteral("insert into GoodsInout (Fdate, Goodsid, Unit, Deptid, inoutid, Qty, Price, Amount, CostPrice, costAmt, "
                               "pBillNo, pitemno, provno, billkind) select %1, %2, '个', %3, %4, %5, 2, 2 * (%5), 2, 2 * (%5), "
                               "'%6' || b, item, null, '%6' from %7 s")
                    .arg(dayOf(db, QStringLiteral("b"), bills), goods, dept)
                    .arg(inoutId)
                    .arg(qty, kind.table, kind.lines(db, bills)));
    };
    const QString store = QStringLiteral("'S' || (b % 5)");
    journal(in, 4, store);
    journal(out, 29, store);
    journal(move, 25, store);
    journal(move, 5, QStringLiteral("'S' || ((b + 1) % 5)"));
    journal(direct, 7, QStringLiteral("'D' || (b % 20)"));
    journal(supplierReturn, 32, store);
    journal(deptReturn, 8, store);
    for (const QString &index : journalIndexes) db.exec(index);
    db.exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount) "
                           "select '2023-01-01 00:00:00.000', 'S' || (i % 5), 'G' || (i % 2000), '个', i % 700, 2, 2 * (i % 700) "
                           "from (%1) s").arg(series(db, 10000)));
    closeMonths(db);
    tx.commit();
    if (db.isPostgres()) db.exec(QStringLiteral("analyze"));
    else db.scalar(QStringLiteral("pragma cache_size = -2000")); // back to the default the analyses run with
}

// "--only NAME" times one analysis (for a profiler).
QString onlyAnalysis()
{
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--only"));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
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
    auto measure = [&](const AnalysisEntry &e, const AnalysisFilter &filter, const QString &name) {
        t.restart();
        const AnalysisPages pages = e.run(db, filter);
        qlonglong rows = 0;
        for (const AnalysisPage &p : pages) rows += p.rows.size();
        out << backend << ".analysis_" << name << "_ms " << t.elapsed() << " ms (" << rows << " rows)" << Qt::endl;
    };
    AnalysisFilter month = f;
    month.from = QDate(2023, 12, 1);
    const QString only = onlyAnalysis();
    for (const AnalysisEntry &e : analysisCatalogue()) {
        if (!only.isEmpty() && e.name != only) continue;
        // The movement ledger lists every movement of its dates: it runs over
        // the open month (December, after the closed months), which is what
        // its window offers, not over a year of 1,000,000 lines.
        if (e.name == QLatin1String("TFmStatGoodsinoutDtl")) {
            measure(e, month, e.name + QStringLiteral("_month"));
            // A closed month: its closing stock starts from June's balances
            // (MonthGoods) instead of the lots.
            AnalysisFilter june = f;
            june.from = QDate(2023, 6, 1);
            june.to = QDate(2023, 6, 30);
            measure(e, june, e.name + QStringLiteral("_closedmonth"));
            continue;
        }
        measure(e, f, e.name);
        // Pages that list every receipt line (供应商供货统计) or every day's
        // issues of each goods (部门领物报表) grow with the dates: timed over
        // the month as well.
        if (e.name == QLatin1String("TFmStatProvAnalyse") || e.name == QLatin1String("TFmDeptDrawAly"))
            measure(e, month, e.name + QStringLiteral("_month"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool big = args.contains(QStringLiteral("--big"));
    const bool sqlite = !args.contains(QStringLiteral("--postgres-only"));
    const bool postgres = !args.contains(QStringLiteral("--sqlite-only"));
    const qlonglong movements = big ? 1000000 : 20000;
    const QString suffix = big ? QStringLiteral("_1m") : QString();
    try {
        if (sqlite) {
            QTemporaryDir dir;
            // STOREROOM_BENCH_KEEP leaves the SQLite file and the PostgreSQL
            // database for a closer look.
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
        if (postgres)
            bench::withScratchPostgres(QStringLiteral("analysis_bench"),
                                       [&](Database &db) { run(db, QStringLiteral("postgres") + suffix, movements); },
                                       qEnvironmentVariableIsSet("STOREROOM_BENCH_KEEP"));
    } catch (const StoreroomError &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
