/*
 * Drives the stock-in bill window from end to end against a seeded database, once per backend.
 * Each test builds a TestDb, logs in through enter(), which also seeds departments, a supplier,
 * goods and one supplier quote, and opens the window with openWindow(). It then works the window's
 * actions, head edits and grid cells, while the scripted interaction layer records the messages
 * shown and hands out queued answers to questions. Checks read both the window's data sets and the
 * tables, so each expectation covers what was shown and what was written. Bills needed before the
 * window opens are written with addBill(), and some tests audit them through StockEngine on the
 * test's connection to play a second workstation.
 */
#include "BillWindowTest.h"
#include "FieldBinder.h"
#include "FormRegistry.h"
#include "FrameworkForms.h"
#include "ICommonFunction.h"
#include "InputGoodsDialog.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MainWindow.h"
#include "ShellTestSupport.h"
#include "StockEngine.h"
#include "StockForms.h"
#include "StockInForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;


namespace {

// Module id passed to login(), grant() and openWindow(), so the rights the window checks are the
// ones these tests set.
constexpr int kStockInModule = 201;

// Fixture that adds stock-in seeding and typing helpers to the generic bill window support.
class StockInTest : public BillWindowTest {
protected:
    // Logs in with the stock-in module and seeds the reference data every test shares. The
    // returned main window has to outlive every form the test opens, which is why each test keeps
    // it in w until the end.
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        auto w = login(t, {kStockInModule});
        // Both departments are stock rooms, so either can be a bill's store-room; the store-room
        // access test needs two of them.
        t->exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values ('01', '主仓库', 1), ('02', '厨房仓', 1)"));
        t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司')"));
        // The three goods cover the lookup paths the tests use: A100 by code, B200 by its pinyin
        // code SYY, and C300, which has an empty spec and no quote.
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym, Unit, Specs) values ('A100', '大米', 'DM', '袋', '25kg'), "
                               "('B200', '食用油', 'SYY', '桶', '5L'), ('C300', '面粉', 'MF', '袋', '')"));
        // Only A100 has a quote from P1, at 9.5 and valid from 1 to 30 June 2024, so only that
        // line gets a fixed, read-only price; B200 and C300 take a typed price.
        t->exec(QStringLiteral("insert into providerQuo (provno, goodsid, price, stdate, etdate) values ('P1', 'A100', ?, ?, ?)"),
                {QStringLiteral("9.5"), QDateTime(QDate(2024, 6, 1), QTime()), QDateTime(QDate(2024, 6, 30), QTime())});
        return w;
    }
    // The window with the operator's rights applied, as the launcher leaves it.
    QPointer<TFmStockIn> openWindow() { return BillWindowTest::openWindow<TFmStockIn>(kStockInModule); }
    // Types into a head edit the way a user would, then pushes the value through the form's field
    // binder so the lookups and checks tied to that field run.
    static void type(TFmStockIn *form, QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        // setText() does not set the modified flag that real typing sets, so the flag is set by
        // hand before the commit.
        edit->setModified(true);
        form->binder()->commit();
    }
    // Types into a cell of the line grid, as the grid's editor would.
    static bool typeCell(TFmStockIn *form, const QString &field, const QVariant &value)
    {
        // Returns false when the grid refuses the value, as it does with a negative quantity, so
        // callers can ASSERT on accepted input and EXPECT_FALSE on refused input.
        return BillWindowTest::typeCell(form->DBGridDetail, form->AdsDetail, field, value);
    }
    static QString billText(TestDb &t, const QString &billNo, const QString &column)
    {
        // Reads one column of the head row as text; callers convert numeric columns such as bTrans
        // back with toInt().
        return t->scalar(QStringLiteral("select %1 from StockIn where BillNo = ?").arg(column), {billNo}).toString();
    }
    // A bill written straight into the tables.
    static void addBill(TestDb &t, const QString &billNo, const QString &dept, const QDateTime &date)
    {
        // The head is unaudited (bTrans 0) with supplier P1 and InoutId 4, and its totals of 5 and
        // 10 match the single line below, so auditing it puts 5 of C300 into stock. Its Remark is
        // the value the race tests expect to find unchanged.
        t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, ProvNo, InoutId, GoodsQty, GoodsAmt, bTrans, Remark) "
                               "values (?, ?, ?, 'P1', 4, 5, 10, 0, '原样')"),
                {billNo, date, dept});
        // One C300 line with item number 1: 5 at price 2, amount 10, with bchange set.
        t->exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount, bchange) "
                               "values (?, 1, 'C300', '袋', 5, 2, 10, 1)"),
                {billNo});
    }
};

} // namespace

