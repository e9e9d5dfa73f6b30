/*
 * Seeds a test database with one small account set and a fixed run of audited stock bills from
 * February to April 2024, from which the analysis tests work out their expected figures. The
 * constructor writes settings, departments, categories, goods, suppliers, employees and one
 * supplier quote straight with SQL. It then hands each bill to bill(), which inserts the header
 * and its Dtl lines and audits them through StockEngine. The stocktake K1 is inserted directly and
 * audited on its own. Bills are issued in date order, so later bills such as O1 draw on stock that
 * earlier ones received.
 */
#include "AnalysisFixture.h"

#include "EngineFixture.h"
#include "StockEngine.h"

namespace storeroom::test {

namespace {

// Builds a 2024 timestamp at hour h, 09:00 by default. Other times are passed only where a test
// checks day boundaries: midnight of 1 March for R1 and 18:00 on 30 April for B2.
QDateTime day(int m, int d, int h = 9) { return QDateTime(QDate(2024, m, d), QTime(h, 0)); }

} // namespace

AnalysisFixture::AnalysisFixture(Database &db) : db_(db)
{
    StockFixture::ensureRights(db);
    // The start date, 1 January 2024, lies before every bill below. YearMth is cleared and the
    // other flags are set to zero.
    db.exec(QStringLiteral("update sysSetting set bStart = 1, StartDate = ?, PriceMode = 0, bOut = 0, ChkoutDay = 0, "
                           "YearMth = null, pointlen = 2, pointlen2 = 4"),
            {QDate(2024, 1, 1).startOfDay()});
    // The third value is bStock. The bills use 01 and 0101 as store-rooms, while 02, 03 and 04
    // only receive. 04 gets no bill at all, so it shows with zero figures when every department is
    // listed.
    const QList<QVariantList> departs{{"01", "主仓库", 1}, {"0101", "酒水仓", 1}, {"02", "厨房", 0}, {"03", "餐厅", 0},
                                      {"04", "客房部", 0}};
    for (const QVariantList &d : departs)
        db.exec(QStringLiteral("insert into Depart (DepartId, deptid, CName, bStock, bSys) values (?, ?, ?, ?, 0)"),
                {d[0], d[0], d[1], d[2]});
    // Category codes nest by prefix in steps of two characters: 010203 lies under 0102, which lies
    // under 01, and 0201 lies under 02. Tests that cut at level 2, 4 or 6 keep that many leading
    // characters.
    for (const QVariantList &k : QList<QVariantList>{{"01", "食品"}, {"0102", "干货"}, {"010203", "香料"}, {"02", "酒水"}, {"0201", "啤酒"}})
        db.exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values (?, ?)"), k);
    // code, category, name, min, max
    const QList<QVariantList> goods{{"G1", "0102", "大米", 0, 50},  {"G2", "010203", "八角", 15, 40},
                                    {"G3", "0201", "啤酒", 50, 100}, {"G4", "01", "食用油", 3, 0},
                                    {"G5", "01", "盐", 5, 0},        {"G6", "010203", "胡椒", 2, 0}};
    // These limits feed the overload and reorder tests. G1 exceeds its maximum of 50, and G2, G3,
    // G5 and G6 end below their minimum. G4, G5 and G6 have a maximum of 0.
    for (const QVariantList &g : goods)
        db.exec(QStringLiteral("insert into Goods (Goodsid, GoodsKind, CName, Unit, MinStock, MaxStock) values (?, ?, ?, 'kg', ?, ?)"),
                {g[0], g[1], g[2], g[3], g[4]});
    db.exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司'), ('P2', '酒水公司')"));
    db.exec(QStringLiteral("insert into Employees (EmpNo, EmpCName, DeptId) values ('E1', '张三', '02'), ('E2', '李四', '03'), "
                           "('M1', '王五', '01'), ('M2', '赵六', '01')"));
    // G3's quote from P2 runs all year.
    db.exec(QStringLiteral("insert into providerQuo (provno, goodsid, price, stdate, etdate, billno) values ('P2', 'G3', 3.3, ?, ?, 'BJ1')"),
            {QDate(2024, 1, 1).startOfDay(), QDate(2024, 12, 31).startOfDay()});

    // Each table name has a matching Dtl table and its own audit branch in bill().
    const QString in = QStringLiteral("StockIn"), out = QStringLiteral("StockOut"), move = QStringLiteral("StockMove"),
                  qum = QStringLiteral("StockQum"), back = QStringLiteral("StockBack"), rtn = QStringLiteral("StockReturn");
    // February: before the months the tests look at.
    bill(in, QStringLiteral("R0"), day(2, 10), {{"Deptid", "01"}, {"ProvNo", "P1"}, {"Creater", "M2"}}, {{"G6", 1, 20}});
    // O0 issues the single kg of G6 that R0 received, leaving G6 at zero before March.
    bill(out, QStringLiteral("O0"), day(2, 11), {{"Deptid", "01"}, {"AccDeptid", "02"}, {"EmpNo", "E1"}, {"inoutkind", 29}},
         {{"G6", 1, 20}});
    // March. R1 at midnight of the first day.
    bill(in, QStringLiteral("R1"), QDateTime(QDate(2024, 3, 1), QTime(0, 0)), {{"Deptid", "01"}, {"ProvNo", "P1"}, {"Creater", "M1"}},
         {{"G1", 100, 5}, {"G2", 20, 10}, {"G4", 10, 8}});
    bill(in, QStringLiteral("R2"), day(3, 3), {{"Deptid", "0101"}, {"ProvNo", "P2"}, {"Creater", "M2"}}, {{"G3", 60, 3}});
    // The issue prices 6 and 11 differ from the received costs 5 and 10. Analyses valued at cost
    // therefore show 150 and 50 for O1, while its bill lines hold 180 and 55.
    bill(out, QStringLiteral("O1"), day(3, 5), {{"Deptid", "01"}, {"AccDeptid", "02"}, {"EmpNo", "E1"}, {"inoutkind", 29}, {"Creater", "M2"}},
         {{"G1", 30, 6}, {"G2", 5, 11}});
    // Moves 4 kg of G4 from store-room 01 into 0101; this is the only transfer.
    bill(move, QStringLiteral("T1"), day(3, 10), {{"OutDeptId", "01"}, {"InDeptid", "0101"}, {"Creater", "M2"}}, {{"G4", 4, 8}});
    // Q1 goes straight to department 02 from supplier P1. qDeptid 01 is the field that the store
    // filter narrows direct issues by.
    bill(qum, QStringLiteral("Q1"), day(3, 12),
         {{"Deptid", "02"}, {"ProvNo", "P1"}, {"Qid", 1}, {"qDeptid", "01"}, {"recEmpNo", "E1"}, {"Creater", "M1"}}, {{"G1", 10, 5.5}});
    // B1 brings 3 kg of G1 back from department 02 into store 01, so department 02's issues net to
    // 30 + 5 − 3 = 32 kg.
    bill(back, QStringLiteral("B1"), day(3, 15), {{"Deptid", "01"}, {"backdeptid", "02"}, {"Accepter", "E1"}, {"Creater", "M2"}},
         {{"G1", 3, 5}});
    // The return is priced at 12 on the bill; its lot cost 10.
    bill(rtn, QStringLiteral("S1"), day(3, 20), {{"Deptid", "01"}, {"ProvNo", "P1"}, {"EmpNo", "M1"}, {"Creater", "M2"}},
         {{"G2", 2, 12}});
    // Stocktake: one kg of rice lost, two kg of salt found.
    db.exec(QStringLiteral("insert into StockCheck (BillNo, FDate, DeptId, Creater) values ('K1', ?, '01', 'M2')"), {day(3, 25)});
    // The audit applies FactQty − AcQty: −1 kg of G1 at 5 and +2 kg of G5 at 1. End-of-March G1 is
    // therefore 100 − 30 + 3 − 1 = 72.
    db.exec(QStringLiteral("insert into StockCheckDtl (BillNo, ItemNo, Goodsid, Unit, AcQty, AcPrice, FactQty, FactPrice) values "
                           "('K1', 1, 'G1', 'kg', 70, 5, 69, 5), ('K1', 2, 'G5', 'kg', 0, 1, 2, 1)"));
    // The stocktake has no branch in bill(), so it is audited here directly, after the March bills
    // before it.
    StockEngine(db).auditStockCheck(QStringLiteral("K1"), QStringLiteral("admin"));
    // April. B2 late on the last day.
    bill(in, QStringLiteral("R3"), day(4, 2), {{"Deptid", "01"}, {"ProvNo", "P2"}, {"Creater", "M2"}}, {{"G3", 10, 3.2}});
    bill(out, QStringLiteral("O2"), day(4, 5), {{"Deptid", "0101"}, {"AccDeptid", "03"}, {"EmpNo", "E2"}, {"inoutkind", 29}, {"Creater", "M2"}},
         {{"G3", 20, 3}});
    // O3 is inoutkind 30, not 29, so analyses limited to kind 29 leave its 5 kg of G1 out.
    bill(out, QStringLiteral("O3"), day(4, 6), {{"Deptid", "01"}, {"AccDeptid", "03"}, {"EmpNo", "E2"}, {"inoutkind", 30}, {"Creater", "M2"}},
         {{"G1", 5, 5}});
    bill(qum, QStringLiteral("Q2"), day(4, 8),
         {{"Deptid", "03"}, {"ProvNo", "P2"}, {"Qid", 2}, {"qDeptid", "0101"}, {"recEmpNo", "E2"}, {"Creater", "M2"}}, {{"G3", 12, 3.5}});
    // B2 at 18:00 on 30 April still falls inside a period that ends that day.
    bill(back, QStringLiteral("B2"), QDateTime(QDate(2024, 4, 30), QTime(18, 0)),
         {{"Deptid", "0101"}, {"backdeptid", "03"}, {"Accepter", "E2"}, {"Creater", "M2"}}, {{"G3", 2, 3}});
}

// Inserts the header into table and the lines into table + "Dtl", numbering ItemNo from 1, then
// audits the bill as admin.
void AnalysisFixture::bill(const QString &table, const QString &billNo, const QDateTime &date, const QVariantMap &header,
                           const QVector<Line> &lines)
{
    QStringList columns{QStringLiteral("BillNo"), QStringLiteral("FDate")};
    QVariantList values{billNo, date};
    // Header keys become extra columns. Columns and values are appended together, so each value
    // stays paired with its column whatever order the map iterates in.
    for (auto it = header.cbegin(); it != header.cend(); ++it) {
        columns << it.key();
        values << it.value();
    }
    QStringList marks;
    // One bound placeholder per column.
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    // Only the table name and column names go into the statement text; every value is bound.
    db_.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), marks.join(u',')), values);
    int item = 0;
    for (const Line &l : lines) {
        // Quantities and prices pass through Decimal. Amount is q × p from Decimal::multiply with
        // scale argument 2; for Q1, 10 × 5.5 = 55.
        const Decimal q = Decimal::fromDouble(l.qty), p = Decimal::fromDouble(l.price);
        db_.exec(QStringLiteral("insert into %1Dtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values (?, ?, ?, 'kg', ?, ?, ?)")
                     .arg(table),
                 {billNo, ++item, l.goods, q.toVariant(), p.toVariant(), Decimal::multiply(q, p, 2).toVariant()});
    }
    // Auditing runs after all inserts. A table name not listed below still gets its rows written
    // but is left unaudited.
    StockEngine engine(db_);
    const QString admin = QStringLiteral("admin");
    if (table == QLatin1String("StockIn")) engine.auditInStockBill(billNo, admin);
    else if (table == QLatin1String("StockOut")) engine.auditStockOutBill(billNo, admin);
    else if (table == QLatin1String("StockMove")) engine.auditStockMove(billNo, admin);
    else if (table == QLatin1String("StockQum")) engine.auditInStockQum(billNo, admin);
    else if (table == QLatin1String("StockBack")) engine.auditStockBack(billNo, admin);
    else if (table == QLatin1String("StockReturn")) engine.auditStockReturn(billNo, admin);
}

} // namespace storeroom::test
