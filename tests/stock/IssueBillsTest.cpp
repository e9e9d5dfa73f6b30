/*
 * Drives the stock-out, transfer, supplier-return and department-return windows as a logged-in
 * clerk would, through their actions. It also uses the stock-in window where a receipt is
 * un-audited, then checks the stored bills, the lots in GoodsStock and the movements in
 * GoodsInout. IssueBillsTest::enter logs in with the rights of all five modules and seeds
 * store-rooms, a provider and two goods. receive() books audited receipts through StockEngine, so
 * issues have lots to draw on. Each test calls enter first and, where it needs stock, receives it
 * before opening a window. Messages are read from the scripted interaction and cleared before each
 * checked action, and confirmations are answered from values queued by answer() or audit().
 */
#include "BillWindowTest.h"
#include "FieldBinder.h"
#include "FormRegistry.h"
#include "FrameworkForms.h"
#include "GoodsDropDown.h"
#include "ICommonFunction.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MainWindow.h"
#include "ShellTestSupport.h"
#include "StockEngine.h"
#include "StockForms.h"
#include "StockInForm.h"
#include "StockMoveForm.h"
#include "StockOutForm.h"
#include "StockReturnForms.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;


namespace {

// Module ids granted at login, posted to each window as WM_SETMODULEID and passed to grant().
enum Module { StockInModule = 201, StockOutModule = 202, StockMoveModule = 204, StockRtnModule = 207, StockBackModule = 208 };

// Adds seeding, receipt booking and read-back helpers to BillWindowTest; save() and audit() clear
// the scripted messages before acting.
class IssueBillsTest : public BillWindowTest {
protected:
    // Departments 01 and 02 have bStock = 1 and 03 has 0; the tests use 01 and 02 as store-rooms
    // and 03 as the receiving or returning department.
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        auto w = login(t, {StockInModule, StockOutModule, StockMoveModule, StockRtnModule, StockBackModule});
        t->exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values ('01', '主仓库', 1), ('02', '厨房仓', 1), "
                               "('03', '餐厅', 0)"));
        t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司')"));
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym, Unit, Specs) values ('A100', '大米', 'DM', '袋', '25kg'), "
                               "('B200', '食用油', 'SYY', '桶', '5L')"));
        return w;
    }
    void setPriceMode(TestDb &t, int mode)
    {
        // Changes the setting in sysSetting and in the logged-in LogonInfo together, so the
        // database and the session agree on the price mode.
        t->exec(QStringLiteral("update sysSetting set PriceMode = ?"), {mode});
        logon_->priceMode = mode;
    }
    // One audited receipt: a lot of its own.
    static void receive(TestDb &t, const QString &billNo, const QDate &day, const char *dept, const char *goods,
                        const char *qty, const char *price)
    {
        // For 10 at 2, the head gets GoodsQty 10 and GoodsAmt 20, and the only line gets the same;
        // the line's Unit is copied from Goods.
        const Decimal q = dec(qty), p = dec(price);
        t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, ProvNo, InoutId, GoodsQty, GoodsAmt, bTrans) "
                               "values (?, ?, ?, 'P1', 4, ?, ?, 0)"),
                {billNo, QDateTime(day, QTime(8, 0)), QString::fromLatin1(dept), q.toVariant(), (q * p).toVariant()});
        t->exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount, bchange) "
                               "values (?, 1, ?, (select Unit from Goods where Goodsid = ?), ?, ?, ?, 1)"),
                {billNo, QString::fromLatin1(goods), QString::fromLatin1(goods), q.toVariant(), p.toVariant(), (q * p).toVariant()});
        // The engine audit books the receipt, which gives the lot that lots() then lists under the
        // receipt's day.
        StockEngine(t.db()).auditInStockBill(billNo, QStringLiteral("admin"));
    }
    // The lots of goods in a store-room, oldest first: "qty@price ...".
    static QString lots(TestDb &t, const char *dept, const char *goods)
    {
        QStringList out;
        for (const Row &r : t->select(QStringLiteral("select Qty, Price from GoodsStock where Deptid = ? and Goodsid = ? "
                                                     "and Qty <> 0 order by FDate, stkno"),
                                      {QString::fromLatin1(dept), QString::fromLatin1(goods)}))
            out << r.decimal(QStringLiteral("Qty")).toString(2) + u'@' + r.decimal(QStringLiteral("Price")).toString(2);
        return out.join(u' ');
    }
    // The movements of a bill: "dept kind qty@price=amount ...".
    static QString movements(TestDb &t, const QString &billNo)
    {
        QStringList out;
        // Rows come in gdsinno order; a bill with no movements gives an empty string.
        for (const Row &r : t->select(QStringLiteral("select Deptid, inoutid, Qty, Price, Amount from GoodsInout "
                                                     "where pBillNo = ? order by gdsinno"),
                                      {billNo}))
            out << QStringLiteral("%1 %2 %3@%4=%5")
                       .arg(r.text(QStringLiteral("Deptid")))
                       .arg(r.integer(QStringLiteral("inoutid")))
                       .arg(r.decimal(QStringLiteral("Qty")).toString(2), r.decimal(QStringLiteral("Price")).toString(2),
                            r.decimal(QStringLiteral("Amount")).toString(2));
        return out.join(QStringLiteral(", "));
    }
    static int audited(TestDb &t, const QString &table, const QString &billNo)
    {
        // The table name goes in through arg because a name cannot be a bound parameter; a missing
        // bill gives a null value, which toInt turns into 0.
        return t->scalar(QStringLiteral("select bTrans from %1 where BillNo = ?").arg(table), {billNo}).toInt();
    }
    static void type(TServerPricedBill *form, const QString &field, const QString &text)
    {
        // Finds the field's edit by name; the edit is marked modified before the binder commits
        // it, after which master lookup fields such as DeptName are filled.
        QLineEdit *edit = form->edit(field);
        // A failing ASSERT_NE in this void helper ends only the helper; the calling test carries
        // on.
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setText(text);
        edit->setModified(true);
        form->binder()->commit();
    }
    // Types into a cell of the line grid, as the grid's editor would.
    static bool typeCell(TServerPricedBill *form, const QString &field, const QVariant &value)
    {
        // Returns false when the cell is read-only or setData refuses the value, as for Price on a
        // stock-out line or for a negative quantity.
        return BillWindowTest::typeCell(form->DBGridDetail, form->AdsDetail, field, value);
    }
    // A new line with goods and quantity typed.
    static void addLine(TServerPricedBill *form, const char *goods, const char *qty)
    {
        form->ActInsertSub->trigger();
        // Goods are typed before the quantity, because typing the goods fills the offered price
        // that the quantity then multiplies.
        ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QString::fromLatin1(goods)));
        ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QString::fromLatin1(qty)));
    }
    // Saves and expects no message.
    void save(TServerPricedBill *form)
    {
        // Clearing first means only the save's own messages are checked; being back in browse mode
        // is the sign that the save went through.
        scripted->clear();
        form->ActSave->trigger();
        EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
        EXPECT_EQ(form->FEditModes, EmBrowse);
    }
    void audit(TMdFmBaseBill *form, bool un = false)
    {
        scripted->clear();
        // MrYes answers the confirmation question the action asks; the outcome is left for the
        // caller to read from lastMessage.
        answer({MrYes});
        (un ? form->ActUnAudit : form->ActAudit)->trigger();
    }
};

} // namespace

