// Stock engine throughput: audits, month closing and queries on a synthetic
// account set, against a floor of plain prepared inserts of the same rows.
// Prints one figure per line: "name value unit".
#include "AccountBackup.h"
#include "BenchDatabases.h"
#include "Database.h"
#include "Schema.h"
#include "SchemaUpgrade.h"
#include "StockEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <random>

using namespace storeroom;

namespace {

constexpr int kGoods = 2000;
constexpr int kRooms = 5;
constexpr int kLines = 20;

QTextStream out(stdout);

void figure(const QString &backend, const QString &name, double value, const char *unit)
{
    // Prints "backend.name value unit" and picks the precision by size: 2.5 prints as "2.500" and
    // 1234.56 as "1234.6".
    out << backend << '.' << name << ' ' << QString::number(value, 'f', value < 10 ? 3 : 1) << ' ' << unit << Qt::endl;
}

// Defaults are 1000 receipts plus 1000 issues, run on both backends, without the million-row
// history.
struct Options {
    int bills = 1000;
    bool big = false;
    bool sqlite = true;
    bool postgres = true;
    bool keepSqlite = false;
};

// Grants admin the three stock forms. Deleting before inserting leaves one UserPriv row per form
// for admin, however often this runs.
void ensureRights(Database &db)
{
    for (const char *form : {"TFmStockIn", "TFmStockOut", "TFmMonthFoot"}) {
        QVariant id = db.scalar(QStringLiteral("select ModuleId from ModuleList where ModuleName = ?"), {QLatin1String(form)});
        if (!id.isValid()) {
            // A missing form gets 9000 plus the current module count. With 12 modules the first
            // gets 9012, and the next gets 9013 because the count has grown.
            id = 9000 + db.scalar(QStringLiteral("select count(*) from ModuleList")).toInt();
            db.exec(QStringLiteral("insert into ModuleList (ModuleId, ModuleName) values (?, ?)"), {id, QLatin1String(form)});
        }
        db.exec(QStringLiteral("delete from UserPriv where Userid = 'admin' and ModuleId = ?"), {id});
        db.exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('admin', ?, 65535)"), {id});
    }
}

// Synthetic account set: goods, store-rooms and unaudited bills whose
// issues never exceed what the receipts bring in.
void build(Database &db, const Options &o)
{
    Transaction tx(db);
    // Puts the account start on 2020-01-01 so that all the January bills below fall inside the
    // books.
    db.exec(QStringLiteral("update sysSetting set bStart = 1, StartDate = ?, PriceMode = 0, bOut = 0, ChkoutDay = 0, YearMth = null"),
            {QDate(2020, 1, 1).startOfDay()});
    ensureRights(db);
    // Store-rooms S0 to S4 use the same code for DepartId and deptid.
    for (int r = 0; r < kRooms; ++r)
        db.exec(QStringLiteral("insert into Depart (DepartId, deptid, CName, bStock) values (?, ?, ?, 1)"),
                {QStringLiteral("S%1").arg(r), QStringLiteral("S%1").arg(r), QStringLiteral("仓库%1").arg(r)});
    // Goods G0000 to G1999 get kinds "01" to "09" by g % 9 + 1, so g = 10 falls in kind "02".
    for (int g = 0; g < kGoods; ++g)
        db.exec(QStringLiteral("insert into Goods (Goodsid, GoodsKind, CName, Unit, MaxPchPrice) values (?, ?, ?, '个', 1)"),
                {QStringLiteral("G%1").arg(g, 4, 10, QLatin1Char('0')), QStringLiteral("0%1").arg(g % 9 + 1),
                 QStringLiteral("物品%1").arg(g)});
    // A fixed seed gives the same bills on every run and on both backends, as long as the bill
    // count is the same.
    std::mt19937 rng(42);
    // Quantity received minus quantity issued, per room and goods. The issue loop draws against
    // it.
    QVector<QVector<int>> remaining(kRooms, QVector<int>(kGoods, 0));
    for (int b = 0; b < o.bills; ++b) {
        const int room = b % kRooms;
        const QString no = QStringLiteral("R%1").arg(b, 5, 10, QLatin1Char('0'));
        for (int l = 1; l <= kLines; ++l) {
            // Receipts walk through every goods item of their room: 10,000 positions.
            const int g = ((b / kRooms) * kLines + l - 1) % kGoods;
            // Quantities run from 10 to 49 and unit prices from 100 to 999 cents.
            const int qty = 10 + int(rng() % 40);
            const int cents = 100 + int(rng() % 900);
            remaining[room][g] += qty;
            // Amount is price times quantity in the same Decimal units, and it is computed in 64
            // bits.
            db.exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values (?, ?, ?, '个', ?, ?, ?)"),
                    {no, l, QStringLiteral("G%1").arg(g, 4, 10, QLatin1Char('0')), qty, Decimal::fromUnits(cents * 10000).toVariant(),
                     Decimal::fromUnits(qlonglong(cents) * qty * 10000).toVariant()});
        }
        // The header goes in after its lines. Dates run from January 1 to 20 by b % 20, so every
        // receipt comes before every issue.
        db.exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid) values (?, ?, ?)"),
                {no, QDateTime(QDate(2020, 1, 1 + b % 20), QTime(9, 0)), QStringLiteral("S%1").arg(room)});
    }
    for (int b = 0; b < o.bills; ++b) {
        const int room = b % kRooms;
        const QString no = QStringLiteral("I%1").arg(b, 5, 10, QLatin1Char('0'));
        int item = 0;
        // A goods item with fewer than 2 units left is skipped without using up a line, and
        // another random item is drawn.
        while (item < kLines) {
            const int g = int(rng() % kGoods);
            if (remaining[room][g] < 2) continue;
            // Issues draw from 1 up to min(10, remaining − 1) units, so each position keeps at
            // least one unit. With 4 left, rng() % 3 gives 1 to 3.
            const int qty = 1 + int(rng() % std::min(10, remaining[room][g] - 1));
            remaining[room][g] -= qty;
            // Issue prices and amounts start at zero, which is the state resetAudits restores.
            db.exec(QStringLiteral("insert into StockOutDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values (?, ?, ?, '个', ?, 0, 0)"),
                    {no, ++item, QStringLiteral("G%1").arg(g, 4, 10, QLatin1Char('0')), qty});
        }
        // Issues fall on January 21 to 28, after all receipts, with movement kind 29.
        db.exec(QStringLiteral("insert into StockOut (BillNo, FDate, Deptid, inoutkind) values (?, ?, ?, 29)"),
                {no, QDateTime(QDate(2020, 1, 21 + b % 8), QTime(15, 0)), QStringLiteral("S%1").arg(room)});
    }
    // The whole set is written in one transaction.
    tx.commit();
}

