/*
 * Tests the month-end closing, stock-lot query, lot revaluation and repair windows of the stock
 * module. Each TEST_P builds a TestDb and a StockFixture, then posts and audits bills through
 * StockEngine. It logs in with enter(), opens a window by its package key with open(), then drives
 * the window's actions and checks the scripted messages and the table contents. The LedgerTest
 * helpers turn results into comparable text: column() for a dataset field, monthRows() for a
 * period's balances, rowsAfterClosed() for trial rows and lotOf() for a bill's lot. Dialog answers
 * are queued with answer() or scripted->inputs before the action that reads them is triggered.
 */
#include "BillWindowTest.h"
#include "CommonDialogs.h"
#include "DataSet.h"
#include "EngineFixture.h"
#include "FormRegistry.h"
#include "FrameworkForms.h"
#include "GoodsStockForm.h"
#include "Interaction.h"
#include "MainWindow.h"
#include "MonthFootForm.h"
#include "RepairDbForm.h"
#include "ShellTestSupport.h"
#include "StockForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Module ids that enter() grants to the operator before login; without these grants the three
// windows' actions would not be enabled.
constexpr int kGoodsStockModule = 210;
constexpr int kMonthFootModule = 211;
constexpr int kRepairModule = 212;

// Fixture shared by the ledger tests; it inherits login, grant, answer, refusalOf and the scripted
// dialog recorder from BillWindowTest.
class LedgerTest : public BillWindowTest {
protected:
    // The stock books of the engine fixture, the operator logged in through
    // the main window with every right on the three windows.
    std::unique_ptr<TfmMain> enter(TestDb &t, StockFixture &fx)
    {
        (void)fx;
        // Grants go in before login() so the logged-in session already carries them when a window
        // is opened.
        for (int module : {kGoodsStockModule, kMonthFootModule, kRepairModule}) grant(t, module, 65535);
        return login(t, {}, false);
    }
    // Opens a window through the main window's package loader and returns the first MDI child of
    // the requested type, or null if none was created.
    template <typename Form>
    static QPointer<Form> open(TfmMain &w, const char *key)
    {
        // The second argument is passed as false, the same value enter() passes to login().
        w.runbpl(QString::fromLatin1(key), false);
        // Posted events are flushed so that the sub-window created by runbpl is in the MDI list
        // before it is searched.
        processPosted();
        // Returning a QPointer lets a test assert that the window is gone once it has closed
        // itself, as with EXPECT_FALSE(form).
        for (QMdiSubWindow *sub : w.mdiArea()->subWindowList())
            if (auto *form = qobject_cast<Form *>(sub->widget())) return form;
        return nullptr;
    }
    // Joins the display text of one field over every row with commas, for example
    // "2.0000,1.0000,3.0000,5.0000" for lot prices; an empty dataset gives an empty string.
    static QString column(const DataSet &ds, const QString &field)
    {
        QStringList out;
        // displayText uses the dataset's own formatting, which is why quantities come back as
        // "6.00" and prices as "2.0000".
        for (int r = 0; r < ds.rowCount(); ++r) out << ds.displayText(r, ds.fieldIndex(field));
        return out.join(u',');
    }
    // Balances of a period as comparable text (without the row number).
    static QString monthRows(TestDb &t, const QString &period)
    {
        QStringList out;
        // Rows are ordered by store-room, goods and unit, so the joined text is stable across
        // backends whatever order they store rows in.
        for (const Row &r : t->select(QStringLiteral("select Deptid, Goodsid, Unit, Price, QcQty, QcAmount, InQty, inAmount, OutQty, "
                                                     "OutAmount, QmQty, QmAmount from MonthGoods where YearMth = ? "
                                                     "order by Deptid, Goodsid, Unit"),
                                      {period})) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i)
                cells << (i < 3 ? r.value(i).toString() : Decimal::fromVariant(r.value(i)).rounded(4).toString(-1));
            out << cells.join(u' ');
        }
        // Cells are joined by spaces and rows by semicolons; a period with no rows gives an empty
        // string.
        return out.join(u';');
    }
    // Counts balance rows dated after the last closed period, which only a trial closing can leave
    // behind; yyyyMM strings compare in date order as text.
    static int rowsAfterClosed(TestDb &t)
    {
        const QString closed = t->scalar(QStringLiteral("select YearMth from sysSetting")).toString();
        return t->scalar(QStringLiteral("select count(*) from MonthGoods where YearMth > ?"), {closed}).toInt();
    }
    // Finds the lot created by a receipt bill by joining the lot table to the journal row that
    // names the bill; the tests use it on bills that each make one lot.
    static qlonglong lotOf(TestDb &t, const QString &billNo)
    {
        return t->scalar(QStringLiteral("select s.stkno from GoodsStock s join GoodsInout g on g.gdsinno = s.gdsinno "
                                        "where g.pBillNo = ?"),
                         {billNo})
            .toLongLong();
    }
};