TEST_P(IssueBillsTest, EachBillOpensByItsModuleKey)
{
    TestDb t(backend());
    auto w = enter(t);
    struct Case {
        const char *key, *module, *caption, *wait;
    };
    const Case cases[] = {
        {"stockmgr.bpl;TFmStockOut", "TFmStockOut", "物品出库", "正在进入出库系统..."},
        {"stockmgr.bpl;TFmStockMove", "TFmStockMove", "物品调拨单", "正在进入调拨系统..."},
        {"StockMgr.bpl;TFmStockRtn", "TFmStockRtn", "退供应商", "正在进退货系统..."},
        {"stockmgr.bpl;TFmStockBack", "TFmStockBack", "领用退回", "正在进入领用退回系统..."},
    };
    for (const Case &c : cases) {
        scripted->clear();
        // The key is a library name and a class name joined by a semicolon; the third case spells
        // the library in another letter case and must still open.
        w->runbpl(QString::fromLatin1(c.key), false);
        processPosted();
        EXPECT_TRUE(scripted->messages.isEmpty()) << c.key << ": " << scripted->lastMessage().toStdString();
        QWidget *found = nullptr;
        // ExistsForm finds the open window by class name and hands it back through found.
        ASSERT_TRUE(w->ExistsForm(QString::fromLatin1(c.module), found)) << c.key;
        auto *bill = qobject_cast<TServerPricedBill *>(found);
        ASSERT_TRUE(bill) << c.key;
        EXPECT_EQ(bill->windowTitle(), str(c.caption));
        // Each window shows its own wait text while opening, and an enabled ActNew shows the
        // module's rights were applied.
        EXPECT_TRUE(scripted->waits.contains(str(c.wait))) << c.key;
        EXPECT_TRUE(bill->ActNew->isEnabled()) << c.key;
    }
}