// Takes one bill through its whole life in one window: new, head fields, two lines, a refused save
// and an accepted one, audit, refused edit and delete, un-audit and delete.
TEST_P(StockInTest, ABillGoesFromEntryThroughAuditAndBack)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = openWindow();
    // With no bill loaded, New is available, Audit is not, and the status label stays hidden.
    ASSERT_TRUE(form->ActNew->isEnabled());
    EXPECT_FALSE(form->ActAudit->isEnabled());
    EXPECT_FALSE(form->lblstatus->isVisible()) << "no bill, no audit state";
    const int itemColumn = form->DBGridDetail->columnOfField(QStringLiteral("ItemNo"));
    EXPECT_EQ(form->DBGridDetail->model()->headerData(itemColumn, Qt::Horizontal).toString(), QStringLiteral("项次"));
    EXPECT_EQ(form->DBGridDetail->model()->headerData(form->DBGridDetail->columnOfField(QStringLiteral("GoodsName")), Qt::Horizontal)
                  .toString(),
              QStringLiteral("物品名称"));

    form->ActNew->trigger();
    ASSERT_EQ(form->FEditModes, EmInsert);
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    // Only the prefix is checked: RK followed by 20240615; the rest of the number may vary.
    EXPECT_TRUE(billNo.startsWith(QStringLiteral("RK20240615"))) << billNo.toStdString();
    EXPECT_EQ(form->AdsMaster->integer(QStringLiteral("InoutId")), 4);
    EXPECT_EQ(form->MdStatuePanel1->text(), QStringLiteral("状态:新增"));

    // A line before the supplier is refused.
    form->ActInsertSub->trigger();
    // ActInsertSub needs a supplier on the head first; the refusal leaves the line set empty.
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请输入供应商..."));
    EXPECT_TRUE(form->AdsDetail->isEmpty());

    type(form, form->EdDeptid, QStringLiteral("01"));
    // The lowercase p1 is stored as P1 and the supplier name follows into EdProvName, so the head
    // lookup ignores case and fills the fields that depend on it.
    type(form, form->EdProvNo, QStringLiteral("p1"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("DeptName")), QStringLiteral("主仓库"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("ProvNo")), QStringLiteral("P1"));
    EXPECT_EQ(form->EdProvName->text(), QStringLiteral("粮油公司"));
    // An unknown accepter code is kept, but its name field shows a not-found text; the save
    // further down is what refuses it.
    type(form, form->EdAccepter, QStringLiteral("nobody"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("EmpcName")), QStringLiteral("没有找到"));

    // By code, with a quoted price that cannot be changed.
    form->ActInsertSub->trigger();
    ASSERT_EQ(form->AdsDetail->rowCount(), 1);
    EXPECT_EQ(form->AdsDetail->integer(QStringLiteral("ItemNo")), 1);
    // Lowercase a100 resolves to A100 and fills name and unit. The P1 quote then sets price 9.5,
    // clears bchange and makes the Price column read-only.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("a100")));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("A100"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("GoodsName")), QStringLiteral("大米"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Unit")), QStringLiteral("袋"));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("9.5"));
    EXPECT_FALSE(form->AdsDetail->flag(QStringLiteral("bchange")));
    EXPECT_TRUE(form->DBGridDetail->isColumnReadOnly(QStringLiteral("Price")));
    // The amount follows quantity times price: 10 x 9.5 = 95.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("10")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("95"));

    // By pinyin, without a quote: the price is typed.
    form->ActInsertSub->trigger();
    ASSERT_EQ(form->AdsDetail->rowCount(), 2);
    EXPECT_EQ(form->AdsDetail->integer(QStringLiteral("ItemNo")), 2);
    // syy matches B200 by its pinyin code. With no quote, bchange is set and Price stays editable;
    // 4 x 2.5 then gives amount 10.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("syy")));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("B200"));
    EXPECT_TRUE(form->AdsDetail->flag(QStringLiteral("bchange")));
    EXPECT_FALSE(form->DBGridDetail->isColumnReadOnly(QStringLiteral("Price")));
    ASSERT_TRUE(typeCell(form, QStringLiteral("Price"), QStringLiteral("2.5")));
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("4")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("10"));
    // Each line keeps its own price access.
    form->AdsDetail->first();
    // Price access follows the current row: the quoted first line makes Price read-only again, and
    // the B200 line opens it.
    EXPECT_TRUE(form->DBGridDetail->isColumnReadOnly(QStringLiteral("Price")));
    form->AdsDetail->last();
    EXPECT_FALSE(form->DBGridDetail->isColumnReadOnly(QStringLiteral("Price")));

    // A code that names nothing is not saved.
    scripted->clear();
    // The save is refused before anything is written: the window stays in insert mode and no head
    // row exists.
    form->ActSave->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("验收人[nobody]不存在,请重新输入!"));
    EXPECT_EQ(form->FEditModes, EmInsert);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn where BillNo = ?"), {billNo}).toInt(), 0);
    type(form, form->EdAccepter, QStringLiteral("admin"));

    scripted->clear();
    // The head totals come from the lines, quantity 10 + 4 = 14 and amount 95 + 10 = 105, and the
    // creator is the logged-in operator.
    form->ActSave->trigger();
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_EQ(form->FEditModes, EmBrowse);
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select GoodsQty from StockIn where BillNo = ?"), {billNo})), dec("14"));
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select GoodsAmt from StockIn where BillNo = ?"), {billNo})), dec("105"));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockInDtl where BillNo = ?"), {billNo}).toInt(), 2);
    EXPECT_EQ(billText(t, billNo, QStringLiteral("Creater")), QStringLiteral("admin"));
    EXPECT_EQ(form->lblstatus->text(), QStringLiteral("单据状态：未审核"));
    ASSERT_TRUE(form->ActAudit->isEnabled());

    // Audit: one question, then the lots are there.
    answer({MrYes});
    // The queued MrYes answers the audit question. Audit sets bTrans and the auditor, and books
    // each line into GoodsStock for department 01.
    form->ActAudit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("审核成功!"));
    EXPECT_EQ(billText(t, billNo, QStringLiteral("bTrans")).toInt(), 1);
    EXPECT_EQ(billText(t, billNo, QStringLiteral("Transfer")), QStringLiteral("admin"));
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select sum(Qty) from GoodsStock where Goodsid = 'A100' and Deptid = '01'"))),
              dec("10"));
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select sum(Amount) from GoodsStock where Goodsid = 'B200' and Deptid = '01'"))),
              dec("10"));
    EXPECT_EQ(form->lblstatus->text(), QStringLiteral("单据状态：已审核"));
    EXPECT_FALSE(form->ActAudit->isEnabled());
    EXPECT_TRUE(form->ActUnAudit->isEnabled());
    // Edit of an audited bill is refused with a message and leaves the window in browse mode. The
    // MrYes before Delete answers its question, so the audit check is what stops the delete.
    form->ActEdit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("当前记录已审核,不能修改当前记录!"));
    EXPECT_EQ(form->FEditModes, EmBrowse);
    answer({MrYes});
    form->ActDelete->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("当前记录已审核,不能删除当前记录!"));

    // The hint of the last receipt now names this one.
    EXPECT_TRUE(form->lastReceipt(QStringLiteral("A100"), QStringLiteral("01")).startsWith(QStringLiteral("上次入库:大米][数量:10.00][单价:9.50]")));

    // Un-audit: the lots go again.
    answer({MrYes});
    // Un-audit clears bTrans and removes the department 01 stock again; coalesce makes the sum 0
    // when no rows are left.
    form->ActUnAudit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("反审核成功!"));
    EXPECT_EQ(billText(t, billNo, QStringLiteral("bTrans")).toInt(), 0);
    EXPECT_TRUE(Decimal::fromVariant(t->scalar(QStringLiteral("select coalesce(sum(Qty), 0) from GoodsStock where Deptid = '01'"))).isZero());

    // Delete takes the lines with the head.
    answer({MrYes});
    // Delete removes the head and its lines together.
    form->ActDelete->trigger();
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn where BillNo = ?"), {billNo}).toInt(), 0);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockInDtl where BillNo = ?"), {billNo}).toInt(), 0);
    // The form is deleted by hand before the TestDb and the main window go out of scope.
    delete form;
}

