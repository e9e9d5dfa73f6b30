// Every analysis over one fixture (AnalysisFixture.cpp), figures by hand.
#include "Analysis.h"
#include "AnalysisFixture.h"
#include "Reorder.h"
#include "TestDb.h"

using namespace storeroom;
using namespace storeroom::test;

namespace {

// March and April 2024.
AnalysisFilter period()
{
    // Both ends are whole days, so R1 at 00:00 on 1 March and B2 at 18:00 on 30 April both count.
    AnalysisFilter f;
    f.from = QDate(2024, 3, 1);
    f.to = QDate(2024, 4, 30);
    return f;
}

QString cell(const QVariant &v)
{
    // Date cells are shortened to MM-dd so the expected rows stay compact.
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("MM-dd"));
    return v.toString();
}

// The rows of a page as "a|b|c" texts of the named columns.
QStringList lines(const AnalysisPage &page, const QStringList &columns)
{
    // One text per row in the page's own order, so the comparisons also check row ordering.
    QStringList out;
    for (const Row &r : page.rows) {
        QStringList cells;
        for (const QString &c : columns) cells << cell(r.value(c));
        out << cells.join(u'|');
    }
    return out;
}

// Splits on bare commas with no trimming, so column lists must not contain spaces.
QStringList cols(const char *text) { return QString::fromUtf8(text).split(u','); }
// Converts UTF-8 literals, which carry the Chinese kind and flow names.
QStringList expect(std::initializer_list<const char *> rows)
{
    QStringList out;
    for (const char *r : rows) out << QString::fromUtf8(r);
    return out;
}

class AnalysisTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // When the base class skipped this backend, no database is built.
        if (IsSkipped()) return;
        t_ = std::make_unique<TestDb>(backend());
        // Only the constructor's work is needed: it writes and audits everything into the database
        // before the object goes out of scope.
        AnalysisFixture fixture(t_->db());
    }
    Database &db() { return t_->db(); }
    AnalysisPages run(const QString &name, const AnalysisFilter &f)
    {
        // An unknown name is recorded as a failure and yields no pages. The later ASSERT_EQ on the
        // page count then stops the test instead of dereferencing null.
        const AnalysisEntry *e = findAnalysis(name);
        EXPECT_NE(e, nullptr) << name.toStdString();
        return e ? e->run(db(), f) : AnalysisPages{};
    }
    std::unique_ptr<TestDb> t_;
};

TEST_P(AnalysisTest, DepartmentIssuesNetOfReturnsByDepartmentAndCategory)
{
    AnalysisFilter f = period();
    f.level = 4;
    AnalysisPages pages = run(QStringLiteral("TFmDeptDrawAly"), f);
    // Page 0 by department and employee: 02 is O1's 35 kg and 200 at cost less B1's 3 kg and 15.
    // 03 is O2's 20 and 60 less B2's 2 and 6.
    ASSERT_EQ(pages.size(), 3);
    // Issues of kind 29 only (O3 is 内部消耗), the returns B1 and B2 negated.
    EXPECT_EQ(lines(pages[0], cols("AccDeptid,EmpNo,Qty,Amount")), expect({"02|E1|32|185", "03|E2|18|54"}));
    // O1's G1 is valued at its cost of 5, so 30 kg give 150, not the 180 on the bill. Returns
    // appear as negative rows on their own dates.
    EXPECT_EQ(lines(pages[1], cols("FDay,AccDeptid,Goodsid,Qty,Amount")),
              expect({"03-05|02|G1|30|150", "03-05|02|G2|5|50", "03-15|02|G1|-3|-15", "04-05|03|G3|20|60", "04-30|03|G3|-2|-6"}));
    // "010203" counts under "0102".
    EXPECT_EQ(lines(pages[2], cols("AccDeptid,KindId,KindName,Qty,Amount")), expect({"02|0102|干货|32|185", "03|0201|啤酒|18|54"}));

    // At level 2 the category is cut to two characters, so G3's 0201 reports as 02.
    f.level = 2;
    f.empNo = QStringLiteral("e2"); // codes match whatever their letter case
    pages = run(QStringLiteral("TFmDeptDrawAly"), f);
    EXPECT_EQ(lines(pages[2], cols("AccDeptid,KindId,Qty,Amount")), expect({"03|02|18|54"}));
}