// Fixed frame placed around the list of bills that block a closing; tests build the full message
// as head, listing lines, tail.
const QString kListHead = QStringLiteral(
    "注   意 :\r有以下单据没有审核或过帐,请处理后再做月结,系统只列出前十条数据,您可以按CTRL+C \r把当前信息拷贝下来 :\r\r"
    "========================================================\r");
const QString kListTail = QStringLiteral("\r========================================================");

} // namespace

// Checks how the next period to close is derived from the last closed one and the start date.
TEST(LedgerPeriodTest, NextPeriodFollowsTheLastClosedOne)
{
    struct Case {
        const char *closed;
        QDateTime start;
        const char *next;
    };
    // Row one: nothing closed yet, so the start date's month 202005 comes next. Row two: a closed
    // December rolls over to January of the next year. Row three: a closed period takes precedence
    // over a start date that is earlier. Row four: with neither value the result is empty.
    const Case cases[] = {
        {"", at(2020, 5, 17), "202005"},
        {"202012", at(2020, 5, 17), "202101"},
        {"202004", at(2020, 1, 1), "202005"},
        {"", QDateTime(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFmMonthFoot::nextPeriodOf(QString::fromLatin1(c.closed), c.start), QString::fromLatin1(c.next)) << c.closed;
}

// Walks one store-room through trial runs, blocked closings, two closings, a refused and an
// accepted reopening, and a second trial run.
TEST_P(LedgerTest, ClosingReopeningAndTrialRows)
{
    TestDb t(backend());
    StockFixture fx(t.db(), 0, QDate(2020, 5, 1));
    auto w = enter(t, fx);
    StockEngine &e = fx.engine();
    // Receipts on the last day of May and the first of June.
    fx.receipt(QStringLiteral("R1"), at(2020, 5, 31, 23, 0), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}});
    // The June receipt is audited too, so the May balance can show that it is left out.
    fx.receipt(QStringLiteral("R2"), at(2020, 6, 1, 8, 0), QStringLiteral("01"), {{QStringLiteral("A"), 5, 3}});
    e.auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    e.auditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
    // The issue comes after the receipt it draws on (an issue sees only lots received by its date).
    fx.issue(QStringLiteral("S1"), at(2020, 5, 31, 23, 30), QStringLiteral("01"), {{QStringLiteral("A"), 4, 0}});
    // The return dated 21 May is left unaudited on purpose; it is one of the two bills that later
    // block the May closing.
    fx.departmentReturn(QStringLiteral("B1"), at(2020, 5, 21), QStringLiteral("01"), {{QStringLiteral("A"), 1, 2}});

    QPointer<TFmMonthFoot> form = open<TFmMonthFoot>(*w, "stockmgr.bpl;TFmMonthFoot");
    ASSERT_TRUE(form);
    EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在进入月结系统...")));
    EXPECT_EQ(form->nextPeriod(), QStringLiteral("202005"));
    // Nothing has been closed yet, so the list of closed periods is empty.
    EXPECT_EQ(form->CbYearMth->count(), 0);
    EXPECT_TRUE(form->ActUnMonthFoot->isEnabled());

    // A trial before the first closing leaves nothing behind once the window closes.
    form->ActTrial->trigger();
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    // The trial writes real MonthGoods rows for 202005; the single row shown is store-room 01,
    // goods A.
    EXPECT_GT(t->scalar(QStringLiteral("select count(*) from MonthGoods where YearMth = '202005'")).toInt(), 0);
    EXPECT_EQ(form->AdsQueryData->rowCount(), 1);
    form->ActExit->trigger();
    processPosted();
    EXPECT_FALSE(form);
    // Closing the window removes the trial rows, so the table is empty again.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from MonthGoods")).toInt(), 0);

    // The unaudited stock-out and department return both block, newest first.
    form = open<TFmMonthFoot>(*w, "stockmgr.bpl;TFmMonthFoot");
    ASSERT_TRUE(form);
    scripted->clear();
    form->ActMonthFoot->trigger();
    // The listing runs newest first: the 31 May issue comes before the 21 May return.
    EXPECT_EQ(scripted->lastMessage(), kListHead + QStringLiteral("2020-05-31  出库单号: [S1]没有审核...\r")
                                           + QStringLiteral("2020-05-21  退回单号: [B1]没有审核...\r") + kListTail);
    EXPECT_TRUE(t->scalar(QStringLiteral("select YearMth from sysSetting")).isNull());

    e.auditStockOutBill(QStringLiteral("S1"), QStringLiteral("admin"));
    // With the return still open the window asks nothing and closes nothing.
    scripted->clear();
    // The yes answer is queued to show that a blocked closing never asks for confirmation; the
    // queued answer goes unused.
    answer({MrYes});
    form->ActMonthFoot->trigger();
    EXPECT_EQ(scripted->lastMessage(), kListHead + QStringLiteral("2020-05-21  退回单号: [B1]没有审核...\r") + kListTail);
    EXPECT_TRUE(t->scalar(QStringLiteral("select YearMth from sysSetting")).isNull());
    // The return is deleted rather than audited, which takes away the last blocking bill.
    t->exec(QStringLiteral("delete from StockBackDtl where BillNo = 'B1'"));
    t->exec(QStringLiteral("delete from StockBack where BillNo = 'B1'"));
    scripted->clear();
    answer({MrNo});
    form->ActMonthFoot->trigger();
    // A no to the confirmation leaves the closed period unset.
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("确定要做202005月结吗?")));
    EXPECT_TRUE(t->scalar(QStringLiteral("select YearMth from sysSetting")).isNull());
    answer({MrYes});
    form->ActMonthFoot->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("202005月结成功!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select YearMth from sysSetting")).toString(), QStringLiteral("202005"));
    // The last-day receipt counts in May, the first-of-June one does not.
    EXPECT_EQ(monthRows(t, QStringLiteral("202005")), QStringLiteral("01 A kg 2 0 0 10 20 4 8 6 12"));
    EXPECT_EQ(form->nextPeriod(), QStringLiteral("202006"));
    // After a closing the selected period in the list is the one just closed.
    EXPECT_EQ(form->selectedPeriod(), QStringLiteral("202005"));
    EXPECT_EQ(column(*form->AdsQueryData, QStringLiteral("QmQty")), QStringLiteral("6.00"));

    // Bills of the closed month can be neither audited nor un-audited.
    fx.receipt(QStringLiteral("R3"), at(2020, 5, 15), QStringLiteral("01"), {{QStringLiteral("B"), 1, 1}});
    // Auditing a bill dated in closed May is refused; the message mentions the closing.
    EXPECT_TRUE(refusalOf([&] { e.auditInStockBill(QStringLiteral("R3"), QStringLiteral("admin")); }).contains(QStringLiteral("月结")));
    EXPECT_TRUE(refusalOf([&] { e.unAuditOutStockBill(QStringLiteral("S1"), QStringLiteral("admin")); }).contains(QStringLiteral("月结")));
    // R3 is removed so that it cannot count as an unaudited bill when June is closed.
    t->exec(QStringLiteral("delete from StockInDtl where BillNo = 'R3'"));
    t->exec(QStringLiteral("delete from StockIn where BillNo = 'R3'"));

    answer({MrYes});
    form->ActMonthFoot->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("202006月结成功!"));
    const QString june = monthRows(t, QStringLiteral("202006"));
    // June opens with May's 6 worth 12, receives 5 worth 15 and closes at 11 worth 27; the average
    // price 27/11 is printed as 2.4545.
    EXPECT_EQ(june, QStringLiteral("01 A kg 2.4545 6 12 5 15 0 0 11 27"));
    EXPECT_EQ(form->nextPeriod(), QStringLiteral("202007"));
    EXPECT_EQ(form->CbYearMth->count(), 2);

    // Only the last closed period can be re-opened.
    scripted->clear();
    // The list runs newest first, so index 1 holds 202005, which is not the last closed period.
    form->CbYearMth->setCurrentIndex(1);
    form->ActUnMonthFoot->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请从最后一个月开始反月结!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select YearMth from sysSetting")).toString(), QStringLiteral("202006"));

    // Re-open June and close it again: the same balances.
    form->CbYearMth->setCurrentIndex(0);
    answer({MrYes});
    form->ActUnMonthFoot->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("反月结成功!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select YearMth from sysSetting")).toString(), QStringLiteral("202005"));
    // Reopening June removes its balance rows and moves the closed period back to 202005.
    EXPECT_EQ(monthRows(t, QStringLiteral("202006")), QString());
    EXPECT_EQ(form->nextPeriod(), QStringLiteral("202006"));
    answer({MrYes});
    form->ActMonthFoot->trigger();
    // Closing June again must give exactly the same text as the first time.
    EXPECT_EQ(monthRows(t, QStringLiteral("202006")), june);
    EXPECT_TRUE(e.invariantViolations().isEmpty()) << e.invariantViolations().join(u'\n').toStdString();

    // A trial closing of July disappears with the window.
    form->ActTrial->trigger();
    EXPECT_EQ(form->AdsQueryData->rowCount(), 1);
    // The July trial leaves exactly one row beyond the last closed period.
    EXPECT_EQ(rowsAfterClosed(t), 1);
    form->ActExit->trigger();
    processPosted();
    EXPECT_EQ(rowsAfterClosed(t), 0);
    // Exiting removes only the trial rows; June's closed balances stay as they were.
    EXPECT_EQ(monthRows(t, QStringLiteral("202006")), june);
}

