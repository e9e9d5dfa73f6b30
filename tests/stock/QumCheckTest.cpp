/*
 * Drives the stock-issue (StockQum) and stocktake (StockCheck) windows and the StocktakeFigures
 * arithmetic against a seeded database on each backend. enter seeds store-rooms, goods and one
 * supplier quote. receive creates stock lots only by auditing a stock-in through StockEngine, so
 * stocktakes start from real GoodsStock rows. A new stocktake is created through a scripted dialog
 * handler; the tests then type counted quantities, save and audit. They compare the lines, lot
 * sums and GoodsInout movements. Messages and answers pass through the shared scripted object,
 * cleared before each action whose message is checked.
 */
#include "BillWindowTest.h"
#include "FieldBinder.h"
#include "FormRegistry.h"
#include "FrameworkForms.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MainWindow.h"
#include "NewStockCheckDialog.h"
#include "ShellTestSupport.h"
#include "StockCheckForm.h"
#include "StockEngine.h"
#include "StockForms.h"
#include "StockQumForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Module numbers passed to login and to openWindow.
constexpr int kStockQumModule = 203;
constexpr int kStockCheckModule = 205;
constexpr int kStockInModule = 201;

// One stock-in line for receive: goods code, quantity and unit price as decimal text.
struct Lot {
    const char *goods;
    const char *qty;
    const char *price;
};

class QumCheckTest : public BillWindowTest {
protected:
    // Store-rooms 01 and 02 keep stock and 10 does not. D400 is the only goods item not
    // stock-kept, so it never gets a FromGoods line. P1's quote of 9.5 on A100 is what prices an
    // A100 issue line.
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        auto w = login(t, {kStockQumModule, kStockCheckModule, kStockInModule});
        t->exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values ('01', '主仓库', 1), ('02', '厨房仓', 1), "
                               "('10', '中餐厨房', 0)"));
        t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司')"));
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym, Unit, bStock) values ('A100', '大米', 'DM', '袋', 1), "
                               "('B200', '食用油', 'SYY', '桶', 1), ('C300', '面粉', 'MF', '袋', 1), ('D400', '一次性筷子', 'YCXKZ', '包', 0)"));
        t->exec(QStringLiteral("insert into providerQuo (provno, goodsid, price, stdate, etdate) values ('P1', 'A100', ?, ?, ?)"),
                {QStringLiteral("9.5"), QDateTime(QDate(2024, 6, 1), QTime()), QDateTime(QDate(2024, 6, 30), QTime())});
        return w;
    }
    // Lots made the only way stock moves: an audited receipt, one lot per line.
    static void receive(TestDb &t, const QString &dept, std::initializer_list<Lot> lots)
    {
        // The counter is static, so the numbers RK-T1, RK-T2 and onward keep growing across every
        // call in the process and never repeat.
        static int bills = 0;
        const QString billNo = QStringLiteral("RK-T%1").arg(++bills);
        t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, ProvNo, InoutId, bTrans) values (?, ?, ?, 'P1', 4, 0)"),
                {billNo, QDateTime(QDate(2024, 6, 10), QTime(9, 0)), dept});
        int item = 0;
        for (const Lot &lot : lots) {
            const Decimal qty = dec(lot.qty), price = dec(lot.price);
            // Unit is taken from Goods and Amount is qty × price, for example 10 × 2.5 = 25, which
            // later shows as that lot's book amount.
            t->exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount, bchange) "
                                   "values (?, ?, ?, (select Unit from Goods where Goodsid = ?), ?, ?, ?, 1)"),
                    {billNo, ++item, QString::fromLatin1(lot.goods), QString::fromLatin1(lot.goods), qty.toVariant(),
                     price.toVariant(), (qty * price).toVariant()});
        }
        // Auditing is what turns each line into a GoodsStock lot; an unaudited receipt would leave
        // the stocktake nothing to list.
        StockEngine(t.db()).auditInStockBill(billNo, QStringLiteral("admin"));
    }
    // Same typing simulation as in the purchase tests, over any window type: setText clears
    // QLineEdit's modified flag, so it is set again before the binder commits.
    template <class Form>
    static void type(Form *form, QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        edit->setModified(true);
        form->binder()->commit();
    }
    // The new-stocktake dialog filled in and confirmed.
    void scriptNewStocktake(const QString &dept, TFmNewStockCheck::Option option)
    {
        // The handler fills the store-room and picks the option's radio button. It returns
        // Accepted only when confirm accepts the input and Rejected otherwise, as with an empty or
        // unknown store-room.
        scripted->dialogs[QStringLiteral("TFmNewStockCheck")] = [dept, option](QObject *o) {
            auto *dialog = qobject_cast<TFmNewStockCheck *>(o);
            dialog->EdDeptid->setText(dept);
            (option == TFmNewStockCheck::FromGoods ? dialog->RbGoods : dialog->RbStock)->setChecked(true);
            return dialog->confirm() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }
    // The lines as (goods, book quantity, book price) texts.
    static QStringList lines(TestDb &t, const QString &billNo)
    {
        // Reads the saved lines straight from StockCheckDtl in item order, with two decimals, for
        // example 1 A100 10.00x2.50=25.00.
        QStringList out;
        for (const Row &r : t->select(QStringLiteral("select ItemNo, Goodsid, AcQty, AcPrice, AcAmt from StockCheckDtl "
                                                     "where BillNo = ? order by ItemNo"),
                                      {billNo}))
            out << QStringLiteral("%1 %2 %3x%4=%5")
                       .arg(r.integer(QStringLiteral("ItemNo")))
                       .arg(r.text(QStringLiteral("Goodsid")), r.decimal(QStringLiteral("AcQty")).toString(2),
                            r.decimal(QStringLiteral("AcPrice")).toString(2), r.decimal(QStringLiteral("AcAmt")).toString(2));
        return out;
    }
    static Decimal lotQty(TestDb &t, const char *dept, const char *goods)
    {
        // Sums every lot of a goods item in one store-room; coalesce gives 0 when no lot exists.
        return Decimal::fromVariant(t->scalar(QStringLiteral("select coalesce(sum(Qty), 0) from GoodsStock where Deptid = ? and Goodsid = ?"),
                                              {QString::fromLatin1(dept), QString::fromLatin1(goods)}));
    }
    // Moves the window's lines to the line of a goods item.
    static void toGoods(TFmStockCheck *form, const char *goods)
    {
        // locate moves the current row, so the following typeCell calls edit that line.
        ASSERT_TRUE(form->AdsDetail->locate(QStringLiteral("Goodsid"), QString::fromLatin1(goods))) << goods;
    }
};

} // namespace