TEST_P(AnalysisTest, ReportTwoCombinesTheCheckedKindsAtCostOrAtBillPrices)
{
    AnalysisFilter f = period();
    const QStringList summary = cols("desc1,desc3,desc5,Qty,Amount");
    AnalysisPages pages = run(QStringLiteral("TFmDeptDrawTwo"), f);
    ASSERT_EQ(pages.size(), 3);
    // One row per source, target and flow. R1 gives P1|01 130/780, O1 counts at cost as 35 kg and
    // 200, and S1 is −2/−20 at its lot cost of 10. Department returns have an empty first column,
    // and O3, of kind 30, appears nowhere.
    EXPECT_EQ(lines(pages[0], summary),
              expect({"01|02|领用|35|200", "0101|03|领用|20|60", "P1|01|入库|130|780", "P2|01|入库|10|32", "P2|0101|入库|60|180",
                      "01|0101|调拨|4|32", "P1|02|直拨|10|55", "P2|03|直拨|12|42", "P1|01|退货|-2|-20", "|02|退回|-3|-15",
                      "|03|退回|-2|-6"}));

    // At bill prices the return to the supplier is worth what its bill says.
    f.atCost = false;
    // The flows are bits combined with |; here only the two return flows are chosen.
    f.flows = FlowSupplierReturn | FlowDeptReturn;
    pages = run(QStringLiteral("TFmDeptDrawTwo"), f);
    // S1 now shows its bill amount, 2 × 12 = 24, while the department returns are the same at cost
    // and at bill price.
    EXPECT_EQ(lines(pages[0], summary), expect({"P1|01|退货|-2|-24", "|02|退回|-3|-15", "|03|退回|-2|-6"}));

    // The supplier narrows receipts, direct issues and returns only; the
    // issuing store-room issues, transfers and returns only.
    f = period();
    f.provNo = QStringLiteral("P1");
    f.store = {QStringLiteral("01"), false};
    // With supplier P1 and exact store 01, R2 and R3 (both P2) drop out of receipts, and O2
    // (issued from 0101) drops out of issues.
    f.flows = FlowIssue | FlowReceipt | FlowTransfer | FlowSupplierReturn;
    pages = run(QStringLiteral("TFmDeptDrawTwo"), f);
    EXPECT_EQ(lines(pages[0], summary), expect({"01|02|领用|35|200", "P1|01|入库|130|780", "01|0101|调拨|4|32", "P1|01|退货|-2|-20"}));
    f.store.prefix = true; // 0101 is inside 01
    pages = run(QStringLiteral("TFmDeptDrawTwo"), f);
    // The prefix match adds O2's row, 0101|03 20/60, to the four rows above.
    EXPECT_EQ(lines(pages[0], summary).size(), 5);

    // By goods with the price, by category level.
    f = period();
    f.flows = FlowIssue | FlowDeptReturn;
    f.dept = {QStringLiteral("02"), false};
    f.level = 4;
    pages = run(QStringLiteral("TFmDeptDrawTwo"), f);
    // Page 1 shows each goods under its own category, so G2 appears as 香料 at prices 5 and 10. Page
    // 2 files G2 at level 4 under 0102, so 30 + 5 kg and 150 + 50 meet in one 干货 row.
    EXPECT_EQ(lines(pages[1], cols("desc2,desc4,desc5,goodsid,kindname,Qty,Amount,price")),
              expect({"主仓库|厨房|领用|G1|干货|30|150|5", "|厨房|退回|G1|干货|-3|-15|5", "主仓库|厨房|领用|G2|香料|5|50|10"}));
    EXPECT_EQ(lines(pages[2], cols("kindname,desc1,desc3,desc5,Qty,Amount")),
              expect({"干货|01|02|领用|35|200", "干货||02|退回|-3|-15"}));

    // Nothing checked: refused, nothing run.
    f.flows = 0;
    // An empty flow set is refused rather than returning empty pages.
    EXPECT_THROW(run(QStringLiteral("TFmDeptDrawTwo"), f), Refusal);
}