TEST_P(IssueBillsTest, StockOutIssuesTheOldestLotFirstAtCost)
{
    TestDb t(backend());
    auto w = enter(t);
    setPriceMode(t, 0);
    // Two lots of A100 in store-room 01: 10 at 2 on 1 June and 10 at 3 on 2 June; price mode 0
    // offers the older one.
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    receive(t, QStringLiteral("RK2"), QDate(2024, 6, 2), "01", "A100", "10", "3");
    QPointer<TFmStockOut> form = openWindow<TFmStockOut>(StockOutModule);

    form->ActNew->trigger();
    ASSERT_EQ(form->FEditModes, EmInsert);
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    // The number is CK followed by the scripted day, 15 June 2024, taken from fixedNow.
    EXPECT_TRUE(billNo.startsWith(QStringLiteral("CK20240615"))) << billNo.toStdString();
    EXPECT_EQ(form->AdsMaster->integer(QStringLiteral("inoutkind")), 29);
    EXPECT_EQ(form->CbInoutKind->currentText(), str("29-领料出库"));
    EXPECT_FALSE(form->CbInoutKind->isEnabled());
    EXPECT_EQ(form->CbInoutKind->findData(32), -1) << "the return kind is not offered";

    form->ActInsertSub->trigger();
    // Adding a line before the store-room is chosen is refused with a message and adds no line.
    EXPECT_EQ(scripted->lastMessage(), str("请选择出货仓库!"));
    EXPECT_TRUE(form->AdsDetail->isEmpty());
    type(form, QStringLiteral("Deptid"), QStringLiteral("01"));
    // A fragment of the name, here its first character, is replaced by the matching department
    // code 03; the unknown employee code stays as typed, and the name field shows the not-found
    // text.
    type(form, QStringLiteral("AccDeptid"), str("餐"));
    type(form, QStringLiteral("EmpNo"), QStringLiteral("nobody"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("DeptName")), str("主仓库"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("AccDeptid")), QStringLiteral("03"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("EmpName")), str("没有找到"));

    // A text that matches no goods leaves the line as typed, silently.
    form->ActInsertSub->trigger();
    scripted->clear();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("zzz")));
    EXPECT_TRUE(scripted->messages.isEmpty());
    EXPECT_TRUE(form->AdsDetail->text(QStringLiteral("GoodsName")).isEmpty());
    // The price is the oldest lot's; it and the amount are not typed.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("dm")));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("A100"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Unit")), str("袋"));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("2"));
    // The status panel shows the offered lot's quantity to two places and its price to four,
    // padded to a fixed width.
    EXPECT_EQ(form->MdStatuePanel2->text(), str("库存数量:10.00,单价:      2.0000"));
    EXPECT_FALSE(typeCell(form, QStringLiteral("Price"), QStringLiteral("1")));
    EXPECT_FALSE(typeCell(form, QStringLiteral("Amount"), QStringLiteral("1")));
    // Extra places are cut, not rounded: 4.567 becomes 4.56, and the amount is 4.56 × 2 = 9.12.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("4.567")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Qty")), dec("4.56"));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("9.12"));
    scripted->clear();
    EXPECT_FALSE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("-1")));
    EXPECT_EQ(scripted->lastMessage(), str("数量不能小于零!!!"));
    // A code that names nothing is not saved.
    scripted->clear();
    // The employee code nobody is still in the head, so the save is refused and the bill stays in
    // insert mode with nothing written.
    form->ActSave->trigger();
    EXPECT_EQ(scripted->lastMessage(), str("领物人[nobody]不存在,请重新输入!"));
    EXPECT_EQ(form->FEditModes, EmInsert);
    type(form, QStringLiteral("EmpNo"), QStringLiteral("admin"));
    save(form);
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select GoodsAmt from StockOut where BillNo = ?"), {billNo})), dec("9.12"));

    // Not audited, not printed.
    int printed = 0;
    // Replaces the DtlReportPrint entry with a counter that reports success, so each print attempt
    // that gets through is counted.
    DialogRegistry::instance().add(DtlReportPrint, std::function<QVariant(QVariantList &)>([&printed](QVariantList &) {
        ++printed;
        return QVariant(true);
    }));
    form->ActPrintFromFile->trigger();
    EXPECT_EQ(scripted->lastMessage(), str("单据未审核,不能打印!"));
    EXPECT_EQ(printed, 0);

    // The audit takes 4.56 from the oldest lot, so 10 − 4.56 = 5.44 stays at 2, the later lot at 3
    // is untouched, and one movement of 4.56 × 2 = 9.12 is booked.
    audit(form);
    EXPECT_EQ(scripted->lastMessage(), str("审核成功!"));
    EXPECT_EQ(audited(t, QStringLiteral("StockOut"), billNo), 1);
    EXPECT_EQ(lots(t, "01", "A100"), QStringLiteral("5.44@2.00 10.00@3.00"));
    EXPECT_EQ(movements(t, billNo), QStringLiteral("01 29 4.56@2.00=9.12"));
    scripted->clear();
    form->ActPrintFromFile->trigger();
    EXPECT_EQ(printed, 1);
    // The counter is removed so that later tests find the print entry without it.
    DialogRegistry::instance().remove(DtlReportPrint);
    EXPECT_TRUE(form->MdStatuePanel2->text().isEmpty()) << "the stock pane is cleared while browsing";

    // Un-auditing returns the 4.56 to the first lot and leaves the bill with no movements.
    audit(form, true);
    EXPECT_EQ(scripted->lastMessage(), str("反审核成功!"));
    EXPECT_EQ(lots(t, "01", "A100"), QStringLiteral("10.00@2.00 10.00@3.00"));
    EXPECT_TRUE(movements(t, billNo).isEmpty());
    delete form;
}

TEST_P(IssueBillsTest, TheGoodsListFillsALineAsTypingWould)
{
    TestDb t(backend());
    auto w = enter(t);
    setPriceMode(t, 0);
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    QPointer<TFmStockOut> form = openWindow<TFmStockOut>(StockOutModule);
    TDBGridehEx *grid = form->DBGridDetail;
    // Puts the grid on the Goodsid cell of the current line, or of row 0 when currentRow is below
    // 0, and opens that cell's drop-down.
    auto dropDown = [&] {
        grid->setCurrentIndex(grid->model()->index(qMax(0, form->AdsDetail->currentRow()), grid->columnOfField(QStringLiteral("Goodsid"))));
        return grid->openDropDown();
    };
    int listed = 0;
    // Scripts the goods list dialog: each opening is counted, A100 is typed into its search, and
    // the dialog is accepted with its modal result handed back.
    scripted->dialogs[QStringLiteral("TFmGoodsInfo")] = [&listed](QObject *dialog) {
        auto *list = qobject_cast<TFmGoodsInfo *>(dialog);
        ++listed;
        list->EdSearch->setText(QStringLiteral("A100"));
        list->accept();
        return list->modalResult();
    };
    form->ActNew->trigger();
    type(form, QStringLiteral("Deptid"), QStringLiteral("01"));
    form->ActInsertSub->trigger();
    ASSERT_TRUE(dropDown());
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("A100"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("GoodsName")), str("大米"));
    // Choosing from the list fills code, name and price just as typing the code would; the price
    // is 2, from the only lot.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), Decimal::fromString(QStringLiteral("2")));
    // Without the store-room the list stays shut and says why.
    type(form, QStringLiteral("Deptid"), QString());
    scripted->clear();
    // openDropDown still succeeds, but the list is not opened (listed stays 1), and this message
    // ends with a full stop where the insert refusal ends with an exclamation mark.
    ASSERT_TRUE(dropDown());
    EXPECT_EQ(scripted->lastMessage(), str("请选择出货仓库."));
    EXPECT_EQ(listed, 1);
    // MrYes is queued before cancelling the unfinished bill, so a confirmation, if one is asked,
    // gets an answer.
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