TEST_P(QumCheckTest, AStocktakeBooksGainsAndLossesAndLeavesUncountedLotsAlone)
{
    TestDb t(backend());
    auto w = enter(t);
    // Three lots in 01: 10 A100 at 2.5, 4 B200 at 3 and 6 C300 at 1.
    receive(t, QStringLiteral("01"), {{"A100", "10", "2.5"}, {"B200", "4", "3"}, {"C300", "6", "1"}});
    QPointer<TFmStockCheck> form = openWindow<TFmStockCheck>(kStockCheckModule);
    // This window neither adds lines nor undoes an audit, so both actions are hidden.
    EXPECT_FALSE(form->ActInsertSub->isVisible());
    EXPECT_FALSE(form->ActUnAudit->isVisible());

    // Creating from stock goes straight from the dialog to a saved bill, one line per lot. The
    // window stays in browse mode and the lines already exist in the database.
    scriptNewStocktake(QStringLiteral("01"), TFmNewStockCheck::FromStock);
    form->ActNew->trigger();
    EXPECT_EQ(scripted->dialogsShown, QStringList{QStringLiteral("TFmNewStockCheck")});
    ASSERT_EQ(form->FEditModes, EmBrowse) << scripted->lastMessage().toStdString();
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    EXPECT_TRUE(billNo.startsWith(QStringLiteral("PD20240615"))) << billNo.toStdString();
    EXPECT_EQ(t->scalar(QStringLiteral("select EmpNo from StockCheck where BillNo = ?"), {billNo}).toString(), QStringLiteral("admin"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("DeptName")), QStringLiteral("主仓库"));
    EXPECT_EQ(lines(t, billNo), (QStringList{QStringLiteral("1 A100 10.00x2.50=25.00"), QStringLiteral("2 B200 4.00x3.00=12.00"),
                                             QStringLiteral("3 C300 6.00x1.00=6.00")}));
    ASSERT_EQ(form->AdsDetail->rowCount(), 3);

    // Counting: lines are typed, never added.
    form->ActEdit->trigger();
    ASSERT_EQ(form->FEditModes, EmModify);
    // In edit mode the add-line action adds nothing, so the count stays 3.
    form->ActInsertSub->trigger();
    EXPECT_EQ(form->AdsDetail->rowCount(), 3);
    type(form.data(), form->EdEmpNo, QStringLiteral("nobody"));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("没有找到员工资料!"));
    EXPECT_TRUE(form->AdsMaster->text(QStringLiteral("EmpcName")).isEmpty());
    toGoods(form, "A100");
    // A count of 8 against a book of 10 at the default price 2.5 gives LoQty 8 − 10 = −2 and loAmt
    // −2 × 2.5 = −5.00, a loss shown in red. 5 against B200's book of 4 is a gain shown in blue. A
    // negative count is refused.
    ASSERT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("FactQty"), QStringLiteral("8")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("FactPrice")), dec("2.5")) << "the book price by default";
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("LoQty")), dec("-2"));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("loAmt")), dec("-5.00"));
    EXPECT_EQ(form->lineColor(form->AdsDetail->currentRow()), QColor(Qt::red));
    toGoods(form, "B200");
    ASSERT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("FactQty"), QStringLiteral("5")));
    EXPECT_EQ(form->lineColor(form->AdsDetail->currentRow()), QColor(Qt::blue));
    EXPECT_FALSE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("FactQty"), QStringLiteral("-1")));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("实盘数量不能小于零!"));
    // C300 is left uncounted, so its line is gray and its FactQty is saved as null.
    toGoods(form, "C300");
    EXPECT_EQ(form->lineColor(form->AdsDetail->currentRow()), QColor(Qt::gray));
    // A counter who is no employee is not saved.
    scripted->clear();
    form->ActSave->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("盘点员[nobody]不存在,请重新输入!"));
    type(form.data(), form->EdEmpNo, QStringLiteral("admin"));
    scripted->clear();
    form->ActSave->trigger();
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_TRUE(t->scalar(QStringLiteral("select FactQty from StockCheckDtl where BillNo = ? and Goodsid = 'C300'"), {billNo}).isNull());

    // The audit sets the counted lots to 8 and 5. The uncounted C300 keeps its 6, its number of
    // lots and gets no movement row. invariantViolations reports nothing afterwards.
    const int c300Lots = t->scalar(QStringLiteral("select count(*) from GoodsStock where Goodsid = 'C300'")).toInt();
    answer({MrYes});
    form->ActAudit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("审核成功!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select bTrans from StockCheck where BillNo = ?"), {billNo}).toInt(), 1);
    EXPECT_EQ(lotQty(t, "01", "A100"), dec("8"));
    EXPECT_EQ(lotQty(t, "01", "B200"), dec("5"));
    EXPECT_EQ(lotQty(t, "01", "C300"), dec("6")) << "an uncounted line is never written off";
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsStock where Goodsid = 'C300'")).toInt(), c300Lots);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsInout where pBillNo = ? and Goodsid = 'C300'"), {billNo}).toInt(), 0);
    // An audited stocktake cannot be un-audited here.
    EXPECT_FALSE(form->ActUnAudit->isEnabled());
    EXPECT_TRUE(StockEngine(t.db()).invariantViolations().isEmpty());
    delete form;
}