TEST_P(AnalysisTest, DepartmentInOutListsEveryDepartmentOrOnlyActiveOnes)
{
    AnalysisFilter f = period();
    const QStringList columns = cols("deptid,inAmt,outAmt,xhAmt,fyAmt,SumAmt");
    AnalysisPages pages = run(QStringLiteral("TFmDeptInutDtl"), f);
    // 01's 812 is R1's 780 + R3's 32, and its −24 is S1 at bill price. 0101's 180 is R2, with T1
    // not counted. 02 is O1 at cost 200 plus Q1's 55 = 255. 03 is O2's 60 + O3's 25 = 85 plus Q2's
    // 42 = 127. So kind 30 counts here, and department returns do not.
    ASSERT_EQ(pages.size(), 1);
    // The system department 00 is left out; 04 had nothing.
    EXPECT_EQ(lines(pages[0], columns),
              expect({"01|812|0|-24|0|-24", "0101|180|0|0|0|0", "02|0|200|55|0|255", "03|0|85|0|42|127", "04|0|0|0|0|0"}));
    // Departments with no figures, here 04, are dropped.
    f.onlyActive = true;
    EXPECT_EQ(lines(run(QStringLiteral("TFmDeptInutDtl"), f)[0], cols("deptid")), expect({"01", "0101", "02", "03"}));

    // The maker (a return's employee); the store-room narrows direct issues only.
    f = period();
    // M1 made R1 and Q1 and is S1's employee. R3's 32 and M2's issues therefore vanish: 01 keeps
    // 780 and −24, and 02 keeps 55.
    f.maker = QStringLiteral("M1");
    f.onlyActive = true;
    EXPECT_EQ(lines(run(QStringLiteral("TFmDeptInutDtl"), f)[0], columns), expect({"01|780|0|-24|0|-24", "02|0|0|55|0|55"}));
    f = period();
    // Store 0101 removes Q1 (qDeptid 01) but keeps Q2 (qDeptid 0101). Receipts and issues from 01
    // remain, so 02 drops to 200 while 03 still shows 42.
    f.store = {QStringLiteral("0101"), false};
    f.onlyActive = true;
    EXPECT_EQ(lines(run(QStringLiteral("TFmDeptInutDtl"), f)[0], columns),
              expect({"01|812|0|-24|0|-24", "0101|180|0|0|0|0", "02|0|200|0|0|200", "03|0|85|0|42|127"}));

    // An end date before the start is refused with this message instead of yielding empty pages.
    f.to = QDate(2024, 2, 1);
    try {
        run(QStringLiteral("TFmDeptInutDtl"), f);
        ADD_FAILURE() << "reversed dates accepted";
    } catch (const Refusal &r) {
        EXPECT_EQ(r.message(), QStringLiteral("查询的结束日期不能小于开始日期"));
    }
}