// History to run against: a million old movements and their emptied lots.
void prefill(Database &db)
{
    Transaction tx(db);
    // Numbers 0 to 999999 come from generate_series on Postgres and from a recursive CTE on
    // SQLite. Rows i = 0 and 1 pair up on goods H0 in room S0, as a receipt (4) and an issue (29).
    // pBillNo 'OLD' || (i / 20) with pitemno i % 20 gives old bills of 20 lines. The 'H' goods
    // codes differ from the 'G' codes of the bills.
    const QString series = db.isPostgres()
        ? QStringLiteral("select i from generate_series(0, 999999) i")
        : QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 999999) select i from n");
    // Pairs of a receipt and an issue of one old position, so the history balances.
    db.exec(QStringLiteral("insert into GoodsInout (Fdate, Goodsid, Unit, Deptid, inoutid, Qty, Price, Amount, CostPrice, costAmt, pBillNo, pitemno, billkind) "
                           "select ?, 'H' || ((i / 2) % 2000), '个', 'S' || ((i / 2) % 5), case when i % 2 = 0 then 4 else 29 end, 1, 1, 1, 1, 1, "
                           "'OLD' || (i / 20), i % 20, 'Old' from (%1) s").arg(series),
            {QDateTime(QDate(2019, 6, 1), QTime(8, 0))});
    // Adds one lot for each old receipt, with zero quantity and amount, tied to its movement by
    // gdsinno.
    db.exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount, gdsinno) "
                           "select Fdate, Deptid, Goodsid, Unit, 0, 1, 0, gdsinno from GoodsInout where inoutid = 4"));
    tx.commit();
    if (db.isPostgres()) {
        // Vacuumed now rather than by autovacuum in the middle of the timed
        // audits, and its pages written out for the same reason.
        db.exec(QStringLiteral("vacuum analyze"));
        db.exec(QStringLiteral("checkpoint"));
    }
}