TEST_P(QumCheckTest, LinesComeFromEveryLotAndOptionBAddsStockKeptGoodsWithoutOne)
{
    TestDb t(backend());
    auto w = enter(t);
    // Two lots of A100 in 01: 5 at 2 and 3 at 3.
    receive(t, QStringLiteral("01"), {{"A100", "5", "2"}, {"A100", "3", "3"}});
    QPointer<TFmStockCheck> form = openWindow<TFmStockCheck>(kStockCheckModule);
    struct Case {
        const char *dept;
        TFmNewStockCheck::Option option;
        QStringList want;
    };
    // FromStock lists one line per lot. FromGoods adds a zero line for each stock-kept goods item
    // with no lot in the store-room. In 02, which has no lots, that means A100, B200 and C300. In
    // 01, A100 keeps its two lot lines and only B200 and C300 are added. D400 is not stock-kept
    // and never appears.
    const Case cases[] = {
        {"01", TFmNewStockCheck::FromStock, {"1 A100 5.00x2.00=10.00", "2 A100 3.00x3.00=9.00"}},
        {"02", TFmNewStockCheck::FromGoods, {"1 A100 0.00x0.00=0.00", "2 B200 0.00x0.00=0.00", "3 C300 0.00x0.00=0.00"}},
        {"01", TFmNewStockCheck::FromGoods, {"1 A100 5.00x2.00=10.00", "2 A100 3.00x3.00=9.00", "3 B200 0.00x0.00=0.00",
                                             "4 C300 0.00x0.00=0.00"}},
    };
    for (const Case &c : cases) {
        scriptNewStocktake(QString::fromLatin1(c.dept), c.option);
        scripted->clear();
        answer({MrYes}); // the earlier stocktakes are still open
        form->ActNew->trigger();
        const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
        EXPECT_EQ(lines(t, billNo), c.want) << c.dept << " option " << c.option;
        EXPECT_EQ(form->AdsDetail->rowCount(), c.want.size());
    }

    // The search box moves to a line and, on Enter, shows only matching ones.
    form->EdFind->setText(QStringLiteral("c3"));
    // The lines are those of the last bill, four of them. Typing in the search box matches a code
    // case-insensitively or part of a name: c3 reaches C300 and part of B200's name reaches it.
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("C300"));
    form->EdFind->setText(QStringLiteral("食用"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("B200"));
    // filterGoods keeps A100's two lines, rows 0 and 1, hides row 2 and leaves the current row on
    // A100; clearing the box shows row 2 again.
    form->filterGoods(QStringLiteral("a1"));
    EXPECT_TRUE(form->isLineShown(0));
    EXPECT_TRUE(form->isLineShown(1));
    EXPECT_FALSE(form->isLineShown(2));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("A100"));
    form->EdFind->clear();
    EXPECT_TRUE(form->isLineShown(2));
    delete form;
}