TEST_P(AnalysisTest, SupplierFiguresAreReceiptsPlusDirectIssuesMinusReturns)
{
    AnalysisFilter f = period();
    // One row per bill, with S1 negated at its bill amount. The direct issues Q1 and Q2 carry
    // their receiving department in Deptid.
    AnalysisPages pages = run(QStringLiteral("TFmStatDrGoodsByProv"), f);
    EXPECT_EQ(lines(pages[0], cols("FDate,BillNo,InoutId,Deptid,ProvNo,Qty,Amount")),
              expect({"03-01|R1|4|01|P1|130|780", "03-03|R2|4|0101|P2|60|180", "03-12|Q1|7|02|P1|10|55", "03-20|S1|32|01|P1|-2|-24",
                      "04-02|R3|4|01|P2|10|32", "04-08|Q2|7|03|P2|12|42"}));
    // Supplier and inoutId together leave only the return S1.
    f.provNo = QStringLiteral("P1");
    f.inoutId = 32;
    EXPECT_EQ(lines(run(QStringLiteral("TFmStatDrGoodsByProv"), f)[0], cols("BillNo")), expect({"S1"}));

    f = period();
    pages = run(QStringLiteral("TfmGoodsoutbyProv"), f);
    ASSERT_EQ(pages.size(), 2);
    // Per supplier, a is receipts, b direct issues, c = a + b, d returns and e = c − d. For P1:
    // 130 + 10 = 140 kg and 780 + 55 = 835, less 2 and 24, gives 138 and 811. P2's receipts are
    // R2's 180 + R3's 32 = 212.
    const QStringList figures = cols("aQty,aAmt,bQty,bAmt,cQty,cAmt,dQty,dAmt,eQty,eAmt");
    EXPECT_EQ(lines(pages[0], QStringList{QStringLiteral("ProvNo")} + figures),
              expect({"P1|130|780|10|55|140|835|2|24|138|811", "P2|70|212|12|42|82|254|0|0|82|254"}));
    // By department the split is the same: 01 receives R1 and R3 (140 kg, 812) and bears S1,
    // ending at 138 and 788.
    EXPECT_EQ(lines(pages[1], QStringList{QStringLiteral("Deptid")} + figures),
              expect({"01|140|812|0|0|140|812|2|24|138|788", "0101|60|180|0|0|60|180|0|0|60|180", "02|0|0|10|55|10|55|0|0|10|55",
                      "03|0|0|12|42|12|42|0|0|12|42"}));

    pages = run(QStringLiteral("TFmStatProvAnalyse"), f);
    ASSERT_EQ(pages.size(), 3);
    // For P1, Amount = inAmt + qumAmt − rtnAmt = 780 + 55 − 24 = 811, and Qty = 130 + 10 − 2.
    EXPECT_EQ(lines(pages[0], cols("ProvNo,inAmt,qumAmt,rtnAmt,Qty,Amount")), expect({"P1|780|55|24|138|811", "P2|212|42|0|82|254"}));
    f.kind = {QStringLiteral("0102"), false}; // categories always by prefix here
    f.level = 6;
    // Category 0102 takes in G1 and G2 (filed under 010203), so P1 totals 500 + 200 + 55 − 24 =
    // 731, and P2, which has only G3, disappears. At level 6, G1 gives 100 + 10 kg and 555, and G2
    // gives 20 − 2 kg and 200 − 24 = 176.
    pages = run(QStringLiteral("TFmStatProvAnalyse"), f);
    EXPECT_EQ(lines(pages[0], cols("ProvNo,Amount")), expect({"P1|731"}));
    EXPECT_EQ(lines(pages[2], cols("ProvNo,KindId,Qty,Amount")), expect({"P1|0102|110|555", "P1|010203|18|176"}));
}

TEST_P(AnalysisTest, DirectIssuesWithReturnsByPageAndKind)
{
    AnalysisFilter f = period();
    f.level = 4;
    AnalysisPages pages = run(QStringLiteral("TFmGoodsQumAly"), f);
    ASSERT_EQ(pages.size(), 4);
    // Direct issues and supplier returns together: S1 counts under store 01 as −2 and −24, beside
    // Q1 and Q2 under their receiving departments.
    EXPECT_EQ(lines(pages[0], cols("ProvNo,Deptid,Qty,Amount")), expect({"P1|01|-2|-24", "P1|02|10|55", "P2|03|12|42"}));
    EXPECT_EQ(lines(pages[1], cols("BillNo,Goodsid,Qty,Price,Amount")), expect({"Q1|G1|10|5.5|55", "S1|G2|-2|12|-24", "Q2|G3|12|3.5|42"}));
    // At level 4, Q1's G1 (0102) and S1's G2 (010203) merge: 10 − 2 = 8 kg and 55 − 24 = 31.
    EXPECT_EQ(lines(pages[2], cols("ProvNo,KindId,Qty,Amount")), expect({"P1|0102|8|31", "P2|0201|12|42"}));
    EXPECT_EQ(lines(pages[3], cols("ProvNo,Deptid,Goodsid,Qty,Amount")), expect({"P1|01|G2|-2|-24", "P1|02|G1|10|55", "P2|03|G3|12|42"}));
    // Qid 1 keeps Q1 and drops S1, whose header sets no Qid.
    f.qid = 1;
    EXPECT_EQ(lines(run(QStringLiteral("TFmGoodsQumAly"), f)[0], cols("ProvNo,Deptid,Amount")), expect({"P1|02|55"}));
}