TEST_P(IssueBillsTest, QuantitiesAreCheckedAgainstTheLotOnOfferUnderFifoAndLifo)
{
    TestDb t(backend());
    auto w = enter(t);
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    // The second lot is 10 at 3.3333, so the three price modes offer three different prices for
    // A100.
    receive(t, QStringLiteral("RK2"), QDate(2024, 6, 2), "01", "A100", "10", "3.3333");
    struct Case {
        int priceMode;
        const char *typed, *price, *qtyAfter;
        bool warned;
    };
    // Mode 2's price of 2.6665 matches (10 × 2 + 33.33) / 20 = 53.33 / 20, where 33.33 is the
    // second lot's amount 33.333 taken to two places. Under modes 0 and 1, a quantity over the
    // offered lot's 10 is warned about and reset to 0.
    const Case cases[] = {
        {0, "10", "2", "10", false},      {0, "12", "2", "0", true},          // oldest lot first
        {1, "10", "3.3333", "10", false}, {1, "10.01", "3.3333", "0", true},  // newest lot first
        {2, "12", "2.6665", "12", false},                                      // moving average: no check
    };
    for (const Case &c : cases) {
        setPriceMode(t, c.priceMode);
        QPointer<TFmStockOut> form = openWindow<TFmStockOut>(StockOutModule);
        form->ActNew->trigger();
        type(form, QStringLiteral("Deptid"), QStringLiteral("01"));
        form->ActInsertSub->trigger();
        ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("A100")));
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec(c.price)) << "mode " << c.priceMode;
        scripted->clear();
        ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QString::fromLatin1(c.typed)));
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Qty")), dec(c.qtyAfter)) << "mode " << c.priceMode << " qty " << c.typed;
        EXPECT_EQ(shown(str("物品[A100]库存不足够,请检查或分单!")), c.warned) << "mode " << c.priceMode << " qty " << c.typed;
        if (c.warned) {
            // A refused quantity leaves the line without an amount.
            EXPECT_TRUE(form->AdsDetail->decimal(QStringLiteral("Amount")).isZero());
        }
        answer({MrYes});
        form->ActCancel->trigger();
        delete form;
    }
}

TEST_P(IssueBillsTest, TransferMovesLotsBetweenStoreRooms)
{
    TestDb t(backend());
    auto w = enter(t);
    setPriceMode(t, 0);
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    receive(t, QStringLiteral("RK2"), QDate(2024, 6, 2), "01", "A100", "10", "3");
    QPointer<TFmStockMove> form = openWindow<TFmStockMove>(StockMoveModule);
    form->ActNew->trigger();
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    // Transfers are numbered DB followed by the scripted day.
    EXPECT_TRUE(billNo.startsWith(QStringLiteral("DB20240615"))) << billNo.toStdString();
    form->ActInsertSub->trigger();
    EXPECT_EQ(scripted->lastMessage(), str("请选择调出仓库!"));
    type(form, QStringLiteral("OutDeptId"), QStringLiteral("01"));
    // Both ends are set to 01 here; the line is entered first, and the duplicate store-room is
    // refused only at save.
    type(form, QStringLiteral("InDeptid"), QStringLiteral("01"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("InDeptName")), str("主仓库"));

    // More than the lot on offer is announced and stays.
    form->ActInsertSub->trigger();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("A100")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("2"));
    EXPECT_EQ(form->MdStatuePanel2->text(), str("库存数量:10.00,单价:      2.0000"));
    scripted->clear();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("12")));
    EXPECT_EQ(scripted->lastMessage(), str("物品[A100]库存不足够,请检查或分单!"));
    // Unlike the stock-out window, the transfer window keeps a quantity over the offered lot after
    // its warning.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Qty")), dec("12"));
    scripted->clear();
    EXPECT_FALSE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("-1")));
    // The transfer's refusal text differs from the stock-out's only in its number of exclamation
    // marks.
    EXPECT_EQ(scripted->lastMessage(), str("数量不能小于零!!!!!"));
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("4")));

    // One store-room at both ends is refused, whatever the letter case.
    type(form, QStringLiteral("InDeptid"), QStringLiteral("01"));
    scripted->clear();
    // The save checks the two store-rooms before writing, so nothing reaches StockMove and the
    // bill stays in insert mode.
    form->ActSave->trigger();
    EXPECT_EQ(scripted->lastMessage(), str("调出仓库与调入仓库不能是同一个仓库!"));
    EXPECT_EQ(form->FEditModes, EmInsert);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockMove")).toInt(), 0);
    type(form, QStringLiteral("InDeptid"), QStringLiteral("02"));
    save(form);

    form->ActPrintFromFile->trigger();
    EXPECT_EQ(scripted->lastMessage(), str("单据未审核,不能打印!"));
    audit(form);
    EXPECT_EQ(scripted->lastMessage(), str("审核成功!"));
    // The 4 taken from 01's older lot (10 − 4 = 6) arrive in 02 as a new lot at the same price of
    // 2; the bill books an out row in 01 and an in row in 02, each 4 × 2 = 8.
    EXPECT_EQ(lots(t, "01", "A100"), QStringLiteral("6.00@2.00 10.00@3.00"));
    EXPECT_EQ(lots(t, "02", "A100"), QStringLiteral("4.00@2.00"));
    EXPECT_EQ(movements(t, billNo), QStringLiteral("01 25 4.00@2.00=8.00, 02 5 4.00@2.00=8.00"));

    audit(form, true);
    EXPECT_EQ(scripted->lastMessage(), str("反审核成功!"));
    // Un-auditing restores 01's lot and empties 02 again.
    EXPECT_EQ(lots(t, "01", "A100"), QStringLiteral("10.00@2.00 10.00@3.00"));
    EXPECT_TRUE(lots(t, "02", "A100").isEmpty());
    delete form;
}

TEST_P(IssueBillsTest, TransferPricesAreTypedOnlyWithTheSpecialRight)
{
    TestDb t(backend());
    auto w = enter(t);
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    for (const bool special : {false, true}) {
        // Grants rights 2047 alone, or with 4096 added; only the second lets the clerk type a
        // transfer price.
        grant(t, StockMoveModule, special ? 2047 | 4096 : 2047);
        QPointer<TFmStockMove> form = openWindow<TFmStockMove>(StockMoveModule);
        form->ActNew->trigger();
        type(form, QStringLiteral("OutDeptId"), QStringLiteral("01"));
        addLine(form, "A100", "4");
        EXPECT_EQ(typeCell(form, QStringLiteral("Price"), QStringLiteral("2.5")), special);
        // A typed price of 2.5 gives 4 × 2.5 = 10; if the typing is refused, the cost price of 2
        // gives 8.
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), special ? dec("10") : dec("8")) << special;
        // The amount can never be typed, with or without the right.
        EXPECT_FALSE(typeCell(form, QStringLiteral("Amount"), QStringLiteral("1")));
        answer({MrYes});
        form->ActCancel->trigger();
        delete form;
    }
}