TEST_P(QumCheckTest, ARefusedNewStocktakeLeavesNothing)
{
    TestDb t(backend());
    auto w = enter(t);
    // The logon info is changed per case to grant or restrict store-room access.
    LogonInfo &l = *w->GetLogonInfo();
    receive(t, QStringLiteral("01"), {{"A100", "5", "2"}});
    // An open stocktake in 02 makes every new one ask the unfinished-stocktake question first.
    t->exec(QStringLiteral("insert into StockCheck (BillNo, FDate, DeptId, bTrans) values ('PD-OPEN', ?, '02', 0)"), {scripted->fixedNow});
    // Lines left behind under the next numbers make the lines' insert fail.
    for (const char *no : {"PD202406150001", "PD202406150002"})
        t->exec(QStringLiteral("insert into StockCheckDtl (BillNo, ItemNo, Goodsid) values (?, 1, 'A100')"), {QString::fromLatin1(no)});
    QPointer<TFmStockCheck> form = openWindow<TFmStockCheck>(kStockCheckModule);
    struct Case {
        const char *what;
        int answer;        // to the unfinished-stocktake question
        const char *dept;  // typed into the dialog; null: the dialog is cancelled
        bool limited;      // the operator may use store-room 02 only
        const char *message;
    };
    const Case cases[] = {
        {"question answered no", MrNo, "01", false, "系统已经检测到存在没有完成的盘点单据"},
        {"dialog cancelled", MrYes, nullptr, false, nullptr},
        {"no store-room", MrYes, "", false, "仓库为空,不能创建盘点数据!~"},
        {"unknown store-room", MrYes, "99", false, "仓库为空,不能创建盘点数据!~"},
        {"store-room without right", MrYes, "01", true, "请确定您对[01-仓库]有访问权限!"},
        {"lines cannot be written", MrYes, "01", false, "创建盘点单明细记录失败!~,错误信息如下："},
    };
    for (const Case &c : cases) {
        // With bckAcc off, the operator is limited to the store-rooms listed in sCkAcclst, here
        // just 02, so choosing 01 is refused.
        l.bckAcc = !c.limited;
        l.sCkAcclst = QStringLiteral("02");
        // Clearing the handlers first lets the null-dept case run with no dialog scripted.
        scripted->dialogs.clear();
        if (c.dept) scriptNewStocktake(QString::fromLatin1(c.dept), TFmNewStockCheck::FromStock);
        scripted->clear();
        answer({c.answer});
        form->ActNew->trigger();
        if (c.message) {
            EXPECT_TRUE(shown(QString::fromUtf8(c.message))) << c.what << ": " << scripted->lastMessage().toStdString();
        }
        // Only answering no skips the dialog. In every case the window stays in browse mode,
        // StockCheck holds just PD-OPEN and StockCheckDtl just the two stray lines. So even the
        // failing-lines case leaves no header behind.
        EXPECT_EQ(scripted->dialogsShown.isEmpty(), c.answer == MrNo) << c.what;
        EXPECT_EQ(form->FEditModes, EmBrowse) << c.what;
        EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockCheck")).toInt(), 1) << c.what;
        EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockCheckDtl")).toInt(), 2) << c.what;
    }
    delete form;
}