TEST_P(AnalysisTest, GroupStatisticsOfReceiptsIssuesAndTransfers)
{
    AnalysisFilter f = period();
    AnalysisPages pages = run(QStringLiteral("TFmStockinGroupAly"), f);
    // iCount is 1 for each single bill line. R3 and R2 both fall under P2 but in different
    // store-rooms.
    EXPECT_EQ(lines(pages[0], cols("ProvNo,InoutId,Deptid,Goodsid,iCount,Qty,Amount")),
              expect({"P1|4|01|G1|1|100|500", "P1|4|01|G2|1|20|200", "P1|4|01|G4|1|10|80", "P2|4|01|G3|1|10|32",
                      "P2|4|0101|G3|1|60|180"}));
    // The categories here are cut to two characters: P1's three lines fall under 01, and P2's two
    // G3 lines fall under 02.
    EXPECT_EQ(lines(pages[1], cols("ProvNo,KindId,iCount,Qty,Amount")), expect({"P1|01|3|130|780", "P2|02|2|70|212"}));

    pages = run(QStringLiteral("TFmStockoutGroupAly"), f);
    // Unlike TFmDeptDrawAly, this analysis includes kind 30 (O3), with amounts at cost.
    EXPECT_EQ(lines(pages[0], cols("Deptid,InoutId,EmpNo,AccDeptid,Goodsid,iCount,Qty,Amount")),
              expect({"01|29|E1|02|G1|1|30|150", "01|29|E1|02|G2|1|5|50", "01|30|E2|03|G1|1|5|25", "0101|29|E2|03|G3|1|20|60"}));
    f.store = {QStringLiteral("01"), false};
    f.inoutId = 29;
    // Exact store 01 with kind 29 leaves O1's two lines: 30 + 5 kg and 150 + 50.
    EXPECT_EQ(lines(run(QStringLiteral("TFmStockoutGroupAly"), f)[1], cols("Deptid,KindId,iCount,Qty,Amount")),
              expect({"01|01|2|35|200"}));

    f = period();
    f.level = 4;
    pages = run(QStringLiteral("TFmStockMvinout"), f);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(lines(pages[0], cols("OutDeptId,InDeptid,Goodsid,iCount,Qty,Amount")), expect({"01|0101|G4|1|4|32"}));
    EXPECT_EQ(lines(pages[1], cols("OutDeptId,InDeptid,KindId,Qty")), expect({"01|0101|01|4"})); // G4, filed at level 2, keeps its own category
    f.inStore = {QStringLiteral("02"), false};
    // No transfer went into department 02, so the third page is empty.
    EXPECT_TRUE(run(QStringLiteral("TFmStockMvinout"), f)[2].rows.isEmpty());
}

TEST_P(AnalysisTest, TheMovementLedgerCountsWholeDays)
{
    AnalysisFilter f = period();
    f.to = QDate(2024, 3, 31);
    // Ending on 31 March leaves out every April bill.
    AnalysisPages pages = run(QStringLiteral("TFmStatGoodsinoutDtl"), f);
    ASSERT_EQ(pages.size(), 3);
    // R1 was booked at midnight of the first day: it is in.
    EXPECT_EQ(lines(pages[0], cols("pBillNo,Deptid,InoutId,Goodsid,inQty,inAmt")),
              expect({"R1|01|4|G1|100|500", "R1|01|4|G2|20|200", "R1|01|4|G4|10|80", "R2|0101|4|G3|60|180",
                      "T1|0101|5|G4|4|32", "B1|01|8|G1|3|15", "K1|01|2|G5|2|2"}));
    // Out rows show both the bill amount and the cost: S1 went out at 24 but cost 20. T1 leaves 01
    // with no receiving department, and K1 loses 1 kg of G1 at 5. Q1 appears on neither page.
    EXPECT_EQ(lines(pages[1], cols("pBillNo,InoutId,Goodsid,AccDeptid,outQty,outAmt,outCostAmt")),
              expect({"O1|29|G1|02|30|150|150", "O1|29|G2|02|5|50|50", "T1|25|G4||4|32|32", "S1|32|G2||2|24|20",
                      "K1|21|G1||1|5|5"}));
    f.amountDiffers = true;
    f.store = {QStringLiteral("01"), false};
    // amountDiffers keeps only out rows whose outAmt and outCostAmt differ, which here is S1. The
    // stock page for store 01 holds G1 72 = 100 − 30 + 3 − 1 (360 at 5 each), G2 13 = 20 − 5 − 2,
    // and G4 6 = 10 − 4.
    pages = run(QStringLiteral("TFmStatGoodsinoutDtl"), f);
    EXPECT_EQ(lines(pages[1], cols("pBillNo")), expect({"S1"}));
    // Stock at the end of March in store-room 01 only.
    EXPECT_EQ(lines(pages[2], cols("Deptid,Goodsid,Qty,Amount")),
              expect({"01|G1|72|360", "01|G2|13|130", "01|G4|6|48", "01|G5|2|2"}));
}

