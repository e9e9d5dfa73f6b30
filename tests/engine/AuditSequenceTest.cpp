/*
 * Exercises the stock engine's audit and un-audit of each bill kind on every backend, and checks
 * the lots, costs, refusals and ledger they leave. Bills are written through StockFixture, booked
 * and unbooked through its StockEngine, and inspected with lots(), stockQty() and
 * ledgerSnapshot(). refusalOf runs a call and yields its refusal text, which is empty when the
 * call goes through. Table-driven cases replay step lists through run(), each in a fresh TestDb,
 * and most tests end by requiring invariantViolations() to be empty. Where a test un-audits, the
 * ledger snapshot taken before the audit must come back unchanged.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace storeroom::test {
namespace {

class AuditSequenceTest : public BackendTest {};

// One step: "in"/"out" write and audit a receipt or issue of goods A in
// store-room 01; "un" un-audits the bill; "mode" changes the costing method.
struct Step {
    const char *op;
    const char *bill;
    // Day of March 2020 on which a written bill is dated; "un" and "mode" steps do not use it.
    int day;
    // Line quantity, or for a "mode" step the new costing mode.
    double qty;
    // Unit price of a receipt line; issue lines are written at 0 and priced by the audit.
    double price;
    const char *refusal; // part of the expected refusal, or nullptr
};

// One scenario: its steps are applied in order to fresh books, then the lots are compared as
// quantity@price=amount strings and the GoodsAmt of each listed issue bill, rounded to two places,
// is compared with its figure.
struct Case {
    const char *name;
    // Costing mode the fixture starts with; the cases use 0 for oldest first, 1 for newest first
    // and 2 for moving average, as their names and expected costs show.
    int mode;
    std::vector<Step> steps;
    QStringList lots;     // lots of 01/A afterwards, in issue order
    QStringList costs;    // "I1=35.00": issue bill totals afterwards
};

// A bill is written only when no row with its number exists yet, so a repeated "in" or "out" step
// audits the same bill again instead of writing a duplicate, and only the first writing uses the
// step's qty and price.
void run(StockFixture &f, const Step &s)
{
    const QString bill = QLatin1String(s.bill);
    const QString op = QLatin1String(s.op);
    const QDateTime date = at(2020, 3, s.day);
    auto &e = f.engine();
    // A "mode" step takes the new mode from qty and touches no bill.
    if (op == QLatin1String("mode")) return f.setPriceMode(int(s.qty));
    if (op == QLatin1String("in")) {
        if (!f.db().scalar(QStringLiteral("select count(*) from StockIn where BillNo = ?"), {bill}).toInt())
            f.receipt(bill, date, QStringLiteral("01"), {{QStringLiteral("A"), s.qty, s.price}});
        return e.auditInStockBill(bill, QStringLiteral("admin"));
    }
    if (op == QLatin1String("out")) {
        if (!f.db().scalar(QStringLiteral("select count(*) from StockOut where BillNo = ?"), {bill}).toInt())
            f.issue(bill, date, QStringLiteral("01"), {{QStringLiteral("A"), s.qty, 0}});
        return e.auditStockOutBill(bill, QStringLiteral("admin"));
    }
    // Any other op un-audits: numbers starting with R are receipts, and all others are treated as
    // issue bills.
    if (bill.startsWith(u'R')) return e.unAuditInStockBill(bill, QStringLiteral("admin"));
    return e.unAuditOutStockBill(bill, QStringLiteral("admin"));
}

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"FifoTakesOldestFirst", 0, {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R2", 2, 10, 3, nullptr}, {"out", "I1", 3, 15, 0, nullptr}},
         {"5@3=15"}, {"I1=35"}},
        {"LifoTakesNewestFirst", 1, {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R2", 2, 10, 3, nullptr}, {"out", "I1", 3, 15, 0, nullptr}},
         {"5@2=10"}, {"I1=40"}},
        {"AverageCostsAtMovingAverage", 2, {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R2", 2, 10, 3, nullptr}, {"out", "I1", 3, 15, 0, nullptr}},
         {"5@2.5=12.5"}, {"I1=37.5"}},
        {"UnAuditIssueAfterLaterIssuesRestoresItsLots", 0,
         {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R2", 2, 10, 3, nullptr}, {"out", "I1", 3, 5, 0, nullptr},
          {"out", "I2", 4, 10, 0, nullptr}, {"un", "I1", 0, 0, 0, nullptr}},
         {"5@2=10", "5@3=15"}, {"I2=25"}},
        {"LifoUnAuditAfterLaterIssues", 1,
         {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R2", 2, 10, 3, nullptr}, {"out", "I1", 3, 5, 0, nullptr},
          {"out", "I2", 4, 10, 0, nullptr}, {"un", "I1", 0, 0, 0, nullptr}},
         {"5@2=10", "5@3=15"}, {"I2=25"}},
        {"BackDatedReceiptIsOldestLot", 0,
         {{"in", "R1", 5, 10, 2, nullptr}, {"in", "R2", 1, 10, 4, nullptr}, {"out", "I1", 6, 5, 0, nullptr}},
         {"5@4=20", "10@2=20"}, {"I1=20"}},
        {"ConsumedReceiptCannotBeUnAudited", 0,
         {{"in", "R1", 1, 10, 2, nullptr}, {"out", "I1", 2, 5, 0, nullptr}, {"un", "R1", 0, 0, 0, "不能反审核"}},
         {"5@2=10"}, {"I1=10"}},
        {"UntouchedReceiptUnAudits", 0,
         {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R2", 2, 4, 5, nullptr}, {"un", "R2", 0, 0, 0, nullptr}},
         {"10@2=20"}, {}},
        {"ShortStockIsRefused", 0, {{"in", "R1", 1, 10, 2, nullptr}, {"out", "I1", 2, 15, 0, "库存不足"}}, {"10@2=20"}, {"I1=0"}},
        {"ChangeToAverageRevaluesBeforeIssue", 0,
         {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R2", 2, 10, 4, nullptr}, {"mode", "", 0, 2, 0, nullptr},
          {"out", "I1", 3, 10, 0, nullptr}},
         {"10@3=30"}, {"I1=30"}},
        {"ChangeFromAverageToLifo", 2,
         {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R2", 2, 10, 4, nullptr}, {"mode", "", 0, 1, 0, nullptr},
          {"out", "I1", 3, 5, 0, nullptr}},
         {"10@3=30", "5@3=15"}, {"I1=15"}},
        {"EmptiedLotGivesUpItsWholeValue", 0,
         {{"in", "R1", 1, 3, 3.3333, nullptr}, {"out", "I1", 2, 1, 0, nullptr}, {"out", "I2", 3, 1, 0, nullptr},
          {"out", "I3", 4, 1, 0, nullptr}},
         {}, {"I1=3.33", "I2=3.33", "I3=3.34"}},
        {"AuditTwiceIsRefused", 0, {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R1", 1, 10, 2, "已经审核"}}, {"10@2=20"}, {}},
        {"UnAuditOfUnauditedIsRefused", 0,
         {{"in", "R1", 1, 10, 2, nullptr}, {"un", "R1", 0, 0, 0, nullptr}, {"un", "R1", 0, 0, 0, "还没有审核"}}, {}, {}},
        {"AverageUnAuditOfLaterReceiptRestoresPrices", 2,
         {{"in", "R1", 1, 10, 2, nullptr}, {"in", "R2", 2, 10, 4, nullptr}, {"un", "R2", 0, 0, 0, nullptr}},
         {"10@2=20"}, {}},
    };
    // In UnAuditIssueAfterLaterIssues, I1 took 5@2 and I2 then took 5@2 and 5@3 for 25, so
    // un-auditing I1 puts back only its own 5@2 and leaves I2 at 25. In ChangeToAverage, the
    // switch turns 10@2 and 10@4 into lots at 60/20=3 before I1 issues 10 for 30. In EmptiedLot,
    // the third issue takes whatever value is left on the lot, so one-unit issues come to 3.33,
    // 3.33 and 3.34.
    return all;
}

// Each case gets a fresh database so that cases cannot see each other's books, and the nested
// traces name the case and the step when a check fails.
TEST_P(AuditSequenceTest, SequencesGiveExpectedLotsCostsAndRefusals)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        TestDb t(backend());
        StockFixture f(t.db(), c.mode);
        for (const Step &s : c.steps) {
            SCOPED_TRACE(std::string(s.op) + " " + s.bill);
            // A step is checked both ways: an expected refusal must happen and contain the given
            // text, and any other step must go through with no refusal at all.
            const QString refusal = refusalOf([&] { run(f, s); });
            if (s.refusal) EXPECT_TRUE(refusal.contains(QString::fromUtf8(s.refusal))) << refusal.toStdString();
            else EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        }
        EXPECT_EQ(f.lots(QStringLiteral("01"), QStringLiteral("A")), c.lots);
        for (const QString &cost : c.costs) {
            const QStringList parts = cost.split(u'=');
            // Totals are rounded to two places before comparing; "I1=0" requires a refused issue's
            // bill to read as zero.
            EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select GoodsAmt from StockOut where BillNo = ?"), {parts[0]})).rounded(2),
                      Decimal::fromString(parts[1]))
                << cost.toStdString();
        }
        // After every case, the engine's own consistency checks must find nothing.
        EXPECT_EQ(f.engine().invariantViolations(), QStringList());
    }
}

// Covers every refusal path of the audits, compared by exact message. Each fixture bill carries
// one defect. R7 is written directly, with quantity and amount text too large for the decimal
// columns. Two more engines act for an operator without rights and for one who does not exist.
TEST_P(AuditSequenceTest, RefusalsOfBadBillsAndDates)
{
    TestDb t(backend());
    StockFixture f(t.db());
    auto &e = f.engine();
    const QString admin = QStringLiteral("admin");
    f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}});
    // Dated 2019-12-31, before the system's start date, as the expected message for R2 states.
    f.receipt(QStringLiteral("R2"), at(2019, 12, 31), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}});
    f.receipt(QStringLiteral("R3"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("ZZ"), 10, 2}});
    // Store-room 09 does not exist, while 03 exists but is refused as not being a store-room.
    f.receipt(QStringLiteral("R4"), at(2020, 3, 1), QStringLiteral("09"), {{QStringLiteral("A"), 10, 2}});
    f.receipt(QStringLiteral("R5"), at(2020, 3, 1), QStringLiteral("03"), {{QStringLiteral("A"), 10, 2}});
    f.receipt(QStringLiteral("R6"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 0, 2}});
    f.transfer(QStringLiteral("M1"), at(2020, 3, 2), QStringLiteral("01"), QStringLiteral("01"), {{QStringLiteral("A"), 1, 0}});
    f.transfer(QStringLiteral("M2"), at(2020, 3, 2), QStringLiteral("01"), QString(), {{QStringLiteral("A"), 1, 0}});
    // An amount beyond the decimal range, as the columns would take it.
    t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid) values ('R7', ?, '01')"), {at(2020, 3, 1)});
    t->exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) "
                           "values ('R7', 1, 'A', 'kg', '9000000000000', '2', '18000000000000')"));
    // Engines acting for a clerk without the repair right, and for no known operator.
    StockEngine asClerk(t.db());
    asClerk.setOperator(QStringLiteral("clerk"));
    StockEngine asNobody(t.db());
    asNobody.setOperator(QStringLiteral("nobody"));
    const struct {
        std::function<void()> call;
        const char *message;
    } table[] = {
        {[&] { e.auditInStockBill(QStringLiteral("NONE"), admin); }, "单据[NONE]不存在!"},
        {[&] { e.auditInStockBill(QStringLiteral("R2"), admin); }, "当前单据日期小于系统启用日期,不能审核当前单据."},
        {[&] { e.auditInStockBill(QStringLiteral("R3"), admin); }, "第1项物品[ZZ]不存在!"},
        {[&] { e.auditInStockBill(QStringLiteral("R4"), admin); }, "仓库[09]不存在!"},
        {[&] { e.auditInStockBill(QStringLiteral("R5"), admin); }, "[03]不是仓库!"},
        {[&] { e.auditInStockBill(QStringLiteral("R6"), admin); }, "第1项物品[A]的数量必须大于零!"},
        {[&] { e.auditStockMove(QStringLiteral("M1"), admin); }, "调出仓库与调入仓库不能相同!"},
        {[&] { e.auditStockMove(QStringLiteral("M2"), admin); }, "调入仓库不能为空!"},
        {[&] { e.auditInStockBill(QStringLiteral("R1"), QStringLiteral("clerk")); }, "操作员[clerk]没有审核该单据的权限!"},
        {[&] { e.auditInStockBill(QStringLiteral("R1"), QStringLiteral("nobody")); }, "操作员[nobody]不存在!"},
        {[&] { e.auditInStockBill(QStringLiteral("R7"), admin); }, "第1项物品[A]: 金额超出范围!"},
        {[&] { asClerk.repairStock(1, 2); }, "操作员[clerk]没有修复库存的权限!"},
        {[&] { asClerk.reCalc(QStringLiteral("01"), QStringLiteral("A"), QStringLiteral("kg")); }, "操作员[clerk]没有重算库存的权限!"},
        {[&] { asNobody.call(QStringLiteral("proc_ReCalc"), {QStringLiteral("01"), QStringLiteral("A"), QStringLiteral("kg")}); },
         "操作员[nobody]不存在!"},
        {[&] { asNobody.doRsStockOther({QStringLiteral("1"), QStringLiteral("M1"), Decimal(1), QStringLiteral("01"), at(2020, 3, 2)}); },
         "操作员[nobody]不存在!"},
        {[&] { asClerk.call(QStringLiteral("Proc_AuditInStockBill"), {QStringLiteral("R1"), admin}); },
         "只能以操作员[clerk]的身份执行,不能代替操作员[admin]!"},
        {[&] { asClerk.call(QStringLiteral("Proc_AuditInStockBill"), {QStringLiteral("R1")}); }, "操作员[clerk]没有审核该单据的权限!"},
    };
    // Exact equality means no extra text may be added to a message. The last two rows show that
    // call() takes its operator from the engine: it refuses a different operator passed
    // explicitly, and uses the engine's own when none is passed.
    for (const auto &row : table) EXPECT_EQ(refusalOf(row.call), QString::fromUtf8(row.message));
    // A refused audit leaves the bill unaudited.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn where bTrans = 1")).toInt(), 0);

    e.auditInStockBill(QStringLiteral("r1"), admin); // codes compare without regard to case
    // R1 is now audited, so the remaining refusals concern un-auditing, starting with the clerk's
    // missing right.
    EXPECT_EQ(refusalOf([&] { e.unAuditInStockBill(QStringLiteral("R1"), QStringLiteral("clerk")); }),
              QStringLiteral("操作员[clerk]没有反审核该单据的权限!"));
    // Marking March 2020 as closed puts R1's date in a closed month.
    t->exec(QStringLiteral("update sysSetting set YearMth = '202003'"));
    EXPECT_EQ(refusalOf([&] { e.unAuditInStockBill(QStringLiteral("R1"), admin); }),
              QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能反审核单据!"));
    // With YearMth still at 202003, turning bStart off yields the not-started message, so that
    // check comes before the closed-month check.
    t->exec(QStringLiteral("update sysSetting set bStart = 0"));
    EXPECT_EQ(refusalOf([&] { e.unAuditInStockBill(QStringLiteral("R1"), admin); }), QStringLiteral("系统还没有启用,不能反审核单据!"));
}

// Each bill kind is written, audited, checked and un-audited in turn on the same books, which hold
// receipt R1 of A 10@2 and B 5@1. Each un-audit must bring the ledger snapshot back exactly, so
// every kind starts from the same books.
TEST_P(AuditSequenceTest, EveryBillKindBooksAndUnbooksExactly)
{
    TestDb t(backend());
    StockFixture f(t.db());
    auto &e = f.engine();
    const QString admin = QStringLiteral("admin");
    f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}, {QStringLiteral("B"), 5, 1}});
    e.auditInStockBill(QStringLiteral("R1"), admin);

    struct Kind {
        const char *name;
        std::function<void()> write, audit, unAudit;
        std::function<void()> check;
    };
    const QDateTime d = at(2020, 3, 5);
    const Kind kinds[] = {
        {"transfer", [&] { f.transfer(QStringLiteral("M1"), d, QStringLiteral("01"), QStringLiteral("02"), {{QStringLiteral("A"), 4, 0}}); },
         [&] { e.auditStockMove(QStringLiteral("M1"), admin); }, [&] { e.unAuditStockMove(QStringLiteral("M1"), admin); },
         [&] {
             // A transfer of 4 A keeps R1's price in 02, 4@2=8, leaves 6 in 01, and books the bill
             // at the cost moved, 8.
             EXPECT_EQ(f.lots(QStringLiteral("02"), QStringLiteral("A")), QStringList{QStringLiteral("4@2=8")});
             EXPECT_EQ(f.stockQty(QStringLiteral("01"), QStringLiteral("A")), Decimal(6));
             EXPECT_EQ(t->scalar(QStringLiteral("select GoodsAmt from StockMove")).toString().toDouble(), 8.0);
         }},
        {"direct issue", [&] { f.directIssue(QStringLiteral("Q1"), d, QStringLiteral("01"), {{QStringLiteral("C"), 3, 5}}); },
         [&] { e.auditInStockQum(QStringLiteral("Q1"), admin); }, [&] { e.unAuditStockQum(QStringLiteral("Q1"), admin); },
         [&] {
             // The direct issue of 3 C at 5 makes one movement of kind 7 and leaves no lot of C
             // behind in 01.
             EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsInout where inoutid = 7")).toInt(), 1);
             EXPECT_TRUE(f.lots(QStringLiteral("01"), QStringLiteral("C")).isEmpty());
         }},
        {"supplier return", [&] { f.supplierReturn(QStringLiteral("T1"), d, QStringLiteral("01"), {{QStringLiteral("A"), 2, 2.5}}); },
         [&] { e.auditStockReturn(QStringLiteral("T1"), admin); }, [&] { e.unAuditStockReturn(QStringLiteral("T1"), admin); },
         [&] {
             // Returning 2 A at 2.5 records the bill value, Amount 2×2.5=5, apart from the cost
             // taken from the lot, costAmt 2×2=4.
             const auto m = t->selectOne(QStringLiteral("select Amount, costAmt from GoodsInout where inoutid = 32"));
             EXPECT_EQ(m->decimal(QStringLiteral("Amount")).rounded(2), Decimal::fromString(u"5"));
             EXPECT_EQ(m->decimal(QStringLiteral("costAmt")).rounded(2), Decimal(4));
         }},
        {"department return", [&] { f.departmentReturn(QStringLiteral("K1"), d, QStringLiteral("01"), {{QStringLiteral("B"), 1, 1.5}}); },
         [&] { e.auditStockBack(QStringLiteral("K1"), admin); }, [&] { e.unAuditStockBack(QStringLiteral("K1"), admin); },
         [&] { EXPECT_EQ(f.lots(QStringLiteral("01"), QStringLiteral("B")), (QStringList{QStringLiteral("5@1=5"), QStringLiteral("1@1.5=1.5")})); }},
        {"stocktake", [&] {
             f.stocktake(QStringLiteral("S1"), d, QStringLiteral("01"),
                         {{QStringLiteral("A"), 10, 8, 2}, {QStringLiteral("B"), 5, 7, 1}, {QStringLiteral("C"), 0, std::nullopt, 1}});
         },
         [&] { e.auditStockCheck(QStringLiteral("S1"), admin); }, [&] { e.unAuditStockCheck(QStringLiteral("S1"), admin); },
         [&] {
             // Counts of 8 for A and 7 for B set the stock to those figures, and only these two
             // lines make movements; C, with no count given, makes none.
             EXPECT_EQ(f.stockQty(QStringLiteral("01"), QStringLiteral("A")), Decimal(8));
             EXPECT_EQ(f.stockQty(QStringLiteral("01"), QStringLiteral("B")), Decimal(7));
             EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsInout where pBillNo = 'S1'")).toInt(), 2);
         }},
    };
    // The snapshot is taken after writing and before auditing, so it holds only what the audit
    // will book.
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        k.write();
        const QString before = f.ledgerSnapshot();
        k.audit();
        k.check();
        EXPECT_EQ(e.invariantViolations(), QStringList());
        k.unAudit();
        EXPECT_EQ(f.ledgerSnapshot(), before);
    }
}

TEST_P(AuditSequenceTest, NegativeStockWhenAllowed)
{
    TestDb t(backend());
    StockFixture f(t.db());
    f.setNegativeAllowed(true);
    f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 2, 3}});
    f.engine().auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    const QString before = f.ledgerSnapshot();
    f.issue(QStringLiteral("I1"), at(2020, 3, 2), QStringLiteral("01"), {{QStringLiteral("A"), 5, 0}});
    f.engine().auditStockOutBill(QStringLiteral("I1"), QStringLiteral("admin"));
    // With negative stock allowed, the 3 units short are carried on one lot at the last price,
    // -3@3=-9, instead of being refused.
    EXPECT_EQ(f.lots(QStringLiteral("01"), QStringLiteral("A")), QStringList{QStringLiteral("-3@3=-9")});
    EXPECT_EQ(f.engine().invariantViolations(), QStringList());
    f.engine().unAuditOutStockBill(QStringLiteral("I1"), QStringLiteral("admin"));
    EXPECT_EQ(f.ledgerSnapshot(), before);
}

// A bill's lines are written together at the end of its audit: lines of
// one goods drawing on each other's lots, a lot made below zero and then
// settled, and fresh numbers after an un-audit must come out as if booked
// one by one.
TEST_P(AuditSequenceTest, LinesWrittenTogetherBookAsOneByOne)
{
    // Worked figures: I1's A lines draw 3 from 4@2, then 1 more from 4@2 and 4 from 6@3, leaving
    // 2@3=6. B has no stock, so its two lines together leave -3 at price 1. R2 then receives 5 B
    // at 2, settles the -3 and leaves 2@2=4.
    TestDb t(backend());
    StockFixture f(t.db());
    f.setNegativeAllowed(true);
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"), {{a, 4, 2}, {a, 6, 3}, {c, 1, 1}});
    f.engine().auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    f.issue(QStringLiteral("I1"), at(2020, 3, 2), QStringLiteral("01"), {{a, 3, 0}, {a, 5, 0}, {b, 2, 0}, {b, 1, 0}});
    f.engine().auditStockOutBill(QStringLiteral("I1"), QStringLiteral("admin"));
    EXPECT_EQ(f.lots(QStringLiteral("01"), a), QStringList{QStringLiteral("2@3=6")});
    EXPECT_EQ(f.lots(QStringLiteral("01"), b), QStringList{QStringLiteral("-3@1=-3")});
    f.receipt(QStringLiteral("R2"), at(2020, 3, 3), QStringLiteral("01"), {{b, 5, 2}, {c, 2, 1}});
    f.engine().auditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
    EXPECT_EQ(f.lots(QStringLiteral("01"), b), QStringList{QStringLiteral("2@2=4")});
    EXPECT_EQ(f.engine().invariantViolations(), QStringList());

    // These are the highest movement and lot numbers before the un-audit; the re-audit must give
    // R2 larger numbers rather than reuse the freed ones.
    const qlonglong lastMove = t->scalar(QStringLiteral("select max(gdsinno) from GoodsInout")).toLongLong();
    const qlonglong lastLot = t->scalar(QStringLiteral("select max(stkno) from GoodsStock")).toLongLong();
    f.engine().unAuditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
    f.engine().auditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
    // Numbers once given are never given again.
    EXPECT_GT(t->scalar(QStringLiteral("select min(gdsinno) from GoodsInout where pBillNo = 'R2'")).toLongLong(), lastMove);
    EXPECT_GT(t->scalar(QStringLiteral("select max(stkno) from GoodsStock")).toLongLong(), lastLot);
    EXPECT_EQ(f.lots(QStringLiteral("01"), b), QStringList{QStringLiteral("2@2=4")});
    EXPECT_EQ(f.engine().invariantViolations(), QStringList());
    f.engine().unAuditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
    f.engine().unAuditOutStockBill(QStringLiteral("I1"), QStringLiteral("admin"));
    // With both bills un-audited, A's lots return to R1's two lines, 4@2=8 and 6@3=18.
    EXPECT_EQ(f.lots(QStringLiteral("01"), a), (QStringList{QStringLiteral("4@2=8"), QStringLiteral("6@3=18")}));
    EXPECT_EQ(f.engine().invariantViolations(), QStringList());
}

// Auditing a quote copies its usable lines into providerQuo, un-auditing removes them, and an
// empty end date refuses the audit.
TEST_P(AuditSequenceTest, QuotePricesComeAndGoWithTheAudit)
{
    TestDb t(backend());
    StockFixture f(t.db());
    t->exec(QStringLiteral("insert into Quote (billno, fdate, provno, stdate, etdate) values ('Q1', ?, 'P1', ?, ?)"),
            {at(2020, 3, 1), at(2020, 3, 1), at(2020, 3, 31)});
    t->exec(QStringLiteral("insert into Quotedtl (billno, goodsid, price) values ('Q1', 'a', 2.5), ('Q1', 'ZZ', 1), ('Q1', 'B', 0)"));
    f.engine().call(QStringLiteral("proc_auditquote"), {QStringLiteral("Q1"), QStringLiteral("admin")});
    // Only the line for 'a' is taken, and it is stored under the goods' own code A: ZZ names no
    // goods and B has price 0, so just one Quotedtl line gets iflag 1.
    const RowSet quotes = t->select(QStringLiteral("select goodsid, price, billno from providerQuo"));
    ASSERT_EQ(quotes.size(), 1);
    EXPECT_EQ(quotes[0].text(QStringLiteral("goodsid")), QStringLiteral("A"));
    EXPECT_EQ(quotes[0].text(QStringLiteral("billno")), QStringLiteral("Q1"));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Quotedtl where iflag = 1")).toInt(), 1);
    f.engine().call(QStringLiteral("Proc_unAuditQuote"), {QStringLiteral("Q1"), QStringLiteral("admin")});
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from providerQuo")).toInt(), 0);
    // Clearing the end date of the now unaudited quote must refuse a fresh audit.
    t->exec(QStringLiteral("update Quote set etdate = null"));
    EXPECT_EQ(refusalOf([&] { f.engine().auditQuote(QStringLiteral("Q1"), QStringLiteral("admin")); }),
              QStringLiteral("请设置好当前报价有效期,开始日期与结束日期!"));
}

// Covers price lookup, stock queries, the per-call summary and posting sales against a recipe. The
// books hold A received 10@2 on the 1st and 10@3 on the 10th, plus B 4@1.
TEST_P(AuditSequenceTest, QueriesPricesAndSalesPosting)
{
    TestDb t(backend());
    StockFixture f(t.db());
    auto &e = f.engine();
    f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}, {QStringLiteral("B"), 4, 1}});
    f.receipt(QStringLiteral("R2"), at(2020, 3, 10), QStringLiteral("01"), {{QStringLiteral("A"), 10, 3}});
    e.auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    e.auditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
    // The goods code is matched without regard to case. Passing 2 gives price 2 and passing 0
    // gives 3, and the procedure form with text arguments must agree.
    EXPECT_EQ(e.goodsPrice(QStringLiteral("a"), 2, QStringLiteral("01")), Decimal(2));
    EXPECT_EQ(e.goodsPrice(QStringLiteral("A"), 0, QStringLiteral("01")), Decimal(3));
    EXPECT_EQ(e.call(QStringLiteral("Proc_GetGoodsPrice"), {QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("01"), QStringLiteral("0")})[0]
                  .decimal(QStringLiteral("Price")),
              Decimal(2));

    // Only R1 falls within the 1st to the 5th, so A's stock in that window is 10.
    const RowSet early = e.queryStock(QDate(2020, 3, 1), QDate(2020, 3, 5), StockFilter::parse(QStringLiteral("goods=A")), true);
    ASSERT_EQ(early.size(), 1);
    EXPECT_EQ(early[0].decimal(QStringLiteral("Qty")).rounded(4), Decimal(10));

    // Summary rows belong to the call that asked for them and leave nothing behind.
    StockEngine other(t.db());
    other.goodsInoutSum(QDate(2020, 3, 1), QDate(2020, 3, 31), StockFilter::parse(QStringLiteral("goods=B")), false);
    // From the 5th, the opening quantity is 10 from R1, receipts are 10 from R2, and the closing
    // amount is 20+30=50. The B summary run first by another engine must neither appear here nor
    // remain in GoodsinoutSum.
    const RowSet sum = e.goodsInoutSum(QDate(2020, 3, 5), QDate(2020, 3, 31), StockFilter::parse(QStringLiteral("goods=A")), false);
    ASSERT_EQ(sum.size(), 1);
    EXPECT_EQ(sum[0].decimal(QStringLiteral("QcQty")).rounded(4), Decimal(10));
    EXPECT_EQ(sum[0].decimal(QStringLiteral("InQty")).rounded(4), Decimal(10));
    EXPECT_EQ(sum[0].decimal(QStringLiteral("QmAmount")).rounded(4), Decimal(50));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsinoutSum")).toInt(), 0);

    // From the 2nd to the 31st, two rows are listed for A, and the second carries 50, R1's 20 plus
    // R2's 30.
    const RowSet ledger = e.queryGoodsInout(QStringLiteral("A"), QDate(2020, 3, 2), QDate(2020, 3, 31));
    ASSERT_EQ(ledger.size(), 2);
    EXPECT_EQ(ledger[1].decimal(QStringLiteral("Amt")).rounded(4), Decimal(50));

    // Sales posting issues the recipe once, refuses nothing it cannot issue.
    t->exec(QStringLiteral("insert into FMenu (BillNo, FName, fMenuId) values ('D1', '菜', 'M1')"));
    t->exec(QStringLiteral("insert into FMenuDtl (BillNo, ItemNo, Goodsid, Unit, Qty) values ('D1', 1, 'A', 'kg', 0.5), ('D1', 2, 'B', 'kg', 1)"));
    // Selling 2 portions of dish m1, matched to fMenuId M1 without regard to case, issues 2×0.5=1
    // A and 2×1=2 B, so B falls from 4 to 2.
    SoldLine sold{QStringLiteral("77"), QStringLiteral("m1"), Decimal(2), QStringLiteral("01"), at(2020, 3, 20)};
    RowSet r = e.doRsStockOther(sold);
    EXPECT_EQ(r[0].integer(QStringLiteral("f0")), 0);
    EXPECT_EQ(r[0].integer(QStringLiteral("f1")), 2);
    EXPECT_EQ(f.stockQty(QStringLiteral("01"), QStringLiteral("B")), Decimal(2));
    r = e.doRsStockOther(sold);
    EXPECT_EQ(f.stockQty(QStringLiteral("01"), QStringLiteral("B")), Decimal(2)); // not posted twice
    // A new sale of 3 portions needs 3 B with only 2 left; the posting returns 1 in f0 instead of
    // throwing.
    sold.recNo = QStringLiteral("78");
    sold.qty = Decimal(3);
    r = e.doRsStockOther(sold);
    EXPECT_EQ(r[0].integer(QStringLiteral("f0")), 1); // B is short
    // An unknown dish posts nothing, and f1 reads 0.
    sold.dishCode = QStringLiteral("NONE");
    EXPECT_EQ(e.doRsStockOther(sold)[0].integer(QStringLiteral("f1")), 0);
    EXPECT_EQ(e.invariantViolations(), QStringList());
}

// Plants two faults after receipt R1: A's lot is repriced by hand to 2.5 with amount 25, and B's
// lot is emptied but keeps its value. The reporting calls find them without mending anything,
// repair mends them, and repeating repair or recalculation afterwards changes nothing.
TEST_P(AuditSequenceTest, RepairMendsThroughTheJournalAndIsIdempotent)
{
    TestDb t(backend());
    StockFixture f(t.db());
    auto &e = f.engine();
    f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}, {QStringLiteral("B"), 2, 1}});
    e.auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    // A lot price edited by hand, and a stranded value on an emptied lot.
    t->exec(QStringLiteral("update GoodsStock set Price = 2.5, Amount = 25 where Goodsid = 'A'"));
    t->exec(QStringLiteral("update GoodsStock set Qty = 0 where Goodsid = 'B'"));
    // With first argument 0, only a report comes back: one finding when 2 is passed, two when 0 is
    // passed, and the books still break the invariants afterwards.
    EXPECT_EQ(e.repairStock(0, 2).size(), 1);
    EXPECT_EQ(e.repairStock(0, 0).size(), 2);
    EXPECT_FALSE(e.invariantViolations().isEmpty());
    // The repair keeps A's hand-set amount of 25 and mends the journal around it, as the amount
    // check below shows.
    e.call(QStringLiteral("proc_repairstock"), {QStringLiteral("1"), QStringLiteral("0")});
    EXPECT_EQ(e.invariantViolations(), QStringList());
    EXPECT_EQ(f.stockAmount(QStringLiteral("01"), QStringLiteral("A")), Decimal(25));
    // Snapshot of the mended books; further repairs and a recalculation must leave it unchanged
    // and report nothing.
    const QString after = f.ledgerSnapshot();
    e.repairStock(1, 0);
    e.repairStock(1, 2);
    EXPECT_TRUE(e.reCalc(QStringLiteral("01"), QStringLiteral("A"), QStringLiteral("kg")).isEmpty());
    EXPECT_EQ(f.ledgerSnapshot(), after);
    // Asking to repair check 1 is refused, because that check can only be reported.
    EXPECT_EQ(refusalOf([&] { e.repairStock(1, 1); }), QStringLiteral("该项数据只能检测,不能自动修复!"));
}

// The check finds each kind of damage planted in otherwise sound books.
TEST_P(AuditSequenceTest, CheckReportsPlantedFaults)
{
    // Each row plants one fault in books that pass all checks, a receipt of A 4@2, and expects
    // Proc_CheckStock to mention it.
    const struct {
        const char *name;
        std::function<void(Database &)> plant;
        const char *finding;
    } table[] = {
        {"position emptied but holding value",
         [](Database &db) {
             // Changing the lot to 4 at 11 and adding its mirror of -4 at -8 leaves A at quantity
             // 0 with amount 11-8=3.
             db.exec(QStringLiteral("update GoodsStock set Qty = 4, Amount = 11 where Goodsid = 'A'"));
             db.exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount, gdsinno) "
                                    "select FDate, Deptid, Goodsid, Unit, -4, 2, -8, gdsinno from GoodsStock where Goodsid = 'A'"));
         },
         "库存数量为零但金额为3"},
        {"closed month below zero without negative stock",
         [](Database &db) {
             // A closing quantity of -2 for B in a month then marked closed, with negative stock
             // not allowed.
             db.exec(QStringLiteral("insert into MonthGoods (YearMth, Deptid, Goodsid, Unit, QcQty, QcAmount, InQty, inAmount, "
                                    "OutQty, OutAmount, QmQty, QmAmount) values ('202003', '01', 'B', 'kg', 0, 0, 0, 0, 2, 4, -2, -4)"));
             db.exec(QStringLiteral("update sysSetting set YearMth = '202003'"));
         },
         "202003已月结,仓库[01]物品[B]期末数量为负数: -2"},
        {"closed month emptied but holding value",
         [](Database &db) {
             // B receives 10 in value and issues 4, so the closing quantity is 0 but the amount is
             // 0+10-4=6.
             db.exec(QStringLiteral("insert into MonthGoods (YearMth, Deptid, Goodsid, Unit, QcQty, QcAmount, InQty, inAmount, "
                                    "OutQty, OutAmount, QmQty, QmAmount) values ('202003', '01', 'B', 'kg', 0, 0, 2, 10, 2, 4, 0, 6)"));
             db.exec(QStringLiteral("update sysSetting set YearMth = '202003'"));
         },
         "202003已月结,仓库[01]物品[B]期末数量为零但金额为6"},
        {"lot pointing at no movement",
         [](Database &db) { db.exec(QStringLiteral("update GoodsStock set gdsinno = 987654 where Goodsid = 'A'")); },
         "指向不存在的进销存记录987654"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        TestDb t(backend());
        StockFixture f(t.db());
        f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 4, 2}});
        f.engine().auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
        ASSERT_EQ(f.engine().invariantViolations(), QStringList());
        row.plant(t.db());
        // The findings are joined so that the expected text may appear in any row.
        const RowSet found = f.engine().call(QStringLiteral("Proc_CheckStock"), {});
        QStringList texts;
        for (const Row &r : found) texts << r.text(QStringLiteral("Problem"));
        EXPECT_TRUE(texts.join(u'|').contains(QString::fromUtf8(row.finding))) << texts.join(u'|').toStdString();
    }
}

// Goods N has no unit. The receipt line leaves Unit out and names the goods in lower case, while
// the issue gives an empty unit. Both must meet in one position, 4 in and 3 out leaving 1@2=2, and
// no movement may be stored with a null unit.
TEST_P(AuditSequenceTest, LinesWithoutUnitShareOnePosition)
{
    TestDb t(backend());
    StockFixture f(t.db());
    t->exec(QStringLiteral("insert into Goods (Goodsid, CName) values ('N', '无单位')"));
    t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid) values ('R1', ?, '01')"), {at(2020, 3, 1)});
    t->exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Qty, Price, Amount) values ('R1', 1, 'n', 4, 2, 8)"));
    t->exec(QStringLiteral("insert into StockOut (BillNo, FDate, Deptid) values ('I1', ?, '01')"), {at(2020, 3, 2)});
    t->exec(QStringLiteral("insert into StockOutDtl (BillNo, ItemNo, Goodsid, Unit, Qty) values ('I1', 1, 'N', '', 3)"));
    f.engine().auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    f.engine().auditStockOutBill(QStringLiteral("I1"), QStringLiteral("admin"));
    EXPECT_EQ(f.lots(QStringLiteral("01"), QStringLiteral("N")), QStringList{QStringLiteral("1@2=2")});
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsInout where Unit is null")).toInt(), 0);
    EXPECT_EQ(f.engine().invariantViolations(), QStringList());
}

// Goods codes travel to the server as one list; quotes, commas, braces and
// backslashes in them must stay part of the code.
TEST_P(AuditSequenceTest, GoodsCodesWithListCharactersIssueFromTheirOwnLots)
{
    TestDb t(backend());
    StockFixture f(t.db());
    // Each code receives 5@2 and an issue of 2, so 3@2=6 must remain under every one; a code split
    // at a comma or quoted wrongly would draw on other lots or on none.
    const QStringList codes{QStringLiteral("Q\"1"), QStringLiteral("C,2"), QStringLiteral("{B3}"), QStringLiteral("S\\4"),
                            QStringLiteral("P 5")};
    QVector<BillLine> in, out;
    for (const QString &code : codes) {
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Unit) values (?, ?, '个')"), {code, code});
        in << BillLine{code, 5, 2};
        out << BillLine{code, 2};
    }
    f.receipt(QStringLiteral("R1"), at(2020, 3, 1), QStringLiteral("01"), in);
    f.engine().auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    f.issue(QStringLiteral("I1"), at(2020, 3, 2), QStringLiteral("01"), out);
    f.engine().auditStockOutBill(QStringLiteral("I1"), QStringLiteral("admin"));
    for (const QString &code : codes) EXPECT_EQ(f.lots(QStringLiteral("01"), code), QStringList{QStringLiteral("3@2=6")}) << code.toStdString();
    EXPECT_EQ(f.engine().invariantViolations(), QStringList());
}

STOREROOM_ALL_BACKENDS(AuditSequenceTest);

} // namespace
} // namespace storeroom::test