TEST_P(QumCheckTest, CountedFiguresFollowTheNumberRules)
{
    struct Case {
        const char *acQty, *factQty, *factPrice;
        int pointlen;
        const char *loQty, *loAmt;
    };
    // Worked figures, with pointlen the places the amount is rounded to. 3 × 1.005 = 3.015 rounds
    // to 3.02. 0.33333 is cut to 0.3333, and −0.5 × 0.3333 = −0.16665 rounds to −0.17. A
    // difference of 0.005 counts as 0.00 for the amount, giving 0 rather than 0.5, while loQty
    // keeps 0.005. With pointlen 0, 3 × 1.25 = 3.75 becomes 4.
    const Case cases[] = {
        {"10", "8", "2.5", 2, "-2", "-5"},
        {"0", "3", "1.005", 2, "3", "3.02"},       // half away from zero
        {"1.5", "1", "0.33333", 2, "-0.5", "-0.17"}, // price cut to 4 places, loss rounds away from zero
        {"2", "2.005", "100", 2, "0.005", "0"},     // the difference is cut to 2 places
        {"4", "7", "1.25", 0, "3", "4"},
    };
    for (const Case &c : cases) {
        const StocktakeFigures f = StocktakeFigures::of(dec(c.acQty), dec(c.factQty), dec(c.factPrice), c.pointlen);
        EXPECT_EQ(f.loQty, dec(c.loQty)) << c.factQty << " against " << c.acQty;
        EXPECT_EQ(f.loAmt, dec(c.loAmt)) << c.factQty << " against " << c.acQty << " at " << c.factPrice;
    }
    // Line colour follows the sign of the difference: a loss is red, a gain blue and a default
    // Decimal gray.
    EXPECT_EQ(TFmStockCheck::colorOf(dec("-0.01")), QColor(Qt::red));
    EXPECT_EQ(TFmStockCheck::colorOf(dec("0.01")), QColor(Qt::blue));
    EXPECT_EQ(TFmStockCheck::colorOf(Decimal()), QColor(Qt::gray));
}