// Audits one bill directly, then opens a fresh window for each set of rights, because rights are
// applied when the window opens.
TEST_P(StockInTest, UnAuditNeedsTheUnAuditQueryAndDeleteRights)
{
    TestDb t(backend());
    auto w = enter(t);
    addBill(t, QStringLiteral("RK1"), QStringLiteral("01"), scripted->fixedNow);
    StockEngine(t.db()).auditInStockBill(QStringLiteral("RK1"), QStringLiteral("admin"));
    struct Case {
        int bits;
        bool enabled;
    };
    // Each case adds one bit to the case before it; only the last set, 1 | 1024 | 16 | 8, enables
    // Un-audit, and the two smaller sets leave it disabled.
    for (const Case c : {Case{1 | 1024, false}, Case{1 | 1024 | 16, false}, Case{1 | 1024 | 16 | 8, true}}) {
        grant(t, kStockInModule, c.bits);
        QPointer<TFmStockIn> form = openWindow();
        EXPECT_EQ(form->ActUnAudit->isEnabled(), c.enabled) << c.bits;
        delete form;
    }
}

TEST_P(StockInTest, NewBillsNeedAStartedSystemAndAnOpenPeriod)
{
    TestDb t(backend());
    auto w = enter(t);
    // Taken by reference so the test can change the session's started flag and period fields in
    // place.
    LogonInfo &l = *w->GetLogonInfo();
    QPointer<TFmStockIn> form = openWindow();

    // With the system not started, New is refused and the window stays in browse mode.
    l.bStart = false;
    form->ActNew->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请在系统设置里设好相应系统参数并启用系统!"));
    EXPECT_EQ(form->FEditModes, EmBrowse);
    l.bStart = true;

    struct Case {
        const char *closedMonth;
        int closingDay;
        QDate today;
        bool allowed;
    };
    // Each pair puts the check on both sides of the cut. With month 202004 and closing day 25, 20
    // April is refused and 26 April allowed; closing day 5 refuses the 5th and allows the 6th;
    // closing day 0 refuses 30 April and allows 1 May, so 0 acts as the end of the calendar month.
    const Case cases[] = {
        {"202004", 25, QDate(2020, 4, 20), false}, {"202004", 25, QDate(2020, 4, 26), true},
        {"202004", 5, QDate(2020, 4, 5), false},   {"202004", 5, QDate(2020, 4, 6), true},
        {"202004", 0, QDate(2020, 4, 30), false},  {"202004", 0, QDate(2020, 5, 1), true},
    };
    for (const Case &c : cases) {
        // Updates every sysSetting row; the scripted clock then makes c.today the date of the new
        // bill.
        t->exec(QStringLiteral("update sysSetting set YearMth = ?, ChkoutDay = ?"), {QString::fromLatin1(c.closedMonth), c.closingDay});
        scripted->fixedNow = QDateTime(c.today, QTime(9, 0));
        scripted->clear();
        form->ActNew->trigger();
        EXPECT_EQ(form->FEditModes == EmInsert, c.allowed) << c.closedMonth << " day " << c.closingDay << " on "
                                                           << c.today.toString().toStdString();
        if (!c.allowed) {
            EXPECT_EQ(scripted->lastMessage(), QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能新增单据!"));
        }
        // A bill that did open is cancelled, with MrYes confirming, so each case starts from
        // browse mode.
        if (form->FEditModes == EmInsert) {
            answer({MrYes});
            form->ActCancel->trigger();
        }
        EXPECT_EQ(form->FEditModes, EmBrowse);
    }
    delete form;
}

TEST_P(StockInTest, AuditInAClosedPeriodIsRefused)
{
    TestDb t(backend());
    auto w = enter(t);
    // Month 202004 closes on day 25 and the clock stands at 27 April, so bills dated up to 25
    // April fall in the closed period.
    t->exec(QStringLiteral("update sysSetting set YearMth = '202004', ChkoutDay = 25"));
    scripted->fixedNow = QDateTime(QDate(2020, 4, 27), QTime(9, 0));
    LogonInfo &l = *w->GetLogonInfo();
    l.ckDate = scripted->fixedNow;
    l.startDate = QDateTime(QDate(2020, 1, 1), QTime());
    t->exec(QStringLiteral("update sysSetting set StartDate = ?"), {l.startDate});
    // The two bills straddle the cut: 25 April 18:00 is closed even late in the day, while 26
    // April 08:00 is open.
    addBill(t, QStringLiteral("RK-CLOSED"), QStringLiteral("01"), QDateTime(QDate(2020, 4, 25), QTime(18, 0)));
    addBill(t, QStringLiteral("RK-OPEN"), QStringLiteral("01"), QDateTime(QDate(2020, 4, 26), QTime(8, 0)));
    QPointer<TFmStockIn> form = openWindow();

    // ViewDetailData with the BillNo field and a value moves the window to that bill; the other
    // arguments are left empty.
    form->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("RK-CLOSED"), QString());
    ASSERT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("RK-CLOSED"));
    answer({MrYes});
    form->ActAudit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能审核单据!"));
    EXPECT_EQ(billText(t, QStringLiteral("RK-CLOSED"), QStringLiteral("bTrans")).toInt(), 0);

    form->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("RK-OPEN"), QString());
    ASSERT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("RK-OPEN"));
    answer({MrYes});
    form->ActAudit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("审核成功!"));
    EXPECT_EQ(billText(t, QStringLiteral("RK-OPEN"), QStringLiteral("bTrans")).toInt(), 1);

    // A bill of another accounting month asks first; "no" audits nothing.
    l.ckDate = QDateTime(QDate(2020, 5, 3), QTime());
    // With ckDate moved into May, a bill dated 27 April belongs to another accounting month. Audit
    // asks first, and MrNo leaves bTrans at 0; the first recorded message is that question.
    addBill(t, QStringLiteral("RK-MAY"), QStringLiteral("01"), QDateTime(QDate(2020, 4, 27), QTime(8, 0)));
    form->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("RK-MAY"), QString());
    scripted->clear();
    answer({MrNo});
    form->ActAudit->trigger();
    ASSERT_FALSE(scripted->messages.isEmpty());
    EXPECT_TRUE(scripted->messages.first().text.startsWith(QStringLiteral("现在审核的单据不在当前帐期内")));
    EXPECT_EQ(billText(t, QStringLiteral("RK-MAY"), QStringLiteral("bTrans")).toInt(), 0);
    delete form;
}