// Shows that the engine refuses to un-audit a receipt whose lot an audited issue has drawn from,
// and that the right order undoes both.
TEST_P(IssueBillsTest, UnAuditingAReceiptAnIssueConsumedShowsTheEngineRefusal)
{
    TestDb t(backend());
    auto w = enter(t);
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    QPointer<TFmStockOut> out = openWindow<TFmStockOut>(StockOutModule);
    out->ActNew->trigger();
    const QString billNo = out->AdsMaster->text(QStringLiteral("BillNo"));
    type(out, QStringLiteral("Deptid"), QStringLiteral("01"));
    type(out, QStringLiteral("AccDeptid"), QStringLiteral("03"));
    // Issuing 4 leaves 6 of the receipt's 10 in store-room 01.
    addLine(out, "A100", "4");
    save(out);
    audit(out);
    ASSERT_EQ(audited(t, QStringLiteral("StockOut"), billNo), 1);

    // Sets up the stock-in window the same way openWindow does, by posting the module id and then
    // showing it.
    QPointer<TFmStockIn> in = new TFmStockIn;
    postMainEvent(in, WM_SETMODULEID, int(StockInModule));
    processPosted();
    in->show();
    processPosted();
    // Loads receipt RK1 into the window so that the un-audit acts on it.
    in->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("RK1"), QString());
    audit(in, true);
    // The window prefixes the engine's refusal with its own heading and a carriage return; the
    // receipt stays audited, and the lot keeps its 6.
    EXPECT_TRUE(scripted->lastMessage().startsWith(str("反审核出错!\r"))) << scripted->lastMessage().toStdString();
    EXPECT_TRUE(scripted->lastMessage().contains(str("不能反审核"))) << scripted->lastMessage().toStdString();
    EXPECT_EQ(audited(t, QStringLiteral("StockIn"), QStringLiteral("RK1")), 1);
    EXPECT_EQ(lots(t, "01", "A100"), QStringLiteral("6.00@2.00"));

    // In the right order both go back.
    audit(out, true);
    // Issue first, then receipt: once nothing is drawn from the lot, the receipt un-audits and no
    // quantity is left, so lots() prints nothing.
    EXPECT_EQ(scripted->lastMessage(), str("反审核成功!"));
    audit(in, true);
    EXPECT_EQ(scripted->lastMessage(), str("反审核成功!"));
    EXPECT_TRUE(lots(t, "01", "A100").isEmpty());
    delete in;
    delete out;
}

namespace {

// A return bill as the tests drive it.
struct ReturnCase {
    // Printed with each failure to tell the cases apart.
    const char *name;
    // Builds a new window on each call; the test deletes it.
    std::function<TServerPricedBill *()> make;
    int moduleId;
    // The head table's name, spliced into SQL.
    const char *table;
    // Head fields and their values, typed in this order before the first line is added.
    QList<QPair<QString, QString>> head;
};

// Index 0 is the supplier return and index 1 the department return; tests index into this list and
// into arrays kept in the same order.
QList<ReturnCase> returnCases()
{
    return {
        {"supplier return", [] { return new TFmStockRtn; }, StockRtnModule, "StockReturn",
         {{QStringLiteral("Deptid"), QStringLiteral("01")}, {QStringLiteral("ProvNo"), QStringLiteral("p1")}}},
        {"department return", [] { return new TFmStockBack; }, StockBackModule, "StockBack",
         {{QStringLiteral("Deptid"), QStringLiteral("01")}, {QStringLiteral("backdeptid"), QStringLiteral("03")}}},
    };
}

} // namespace

TEST_P(IssueBillsTest, ReturnsAreAuditedBothWays)
{
    TestDb t(backend());
    auto w = enter(t);
    setPriceMode(t, 0);
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    struct Expect {
        const char *lotsAfterAudit, *movement;
    };
    // Kept in the same order as returnCases(). The supplier return takes 3 out of stock at the
    // line's 2.5 while the lot stays priced at 2; the department return adds a new lot of 3 at
    // 2.5.
    const Expect expected[] = {
        {"7.00@2.00", "01 32 3.00@2.50=7.50"},           // out of stock at the line's price
        {"10.00@2.00 3.00@2.50", "01 8 3.00@2.50=7.50"}, // a new lot
    };
    const QList<ReturnCase> cases = returnCases();
    for (int i = 0; i < cases.size(); ++i) {
        const ReturnCase &c = cases[i];
        QPointer<TServerPricedBill> form = c.make();
        postMainEvent(form, WM_SETMODULEID, c.moduleId);
        processPosted();
        form->show();
        processPosted();
        form->ActNew->trigger();
        const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
        form->ActInsertSub->trigger();
        // A return refuses a line until its store-room is chosen, with a text of its own.
        EXPECT_EQ(scripted->lastMessage(), str("请选择退货仓库!")) << c.name;
        for (const auto &[field, value] : c.head) type(form, field, value);
        // The issue price is offered; price and amount are typed freely.
        form->ActInsertSub->trigger();
        ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("A100"))) << c.name;
        // The price offered is the lot's 2, and no stock panel is shown for returns.
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("2")) << c.name;
        EXPECT_TRUE(form->MdStatuePanel2->text().isEmpty()) << c.name;
        // 3.009 is cut to 3.00 and priced at 2, giving 6; typing the amount 7.5 then sets the
        // price to 7.5 / 3 = 2.5.
        ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("3.009")));
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("6")) << c.name;
        ASSERT_TRUE(typeCell(form, QStringLiteral("Amount"), QStringLiteral("7.5")));
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("2.5")) << c.name;
        save(form);
        form->ActPrintFromFile->trigger();
        // Unlike stock-outs and transfers, returns are not refused for printing while unaudited.
        EXPECT_FALSE(shown(str("单据未审核,不能打印!"))) << c.name;

        audit(form);
        EXPECT_EQ(scripted->lastMessage(), str("审核成功!")) << c.name;
        EXPECT_EQ(audited(t, QString::fromLatin1(c.table), billNo), 1) << c.name;
        EXPECT_EQ(lots(t, "01", "A100"), QString::fromLatin1(expected[i].lotsAfterAudit)) << c.name;
        EXPECT_EQ(movements(t, billNo), QString::fromLatin1(expected[i].movement)) << c.name;

        audit(form, true);
        EXPECT_EQ(scripted->lastMessage(), str("反审核成功!")) << c.name;
        EXPECT_EQ(audited(t, QString::fromLatin1(c.table), billNo), 0) << c.name;
        // Un-auditing either return puts the lot back to its original 10 at 2.
        EXPECT_EQ(lots(t, "01", "A100"), QStringLiteral("10.00@2.00")) << c.name;
        delete form;
    }
}

