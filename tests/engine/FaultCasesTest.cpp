/*
 * Runs a table of engine fault cases on store-room 01 and goods A, each built from short text
 * steps. A case sets the costing mode, the negative-stock flag and the start month, then feeds its
 * Op steps through run(). run() writes bills with StockFixture, audits or un-audits them through
 * StockEngine, and records refusal texts. The test then compares lots, journal, MonthGoods rows
 * and bill costs with the expected texts and checks engine invariants. Unless a period was closed,
 * it then un-audits every audited bill newest first and requires the ledger snapshot to match the
 * one taken before the first step. The audited list that run() keeps is the state shared between
 * the steps and that final rollback.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace storeroom::test {
namespace {

// Adds nothing to BackendTest; each case passes its backend() to TestDb for a fresh database.
class FaultCasesTest : public BackendTest {};

// One step on store-room 01 in 2020. Bills by their first letter: R receipt,
// I issue, S supplier return, K department return, T stocktake.
//   in/out/ret/back  write the bill from `lines` and audit it
//   take             stocktake whose lines name their lots (found by price), audited
//   take0            the same without lot numbers (lines of older bills)
//   takew            stocktake written only; audit/refresh act on it later
//   audit, refresh   audit a written bill, refresh a stocktake's book quantities
//   un               un-audit the bill
//   close            close the period 2020-`month`
//   mode             costing method := `month`
//   bout             negative stock allowed := `month` (0 or 1)
// `lines`: "A:5@2;A:-3@2.5" (goods:qty@price), stocktakes "A:10@3>8" (book@price>counted).
struct Op {
    const char *op;
    const char *bill;
    // Also holds the setting value for "mode", a 0/1 flag for "bout" (only 1 allows negative
    // stock), and the month to close for "close".
    int month;
    // Combined with month into at(2020, month, day), so every bill is dated 10:00 of that day by
    // the fixture's default hour.
    int day;
    const char *lines;
    // Matched with contains(), so a fragment of the message is enough; nullptr demands an empty
    // refusal.
    const char *refusal; // part of the expected refusal, or nullptr
};

struct FaultCase {
    const char *name;
    // Passed to the fixture as its costing method; the cases pair 0, 1 and 2 with names ending
    // OldestFirst, NewestFirst and MovingAverage.
    int mode;
    bool negativeAllowed;
    // The fixture starts its account set on the first of this month in 2020; back-dated cases use
    // 1 so their January bills are inside the open period.
    int startMonth;
    std::vector<Op> ops;
    // Compared as a whole list, so order and count matter; an empty list means no lot of 01/A
    // holds stock.
    QStringList lots;    // lots of 01/A holding stock, "qty@price=amount", in date order
    QStringList journal; // movements of 01/A, "kind qty cost"
    // Left empty unless a close step ran, because MonthGoods rows appear only after a closing.
    QStringList months;  // closed months of 01/A, "yyyymm qc qcAmt in inAmt out outAmt qm qmAmt"
    QStringList costs;   // "I1=35" issue totals, "T1=-6" stocktake loss amounts
};

// counted is set only when the text has a ">counted" part, which only stocktake lines use.
struct ParsedLine {
    QString goods;
    double qty = 0, price = 0;
    std::optional<double> counted;
};

// Splits on ';' and skips empty parts, so a null or empty text yields no lines. A ">counted" tail
// is removed before the '@' split. For example, "A:10@3>8" gives goods A, qty 10, price 3 and
// counted 8, and "A:5" gives qty 5 with price 0.
QVector<ParsedLine> parse(const char *text)
{
    QVector<ParsedLine> out;
    for (const QString &part : QString::fromLatin1(text ? text : "").split(u';', Qt::SkipEmptyParts)) {
        ParsedLine l;
        const int colon = part.indexOf(u':');
        l.goods = part.left(colon);
        QString rest = part.mid(colon + 1);
        if (rest.contains(u'>')) {
            l.counted = rest.section(u'>', 1).toDouble();
            rest = rest.section(u'>', 0, 0);
        }
        // A text that is not a number reads as 0; the zero-line case relies on "A:0" giving qty 0.
        l.qty = rest.section(u'@', 0, 0).toDouble();
        if (rest.contains(u'@')) l.price = rest.section(u'@', 1).toDouble();
        out << l;
    }
    return out;
}

// Drops counted, since ordinary bills have no counted quantity.
QVector<BillLine> billLines(const char *text)
{
    QVector<BillLine> out;
    for (const ParsedLine &l : parse(text)) out.append({l.goods, l.qty, l.price});
    return out;
}

// Picks the audit call from the bill's first letter; every letter other than R, I, S and K, T
// included, goes to the stocktake audit.
void audit(StockFixture &f, const QString &bill)
{
    auto &e = f.engine();
    const QString admin = QStringLiteral("admin");
    switch (bill[0].unicode()) {
    case 'R': return e.auditInStockBill(bill, admin);
    case 'I': return e.auditStockOutBill(bill, admin);
    case 'S': return e.auditStockReturn(bill, admin);
    case 'K': return e.auditStockBack(bill, admin);
    default: return e.auditStockCheck(bill, admin);
    }
}

// Mirrors audit() with the matching un-audit calls and the same fallback to the stocktake.
void unAudit(StockFixture &f, const QString &bill)
{
    auto &e = f.engine();
    const QString admin = QStringLiteral("admin");
    switch (bill[0].unicode()) {
    case 'R': return e.unAuditInStockBill(bill, admin);
    case 'I': return e.unAuditOutStockBill(bill, admin);
    case 'S': return e.unAuditStockReturn(bill, admin);
    case 'K': return e.unAuditStockBack(bill, admin);
    default: return e.unAuditStockCheck(bill, admin);
    }
}

// The parsed qty becomes the book quantity. With lots, each line's lot is looked up by price at
// write time, so the lots must already exist; without lots the lot is 0 and the engine has to find
// one itself.
void writeStocktake(StockFixture &f, const QString &bill, const QDateTime &date, const char *lines, bool withLots)
{
    QVector<StockFixture::Count> counts;
    for (const ParsedLine &l : parse(lines))
        counts.append({l.goods, l.qty, l.counted, l.price, withLots ? f.lotAt(QStringLiteral("01"), l.goods, l.price) : 0});
    f.stocktake(bill, date, QStringLiteral("01"), counts);
}

// Runs one step; returns the refusal text (empty when none) and keeps the
// list of audited bills in audit order.
QString run(StockFixture &f, const Op &o, QStringList &audited)
{
    const QString op = QLatin1String(o.op);
    const QString bill = QLatin1String(o.bill);
    const QDateTime date = at(2020, o.month, o.day);
    const QString room = QStringLiteral("01");
    // Setting changes return at once and never touch the audited list.
    if (op == QLatin1String("mode")) {
        f.setPriceMode(o.month);
        return {};
    }
    if (op == QLatin1String("bout")) {
        f.setNegativeAllowed(o.month == 1);
        return {};
    }
    // Month 3 becomes "202003"; true asks for a real closing rather than trial rows.
    if (op == QLatin1String("close"))
        return refusalOf([&] { f.engine().monthFoot(QStringLiteral("2020%1").arg(o.month, 2, 10, QLatin1Char('0')), true, QStringLiteral("admin")); });
    if (op == QLatin1String("refresh"))
        return refusalOf([&] { f.engine().refreshStockCheckBook(bill, QStringLiteral("admin")); });
    // A bill leaves the audited list only when its un-audit succeeds, so a refused un-audit stays
    // in the final rollback.
    if (op == QLatin1String("un")) {
        const QString r = refusalOf([&] { unAudit(f, bill); });
        if (r.isEmpty()) audited.removeAll(bill);
        return r;
    }
    // "audit" matches none of these branches and only audits an already written bill; "take",
    // "take0" and "takew" all write a stocktake, and only "take0" writes it without lot numbers.
    if (op == QLatin1String("in")) f.receipt(bill, date, room, billLines(o.lines));
    else if (op == QLatin1String("out")) f.issue(bill, date, room, billLines(o.lines));
    else if (op == QLatin1String("ret")) f.supplierReturn(bill, date, room, billLines(o.lines));
    else if (op == QLatin1String("back")) f.departmentReturn(bill, date, room, billLines(o.lines));
    else if (op.startsWith(QLatin1String("take"))) writeStocktake(f, bill, date, o.lines, op != QLatin1String("take0"));
    // A "takew" stocktake stays unaudited, so a later "refresh" or "audit" step can act on it.
    if (op == QLatin1String("takew")) return {};
    // A refused audit leaves the bill out of the audited list, so the rollback never un-audits it.
    const QString r = refusalOf([&] { audit(f, bill); });
    if (r.isEmpty()) audited << bill;
    return r;
}

// Reads only the 01/A rows, oldest period first, writing YearMth as text and each amount through
// Decimal::toString(-1), as in "202003 0 0 12 56 12 56 0 0".
QStringList monthRows(Database &db)
{
    QStringList out;
    for (const Row &r : db.select(QStringLiteral("select YearMth, QcQty, QcAmount, InQty, inAmount, OutQty, OutAmount, QmQty, QmAmount "
                                                 "from MonthGoods where Deptid = '01' and Goodsid = 'A' order by YearMth"))) {
        QStringList cells{r.text(QStringLiteral("YearMth"))};
        for (int i = 1; i < r.size(); ++i) cells << Decimal::fromVariant(r.value(i)).toString(-1);
        out << cells.join(u' ');
    }
    return out;
}

// For a stocktake, coalesce turns a bill with no lines into 0 instead of a null sum; any other
// bill reads the GoodsAmt of its StockOut row.
Decimal billCost(Database &db, const QString &bill)
{
    if (bill.startsWith(u'T'))
        return Decimal::fromVariant(db.scalar(QStringLiteral("select coalesce(sum(loAmt), 0) from StockCheckDtl where BillNo = ?"), {bill}));
    return Decimal::fromVariant(db.scalar(QStringLiteral("select GoodsAmt from StockOut where BillNo = ?"), {bill}));
}

const std::vector<FaultCase> &cases()
{
    // Negative stock settled by the next receipt: 3 short at 3.00 are bought
    // at 5.00, the 6.00 difference reaches the issues as a cost movement (31).
    const std::vector<Op> settle = {{"in", "R1", 3, 1, "A:2@3", nullptr},
                                    {"out", "I1", 3, 2, "A:5", nullptr},
                                    {"in", "R2", 3, 3, "A:10@5", nullptr},
                                    {"out", "I2", 3, 4, "A:7", nullptr}};
    // Journal kinds as they show here: 4 receipt, 29 issue, 31 the settling cost movement. The
    // closed month adds up to 6+50=56 in and 15+6+35=56 out, for a quantity of 12 each way, which
    // ends at 0.
    const QStringList settleJournal{"4 2 6", "29 5 15", "4 10 50", "31 0 6", "29 7 35"};
    std::vector<Op> settleAndClose = settle;
    // Only the first case uses this list, so only that case checks month rows and skips the
    // rollback.
    settleAndClose.push_back({"close", "", 3, 0, nullptr, nullptr});

    // Built once on first call as a function-local static. Worked examples: the 1@4 receipt
    // settles one of the 3 short units and posts the difference of 1 as kind 31, leaving -2@3=-6.
    // With the moving average, 10@2 plus 10@3 give 2.5, so issuing 5 costs 12.5. A count of 12
    // against a book of 10 at 2 becomes a new lot 2@2=4.
    static const std::vector<FaultCase> all = {
        {"NegativeStockSettledOldestFirst", 0, true, 3, settleAndClose, {}, settleJournal,
         {"202003 0 0 12 56 12 56 0 0"}, {"I1=15", "I2=35"}},
        {"NegativeStockSettledNewestFirst", 1, true, 3, settle, {}, settleJournal, {}, {"I1=15", "I2=35"}},
        {"NegativeStockSettledMovingAverage", 2, true, 3, settle, {}, settleJournal, {}, {"I1=15", "I2=35"}},
        {"ReceiptSmallerThanShortfallSettlesPart", 0, true, 3,
         {{"in", "R1", 3, 1, "A:2@3", nullptr}, {"out", "I1", 3, 2, "A:5", nullptr}, {"in", "R2", 3, 3, "A:1@4", nullptr}},
         {"-2@3=-6"}, {"4 2 6", "29 5 15", "4 1 4", "31 0 1"}, {}, {"I1=15"}},
        {"IssueOfSettledShortfallCannotBeUnAudited", 0, true, 3,
         {{"in", "R1", 3, 1, "A:2@3", nullptr}, {"out", "I1", 3, 2, "A:5", nullptr}, {"in", "R2", 3, 3, "A:10@5", nullptr},
          {"un", "I1", 0, 0, nullptr, "不能反审核"}},
         {"7@5=35"}, {"4 2 6", "29 5 15", "4 10 50", "31 0 6"}, {}, {"I1=15"}},

        // Back-dated issues see only lots received by their date.
        {"BackDatedIssueIsShortOfLaterReceipt", 0, false, 1,
         {{"in", "R1", 2, 5, "A:10@4", nullptr}, {"out", "I1", 1, 20, "A:10", "库存不足"}},
         {"10@4=40"}, {"4 10 40"}, {}, {"I1=0"}},
        {"BackDatedIssueTakesOnlyEarlierLots", 0, false, 1,
         {{"in", "R1", 1, 10, "A:5@2", nullptr}, {"in", "R2", 2, 5, "A:10@4", nullptr}, {"out", "I1", 1, 20, "A:5", nullptr},
          {"out", "I2", 1, 25, "A:1", "库存不足"}},
         {"10@4=40"}, {"4 5 10", "4 10 40", "29 5 10"}, {}, {"I1=10"}},
        {"NoPeriodClosesBelowZeroWithoutNegativeStock", 0, true, 3,
         {{"in", "R1", 3, 1, "A:2@3", nullptr}, {"out", "I1", 3, 2, "A:5", nullptr}, {"bout", "", 0, 0, nullptr, nullptr},
          {"close", "", 3, 0, nullptr, "期末有负库存"}, {"bout", "", 1, 0, nullptr, nullptr}},
         {"-3@3=-9"}, {"4 2 6", "29 5 15"}, {}, {"I1=15"}},
        {"BackDatedIssueWithNegativeStockAllowed", 0, true, 1,
         {{"in", "R1", 2, 5, "A:10@4", nullptr}, {"out", "I1", 1, 20, "A:10", nullptr}, {"close", "", 1, 0, nullptr, nullptr},
          {"close", "", 2, 0, nullptr, nullptr}},
         {"-10@4=-40", "10@4=40"}, {"4 10 40", "29 10 40"},
         {"202001 0 0 0 0 10 40 -10 -40", "202002 -10 -40 10 40 0 0 0 0"}, {"I1=40"}},

        // A stocktake line books its difference on its own lot.
        {"StocktakeLossOnItsLot", 0, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"in", "R2", 3, 2, "A:10@3", nullptr},
          {"take", "T1", 3, 5, "A:10@2>10;A:10@3>8", nullptr}},
         {"10@2=20", "8@3=24"}, {"4 10 20", "4 10 30", "21 2 6"}, {}, {"T1=-6"}},
        {"StocktakeLossOnLotFoundByPrice", 0, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"in", "R2", 3, 2, "A:10@3", nullptr},
          {"take0", "T1", 3, 5, "A:10@2>10;A:10@3>8", nullptr}},
         {"10@2=20", "8@3=24"}, {"4 10 20", "4 10 30", "21 2 6"}, {}, {"T1=-6"}},
        {"StocktakeGainIsANewLot", 0, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"in", "R2", 3, 2, "A:10@3", nullptr},
          {"take", "T1", 3, 5, "A:10@2>12;A:10@3>10", nullptr}},
         {"10@2=20", "10@3=30", "2@2=4"}, {"4 10 20", "4 10 30", "2 2 4"}, {}, {"T1=4"}},
        {"StaleStocktakeIsRefusedUntilRefreshed", 0, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"takew", "T1", 3, 10, "A:10@2>6", nullptr},
          {"out", "I1", 3, 5, "A:4", nullptr}, {"audit", "T1", 3, 10, nullptr, "请刷新帐面数量"},
          {"refresh", "T1", 0, 0, nullptr, nullptr}, {"audit", "T1", 3, 10, nullptr, nullptr}},
         {"6@2=12"}, {"4 10 20", "29 4 8"}, {}, {"T1=0", "I1=8"}},
        {"IssueAfterTheCountDoesNotMakeItStale", 0, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"takew", "T1", 3, 10, "A:10@2>8", nullptr},
          {"out", "I1", 3, 15, "A:4", nullptr}, {"audit", "T1", 3, 10, nullptr, nullptr}},
         {"4@2=8"}, {"4 10 20", "29 4 8", "21 2 4"}, {}, {"T1=-4"}},

        // Negative return lines move the other way.
        {"ReturnsWithNegativeLines", 0, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"ret", "S1", 3, 2, "A:5@2;A:-3@2.5", nullptr},
          {"back", "K1", 3, 3, "A:4@2;A:-1@2", nullptr}},
         {"4@2=8", "3@2.5=7.5", "4@2=8"}, {"4 10 20", "32 5 10", "4 3 7.5", "8 4 8", "29 1 2"}, {}, {}},

        // Moving average: a receipt whose stock is all still there comes out.
        {"AverageUnAuditOfEarlierReceipt", 2, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"in", "R2", 3, 2, "A:10@3", nullptr}, {"un", "R1", 0, 0, nullptr, nullptr}},
         {"10@3=30"}, {"4 10 30"}, {}, {}},
        {"AverageUnAuditAfterIssueWasTakenBack", 2, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"in", "R2", 3, 2, "A:10@3", nullptr}, {"out", "I1", 3, 3, "A:5", nullptr},
          {"un", "I1", 0, 0, nullptr, nullptr}, {"un", "R1", 0, 0, nullptr, nullptr}},
         {"10@3=30"}, {"4 10 30"}, {}, {}},
        {"AverageUnAuditRefusedOnceStockLeft", 2, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"in", "R2", 3, 2, "A:10@3", nullptr}, {"out", "I1", 3, 3, "A:5", nullptr},
          {"un", "R1", 0, 0, nullptr, "不能反审核"}},
         {"5@2.5=12.5", "10@2.5=25"}, {"4 10 20", "4 10 30", "29 5 12.5"}, {}, {"I1=12.5"}},
        {"AverageUnAuditOfMiddleReceipt", 2, false, 3,
         {{"in", "R0", 3, 1, "A:10@1", nullptr}, {"in", "R1", 3, 2, "A:10@2", nullptr}, {"in", "R2", 3, 3, "A:10@3", nullptr},
          {"un", "R1", 0, 0, nullptr, nullptr}},
         {"10@1.5=15", "10@2.5=25"}, {"4 10 10", "4 10 30"}, {}, {}},

        // Two issues deep in one negative lot, the first taken back.
        {"FirstOfTwoIssuesIntoOneNegativeLot", 0, true, 3,
         {{"in", "R1", 3, 1, "A:2@3", nullptr}, {"out", "I1", 3, 2, "A:5", nullptr}, {"out", "I2", 3, 3, "A:2", nullptr},
          {"un", "I1", 0, 0, nullptr, nullptr}},
         {"2@3=6", "-2@3=-6"}, {"4 2 6", "29 2 6"}, {}, {"I2=6"}},
        {"ZeroLineOfAnIssueIsSkipped", 0, false, 3,
         {{"in", "R1", 3, 1, "A:10@2", nullptr}, {"out", "I1", 3, 2, "A:3;A:0", nullptr}},
         {"7@2=14"}, {"4 10 20", "29 3 6"}, {}, {"I1=6"}},
    };
    return all;
}

TEST_P(FaultCasesTest, LotsJournalMonthsAndCostsThenExactUnAudit)
{
    // Each case gets its own database and fixture, so no case sees another's bills.
    for (const FaultCase &c : cases()) {
        SCOPED_TRACE(c.name);
        TestDb t(backend());
        StockFixture f(t.db(), c.mode, QDate(2020, c.startMonth, 1));
        f.setNegativeAllowed(c.negativeAllowed);
        // Taken after the negative-stock flag is set and before any step, so the rollback must
        // come back to exactly this state.
        const QString empty = f.ledgerSnapshot();
        QStringList audited;
        bool closed = false;
        for (const Op &o : c.ops) {
            SCOPED_TRACE(std::string(o.op) + " " + o.bill);
            const QString refusal = run(f, o, audited);
            if (o.refusal) EXPECT_TRUE(refusal.contains(QString::fromUtf8(o.refusal))) << refusal.toStdString();
            else EXPECT_EQ(refusal, QString());
            // Once any close step has run, the rollback is skipped for this case.
            closed = closed || QLatin1String(o.op) == QLatin1String("close");
        }
        EXPECT_EQ(f.lots(QStringLiteral("01"), QStringLiteral("A")), c.lots);
        EXPECT_EQ(f.journal(QStringLiteral("01"), QStringLiteral("A")), c.journal);
        EXPECT_EQ(monthRows(t.db()), c.months);
        for (const QString &cost : c.costs)
            EXPECT_EQ(billCost(t.db(), cost.section(u'=', 0, 0)), Decimal::fromString(cost.section(u'=', 1))) << cost.toStdString();
        // A position whose quantity nets to zero must also carry a zero amount.
        if (f.stockQty(QStringLiteral("01"), QStringLiteral("A")).isZero()) {
            EXPECT_EQ(f.stockAmount(QStringLiteral("01"), QStringLiteral("A")), Decimal());
        }
        EXPECT_EQ(f.engine().invariantViolations(), QStringList());
        // Bills inside a closed period refuse un-audit, so a case that closed a month cannot be
        // rolled back.
        if (closed) continue;
        // Everything taken back, newest first, leaves nothing behind.
        while (!audited.isEmpty()) {
            // Un-audits in the reverse of audit order, the order in which each bill's effects were
            // laid down.
            const QString bill = audited.takeLast();
            SCOPED_TRACE("un-audit " + bill.toStdString());
            EXPECT_EQ(refusalOf([&] { unAudit(f, bill); }), QString());
            EXPECT_EQ(f.engine().invariantViolations(), QStringList());
        }
        EXPECT_EQ(f.ledgerSnapshot(), empty);
    }
}

// Registers the parameterised test once for each backend.
STOREROOM_ALL_BACKENDS(FaultCasesTest);

} // namespace
} // namespace storeroom::test