TEST_P(StockInTest, AStoreRoomTheOperatorMayNotUseIsRefused)
{
    TestDb t(backend());
    auto w = enter(t);
    LogonInfo &l = *w->GetLogonInfo();
    // With bckAcc false, the list in sCkAcclst limits the operator to department 02, so only RK-02
    // is listed when the window opens.
    l.bckAcc = false;
    l.sCkAcclst = QStringLiteral("02");
    addBill(t, QStringLiteral("RK-01"), QStringLiteral("01"), scripted->fixedNow);
    addBill(t, QStringLiteral("RK-02"), QStringLiteral("02"), scripted->fixedNow);
    QPointer<TFmStockIn> form = openWindow();
    ASSERT_EQ(form->AdsMaster->rowCount(), 1) << "only bills of the operator's store-rooms are listed";
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("RK-02"));

    form->ActNew->trigger();
    ASSERT_EQ(form->FEditModes, EmInsert);
    // A store-room outside the list is refused with a message and Deptid is cleared; 02 is then
    // accepted.
    type(form, form->EdDeptid, QStringLiteral("01"));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请确定您对[01-仓库]有访问权限!"));
    EXPECT_TRUE(form->AdsMaster->text(QStringLiteral("Deptid")).isEmpty());
    type(form, form->EdDeptid, QStringLiteral("02"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("Deptid")), QStringLiteral("02"));

    // The store-room list changed meanwhile: the save is refused.
    l.sCkAcclst = QStringLiteral("03");
    // The list changed after 02 was accepted, and the save checks it again: the save is refused,
    // the window stays in insert mode, and only the two seeded bills exist.
    type(form, form->EdProvNo, QStringLiteral("P1"));
    form->ActSave->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请确认您是否有当前仓库的访问权限!"));
    EXPECT_EQ(form->FEditModes, EmInsert);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn")).toInt(), 2);
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