// Elapsed nanoseconds as seconds.
double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The best of a few runs: the machine is shared, and one slow run says
// more about the neighbours than about the code.
template <typename F>
double bestSeconds(int runs, F f)
{
    // The first run always sets best. With zero runs the result is 0.
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        const double s = seconds(t);
        if (i == 0 || s < best) best = s;
    }
    return best;
}

// Rows of GoodsInout, GoodsStock and GoodsLotUse, kept together so floorSeconds can write them
// again.
struct Ledger {
    RowSet moves, lots, uses;
};

// The floor: the same rows by plain prepared statements, one transaction per bill.
double floorSeconds(Database &db, const Ledger &l, const QString &prefix)
{
    // Lots and uses are grouped by the gdsinno of their movement, and this is done before the
    // timer starts so that only the writes are timed.
    QMultiHash<qlonglong, Row> lotsByMove, usesByMove;
    for (const Row &r : l.lots) lotsByMove.insert(r.integer(QStringLiteral("gdsinno")), r);
    for (const Row &r : l.uses) usesByMove.insert(r.integer(QStringLiteral("gdsinno")), r);
    QElapsedTimer timer;
    timer.start();
    QString bill;
    std::unique_ptr<Transaction> tx;
    // Moves must arrive grouped by bill so each bill gets one transaction. A bill number that
    // comes back after another bill opens a transaction of its own.
    for (const Row &m : l.moves) {
        // The prefix picks which bills to replay: "R" for receipts, "I" for issues, "SR" and "SI"
        // for the sample bills.
        if (!m.text(QStringLiteral("pBillNo")).startsWith(prefix)) continue;
        if (m.text(QStringLiteral("pBillNo")) != bill) {
            if (tx) tx->commit();
            tx = std::make_unique<Transaction>(db);
            bill = m.text(QStringLiteral("pBillNo"));
        }
        // The movement gets a new gdsinno, so lots and uses below refer to id, not the engine's
        // number.
        const qlonglong id = db.insert(
            QStringLiteral("insert into GoodsInout (Fdate, Goodsid, Unit, Deptid, inoutid, Qty, Price, Amount, CostPrice, costAmt, pBillNo, pitemno, billkind) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Floor')"),
            {m.value(QStringLiteral("Fdate")), m.value(QStringLiteral("Goodsid")), m.value(QStringLiteral("Unit")), m.value(QStringLiteral("Deptid")),
             m.value(QStringLiteral("inoutid")), m.value(QStringLiteral("Qty")), m.value(QStringLiteral("Price")), m.value(QStringLiteral("Amount")),
             m.value(QStringLiteral("CostPrice")), m.value(QStringLiteral("costAmt")), bill, m.value(QStringLiteral("pitemno"))},
            QStringLiteral("gdsinno"));
        for (const Row &lot : lotsByMove.values(m.integer(QStringLiteral("gdsinno"))))
            db.exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount, gdsinno) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {lot.value(QStringLiteral("FDate")), lot.value(QStringLiteral("Deptid")), lot.value(QStringLiteral("Goodsid")),
                     lot.value(QStringLiteral("Unit")), lot.value(QStringLiteral("Qty")), lot.value(QStringLiteral("Price")),
                     lot.value(QStringLiteral("Amount")), id});
        // Each use takes its quantity and amount off the lot named by stkno. That lot must exist
        // in the current books, which is why replayOnFloor remaps stkno.
        for (const Row &use : usesByMove.values(m.integer(QStringLiteral("gdsinno")))) {
            db.exec(QStringLiteral("update GoodsStock set Qty = Qty - ?, Amount = Amount - ? where stkno = ?"),
                    {use.value(QStringLiteral("Qty")), use.value(QStringLiteral("Amount")), use.value(QStringLiteral("stkno"))});
            db.exec(QStringLiteral("insert into GoodsLotUse (gdsinno, stkno, Qty, Amount) values (?, ?, ?, ?)"),
                    {id, use.value(QStringLiteral("stkno")), use.value(QStringLiteral("Qty")), use.value(QStringLiteral("Amount"))});
        }
    }
    // Commits the last bill, which the loop never reaches.
    if (tx) tx->commit();
    return seconds(timer);
}