TEST_P(IssueBillsTest, TheEngineRefusesReturnsItCannotBook)
{
    TestDb t(backend());
    auto w = enter(t);
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    struct Case {
        int bill; // index into returnCases()
        const char *qty, *refusal;
    };
    // A negative line is goods moving the other way: it audits, and its
    // un-audit leaves the lots as they were (no refusal expected: nullptr).
    const Case cases[] = {
        {0, "0", "数量不能为零"}, {0, "-2", nullptr}, {0, "10.5", "库存不足"},
        {1, "0", "数量不能为零"}, {1, "-2", nullptr},
    };
    const QList<ReturnCase> bills = returnCases();
    for (const Case &c : cases) {
        const ReturnCase &bill = bills[c.bill];
        QPointer<TServerPricedBill> form = bill.make();
        postMainEvent(form, WM_SETMODULEID, bill.moduleId);
        processPosted();
        form->ActNew->trigger();
        const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
        for (const auto &[field, value] : bill.head) type(form, field, value);
        addLine(form, "A100", c.qty);
        // The window saves 0 and 10.5 without complaint; only the engine's audit refuses them.
        save(form);
        // A negative quantity counts negatively in the totals.
        EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select GoodsQty from %1 where BillNo = ?").arg(QString::fromLatin1(bill.table)),
                                                 {billNo})),
                  dec(c.qty))
            << bill.name;
        audit(form);
        // A -2 line audits and then un-audits, and the lot ends at 10 at 2.
        if (!c.refusal) {
            EXPECT_EQ(scripted->lastMessage(), str("审核成功!")) << bill.name << " " << c.qty;
            EXPECT_EQ(audited(t, QString::fromLatin1(bill.table), billNo), 1);
            audit(form, true);
            EXPECT_EQ(scripted->lastMessage(), str("反审核成功!")) << bill.name << " " << c.qty;
            EXPECT_EQ(lots(t, "01", "A100"), QStringLiteral("10.00@2.00"));
            delete form;
            continue;
        }
        // A refusal arrives as the window's heading, a carriage return and the engine's text; 10.5
        // is refused because the lot holds only 10.
        EXPECT_TRUE(scripted->lastMessage().startsWith(str("审核出错!\r"))) << bill.name << " " << c.qty;
        EXPECT_TRUE(scripted->lastMessage().contains(str(c.refusal))) << bill.name << " " << c.qty << ": "
                                                                      << scripted->lastMessage().toStdString();
        // A refused audit leaves the bill unaudited and the lot as it was.
        EXPECT_EQ(audited(t, QString::fromLatin1(bill.table), billNo), 0);
        EXPECT_EQ(lots(t, "01", "A100"), QStringLiteral("10.00@2.00"));
        delete form;
    }
}

// Bills are written straight to the tables with a price that is not the cost, then audited through
// each window.
TEST_P(IssueBillsTest, AuditCorrectsStalePricesAndNamesTheLine)
{
    TestDb t(backend());
    auto w = enter(t);
    setPriceMode(t, 0);
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    receive(t, QStringLiteral("RK2"), QDate(2024, 6, 1), "01", "B200", "10", "4");
    struct Case {
        int moduleId;
        const char *table, *headSql;
        std::function<TServerPricedBill *()> make;
        const char *movement;
    };
    // Each case writes bill X1 straight to the database, dated by fixedNow, with B200's line at 9
    // for an amount of 3 × 9 = 27.
    const Case cases[] = {
        {StockOutModule, "StockOut", "insert into StockOut (BillNo, FDate, Deptid, AccDeptid, inoutkind, bTrans) values ('X1', ?, '01', '03', 29, 0)",
         [] { return new TFmStockOut; }, "01 29 2.00@2.00=4.00, 01 29 3.00@4.00=12.00"},
        {StockMoveModule, "StockMove", "insert into StockMove (BillNo, FDate, OutDeptId, InDeptid, bTrans) values ('X1', ?, '01', '02', 0)",
         [] { return new TFmStockMove; },
         "01 25 2.00@2.00=4.00, 02 5 2.00@2.00=4.00, 01 25 3.00@4.00=12.00, 02 5 3.00@4.00=12.00"},
    };
    for (const Case &c : cases) {
        const QString lines = QString::fromLatin1(c.table) + QStringLiteral("Dtl");
        t->exec(QString::fromLatin1(c.headSql), {scripted->fixedNow});
        t->exec(QStringLiteral("insert into %1 (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values "
                               "('X1', 1, 'A100', '袋', 2, 2, 4), ('X1', 2, 'B200', '桶', 3, 9, 27)")
                    .arg(lines));
        QPointer<TServerPricedBill> form = c.make();
        postMainEvent(form, WM_SETMODULEID, c.moduleId);
        processPosted();
        // Posting the module id loads a bill, and this assertion holds only if X1 is the one
        // loaded.
        ASSERT_EQ(form->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("X1"));

        // Declined: nothing is written, nothing announced.
        scripted->clear();
        answer({MrNo});
        form->ActAudit->trigger();
        // Answering MrNo leaves only the confirmation question among the messages and writes
        // nothing.
        EXPECT_EQ(scripted->messages.size(), 1) << "the question alone";
        EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select Price from %1 where ItemNo = 2").arg(lines))), dec("9"));
        EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select Amount from %1 where ItemNo = 2").arg(lines))), dec("27"));
        EXPECT_EQ(audited(t, QString::fromLatin1(c.table), QStringLiteral("X1")), 0);

        // Confirmed: the audit books at cost and names the line it changed.
        audit(form);
        EXPECT_EQ(scripted->messages.size(), 3) << scripted->lastMessage().toStdString();
        EXPECT_TRUE(shown(str("第2项,B200-食用油的单价[9.0000]由系统改为[4.0000] ."))) << c.table;
        EXPECT_FALSE(shown(str("第1项"))) << "prices that hold are not announced";
        EXPECT_EQ(scripted->lastMessage(), str("审核成功!"));
        EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select Price from %1 where ItemNo = 2").arg(lines))), dec("4"));
        // The head total is rebooked as 2 × 2 + 3 × 4 = 4 + 12 = 16.
        EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select GoodsAmt from %1").arg(QString::fromLatin1(c.table)))),
                  dec("16"));
        form->AdsDetail->last();
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("12")) << "the window shows the booked bill";
        // The stock-out books one row per line; the transfer books an out row and an in row per
        // line, each at cost.
        EXPECT_EQ(movements(t, QStringLiteral("X1")), QString::fromLatin1(c.movement));
        audit(form, true);
        EXPECT_EQ(scripted->lastMessage(), str("反审核成功!"));
        delete form;
    }
}