TEST_P(AnalysisTest, UnissuedStockAndLimits)
{
    AnalysisFilter f;
    // now fixes the reference time. With months = 1, G1 and G3, which went out on 6 and 5 April,
    // are not listed. G4 in 0101 is T1's 4 kg.
    f.now = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    f.months = 1; // nothing went out of G2 and G4 since 2 April, nothing ever of G5
    EXPECT_EQ(lines(run(QStringLiteral("TFmQryUnStock"), f)[0], cols("Goodsid,Deptid,Qty,Amount")),
              expect({"G2|01|13|130", "G4|01|6|48", "G4|0101|4|32", "G5|01|2|2"}));
    // Store 0101 holds only G4 from T1 and G3, which went out.
    f.store = {QStringLiteral("0101"), false};
    EXPECT_EQ(lines(run(QStringLiteral("TFmQryUnStock"), f)[0], cols("Goodsid")), expect({"G4"}));
    // Three months back reaches O1, S1 and T1 in March, so only G5, which was never issued, stays.
    f.months = 3;
    f.store = {};
    EXPECT_EQ(lines(run(QStringLiteral("TFmQryUnStock"), f)[0], cols("Goodsid")), expect({"G5"}));
    // A span of zero months is refused.
    f.months = 0;
    EXPECT_THROW(run(QStringLiteral("TFmQryUnStock"), f), Refusal);

    // Lot by lot against the goods' limits; G6's emptied position shows once.
    const AnalysisPages pages = run(QStringLiteral("TFmStatGoodsOverLoad"), AnalysisFilter{});
    // R1's lot of G1 is 100 − 30 − 1 − 5 = 64 kg, above its maximum of 50. G4, G5 and G6, with
    // maximum 0, are not listed.
    EXPECT_EQ(lines(pages[0], cols("Deptid,Goodsid,GoodsQty,MaxStock")), expect({"01|G1|64|50"}));
    // One row per lot below the minimum. G3 in 0101 shows R2's remaining 40 and B2's returned 2
    // separately, and G6 sits at 0 after O0.
    EXPECT_EQ(lines(pages[1], cols("Deptid,Goodsid,GoodsQty,MinStock")),
              expect({"01|G5|2|5", "01|G2|13|15", "01|G6|0|2", "01|G3|10|50", "0101|G3|40|50", "0101|G3|2|50"}));
}