// Checks which bill dates fall inside a period under different closing days, and how the blocking
// list is capped and ordered.
TEST_P(LedgerTest, UnauditedBillsAreLookedForInThePeriodsOwnBounds)
{
    TestDb t(backend());
    StockFixture fx(t.db(), 0, QDate(2020, 1, 1));
    auto w = enter(t, fx);
    QPointer<TFmMonthFoot> form = open<TFmMonthFoot>(*w, "stockmgr.bpl;TFmMonthFoot");
    ASSERT_TRUE(form);
    struct Case {
        // Zero means calendar months. Any other value is the day that ends a period, so with 25
        // the period 202005 runs from 26 April through 25 May.
        int closingDay;
        const char *period;
        QDateTime billDate;
        bool blocks;
    };
    const Case cases[] = {
        {0, "202005", at(2020, 5, 1, 0, 0), true},
        {0, "202005", at(2020, 5, 31, 23, 59), true},
        {0, "202005", at(2020, 6, 1, 0, 0), false},
        {0, "202005", at(2020, 4, 30, 23, 59), false},
        {25, "202005", at(2020, 4, 26, 0, 0), true},
        {25, "202005", at(2020, 5, 25, 23, 0), true},
        {25, "202005", at(2020, 5, 26, 0, 0), false},
        // April has no 31st: its last day closes it.
        {31, "202004", at(2020, 4, 30, 12, 0), true},
        {31, "202004", at(2020, 5, 1, 0, 0), false},
        {31, "202003", at(2020, 3, 1, 0, 0), true},
        {31, "202003", at(2020, 2, 29, 12, 0), false},
    };
    for (const Case &c : cases) {
        // Bills from the previous case are deleted first, so each case sees only its own issue.
        t->exec(QStringLiteral("delete from StockOutDtl"));
        t->exec(QStringLiteral("delete from StockOut"));
        fx.setClosingDay(c.closingDay);
        fx.issue(QStringLiteral("S1"), c.billDate, QStringLiteral("01"), {{QStringLiteral("A"), 1, 0}});
        const TFmMonthFoot::BillCheck check = form->checkBills(QString::fromLatin1(c.period));
        // A non-empty period is never refused outright; it only passes or fails the bill check.
        EXPECT_TRUE(check.refusal.isEmpty());
        EXPECT_EQ(check.passed, !c.blocks) << c.closingDay << ' ' << c.period << ' ' << c.billDate.toString().toStdString();
    }

    // At most ten bills, the newest first.
    fx.setClosingDay(0);
    t->exec(QStringLiteral("delete from StockOutDtl"));
    t->exec(QStringLiteral("delete from StockOut"));
    // Twelve unaudited issues, one for each day from 1 to 12 May, numbered S01 to S12.
    for (int day = 1; day <= 12; ++day)
        fx.issue(QStringLiteral("S%1").arg(day, 2, 10, QLatin1Char('0')), at(2020, 5, day), QStringLiteral("01"),
                 {{QStringLiteral("A"), 1, 0}});
    const TFmMonthFoot::BillCheck many = form->checkBills(QStringLiteral("202005"));
    EXPECT_FALSE(many.passed);
    // Each listed bill ends with a carriage return, so ten returns means exactly ten lines.
    EXPECT_EQ(many.listing.count(u'\r'), 10);
    // The listing runs from S10 down to S01, so the first ten bills by number are kept and shown
    // newest first.
    EXPECT_TRUE(many.listing.startsWith(QStringLiteral("2020-05-10  出库单号: [S10]没有审核...\r")));
    EXPECT_TRUE(many.listing.endsWith(QStringLiteral("2020-05-01  出库单号: [S01]没有审核...\r")));
    // An empty period is refused with a message instead of being checked.
    EXPECT_EQ(form->checkBills(QString()).refusal, QStringLiteral("结帐年月不能为空."));
}