// Statements the server runs, counted from its log (the bench connects as
// the cluster's superuser, which may switch statement logging on).
class StatementLog {
public:
    // The log is looked for in the directory named by STOREROOM_BENCH_PGHOST. When that is unset,
    // the path becomes "/server.log".
    explicit StatementLog(Database &db)
        : db_(db), file_(qEnvironmentVariable("STOREROOM_BENCH_PGHOST") + QStringLiteral("/server.log"))
    {
    }
    bool available() const { return QFileInfo(file_).isReadable(); }
    void start()
    {
        // Remembers the log size, so stop counts only the lines written after this point.
        from_ = QFileInfo(file_).size();
        db_.exec(QStringLiteral("set log_statement = 'all'"));
    }
    // Returns -1 when the log can't be opened. The count takes in both simple statements and
    // extended-protocol "execute" lines.
    int stop()
    {
        db_.exec(QStringLiteral("set log_statement = 'none'"));
        QFile f(file_);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        f.seek(from_);
        int count = 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.contains("LOG:  statement: ") || line.contains("LOG:  execute ")) ++count;
        return count - 1; // the statement that switched logging off
    }

private:
    Database &db_;
    QString file_;
    qint64 from_ = 0;
};

// Statements per 20-line receipt and issue by the engine, on the books as
// the audits left them; returns the rows written, for the floor's count.
Ledger countEngineStatements(Database &db, StockEngine &engine, const QString &name)
{
    // Without a readable log the empty Ledger it returns makes countFloorStatements skip.
    StatementLog log(db);
    if (!log.available()) return {};
    {
        Transaction tx(db);
        for (int l = 1; l <= kLines; ++l) {
            // Twenty lines on G0001 to G0020 in room S4: receive 100 at 2 each, then issue 5 each.
            // Both are dated March 2020, after the two months closed in run.
            const QString goods = QStringLiteral("G%1").arg(l, 4, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values ('SR1', ?, ?, '个', 100, 2, 200)"),
                    {l, goods});
            db.exec(QStringLiteral("insert into StockOutDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values ('SI1', ?, ?, '个', 5, 0, 0)"),
                    {l, goods});
        }
        db.exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid) values ('SR1', ?, 'S4')"), {QDateTime(QDate(2020, 3, 3), QTime(9, 0))});
        db.exec(QStringLiteral("insert into StockOut (BillNo, FDate, Deptid, inoutkind) values ('SI1', ?, 'S4', 29)"),
                {QDateTime(QDate(2020, 3, 4), QTime(9, 0))});
        tx.commit();
    }
    // Each audit is bracketed by start and stop, so each figure counts only that audit's
    // statements.
    log.start();
    engine.auditInStockBill(QStringLiteral("SR1"), QStringLiteral("admin"));
    figure(name, QStringLiteral("statements_per_receipt_20_lines"), log.stop(), "statements");
    log.start();
    engine.auditStockOutBill(QStringLiteral("SI1"), QStringLiteral("admin"));
    figure(name, QStringLiteral("statements_per_issue_20_lines"), log.stop(), "statements");
    Ledger l;
    // Ordered by gdsinno, which keeps each sample bill's moves together for floorSeconds.
    l.moves = db.select(QStringLiteral("select * from GoodsInout where pBillNo in ('SR1', 'SI1') order by gdsinno"));
    l.lots = db.select(QStringLiteral("select * from GoodsStock where gdsinno in (select gdsinno from GoodsInout where pBillNo = 'SR1')"));
    l.uses = db.select(QStringLiteral("select * from GoodsLotUse where gdsinno in (select gdsinno from GoodsInout where pBillNo = 'SI1')"));
    return l;
}