// Pure arithmetic with no database: StockLineFigures::of takes the quantity and price plus the
// decimal places for quantity and amount (pointlen) and for price (pointlenprc).
TEST_P(StockInTest, LineFiguresFollowTheNumberRules)
{
    struct Case {
        const char *qty, *price;
        int pointlen, pointlenprc;
        const char *wantQty, *wantPrice, *wantAmount;
    };
    // The amount is computed from the already adjusted figures: 2.345 becomes 2.34, and 2.34 x 1.5
    // = 3.51, not 3.52. 3 x 0.125 = 0.375 gives 0.38, and its negative gives -0.38. Price 1.239
    // with two price places is expected as 1.23, while quantity 2.99999 with two places is
    // expected as 3. 1.5 x 0.3333 = 0.49995 gives 0.5 at three places, and 7 x 1.005 = 7.035 gives
    // 7 with no places.
    const Case cases[] = {
        {"2.345", "1.5", 2, 4, "2.34", "1.5", "3.51"},
        {"3", "0.125", 2, 4, "3", "0.125", "0.38"},
        {"3", "-0.125", 2, 4, "3", "-0.125", "-0.38"},
        {"1", "1.239", 2, 2, "1", "1.23", "1.23"},
        {"2.99999", "1", 2, 4, "3", "1", "3"},
        {"1.5", "0.33333", 3, 4, "1.5", "0.3333", "0.5"},
        {"7", "1.005", 0, 4, "7", "1.005", "7"},
    };
    // Each failure prints its inputs so the failing row of the table can be found.
    for (const Case &c : cases) {
        const StockLineFigures f = StockLineFigures::of(dec(c.qty), dec(c.price), c.pointlen, c.pointlenprc);
        EXPECT_EQ(f.qty, dec(c.wantQty)) << c.qty << " x " << c.price;
        EXPECT_EQ(f.price, dec(c.wantPrice)) << c.qty << " x " << c.price;
        EXPECT_EQ(f.amount, dec(c.wantAmount)) << c.qty << " x " << c.price;
    }
}

TEST_P(StockInTest, TypingQuantitiesPricesAndAmountsInTheGrid)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = openWindow();
    form->ActNew->trigger();
    type(form, form->EdDeptid, QStringLiteral("01"));
    type(form, form->EdProvNo, QStringLiteral("P1"));
    form->ActInsertSub->trigger();
    // C300 has no quote, so its price is typed. Quantity 2.345 is stored as 2.34 with amount 3.51,
    // as in the first row of the rule table.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("C300")));
    ASSERT_TRUE(typeCell(form, QStringLiteral("Price"), QStringLiteral("1.5")));
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("2.345")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Qty")), dec("2.34"));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("3.51"));

    // An amount gives the price from the quantity ...
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("4")));
    // With quantity 4 in place, typing amount 10 derives the price: 10 / 4 = 2.5.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Amount"), QStringLiteral("10")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("2.5"));
    // ... or the quantity from the price.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("0")));
    // With quantity 0 and price 2, typing amount 10 derives the quantity instead, 10 / 2 = 5, so
    // whether a quantity is present decides which figure is derived.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Price"), QStringLiteral("2")));
    ASSERT_TRUE(typeCell(form, QStringLiteral("Amount"), QStringLiteral("10")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Qty")), dec("5"));

    // A negative quantity is refused while typing.
    scripted->clear();
    // The refused value leaves the previous quantity, 5, in place.
    EXPECT_FALSE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("-1")));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("数量不能小于零!!!!!"));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Qty")), dec("5"));

    // Quantity 0 with a price and an amount cannot be posted.
    form->AdsDetail->setValue(QStringLiteral("Qty"), 0, DataSet::Notify::No);
    // The zero was set straight into the data set with notification off rather than typed, so the
    // check that fires is the one in post().
    EXPECT_FALSE(form->AdsDetail->post());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("数量不能为零!"));

    // A price far from the last receipt warns and stays.
    t->exec(QStringLiteral("insert into GoodsInout (Fdate, Goodsid, Unit, Deptid, inoutid, Qty, Price, Amount) "
                           "values (?, 'C300', '袋', '01', 4, 1, 3, 3)"),
            {QDateTime(QDate(2024, 6, 1), QTime())});
    // The inserted movement makes price 3 the last receipt of C300 into department 01. Price 5
    // then warns but is kept, and 3.5 passes with no message.
    form->AdsDetail->setValue(QStringLiteral("Qty"), 1, DataSet::Notify::No);
    scripted->clear();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Price"), QStringLiteral("5")));
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("注意:\r\n本次入库单价与上次入库单价相差太多")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("5"));
    scripted->clear();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Price"), QStringLiteral("3.5")));
    EXPECT_TRUE(scripted->messages.isEmpty());

    // A paused goods item is not entered; an unknown one offers the picker.
    t->exec(QStringLiteral("update Goods set bPasuePur = 1 where Goodsid = 'B200'"));
    // B200, now marked paused, is refused with a message, and no goods name is filled.
    form->ActInsertSub->trigger();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("B200")));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("物品暂停采购!"));
    EXPECT_TRUE(form->AdsDetail->text(QStringLiteral("GoodsName")).isEmpty());
    // An unknown one is entered through the quick goods entry and then filled as if typed.
    scripted->dialogs[QStringLiteral("TFmInputGoods")] = [](QObject *dialog) {
        auto *entry = qobject_cast<TFmInputGoods *>(dialog);
        EXPECT_EQ(entry->EdName->text(), QStringLiteral("松茸菇"));
        entry->CbUnit->setEditText(QStringLiteral("斤"));
        entry->EdKind->setText(QStringLiteral("01"));
        return entry->confirm() ? 1 : 0;
    };
    // The quick-entry dialog was replaced by a script that checks the proposed name, fills unit
    // and kind and confirms; MrYes answers the question of whether to create the goods. The new
    // code is whatever the dialog assigns, so the test only checks that it is non-empty and names
    // the new goods.
    answer({MrYes});
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("松茸菇")));
    const QString created = form->AdsDetail->text(QStringLiteral("Goodsid"));
    EXPECT_FALSE(created.isEmpty());
    EXPECT_EQ(t->scalar(QStringLiteral("select CName from Goods where Goodsid = ?"), {created}).toString(), QStringLiteral("松茸菇"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("GoodsName")), QStringLiteral("松茸菇"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Unit")), QStringLiteral("斤"));
    // With the script removed and MrNo queued, an unknown code leaves the goods field empty.
    scripted->dialogs.remove(QStringLiteral("TFmInputGoods"));
    answer({MrNo});
    form->ActInsertSub->trigger();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("ZZZ")));
    EXPECT_TRUE(form->AdsDetail->text(QStringLiteral("Goodsid")).isEmpty());

    answer({MrYes});
    // Cancelling the unsaved bill writes nothing, so StockIn stays empty.
    form->ActCancel->trigger();
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn")).toInt(), 0);
    delete form;
}