// Checks the lot list's ordering under both pricing modes, the zero-lot filter, each query
// condition and the category totals.
TEST_P(LedgerTest, LotListOrderConditionsAndCategorySums)
{
    TestDb t(backend());
    StockFixture fx(t.db(), 0, QDate(2020, 1, 1));
    // The category names begin with digits so that sorting by name gives a known order; 0101 is a
    // middle category under 01.
    t->exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values ('01', '2食品'), ('0101', '粮油'), ('02', '3饮料'), "
                           "('03', '1调料')"));
    t->exec(QStringLiteral("update Goods set GoodsKind = '0101', CName = '大米50%' where Goodsid = 'A'"));
    t->exec(QStringLiteral("update Goods set GoodsKind = '02', CName = '啤酒' where Goodsid = 'B'"));
    t->exec(QStringLiteral("update Goods set GoodsKind = '03', CName = '食盐' where Goodsid = 'C'"));
    StockEngine &e = fx.engine();
    fx.receipt(QStringLiteral("R1"), at(2020, 2, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}, {QStringLiteral("C"), 2, 1}});
    fx.receipt(QStringLiteral("R2"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 3}});
    fx.receipt(QStringLiteral("R3"), at(2020, 2, 15), QStringLiteral("02"), {{QStringLiteral("B"), 4, 5}});
    for (const char *bill : {"R1", "R2", "R3"}) e.auditInStockBill(QString::fromLatin1(bill), QStringLiteral("admin"));
    // Issuing both units of C leaves its lot at quantity 0, which the zero filter and the totals
    // below rely on.
    fx.issue(QStringLiteral("S1"), at(2020, 3, 2), QStringLiteral("01"), {{QStringLiteral("C"), 2, 0}});
    e.auditStockOutBill(QStringLiteral("S1"), QStringLiteral("admin"));
    auto w = enter(t, fx);

    QPointer<TFmGoodsStock> form = open<TFmGoodsStock>(*w, "stockmgr.bpl;TFmGoodsStock");
    ASSERT_TRUE(form);
    EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在进入库存记录查询系统...")));
    DataSet &lots = *form->AdsQueryData;
    DataSet &kinds = *form->AdsKinds;
    // Oldest first under first-in-first-out, by store-room.
    EXPECT_EQ(column(lots, QStringLiteral("Price")), QStringLiteral("2.0000,1.0000,3.0000,5.0000"));
    EXPECT_EQ(column(kinds, QStringLiteral("kindName")), QStringLiteral("1调料,2食品,3饮料"));
    // Goods A sits in 0101 but is totalled under top category 01 as 10 plus 10; C nets to 0 and B
    // is 4.
    EXPECT_EQ(column(kinds, QStringLiteral("Qty")), QStringLiteral("0.00,20.00,4.00"));
    EXPECT_TRUE(kinds.isNull(QStringLiteral("price"))) << "an empty average price for a quantity of 0";
    kinds.moveTo(1);
    // Row 1 is the 01 category: amounts 20 plus 30 over a quantity of 20 give an average price of
    // 2.5.
    EXPECT_EQ(kinds.decimal(QStringLiteral("price")), dec("2.5"));

    // Newest first under last-in-first-out.
    w->GetLogonInfo()->priceMode = 1;
    form->ActQueryData->trigger();
    EXPECT_EQ(column(lots, QStringLiteral("Price")), QStringLiteral("3.0000,1.0000,2.0000,5.0000"));

    // Zero lots leave the list, not the sums.
    form->ChkHideZero->setChecked(true);
    // The quantity-0 lot of C is dropped from the list, while the category rows stay at three.
    EXPECT_EQ(column(lots, QStringLiteral("Goodsid")), QStringLiteral("A,A,B"));
    EXPECT_EQ(kinds.rowCount(), 3);
    form->ChkHideZero->setChecked(false);

    struct Case {
        const char *name;
        const char *dept, *kind, *codes, *goodsName;
        const char *expected; // goods of the listed lots
    };
    // Each case sets all four filters, so no condition carries over from the case before. Category
    // matching is by prefix ("01" finds 0101, "1" finds nothing). Codes are a comma list matched
    // without regard to case, and text with quotes is treated as a literal code that matches
    // nothing. In names, % and _ are plain characters.
    const Case cases[] = {
        {"store-room", "02", "", "", "", "B"},
        {"category is a prefix", "", "01", "", "", "A,A"},
        {"category not anywhere", "", "1", "", "", ""},
        {"two codes with a leading comma", "", "", ",a,B", "", "A,A,B"},
        {"one code", "", "", "c,", "", "C"},
        {"codes are values", "", "", "A') or ('1'='1", "", ""},
        {"name with a percent sign", "", "", "", "米50%", "A,A"},
        {"percent is no wildcard", "", "", "", "%酒", ""},
        {"underscore is no wildcard", "", "", "", "_酒", ""},
        {"plain name part", "", "", "", "啤", "B"},
    };
    w->GetLogonInfo()->priceMode = 0;
    for (const Case &c : cases) {
        form->EdDeptid->setText(QString::fromUtf8(c.dept));
        form->EdKindId->setText(QString::fromUtf8(c.kind));
        form->EdGoodsId->setText(QString::fromUtf8(c.codes));
        form->EdGoodsName->setText(QString::fromUtf8(c.goodsName));
        // queryStock returns false if the query fails, which stops the test for that case.
        ASSERT_TRUE(form->queryStock()) << c.name;
        EXPECT_EQ(column(lots, QStringLiteral("Goodsid")), QString::fromLatin1(c.expected)) << c.name;
    }
    // Category sums by middle category.
    form->EdDeptid->clear();
    form->EdKindId->clear();
    form->EdGoodsId->clear();
    form->EdGoodsName->clear();
    // Index 1 groups by middle category; B and C have no middle category and fall together into a
    // single row.
    form->CbKindLevel->setCurrentIndex(1);
    ASSERT_EQ(kinds.rowCount(), 2) << "goods without a middle category form one row";
    ASSERT_TRUE(kinds.locate(QStringLiteral("kindName"), QStringLiteral("粮油")));
    EXPECT_EQ(kinds.decimal(QStringLiteral("Qty")), dec("20"));
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();

    // The store-room code is remembered between runs.
    form->EdDeptid->setText(QStringLiteral("02"));
    form->ActExit->trigger();
    processPosted();
    // The reopened window queries at once with the remembered filter, listing only B.
    form = open<TFmGoodsStock>(*w, "stockmgr.bpl;TFmGoodsStock");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->EdDeptid->text(), QStringLiteral("02"));
    EXPECT_EQ(column(*form->AdsQueryData, QStringLiteral("Goodsid")), QStringLiteral("B"));
    // The remembered code is cleared before the last exit so that the next run does not start out
    // filtered.
    form->EdDeptid->clear();
    form->ActExit->trigger();
    processPosted();
}