// The floor's statements for the same rows.
void countFloorStatements(Database &db, const Ledger &l, const QString &name)
{
    // The timings floorSeconds returns are thrown away here, and only the logged statements are
    // reported.
    StatementLog log(db);
    if (!log.available() || l.moves.isEmpty()) return;
    log.start();
    floorSeconds(db, l, QStringLiteral("SR"));
    figure(name, QStringLiteral("floor_statements_per_receipt_20_lines"), log.stop(), "statements");
    log.start();
    floorSeconds(db, l, QStringLiteral("SI"));
    figure(name, QStringLiteral("floor_statements_per_issue_20_lines"), log.stop(), "statements");
}

// Keeps the faster of the stored and new times for each kind, with zero meaning nothing stored
// yet.
struct AuditTimes {
    double receipts = 0, issues = 0;
    void keepBest(const AuditTimes &t)
    {
        if (receipts == 0 || t.receipts < receipts) receipts = t.receipts;
        if (issues == 0 || t.issues < issues) issues = t.issues;
    }
};

// All receipts are audited before any issue, so the issues find their stock in the lots. The two
// loops are timed separately.
AuditTimes auditEveryBill(StockEngine &engine, int bills)
{
    AuditTimes t;
    QElapsedTimer timer;
    timer.start();
    for (int b = 0; b < bills; ++b) engine.auditInStockBill(QStringLiteral("R%1").arg(b, 5, 10, QLatin1Char('0')), QStringLiteral("admin"));
    t.receipts = seconds(timer);
    timer.restart();
    for (int b = 0; b < bills; ++b) engine.auditStockOutBill(QStringLiteral("I%1").arg(b, 5, 10, QLatin1Char('0')), QStringLiteral("admin"));
    t.issues = seconds(timer);
    return t;
}

// kinds is a SQL condition pasted into each statement. Lot uses and lots go first because their
// subqueries find them through GoodsInout. Deleting the movements first would leave those
// subqueries matching nothing.
void deleteRowsOf(Database &db, const QString &kinds)
{
    Transaction tx(db);
    db.exec(QStringLiteral("delete from GoodsLotUse where gdsinno in (select gdsinno from GoodsInout where %1)").arg(kinds));
    db.exec(QStringLiteral("delete from GoodsStock where gdsinno in (select gdsinno from GoodsInout where %1)").arg(kinds));
    db.exec(QStringLiteral("delete from GoodsInout where %1").arg(kinds));
    tx.commit();
}

// Floor: the rows the engine wrote, written again without any logic. The
// engine's rows are taken out first; the floor's stay.
AuditTimes replayOnFloor(Database &db)
{
    // The engine's rows are read before being deleted. Every lot-use row is taken, ordered by
    // useno.
    Ledger l;
    l.moves = db.select(QStringLiteral("select * from GoodsInout where billkind <> 'Old' order by gdsinno"));
    l.lots = db.select(QStringLiteral("select * from GoodsStock where gdsinno in (select gdsinno from GoodsInout where billkind <> 'Old')"));
    l.uses = db.select(QStringLiteral("select * from GoodsLotUse order by useno"));
    deleteRowsOf(db, QStringLiteral("billkind <> 'Old'"));
    AuditTimes t;
    // Lot numbers of the floor's issues refer to its own receipt lots.
    t.receipts = floorSeconds(db, l, QStringLiteral("R"));
    QHash<qlonglong, qlonglong> lotMap;
    {
        const RowSet fresh = db.select(QStringLiteral("select s.stkno, g.pBillNo, g.pitemno from GoodsStock s join GoodsInout g on g.gdsinno = s.gdsinno where g.billkind = 'Floor'"));
        QHash<QString, qlonglong> byLine;
        for (const Row &r : fresh) byLine.insert(r.text(QStringLiteral("pBillNo")) + u'/' + r.text(QStringLiteral("pitemno")), r.integer(QStringLiteral("stkno")));
        QHash<qlonglong, QString> oldMoves;
        for (const Row &m : l.moves) oldMoves.insert(m.integer(QStringLiteral("gdsinno")), m.text(QStringLiteral("pBillNo")) + u'/' + m.text(QStringLiteral("pitemno")));
        for (const Row &lot : l.lots) lotMap.insert(lot.integer(QStringLiteral("stkno")), byLine.value(oldMoves.value(lot.integer(QStringLiteral("gdsinno")))));
    }
    QVector<Row> remapped;
    auto index = std::make_shared<QHash<QString, int>>();
    // The column index is keyed by lower-case names, and one index is shared by all the rebuilt
    // rows.
    for (int i = 0; i < l.uses.columns.size(); ++i) index->insert(l.uses.columns[i].toLower(), i);
    const int stknoColumn = index->value(QStringLiteral("stkno"));
    for (const Row &u : l.uses) {
        QVector<QVariant> v = u.values();
        v[stknoColumn] = lotMap.value(u.integer(QStringLiteral("stkno")));
        remapped << Row(index, v);
    }
    // Only the rows are replaced. The column list stays as read.
    l.uses.rows = remapped;
    t.issues = floorSeconds(db, l, QStringLiteral("I"));
    return t;
}