TEST_P(IssueBillsTest, ATypedTransferPriceIsNamedAsNotTheCost)
{
    TestDb t(backend());
    auto w = enter(t);
    setPriceMode(t, 0);
    receive(t, QStringLiteral("RK1"), QDate(2024, 6, 1), "01", "A100", "10", "2");
    // Bit 4096 on top of 2047 lets the price be typed, as in the test of that right.
    grant(t, StockMoveModule, 2047 | 4096);
    QPointer<TFmStockMove> form = openWindow<TFmStockMove>(StockMoveModule);
    form->ActNew->trigger();
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    type(form, QStringLiteral("OutDeptId"), QStringLiteral("01"));
    type(form, QStringLiteral("InDeptid"), QStringLiteral("02"));
    scripted->clear();
    addLine(form, "A100", "4");
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    // A line within stock raises no message, and the panel shows the offered lot, 10 at 2.
    EXPECT_EQ(form->MdStatuePanel2->text(), str("库存数量:10.00,单价:      2.0000"));

    // The stock holds the quantity at cost: the price is what is wrong.
    scripted->clear();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Price"), QStringLiteral("2.5")));
    // With 4 of the 10 taken, typing 2.5 warns that the price is not the cost, and no stock
    // warning is given.
    EXPECT_EQ(scripted->lastMessage(), str("物品[A100]的单价[2.5000]不是库存成本价[2.0000],审核时将按成本价计算!"));
    EXPECT_FALSE(shown(str("物品[A100]库存不足够")));
    scripted->clear();
    // Raising the quantity to 12, above the lot's 10, gives the stock warning instead.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("12")));
    EXPECT_EQ(scripted->lastMessage(), str("物品[A100]库存不足够,请检查或分单!"));
    ASSERT_TRUE(typeCell(form, QStringLiteral("Qty"), QStringLiteral("4")));
    save(form);
    // Reads head and first line together; rows.value(0) gives an empty Row when the bill has no
    // line.
    const auto stored = [&] {
        return t->select(QStringLiteral("select d.Price, d.Amount, m.GoodsAmt, m.bTrans from StockMoveDtl d "
                                        "join StockMove m on m.BillNo = d.BillNo where d.BillNo = ?"),
                         {billNo})
            .rows.value(0);
    };
    EXPECT_EQ(stored().decimal(QStringLiteral("Price")), dec("2.5"));

    // Answered N: the bill is as the clerk left it.
    scripted->clear();
    answer({MrNo});
    form->ActAudit->trigger();
    EXPECT_EQ(scripted->messages.size(), 1) << scripted->lastMessage().toStdString();
    EXPECT_EQ(stored().decimal(QStringLiteral("Price")), dec("2.5"));
    // Declining keeps 2.5 both stored and in the window, with amount and total at 4 × 2.5 = 10 and
    // bTrans at 0.
    EXPECT_EQ(stored().decimal(QStringLiteral("Amount")), dec("10"));
    EXPECT_EQ(stored().decimal(QStringLiteral("GoodsAmt")), dec("10"));
    EXPECT_EQ(stored().integer(QStringLiteral("bTrans")), 0);
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("2.5"));

    audit(form);
    EXPECT_TRUE(shown(str("第1项,A100-大米的单价[2.5000]由系统改为[2.0000] .")));
    EXPECT_EQ(scripted->lastMessage(), str("审核成功!"));
    EXPECT_EQ(stored().decimal(QStringLiteral("Price")), dec("2"));
    EXPECT_EQ(stored().decimal(QStringLiteral("GoodsAmt")), dec("8"));
    EXPECT_EQ(movements(t, billNo), QStringLiteral("01 25 4.00@2.00=8.00, 02 5 4.00@2.00=8.00"));
    delete form;
}