// Checks lot revaluation through the stock window: input handling, the journal and log entries it
// leaves, later issue costing, the right and closed-period refusals, and lot date changes.
TEST_P(LedgerTest, LotPriceAndDateChangesKeepTheBooksTrue)
{
    TestDb t(backend());
    StockFixture fx(t.db(), 0, QDate(2020, 1, 1));
    StockEngine &e = fx.engine();
    fx.receipt(QStringLiteral("R1"), at(2020, 2, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}});
    fx.receipt(QStringLiteral("R2"), at(2020, 3, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 3}});
    e.auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    e.auditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
    auto w = enter(t, fx);
    QPointer<TFmGoodsStock> form = open<TFmGoodsStock>(*w, "stockmgr.bpl;TFmGoodsStock");
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ActChangePrice->isEnabled());
    DataSet &lots = *form->AdsQueryData;
    const qlonglong first = lotOf(t, QStringLiteral("R1"));
    const qlonglong second = lotOf(t, QStringLiteral("R2"));

    const QString badPrefix = QStringLiteral("请输入正确的价格,不要留空格或其字非法字母,原始出错信息如下:\r");
    struct Case {
        const char *typed; // null: cancelled
        const qlonglong *lot;
        const char *message; // null: none; a trailing '*' compares the start only
        const char *lotAfter;
    };
    // Cases run in order on the same database, so a failed change must leave the lot as the case
    // before left it. "2.00001" counts as the same price as 2. Spaces inside a number and letters
    // fail parsing, and a negative price is refused by the engine with its own text.
    const Case cases[] = {
        {nullptr, &first, nullptr, "10@2=20"},
        {"2", &first, "单价相同,系统不接受修改操作!", "10@2=20"},
        {"2.00001", &first, "单价相同,系统不接受修改操作!", "10@2=20"},
        {"2 .5", &first, "*", "10@2=20"},
        {"abc", &first, "*", "10@2=20"},
        {"-1", &first, "改单价失败!,原始出错信息如下:\r单价不能为负数!", "10@2=20"},
        {"2.5", &first, "更新单价成功!", "10@2.5=25"},
        {"2.1", &second, "更新单价成功!", "10@2.1=21"},
    };
    for (const Case &c : cases) {
        scripted->clear();
        scripted->inputs.clear();
        // An empty input stands for a cancelled prompt, which ends the action with no message.
        scripted->inputs.enqueue(c.typed ? QString::fromLatin1(c.typed) : QString());
        // The action works on the current row, so the lot is located first.
        ASSERT_TRUE(lots.locate(QStringLiteral("stkno"), *c.lot));
        form->ActChangePrice->trigger();
        const QString message = c.message ? QString::fromUtf8(c.message) : QString();
        if (!c.message) EXPECT_TRUE(scripted->messages.isEmpty()) << c.typed;
        else if (message == QLatin1String("*")) EXPECT_TRUE(scripted->lastMessage().startsWith(badPrefix)) << c.typed;
        else EXPECT_EQ(scripted->lastMessage(), message) << c.typed;
        const auto lot = t->selectOne(QStringLiteral("select Qty, Price, Amount from GoodsStock where stkno = ?"), {*c.lot});
        EXPECT_EQ(QStringLiteral("%1@%2=%3").arg(lot->decimal(QStringLiteral("Qty")).toString(-1),
                                                 lot->decimal(QStringLiteral("Price")).toString(-1),
                                                 lot->decimal(QStringLiteral("Amount")).toString(-1)),
                  QString::fromLatin1(c.lotAfter))
            << c.typed;
    }
    // The journal took both value changes; every check of the engine agrees.
    EXPECT_TRUE(e.invariantViolations().isEmpty()) << e.invariantViolations().join(u'\n').toStdString();
    // Repair passes over both modes find nothing to mend after the revaluations.
    EXPECT_EQ(e.repairStock(0, 0).size(), 0);
    EXPECT_EQ(e.repairStock(0, 1).size(), 0);
    // Each accepted revaluation wrote one journal row with zero quantity under the bill number
    // REPAIR, so two changes give two rows.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsInout where pBillNo = 'REPAIR' and Qty = 0")).toInt(), 2);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from LogFile where Descs like '物品改库存单价%'")).toInt(), 2);
    // The revalued lot's receipt can no longer be taken back; issues still cost it right.
    EXPECT_FALSE(refusalOf([&] { e.unAuditInStockBill(QStringLiteral("R1"), QStringLiteral("admin")); }).isEmpty());
    fx.issue(QStringLiteral("S1"), at(2020, 4, 1), QStringLiteral("01"), {{QStringLiteral("A"), 12, 0}});
    e.auditStockOutBill(QStringLiteral("S1"), QStringLiteral("admin"));
    // First in, first out: the 12 issued take all of the first lot (now 25) and 2 of the second at
    // 2.1, leaving 8 at 2.1, which is 16.8.
    EXPECT_EQ(fx.stockAmount(QStringLiteral("01"), QStringLiteral("A")), dec("16.8"));
    e.unAuditOutStockBill(QStringLiteral("S1"), QStringLiteral("admin"));
    EXPECT_TRUE(e.invariantViolations().isEmpty()) << e.invariantViolations().join(u'\n').toStdString();

    // Neither without the special right nor in a closed period.
    EXPECT_TRUE(refusalOf([&] { e.changeLotPrice(first, dec("9"), QStringLiteral("clerk")); }).contains(QStringLiteral("权限")));
    // The closed period is set to the current month, so the check is made against today's date and
    // not the lot's date.
    const QString thisMonth = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    t->exec(QStringLiteral("update sysSetting set YearMth = ?"), {thisMonth});
    form->queryStock();
    lots.locate(QStringLiteral("stkno"), first);
    scripted->clear();
    scripted->inputs.enqueue(QStringLiteral("9"));
    form->ActChangePrice->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("改单价失败!,原始出错信息如下:\r当前日期所在的期间已经月结,不能更改库存单价!"));

    // Lot dates: a closed period refuses, an open one takes the bound date.
    t->exec(QStringLiteral("update sysSetting set YearMth = '202002'"));
    QDateTime picked;
    // Replaces the date dialog with one that returns the picked value and reports a confirm.
    // Picked is captured by reference, so each loop pass sees the new date.
    DialogRegistry::instance().add(DtlGetDate, [&picked](QVariantList &args) -> QVariant {
        args[0] = picked;
        return true;
    });
    struct DateCase {
        QDateTime date;
        const char *message;
        QDateTime stored;
    };
    // The period is closed through 202002, so a date at the end of February is refused and the lot
    // keeps 1 February; a March date is stored exactly as picked.
    const DateCase dates[] = {
        {at(2020, 2, 29, 23, 59), "日期[2020-02-29 23:59:00]所在的期间已经月结,不能调整库存日期!", at(2020, 2, 1)},
        {at(2020, 3, 5, 9, 30), "调整成功!", at(2020, 3, 5, 9, 30)},
    };
    for (const DateCase &d : dates) {
        picked = d.date;
        lots.locate(QStringLiteral("stkno"), first);
        const int row = lots.currentRow();
        scripted->clear();
        form->ActChangeDate->trigger();
        EXPECT_EQ(scripted->lastMessage(), QString::fromUtf8(d.message));
        // Refused or accepted, the change leaves the same row current in the lot list.
        EXPECT_EQ(lots.currentRow(), row);
        EXPECT_EQ(t->selectOne(QStringLiteral("select FDate from GoodsStock where stkno = ?"), {first})->dateTime(QStringLiteral("FDate")),
                  d.stored);
    }
    // The dialog override is removed so that later tests get the normal date dialog.
    DialogRegistry::instance().remove(DtlGetDate);
}