TEST_P(AnalysisTest, ReorderOrdersUpToTheMaximumFromTheKnownSupplier)
{
    const QDateTime now(QDate(2024, 5, 6), QTime(10, 0));
    Reorder reorder(db());
    // G2 is filled to its maximum: 40 − 13 = 27. G3 becomes 100 − 10 = 90 in 01 and 100 − 42 = 58
    // in 0101. G6, with maximum 0, gets its minimum of 2. G3 is priced at P2's quote of 3.3 rather
    // than R3's 3.2.
    const Reorder::Plan plan = reorder.plan(AnalysisFilter{}, now);
    QStringList planned;
    for (const Reorder::Line &l : plan.lines)
        planned << QStringLiteral("%1|%2|%3|%4|%5").arg(l.provNo, l.deptId, l.goodsId, l.qty.toString(), l.price.toString());
    // G2 and G6 from their last receipts (P1), G3 from its quote (P2); G1 and
    // G4 are above their minimum; G5 came from a stocktake: no supplier.
    EXPECT_EQ(planned, expect({"P1|01|G2|27|10", "P2|01|G3|90|3.3", "P1|01|G6|2|20", "P2|0101|G3|58|3.3"}));
    ASSERT_EQ(plan.withoutSupplier.size(), 1);
    EXPECT_EQ(plan.withoutSupplier[0].goodsId, QStringLiteral("G5"));

    const QStringList orders = reorder.createOrders(plan, QStringLiteral("admin"), now);
    // One order per supplier and store-room: P1/01 with G2 and G6, then P2/01 and P2/0101.
    ASSERT_EQ(orders.size(), 3);
    QStringList written;
    for (const Row &r : db().select(QStringLiteral("select p.ProvNo, p.Deptid, p.bTrans, p.GoodsQty, p.GoodsAmt, d.Goodsid, d.Qty, d.Amount "
                                                   "from PurChase p join purchaseDtl d on d.BillNo = p.BillNo "
                                                   "order by p.ProvNo, p.Deptid, d.ItemNo")))
        written << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                       .arg(r.text(QStringLiteral("ProvNo")), r.text(QStringLiteral("Deptid")), r.text(QStringLiteral("bTrans")),
                            r.decimal(QStringLiteral("GoodsQty")).rounded(4).toString(),
                            r.decimal(QStringLiteral("GoodsAmt")).rounded(4).toString(), r.text(QStringLiteral("Goodsid")),
                            r.decimal(QStringLiteral("Qty")).rounded(4).toString(),
                            r.decimal(QStringLiteral("Amount")).rounded(4).toString());
    // Header totals sum the lines: P1/01 holds 27 + 2 = 29 kg and 270 + 40 = 310. For P2/0101, 58
    // × 3.3 = 191.4.
    EXPECT_EQ(written, expect({"P1|01|0|29|310|G2|27|270", "P1|01|0|29|310|G6|2|40", "P2|01|0|90|297|G3|90|297",
                               "P2|0101|0|58|191.4|G3|58|191.4"}));
    // Filled up, nothing is left to order.
    db().exec(QStringLiteral("update Goods set MinStock = 0"));
    // With every minimum at 0, no stock is below its minimum, not even G6 at 0.
    EXPECT_TRUE(reorder.plan(AnalysisFilter{}, now).lines.isEmpty());
}

TEST_P(AnalysisTest, TheCatalogueReadsCommandLines)
{
    // The name lookup ignores letter case.
    const AnalysisEntry *e = findAnalysis(QStringLiteral("tfmdeptdrawtwo"));
    ASSERT_NE(e, nullptr);
    const AnalysisFilter f = parseAnalysisArguments(
        *e, {QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"), QStringLiteral("2024-04-30"),
             QStringLiteral("--flows"), QStringLiteral("issue,dept-return"), QStringLiteral("--bill-price"),
             QStringLiteral("--store"), QStringLiteral("01"), QStringLiteral("--store-sub"), QStringLiteral("--level"),
             QStringLiteral("4")});
    // --flows names map to flow bits, --bill-price clears atCost, and --store-sub turns on the
    // prefix match for --store.
    EXPECT_EQ(f.flows, unsigned(FlowIssue | FlowDeptReturn));
    EXPECT_FALSE(f.atCost);
    EXPECT_TRUE(f.store.prefix);
    EXPECT_EQ(f.level, 4);
    // Besides the two commented cases, a date not written as yyyy-MM-dd, level 3 and an unknown
    // flow name are refused.
    const QList<QStringList> refused{
        {QStringLiteral("--from"), QStringLiteral("2024-03-01")},                       // no end date
        {QStringLiteral("--from"), QStringLiteral("2024-3-1"), QStringLiteral("--to"), QStringLiteral("2024-04-30")},
        {QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"), QStringLiteral("2024-04-30"),
         QStringLiteral("--months"), QStringLiteral("3")},                               // not an option of this one
        {QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"), QStringLiteral("2024-04-30"),
         QStringLiteral("--level"), QStringLiteral("3")},
        {QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"), QStringLiteral("2024-04-30"),
         QStringLiteral("--flows"), QStringLiteral("issue,gift")}};
    for (const QStringList &args : refused)
        EXPECT_THROW(parseAnalysisArguments(*e, args), Refusal) << args.join(u' ').toStdString();
    // Filter text is bound, never part of the statement.
    AnalysisFilter odd = period();
    odd.provNo = QStringLiteral("P1' or '1'='1");
    odd.dept = {QStringLiteral("0%"), true};
    // Both odd values are taken as plain text, so no supplier or department matches and the page
    // is empty.
    EXPECT_TRUE(e->run(db(), odd)[0].rows.isEmpty());
}

STOREROOM_ALL_BACKENDS(AnalysisTest);

} // namespace