TEST_P(IssueBillsTest, DepartmentReturnCodesAreLookedUpAndUnknownOnesRefused)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockBack> form = openWindow<TFmStockBack>(StockBackModule);
    form->ActNew->trigger();
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    type(form, QStringLiteral("Deptid"), QStringLiteral("01"));
    // 9999 and 8888 name no department and no employee; only store-room code 01 resolves.
    type(form, QStringLiteral("backdeptid"), QStringLiteral("9999"));
    type(form, QStringLiteral("Accepter"), QStringLiteral("8888"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("Deptname")), str("主仓库"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("backdeptname")), str("没有找到"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("EmpName")), str("没有找到"));
    addLine(form, "A100", "2");

    // Each unknown code refuses the save; nothing is stored, the bill stays in entry.
    const struct {
        const char *field, *refusal, *fix, *name;
    } steps[] = {
        {"backdeptid", "退货部门[9999]不存在,请重新输入!", "03", "餐厅"},
        {"Accepter", "验收人[8888]不存在,请重新输入!", "ADMIN", "系统管理员"},
    };
    // The save reports one unknown code at a time, the returning department before the accepter;
    // each step fixes the code just reported and saves again.
    for (const auto &step : steps) {
        scripted->clear();
        form->ActSave->trigger();
        EXPECT_EQ(scripted->lastMessage(), str(step.refusal));
        EXPECT_EQ(form->FEditModes, EmInsert);
        EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockBack")).toInt(), 0);
        type(form, QString::fromLatin1(step.field), QString::fromLatin1(step.fix));
    }
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("backdeptname")), str("餐厅"));
    // ADMIN was typed in upper case, and the head stores the code as admin.
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("Accepter")), QStringLiteral("admin"));
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("EmpName")), str("系统管理员"));
    save(form);

    // Codes that name nothing, written behind the window, are refused by the audit.
    t->exec(QStringLiteral("update StockBack set backdeptid = '9999' where BillNo = ?"), {billNo});
    // Refreshing brings the changed code into the window before the audit.
    form->ActRefresh->trigger();
    audit(form);
    // The audit refusal names the unknown department; the bill stays unaudited, and no lot appears
    // in 01.
    EXPECT_EQ(scripted->lastMessage(), str("审核出错!\r退货部门[9999]不存在!"));
    EXPECT_EQ(audited(t, QStringLiteral("StockBack"), billNo), 0);
    EXPECT_TRUE(lots(t, "01", "A100").isEmpty());
    delete form;
}

TEST_P(IssueBillsTest, BillsOfAClosedMonthAreReadOnly)
{
    TestDb t(backend());
    auto w = enter(t);
    // X5 is dated 20 May and X6 3 June; both are unaudited, with one line each.
    t->exec(QStringLiteral("insert into StockOut (BillNo, FDate, Deptid, AccDeptid, inoutkind, bTrans) values "
                           "('X5', ?, '01', '03', 29, 0), ('X6', ?, '01', '03', 29, 0)"),
            {QDateTime(QDate(2024, 5, 20), QTime(9, 0)), QDateTime(QDate(2024, 6, 3), QTime(9, 0))});
    t->exec(QStringLiteral("insert into StockOutDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values "
                           "('X5', 1, 'A100', '袋', 1, 2, 2), ('X6', 1, 'A100', '袋', 1, 2, 2)"));
    QPointer<TFmStockOut> form = openWindow<TFmStockOut>(StockOutModule);
    const auto stored = [&](const char *billNo, const char *column) {
        return t->scalar(QStringLiteral("select %1 from StockOut where BillNo = ?").arg(QLatin1String(column)), {QLatin1String(billNo)});
    };

    // May is closed by another workstation while the clerk edits a May bill.
    form->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("X5"), QString());
    form->ActEdit->trigger();
    ASSERT_EQ(form->FEditModes, EmModify);
    // Writing YearMth 202405 to sysSetting after editing has begun is what the window takes as May
    // being closed.
    t->exec(QStringLiteral("update sysSetting set YearMth = '202405', ChkoutDay = 0"));
    type(form, QStringLiteral("Remark"), str("改过"));
    scripted->clear();
    form->ActSave->trigger();
    EXPECT_EQ(scripted->lastMessage(), str("单据[X5]所在月份已作月结,不能修改当前单据!"));
    // The refused save keeps the edit mode, and the stored Remark is still null.
    EXPECT_EQ(form->FEditModes, EmModify);
    EXPECT_TRUE(stored("X5", "Remark").isNull());
    answer({MrYes});
    form->ActCancel->trigger();

    // Now the window refuses to edit or delete it at once.
    scripted->clear();
    form->ActEdit->trigger();
    EXPECT_EQ(scripted->lastMessage(), str("单据[X5]所在月份已作月结,不能修改当前单据!"));
    EXPECT_EQ(form->FEditModes, EmBrowse);
    scripted->clear();
    answer({MrYes});
    form->ActDelete->trigger();
    // The delete is refused before any confirmation, so the queued MrYes goes unused and the
    // single message is the refusal.
    EXPECT_EQ(scripted->messages.size(), 1) << "no question asked";
    EXPECT_EQ(scripted->lastMessage(), str("单据[X5]所在月份已作月结,不能删除当前单据!"));
    // Both the line and the head of X5 remain.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockOutDtl where BillNo = 'X5'")).toInt(), 1);
    EXPECT_EQ(stored("X5", "BillNo").toString(), QStringLiteral("X5"));

    // A June bill cannot be moved into May.
    form->ViewDetailData(QString(), QStringLiteral("BillNo"), QStringLiteral("X6"), QString());
    form->ActEdit->trigger();
    ASSERT_EQ(form->FEditModes, EmModify);
    // Only the date changes, to 31 May; the refusal quotes it in year-month-day form, and X6 keeps
    // its stored date of 3 June.
    form->AdsMaster->setValue(QStringLiteral("FDate"), QDateTime(QDate(2024, 5, 31), QTime(9, 0)));
    scripted->clear();
    form->ActSave->trigger();
    EXPECT_EQ(scripted->lastMessage(), str("单据日期[2024-05-31]所在月份已作月结,不能保存单据!"));
    EXPECT_EQ(form->FEditModes, EmModify);
    EXPECT_EQ(variantToDateTime(stored("X6", "FDate")), QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

STOREROOM_ALL_BACKENDS(IssueBillsTest);