// Breaks one lot by hand, then checks that the repair window's checks find it and that its repair
// command clears it.
TEST_P(LedgerTest, RepairFindsAndMendsABrokenLot)
{
    TestDb t(backend());
    StockFixture fx(t.db(), 0, QDate(2020, 1, 1));
    StockEngine &e = fx.engine();
    fx.receipt(QStringLiteral("R1"), at(2020, 2, 1), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}});
    fx.receipt(QStringLiteral("R2"), at(2020, 2, 2), QStringLiteral("01"), {{QStringLiteral("B"), 3, 1}});
    e.auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
    e.auditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
    const qlonglong broken = lotOf(t, QStringLiteral("R1"));
    // A lot with quantity 0 but an amount of 5 cannot arise from normal postings; B's lot stays
    // sound as a control.
    t->exec(QStringLiteral("update GoodsStock set Qty = 0, Amount = 5 where stkno = ?"), {broken});
    auto w = enter(t, fx);

    // Opened from the stock table's pop-up command.
    QPointer<TFmGoodsStock> stock = open<TFmGoodsStock>(*w, "stockmgr.bpl;TFmGoodsStock");
    ASSERT_TRUE(stock);
    stock->ActRepair->trigger();
    processPosted();
    QPointer<TFmRepairDb> form;
    // The repair window is opened by the stock window's command, not by open(), so the MDI list is
    // searched here.
    for (QMdiSubWindow *sub : w->mdiArea()->subWindowList())
        if (auto *f = qobject_cast<TFmRepairDb *>(sub->widget())) form = f;
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ActRepairStockZero->isEnabled());
    DataSet &result = *form->AdsResult;

    form->ActCheckStockZero->trigger();
    ASSERT_EQ(result.rowCount(), 1);
    EXPECT_EQ(result.integer(QStringLiteral("stkno")), broken);
    EXPECT_EQ(result.decimal(QStringLiteral("Amount")), dec("5"));
    // The grid footer sums the Amount column of the result.
    EXPECT_EQ(form->dbgResult->footerText(QStringLiteral("Amount")), QStringLiteral("5.00"));

    form->ActCheckBalance->trigger();
    ASSERT_EQ(result.rowCount(), 1);
    EXPECT_EQ(result.text(QStringLiteral("Goodsid")), QStringLiteral("A"));
    // The difference for A is consistent with the lot's 5 less the 20 its receipt booked.
    EXPECT_EQ(result.decimal(QStringLiteral("dist")), dec("-15"));
    const int distColumn = form->dbgResult->columnOfField(QStringLiteral("dist"));
    EXPECT_EQ(form->dbgResult->model()->headerData(distColumn, Qt::Horizontal).toString(), QStringLiteral("差额"));

    form->ActCheckJournalZero->trigger();
    EXPECT_EQ(result.rowCount(), 0);
    form->ActCheckBillLines->trigger();
    EXPECT_EQ(result.rowCount(), 0);
    // With no rows found, the result still carries the sFlag column of this check.
    EXPECT_TRUE(result.hasField(QStringLiteral("sFlag")));

    scripted->clear();
    form->ActRepairStockZero->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("修复完毕!"));
    form->ActCheckStockZero->trigger();
    EXPECT_EQ(result.rowCount(), 0);
    // The repair sets the broken lot's amount to 0 to match its zero quantity.
    EXPECT_EQ(t->scalar(QStringLiteral("select Amount from GoodsStock where stkno = ?"), {broken}).toDouble(), 0.0);
}

// Instantiates the parameterized tests above; each test builds its TestDb from backend().
STOREROOM_ALL_BACKENDS(LedgerTest);