// Edits the head and a line, then audits the same bill on the test's connection before saving; the
// save must then be refused.
TEST_P(StockInTest, AuditFromAnotherWorkstationRefusesTheSave)
{
    TestDb t(backend());
    auto w = enter(t);
    addBill(t, QStringLiteral("RK-RACE"), QStringLiteral("01"), scripted->fixedNow);
    QPointer<TFmStockIn> form = openWindow();
    ASSERT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("RK-RACE"));
    form->ActEdit->trigger();
    ASSERT_EQ(form->FEditModes, EmModify);
    type(form, form->EdRemark, QStringLiteral("改过"));
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("8")));

    // The other workstation (its own connection) audits meanwhile.
    StockEngine(t.db()).auditInStockBill(QStringLiteral("RK-RACE"), QStringLiteral("admin"));

    scripted->clear();
    form->ActSave->trigger();
    // After the refusal the window keeps modify mode with the typed changes, and the tables still
    // hold the original remark, quantity 5 and the stock the audit booked.
    EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("已被其他用户审核"))) << scripted->lastMessage().toStdString();
    EXPECT_EQ(form->FEditModes, EmModify) << "the operator's changes stay for him to see";
    EXPECT_EQ(billText(t, QStringLiteral("RK-RACE"), QStringLiteral("Remark")), QStringLiteral("原样"));
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select Qty from StockInDtl where BillNo = 'RK-RACE'"))), dec("5"));
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select sum(Qty) from GoodsStock where Goodsid = 'C300'"))), dec("5"));
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

// Each case gets its own database, login and bill, so the head case and the line case cannot
// affect each other.
TEST_P(StockInTest, AChangeFromAnotherWorkstationIsNeverOverwritten)
{
    struct Case {
        const char *what, *sql, *check, *expected;
    };
    const Case cases[] = {
        {"line", "update StockInDtl set Remark = '别人改' where BillNo = 'RK-RACE'", "select Remark from StockInDtl where BillNo = 'RK-RACE'", "别人改"},
        {"head", "update StockIn set Remark = '别人改' where BillNo = 'RK-RACE'", "select Remark from StockIn where BillNo = 'RK-RACE'", "别人改"},
    };
    for (const Case &c : cases) {
        // Labels every failure in this pass with the case name.
        SCOPED_TRACE(c.what);
        TestDb t(backend());
        auto w = enter(t);
        addBill(t, QStringLiteral("RK-RACE"), QStringLiteral("01"), scripted->fixedNow);
        QPointer<TFmStockIn> form = openWindow();
        form->ActEdit->trigger();
        ASSERT_EQ(form->FEditModes, EmModify);
        ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("8")));
        // The other change lands after Edit but before Save, on either the line table or the head
        // table, and either one is enough to refuse the whole save.
        t->exec(QString::fromUtf8(c.sql));   // the other workstation saves first
        scripted->clear();
        form->ActSave->trigger();
        EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("已被其他用户修改"))) << scripted->lastMessage().toStdString();
        // The other workstation's value survives, and the quantity stays at 5.
        EXPECT_EQ(t->scalar(QString::fromUtf8(c.check)).toString(), QString::fromUtf8(c.expected));
        EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select Qty from StockInDtl where BillNo = 'RK-RACE'"))), dec("5"));
        // After a refresh the bill can be changed again.
        answer({MrYes});
        // Cancel, confirmed with MrYes, followed by Refresh reloads the bill with the other
        // change, after which the same edit saves quantity 8.
        form->ActCancel->trigger();
        form->ActRefresh->trigger();
        form->ActEdit->trigger();
        ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("8")));
        scripted->clear();
        form->ActSave->trigger();
        EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
        EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select Qty from StockInDtl where BillNo = 'RK-RACE'"))), dec("8"));
        delete form;
    }
}