// Back to unaudited bills and no movements since the history.
void resetAudits(Database &db)
{
    // Takes out both the engine's rows and the floor's, keeping only the 'Old' history. The bills
    // then become unaudited again, with issue prices at zero.
    deleteRowsOf(db, QStringLiteral("billkind <> 'Old'"));
    {
        Transaction tx(db);
        db.exec(QStringLiteral("update StockIn set bTrans = 0, Transfer = null"));
        db.exec(QStringLiteral("update StockOut set bTrans = 0, Transfer = null, GoodsQty = 0, GoodsAmt = 0"));
        db.exec(QStringLiteral("update StockOutDtl set Price = 0, Amount = 0"));
        tx.commit();
    }
    // Dead rows cleared now rather than by autovacuum during the next run.
    if (db.isPostgres()) db.exec(QStringLiteral("vacuum analyze"));
}

// The set is taken back to the first shipped shape and brought forward
// again: the backup made first, then the steps in their transaction.
void timeUpgrade(Database &db, const QString &name)
{
    // The backup and the upgrade steps are timed apart. The backup file lies in a temporary
    // directory that is removed when this function returns.
    db.exec(QStringLiteral("drop table SchemaVersion"));
    db.exec(QStringLiteral("drop index ix_GoodsStock_stranded"));
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    AccountBackup::backup(db.settings(), dir.filePath(QStringLiteral("before-upgrade.bak")));
    figure(name, QStringLiteral("upgrade_backup"), seconds(t), "s");
    t.restart();
    SchemaUpgrade::upgrade(db);
    figure(name, QStringLiteral("upgrade_steps"), seconds(t), "s");
}