TEST_P(QumCheckTest, ADirectIssueWithoutRegistrationStoreRoomIsSavedAndAudited)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockQum> form = openWindow<TFmStockQum>(kStockQumModule);
    ASSERT_TRUE(form->ActNew->isEnabled());
    form->ActNew->trigger();
    ASSERT_EQ(form->FEditModes, EmInsert);
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    EXPECT_TRUE(billNo.startsWith(QStringLiteral("ZB20240615"))) << billNo.toStdString();
    // A direct issue is bill type 7, carried into its GoodsInout rows as inoutid 7.
    EXPECT_EQ(form->AdsMaster->integer(QStringLiteral("InoutId")), 7);

    // Ways of direct issue are found by number only.
    struct Lookup {
        const char *typed, *name;
    };
    // 99 names no way of issue and fills the not-found text; 1 fills its name.
    for (const Lookup &c : {Lookup{"99", "没有找到"}, Lookup{"1", "厨房直拨"}}) {
        type(form.data(), form->EdQid, QString::fromLatin1(c.typed));
        EXPECT_EQ(form->AdsMaster->text(QStringLiteral("QName")), QString::fromUtf8(c.name)) << c.typed;
    }
    // No line can be added before a supplier is entered, so the detail stays empty.
    form->ActInsertSub->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请输入供应商..."));
    EXPECT_TRUE(form->AdsDetail->isEmpty());
    // 10 is a store-room without stock keeping, and the supplier code p1 is accepted in lower
    // case. An unknown receiver fills the not-found text rather than leaving the name blank.
    type(form.data(), form->EdDeptid, QStringLiteral("10"));
    type(form.data(), form->EdProvNo, QStringLiteral("p1"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("DeptName")), QStringLiteral("中餐厨房"));
    type(form.data(), form->EdRecEmpNo, QStringLiteral("nobody"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("recEmpName")), QStringLiteral("没有找到"));

    // A new line's price opens only for a goods item without a quote.
    TDBGridehEx *grid = form->DBGridDetail;
    // The Price column starts read-only on a new line. A100 takes P1's quote of 9.5 and stays
    // read-only. C300, found by its Pym code mf and without a quote, opens Price for typing.
    form->ActInsertSub->trigger();
    ASSERT_EQ(form->AdsDetail->rowCount(), 1);
    EXPECT_TRUE(grid->isColumnReadOnly(QStringLiteral("Price")));
    ASSERT_TRUE(typeCell(grid, form->AdsDetail, QStringLiteral("Goodsid"), QStringLiteral("A100")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("9.5"));
    EXPECT_TRUE(grid->isColumnReadOnly(QStringLiteral("Price")));
    ASSERT_TRUE(typeCell(grid, form->AdsDetail, QStringLiteral("Qty"), QStringLiteral("2")));
    form->ActInsertSub->trigger();
    EXPECT_TRUE(grid->isColumnReadOnly(QStringLiteral("Price")));
    ASSERT_TRUE(typeCell(grid, form->AdsDetail, QStringLiteral("Goodsid"), QStringLiteral("mf")));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("C300"));
    EXPECT_FALSE(grid->isColumnReadOnly(QStringLiteral("Price")));
    ASSERT_TRUE(typeCell(grid, form->AdsDetail, QStringLiteral("Price"), QStringLiteral("3")));
    ASSERT_TRUE(typeCell(grid, form->AdsDetail, QStringLiteral("Qty"), QStringLiteral("1")));
    // A code that names nothing is not saved.
    scripted->clear();
    // Saving is refused while the receiver code names no employee.
    form->ActSave->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("领用人[nobody]不存在,请重新输入!"));
    type(form.data(), form->EdRecEmpNo, QStringLiteral("admin"));
    scripted->clear();
    form->ActSave->trigger();
    ASSERT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    // Totals are 2 + 1 = 3 goods and 2 × 9.5 + 1 × 3 = 22. qDeptid, the registration store-room,
    // is left empty.
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select GoodsQty from StockQum where BillNo = ?"), {billNo})), dec("3"));
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select GoodsAmt from StockQum where BillNo = ?"), {billNo})), dec("22"));
    EXPECT_TRUE(t->scalar(QStringLiteral("select qDeptid from StockQum where BillNo = ?"), {billNo}).toString().isEmpty());

    answer({MrYes});
    form->ActAudit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("审核成功!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select bTrans from StockQum where BillNo = ?"), {billNo}).toInt(), 1);
    // Auditing writes one GoodsInout row per line to store-room 10 with inoutid 7, with amounts 19
    // and 3 in goods order. It creates no GoodsStock lot.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsStock")).toInt(), 0) << "a direct issue moves no lot";
    const RowSet moves = t->select(QStringLiteral("select Goodsid, Deptid, inoutid, Qty, Amount from GoodsInout "
                                                  "where pBillNo = ? order by Goodsid"),
                                   {billNo});
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves[0].text(QStringLiteral("Deptid")), QStringLiteral("10"));
    EXPECT_EQ(moves[0].integer(QStringLiteral("inoutid")), 7);
    EXPECT_EQ(moves[0].decimal(QStringLiteral("Amount")), dec("19"));
    EXPECT_EQ(moves[1].decimal(QStringLiteral("Amount")), dec("3"));

    answer({MrYes});
    form->ActUnAudit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("反审核成功!"));
    // Un-auditing removes every movement row the audit wrote for this bill.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsInout where pBillNo = ?"), {billNo}).toInt(), 0);
    delete form;
}

// Instantiates the parameterized suite; TEST_P cases run only once their suite is instantiated.
STOREROOM_ALL_BACKENDS(QumCheckTest);