TEST_P(StockInTest, TheGoodsListNeedsTheSupplierFirst)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = openWindow();
    form->ActNew->trigger();
    type(form, form->EdProvNo, QStringLiteral("P1"));
    form->ActInsertSub->trigger();
    // Makes the first line's goods cell current so openDropDown() acts on the Goodsid column.
    TDBGridehEx *grid = form->DBGridDetail;
    grid->setCurrentIndex(grid->model()->index(0, grid->columnOfField(QStringLiteral("Goodsid"))));
    int listed = 0;
    // The goods list dialog is replaced by a counter that returns 0, so the test learns whether
    // the list was opened without showing it.
    scripted->dialogs[QStringLiteral("TFmGoodsInfo")] = [&listed](QObject *) {
        ++listed;
        return 0;
    };
    // With the supplier cleared, the drop-down shows a message and does not open the list; once P1
    // is back, the list opens once.
    type(form, form->EdProvNo, QString());
    scripted->clear();
    ASSERT_TRUE(grid->openDropDown());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请先输入供应商!"));
    EXPECT_EQ(listed, 0);
    type(form, form->EdProvNo, QStringLiteral("P1"));
    ASSERT_TRUE(grid->openDropDown());
    EXPECT_EQ(listed, 1);
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

TEST_P(StockInTest, AuditUpdatesThePurchaseOrderFromAllItsReceipts)
{
    TestDb t(backend());
    auto w = enter(t);
    // Order CG1 is for 10 at amount 20 with iState 0. Both bills carry 5 at 10 and point at it
    // through pBillNo, and RK-B is dated a minute after RK-A.
    t->exec(QStringLiteral("insert into PurChase (BillNo, FDate, Deptid, ProvNo, iState, GoodsQty, GoodsAmt, bTrans) "
                           "values ('CG1', ?, '01', 'P1', 0, 10, 20, 1)"),
            {scripted->fixedNow});
    addBill(t, QStringLiteral("RK-A"), QStringLiteral("01"), scripted->fixedNow);
    addBill(t, QStringLiteral("RK-B"), QStringLiteral("01"), scripted->fixedNow.addSecs(60));
    t->exec(QStringLiteral("update StockIn set pBillNo = 'CG1'"));
    QPointer<TFmStockIn> form = openWindow();

    // 5 of 10 received: not completed, without asking.
    form->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("RK-A"), QString());
    scripted->clear();
    answer({MrYes});
    // After RK-A, 5 of 10 are received: iState becomes 2 and PurQty 5, with no question asked.
    form->ActAudit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("审核成功!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select iState from PurChase where BillNo = 'CG1'")).toInt(), 2);
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select PurQty from PurChase where BillNo = 'CG1'"))), dec("5"));

    // 10 of 10: asks, and the received figures add up.
    form->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("RK-B"), QString());
    scripted->clear();
    // Two answers are queued, one for the audit question and one for the completion question. With
    // RK-B the received 10 reaches the ordered 10, and yes sets iState 1; PurQty and purAmt add
    // both receipts, 5 + 5 = 10 and 10 + 10 = 20.
    answer({MrYes, MrYes});
    form->ActAudit->trigger();
    EXPECT_TRUE(shown(QStringLiteral("入库数量大于等于采购数量,是否标志采购单[CG1]为完成状态?")));
    EXPECT_EQ(t->scalar(QStringLiteral("select iState from PurChase where BillNo = 'CG1'")).toInt(), 1);
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select PurQty from PurChase where BillNo = 'CG1'"))), dec("10"));
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select purAmt from PurChase where BillNo = 'CG1'"))), dec("20"));
    delete form;
}

TEST_P(StockInTest, ALineThatCannotBeWrittenLeavesNothingWritten)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = openWindow();
    form->ActNew->trigger();
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    type(form, form->EdDeptid, QStringLiteral("01"));
    type(form, form->EdProvNo, QStringLiteral("P1"));
    for (const char *goods : {"A100", "C300"}) {
        form->ActInsertSub->trigger();
        ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QString::fromLatin1(goods)));
        ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("1")));
    }
    // Two lines with one line number break the table's key.
    form->AdsDetail->setValue(QStringLiteral("ItemNo"), 1, DataSet::Notify::No);
    // The current line is the C300 one, so setting its item number to 1 repeats the A100 line's
    // number.
    scripted->clear();
    // The save fails on the lines, and the head is not left behind either: neither table gets a
    // row, and the window stays in insert mode with Save and Cancel enabled so the operator can
    // correct the bill.
    form->ActSave->trigger();
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("明细单据出错\r"))) << scripted->lastMessage().toStdString();
    EXPECT_EQ(form->FEditModes, EmInsert);
    EXPECT_TRUE(form->ActSave->isEnabled());
    EXPECT_TRUE(form->ActCancel->isEnabled());
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn where BillNo = ?"), {billNo}).toInt(), 0);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockInDtl")).toInt(), 0);

    // Mended, the same bill saves.
    form->AdsDetail->setValue(QStringLiteral("ItemNo"), 2, DataSet::Notify::No);
    // Giving the line item number 2 again lets the same bill save both lines.
    scripted->clear();
    form->ActSave->trigger();
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockInDtl where BillNo = ?"), {billNo}).toInt(), 2);
    delete form;
}