// The order counts. The second floor replay comes after the closings and the sample bills, so it
// also reads their rows. timeUpgrade comes last because it drops a table and an index.
void run(Database &db, const QString &name, const Options &o)
{
    build(db, o);
    if (o.big) prefill(db);
    StockEngine engine(db);
    // With 1000 bills there are 20,000 lines, and throughput is these lines over the best seconds.
    const double lines = double(o.bills) * kLines;
    // Engine and floor take turns, twice, and each keeps its better run: the
    // disk's flush latency drifts over minutes on a shared machine, and a
    // floor timed long after the engine compared different disks.
    AuditTimes engineBest, floorBest;
    engineBest.keepBest(auditEveryBill(engine, o.bills));
    floorBest.keepBest(replayOnFloor(db));
    // The reset gives the second engine run the same unaudited bills. After that run the bills
    // stay audited for the closings.
    resetAudits(db);
    engineBest.keepBest(auditEveryBill(engine, o.bills));
    figure(name, QStringLiteral("audit_receipt_lines"), lines / engineBest.receipts, "lines/s");
    figure(name, QStringLiteral("audit_issue_lines"), lines / engineBest.issues, "lines/s");
    // The first closing has no closed month before it; reopened and closed again for a second run.
    int closings = 0;
    // The second timed run also includes reopening the month, because unMonthFoot sits inside the
    // lambda.
    const double firstClosing = bestSeconds(2, [&] {
        if (closings++ > 0) engine.unMonthFoot(QStringLiteral("202001"), QStringLiteral("admin"));
        engine.monthFoot(QStringLiteral("202001"), true, QStringLiteral("admin"));
    });
    figure(name, QStringLiteral("month_closing"), firstClosing, "s");
    // The next month starts from this one's balances, whatever the history.
    QElapsedTimer t;
    t.start();
    // Timed once, with no best-of.
    engine.monthFoot(QStringLiteral("202002"), true, QStringLiteral("admin"));
    figure(name, QStringLiteral("month_closing_next"), seconds(t), "s");
    RowSet stock;
    // stock keeps the last run's result, and its size is reported as the position count.
    const double now = bestSeconds(5, [&] { stock = engine.queryStock(QDate(2020, 1, 1), QDate(2020, 2, 28), {}, true); });
    figure(name, QStringLiteral("query_stock"), now * 1000, "ms");
    figure(name, QStringLiteral("query_stock_positions"), stock.size(), "rows");
    // January 24 falls after every receipt and among the issue dates of January 21 to 28.
    const double past = bestSeconds(5, [&] { engine.queryStock(QDate(2020, 1, 1), QDate(2020, 1, 24), {}, true); });
    figure(name, QStringLiteral("query_stock_past_date"), past * 1000, "ms");
    const double summary = bestSeconds(5, [&] { engine.goodsInoutSum(QDate(2020, 1, 1), QDate(2020, 1, 31), {}, false); });
    figure(name, QStringLiteral("query_period_summary"), summary * 1000, "ms");
    const QStringList problems = engine.invariantViolations();
    // A line appears only when there are violations.
    if (!problems.isEmpty()) out << name << ".invariant_violations " << problems.size() << " rows" << Qt::endl;
    // Statement counts need the server log, so only Postgres gets a sample. SQLite gets an empty
    // Ledger.
    const Ledger sample = db.isPostgres() ? countEngineStatements(db, engine, name) : Ledger();

    floorBest.keepBest(replayOnFloor(db));
    figure(name, QStringLiteral("floor_receipt_lines"), lines / floorBest.receipts, "lines/s");
    figure(name, QStringLiteral("floor_issue_lines"), lines / floorBest.issues, "lines/s");
    // Engine time over floor time, so 3.0 means the engine took three times as long.
    figure(name, QStringLiteral("receipt_engine_vs_floor"), engineBest.receipts / floorBest.receipts, "x");
    figure(name, QStringLiteral("issue_engine_vs_floor"), engineBest.issues / floorBest.issues, "x");
    countFloorStatements(db, sample, name);
    timeUpgrade(db, name);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    // The program name is skipped. Unknown flags are ignored, and a --bills with no value after it
    // is ignored too.
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--big")) o.big = true;
        else if (args[i] == QLatin1String("--bills") && i + 1 < args.size()) o.bills = args[++i].toInt();
        else if (args[i] == QLatin1String("--sqlite-only")) o.postgres = false;
        else if (args[i] == QLatin1String("--postgres-only")) o.sqlite = false;
        else if (args[i] == QLatin1String("--keep-sqlite")) o.keepSqlite = true;
    }
    // Backend names gain "_1m" when the million-row history is used.
    const QString suffix = o.big ? QStringLiteral("_1m") : QString();
    try {
        if (o.sqlite) {
            // The SQLite file lives in a temporary directory that is removed at the end of the
            // block unless --keep-sqlite is given.
            QTemporaryDir dir;
            ConnectionSettings s;
            s.database = dir.path() + QStringLiteral("/bench.db");
            auto db = Database::open(s);
            Schema::create(*db);
            Schema::seed(*db);
            run(*db, QStringLiteral("sqlite") + suffix, o);
            if (o.keepSqlite) {
                dir.setAutoRemove(false);
                out << "# SQLite account set kept in " << s.database << Qt::endl;
            }
        }
        // The scratch server's third argument is true when STOREROOM_BENCH_KEEP is set.
        if (o.postgres)
            bench::withScratchPostgres(QStringLiteral("engine_bench"),
                                       [&](Database &db) { run(db, QStringLiteral("postgres") + suffix, o); },
                                       qEnvironmentVariableIsSet("STOREROOM_BENCH_KEEP"));
    } catch (const StoreroomError &e) {
        // Figures already printed stay on stdout. The error goes to stderr and the exit code is 1.
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