TEST_P(StockInTest, ShowingARequestedBillAndMovingBetweenBills)
{
    TestDb t(backend());
    auto w = enter(t);
    // The bills are one day apart. The window lists newest first, so RK-3 is current, First is
    // disabled and Next is enabled.
    addBill(t, QStringLiteral("RK-1"), QStringLiteral("01"), scripted->fixedNow.addDays(-2));
    addBill(t, QStringLiteral("RK-2"), QStringLiteral("01"), scripted->fixedNow.addDays(-1));
    addBill(t, QStringLiteral("RK-3"), QStringLiteral("01"), scripted->fixedNow);
    QPointer<TFmStockIn> form = openWindow();
    // Newest first.
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("RK-3"));
    EXPECT_FALSE(form->ActFirst->isEnabled());
    EXPECT_TRUE(form->ActNext->isEnabled());
    // Last goes to the oldest bill, RK-1, where Next is disabled; the line set follows the current
    // head.
    form->ActLast->trigger();
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("RK-1"));
    EXPECT_FALSE(form->ActNext->isEnabled());
    EXPECT_EQ(form->AdsDetail->rowCount(), 1);
    form->ActPri->trigger();
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("RK-2"));

    // While a bill is edited: Cancel leaves it as it is.
    form->ActEdit->trigger();
    type(form, form->EdRemark, QStringLiteral("编辑中"));
    // Asking for another bill while one is edited raises a question about the changes. MrCancel
    // stays on RK-2 in modify mode with the typed remark.
    answer({MrCancel});
    form->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("RK-3"), QString());
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("RK-2"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("Remark")), QStringLiteral("编辑中"));
    EXPECT_EQ(form->FEditModes, EmModify);
    // No drops the changes and shows the requested bill.
    answer({MrNo});
    // MrNo drops the edit: the window shows RK-3 in browse mode, and RK-2 keeps its original
    // remark in the table.
    form->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("RK-3"), QStringLiteral("C300"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("RK-3"));
    EXPECT_EQ(form->FEditModes, EmBrowse);
    EXPECT_EQ(billText(t, QStringLiteral("RK-2"), QStringLiteral("Remark")), QStringLiteral("原样"));
    delete form;
}

// The bill is audited after the window has loaded it, so the window still holds it as unaudited
// when Delete is triggered.
TEST_P(StockInTest, DeletingABillAuditedElsewhereIsRefused)
{
    TestDb t(backend());
    auto w = enter(t);
    addBill(t, QStringLiteral("RK-DEL"), QStringLiteral("01"), scripted->fixedNow);
    QPointer<TFmStockIn> form = openWindow();
    StockEngine(t.db()).auditInStockBill(QStringLiteral("RK-DEL"), QStringLiteral("admin"));
    answer({MrYes});
    // The delete is refused with an error message, both rows stay, and the window reloads the bill
    // and shows it as audited.
    form->ActDelete->trigger();
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("删除记录出错!,错误信息如下\r"))) << scripted->lastMessage().toStdString();
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn where BillNo = 'RK-DEL'")).toInt(), 1);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockInDtl where BillNo = 'RK-DEL'")).toInt(), 1);
    EXPECT_EQ(form->lblstatus->text(), QStringLiteral("单据状态：已审核")) << "the window shows the bill as it now is";
    delete form;
}

TEST_P(StockInTest, ImportingAPurchaseOrderFillsTheBill)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = openWindow();
    // Import is enabled only while a bill is being edited.
    EXPECT_FALSE(form->ActImport->isEnabled()) << "only while a bill is edited";
    form->ActNew->trigger();
    ASSERT_TRUE(form->ActImport->isEnabled());
    // Builds one purchase order line in the map shape the import reads.
    auto line = [](int item, const char *goods, const char *qty, const char *price, const char *amount) {
        return QVariantMap{{QStringLiteral("ItemNo"), item}, {QStringLiteral("Goodsid"), QString::fromLatin1(goods)},
                           {QStringLiteral("Qty"), QString::fromLatin1(qty)}, {QStringLiteral("Price"), QString::fromLatin1(price)},
                           {QStringLiteral("Amount"), QString::fromLatin1(amount)}, {QStringLiteral("Remark"), QStringLiteral("采购")}};
    };
    const QVariantList lines{line(1, "C300", "4", "2", "8"), line(2, "B200", "3", "1", "3.3"), line(3, "A100", "1", "9.5", "9.5")};
    // The order picker is replaced by a function that writes its results into args (order CG9,
    // department 01, supplier P1, the lines, and item numbers 1 and 2 as the ones chosen) and
    // returns true. It is removed again right after the import.
    DialogRegistry::instance().add(DtlSelectProvBill, std::function<QVariant(QVariantList &)>([&lines](QVariantList &args) {
        args = {QStringLiteral("CG9"), QStringLiteral("01"), QStringLiteral("主仓库"), QStringLiteral("P1"), QStringLiteral("粮油公司"),
                8, lines, QVariantList{1, 2}, false};
        return QVariant(true);
    }));
    form->ActImport->trigger();
    DialogRegistry::instance().remove(DtlSelectProvBill);
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("pBillNo")), QStringLiteral("CG9"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("Deptid")), QStringLiteral("01"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("ProvNo")), QStringLiteral("P1"));
    ASSERT_EQ(form->AdsDetail->rowCount(), 2) << "only the marked lines";
    form->AdsDetail->first();
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("GoodsName")), QStringLiteral("面粉"));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("8"));
    form->AdsDetail->last();
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("B200"));
    // The order's amount derives the price.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("1.1"));
    // The imported amount 3.3 is kept and the price is derived from it: 3.3 / 3 = 1.1.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("3.3"));
    scripted->clear();
    // The imported bill saves with no messages, and both lines are written.
    form->ActSave->trigger();
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockInDtl")).toInt(), 2);
    delete form;
}

// Instantiates the suite for the backends the macro covers; each test opens its TestDb for the
// backend of its run.
STOREROOM_ALL_BACKENDS(StockInTest);
