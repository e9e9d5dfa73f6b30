/*
 * Drives the purchase-order, stock-in and supplier-payment windows, and the windowless
 * StockPurchase service, against a seeded database on each backend. Each test seeds its data
 * through enter, plus addOrder or direct inserts, then opens a window through the BillWindowTest
 * fixture and triggers its actions. It checks both the dataset fields and the rows left in
 * PurChase, purchaseDtl, GoodsInout and Provider. Dialog handlers, queued answers and typed inputs
 * all go through the shared scripted object, which also records every shown message. That is why
 * each step clears scripted before the action whose message it checks.
 */
#include "BillWindowTest.h"
#include "FieldBinder.h"
#include "PurPaymentForm.h"
#include "PurchaseForm.h"
#include "SelectProvBillDialog.h"
#include "StockInForm.h"
#include "StockPurchase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Module numbers handed to login and to openWindow; all three are given at login so any test can
// open any of the three windows.
constexpr int kStockInModule = 201;
constexpr int kPurchaseModule = 301;
constexpr int kPaymentModule = 302;

class PurchaseTest : public BillWindowTest {
protected:
    // Logs in, then seeds stock-keeping store-room 01, suppliers P1 to P3 and three goods. B200
    // has bPasuePur set, which the first test relies on for the paused-purchase refusal. A100
    // alone carries MinStock 2 and MaxStock 20, read back as minqty and maxqty on an order line.
    // The caller keeps the returned main window in w.
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        auto w = login(t, {kStockInModule, kPurchaseModule, kPaymentModule});
        t->exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values ('01', '主仓库', 1)"));
        t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司'), ('P2', '蔬菜公司'), ('P3', '干货行')"));
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym, Unit, Specs, MinStock, MaxStock, bPasuePur) values "
                               "('A100', '大米', 'DM', '袋', '25kg', 2, 20, 0), ('B200', '食用油', 'SYY', '桶', '5L', 0, 0, 1), "
                               "('C300', '面粉', 'MF', '袋', '', 0, 0, 0)"));
        return w;
    }
    // Simulates typing into a bound header edit. setText resets QLineEdit's modified flag, so it
    // is set again before the binder commits. The commit then writes the text into the master
    // dataset as if typed, which is how the supplier name gets filled from code p1.
    static void type(TFmPurchase *form, QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        edit->setModified(true);
        form->binder()->commit();
    }
    // Reads one column of the PurChase row with the given bill number. The column name is spliced
    // into the SQL text while the bill number is bound, so only literal column names belong here.
    static QVariant order(TestDb &t, const char *billNo, const char *column)
    {
        return t->scalar(QStringLiteral("select %1 from PurChase where BillNo = ?").arg(QString::fromLatin1(column)),
                         {QString::fromLatin1(billNo)});
    }
    // Inserts an order header with state 0, 6 goods ordered for 60, PurQty 6 and the given purAmt;
    // audited goes into bTrans and paid into iPayState. No purchaseDtl lines are written, so a
    // test that needs lines inserts them itself.
    static void addOrder(TestDb &t, const char *billNo, const char *prov, int audited, int paid, const char *purAmt)
    {
        t->exec(QStringLiteral("insert into PurChase (BillNo, FDate, CreateTime, Deptid, ProvNo, iState, GoodsQty, GoodsAmt, "
                               "PurQty, purAmt, bTrans, iPayState) values (?, ?, ?, '01', ?, 0, 6, 60, 6, ?, ?, ?)"),
                {QString::fromLatin1(billNo), QDateTime(QDate(2024, 6, 10), QTime()), QDateTime(QDate(2024, 6, 10), QTime(9, 0)),
                 QString::fromLatin1(prov), QString::fromLatin1(purAmt), audited, paid});
    }
};

} // namespace

TEST_P(PurchaseTest, AnOrderIsEnteredSavedAuditedAndUnAudited)
{
    TestDb t(backend());
    auto w = enter(t);
    // Receipts of A100 from three suppliers (and an older one that is not shown).
    struct Receipt {
        const char *prov;
        QDate day;
        const char *price;
    };
    // The newest receipt, P1 at 9.8, is the one whose price fills a new line. The other receipts
    // are ranked by recency for the price1 to price3 hints, so the P1 receipt at 8 falls outside
    // the three.
    const Receipt receipts[] = {{"P1", QDate(2024, 3, 2), "8"},   {"P2", QDate(2024, 5, 20), "9.25"},
                                {"P3", QDate(2024, 6, 1), "9.5"}, {"P1", QDate(2024, 6, 12), "9.8"}};
    for (const Receipt &r : receipts)
        t->exec(QStringLiteral("insert into GoodsInout (Fdate, Goodsid, Unit, Deptid, inoutid, Qty, Price, Amount, provno) "
                               "values (?, 'A100', '袋', '01', 4, 1, ?, ?, ?)"),
                {QDateTime(r.day, QTime(8, 0)), QString::fromLatin1(r.price), QString::fromLatin1(r.price), QString::fromLatin1(r.prov)});
    // A single stock row of 7 bags is what curQty shows on the order line.
    t->exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount) values (?, '01', 'A100', '袋', 7, 9, 63)"),
            {QDateTime(QDate(2024, 6, 12), QTime())});
    QPointer<TFmPurchase> form = openWindow<TFmPurchase>(kPurchaseModule);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("物品采购单"));

    form->ActNew->trigger();
    ASSERT_EQ(form->FEditModes, EmInsert);
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    // Bill numbers begin with CG followed by the fixed clock's day, and FDate and CreateTime both
    // take that day at midnight.
    EXPECT_TRUE(billNo.startsWith(QStringLiteral("CG20240615"))) << billNo.toStdString();
    EXPECT_EQ(form->AdsMaster->dateTime(QStringLiteral("FDate")), QDateTime(QDate(2024, 6, 15), QTime()));
    EXPECT_EQ(form->AdsMaster->dateTime(QStringLiteral("CreateTime")), QDateTime(QDate(2024, 6, 15), QTime()));
    type(form, form->EdDeptid, QStringLiteral("01"));
    // The supplier code is typed in lower case and still resolves to P1's name.
    type(form, form->EdProvNo, QStringLiteral("p1"));
    EXPECT_EQ(form->EdProvName->text(), QStringLiteral("粮油公司"));

    // By code: the store-room's last purchase price, stock facts and the three latest receipts.
    form->ActInsertSub->trigger();
    // Lower-case a100 resolves to A100. Each hint reads the supplier name in parentheses, then the
    // receipt's month.day without zero padding, then its price, newest receipt first. So day 1
    // shows as .1 and day 20 as .20.
    ASSERT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("Goodsid"), QStringLiteral("a100")));
    DataSet *lines = form->AdsDetail;
    EXPECT_EQ(lines->text(QStringLiteral("GoodsName")), QStringLiteral("大米"));
    EXPECT_EQ(lines->decimal(QStringLiteral("Price")), dec("9.8"));
    EXPECT_EQ(lines->decimal(QStringLiteral("minqty")), dec("2"));
    EXPECT_EQ(lines->decimal(QStringLiteral("maxqty")), dec("20"));
    EXPECT_EQ(lines->decimal(QStringLiteral("curQty")), dec("7"));
    EXPECT_EQ(lines->text(QStringLiteral("price1")), str("(粮油公司)6.12 /9.8"));
    EXPECT_EQ(lines->text(QStringLiteral("price2")), str("(干货行)6.1 /9.5"));
    EXPECT_EQ(lines->text(QStringLiteral("price3")), str("(蔬菜公司)5.20 /9.25"));
    EXPECT_FALSE(form->DBGridDetail->isColumnReadOnly(QStringLiteral("Price"))) << "order prices stay editable";
    // Amount follows quantity times price: 10 × 9.8 = 98.
    ASSERT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("Qty"), QStringLiteral("10")));
    EXPECT_EQ(lines->decimal(QStringLiteral("Amount")), dec("98"));

    // A paused goods fills nothing; quantity 4 and amount 10 give price 2.5.
    form->ActInsertSub->trigger();
    // Cleared so the paused-goods message is the last one recorded; the typeCell result is not
    // asserted because the code is refused.
    scripted->clear();
    typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("Goodsid"), QStringLiteral("B200"));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("物品暂停采购!"));
    EXPECT_TRUE(lines->text(QStringLiteral("GoodsName")).isEmpty());
    ASSERT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("Goodsid"), QStringLiteral("C300")));
    ASSERT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("Qty"), QStringLiteral("4")));
    ASSERT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("Amount"), QStringLiteral("10")));
    // Typing the amount after the quantity derives the price the other way: 10 ÷ 4 = 2.5.
    EXPECT_EQ(lines->decimal(QStringLiteral("Price")), dec("2.5"));

    scripted->clear();
    // Saving totals the lines into the header, GoodsQty 10 + 4 = 14 and GoodsAmt 98 + 10 = 108,
    // and stores each line's price hints with it.
    form->ActSave->trigger();
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_EQ(Decimal::fromVariant(order(t, billNo.toLatin1(), "GoodsQty")), dec("14"));
    EXPECT_EQ(Decimal::fromVariant(order(t, billNo.toLatin1(), "GoodsAmt")), dec("108"));
    EXPECT_EQ(t->scalar(QStringLiteral("select price3 from purchaseDtl where BillNo = ? and ItemNo = 1"), {billNo}).toString(),
              str("(蔬菜公司)5.20 /9.25"));
    // A freshly saved order shows the state-0 label and the unpaid label.
    EXPECT_EQ(form->LbState->text(), QStringLiteral("***(采购)"));
    EXPECT_EQ(form->LbPayState->text(), QStringLiteral("未付"));

    // Changed by another workstation: the audit is refused and nothing changes.
    t->exec(QStringLiteral("update purchaseDtl set Qty = 99 where BillNo = ? and ItemNo = 1"), {billNo});
    // The queued yes confirms the audit. The stored line was changed behind the window, so the
    // audit is refused with the other-user message and bTrans stays 0. Refresh then reloads the
    // order before the following audits.
    scripted->clear();
    answer({MrYes});
    form->ActAudit->trigger();
    EXPECT_TRUE(shown(QStringLiteral("审核出错!\r单据[") + billNo + QStringLiteral("]已被其他用户修改"))) << scripted->lastMessage().toStdString();
    EXPECT_EQ(order(t, billNo.toLatin1(), "bTrans").toInt(), 0);
    form->ActRefresh->trigger();

    // Audit and un-audit are plain state changes that name the operator.
    struct Step {
        TxAction *action;
        const char *done;
        int bTrans;
    };
    // Each audit or un-audit flips bTrans and records admin in Transfer. Auditing again after the
    // un-audit shows the actions become enabled in turn.
    const Step steps[] = {{form->ActAudit, "审核成功!", 1}, {form->ActUnAudit, "反审核成功!", 0}, {form->ActAudit, "审核成功!", 1}};
    for (const Step &s : steps) {
        ASSERT_TRUE(s.action->isEnabled()) << s.done;
        scripted->clear();
        answer({MrYes});
        s.action->trigger();
        EXPECT_EQ(scripted->lastMessage(), str(s.done));
        EXPECT_EQ(order(t, billNo.toLatin1(), "bTrans").toInt(), s.bTrans);
        EXPECT_EQ(order(t, billNo.toLatin1(), "Transfer").toString(), QStringLiteral("admin"));
    }
    // The four rows are the receipts inserted at the start, so none of the audits wrote a stock
    // movement.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsInout")).toInt(), 4) << "an order moves no stock";

    // "<<": only whole numbers 0..3 change the state, also of an audited order.
    struct StateCase {
        const char *typed;
        int state;
        const char *message;
        const char *label;
    };
    // Each case feeds one queued input to the state prompt. x is refused with a message and 4 lies
    // outside 0..3 and is ignored silently, so both keep state 0. 3 and 2 are stored and relabel
    // the order.
    const StateCase cases[] = {{"x", 0, "输入不正确", "***(采购)"}, {"4", 0, "", "***(采购)"}, {"3", 3, "", "***(作废)"}, {"2", 2, "", "***(未完成)"}};
    for (const StateCase &c : cases) {
        scripted->clear();
        scripted->inputs.enqueue(QString::fromLatin1(c.typed));
        form->ActState->trigger();
        EXPECT_EQ(order(t, billNo.toLatin1(), "iState").toInt(), c.state) << c.typed;
        EXPECT_EQ(scripted->lastMessage(), str(c.message)) << c.typed;
        EXPECT_EQ(form->LbState->text(), str(c.label)) << c.typed;
    }
    // stateLabel pairs a state with label text and colour: 1 gives the completed label in blue,
    // and an unknown state such as 7 gives empty text.
    EXPECT_EQ(TFmPurchase::stateLabel(1), qMakePair(str("***(完成)"), QStringLiteral("blue")));
    EXPECT_TRUE(TFmPurchase::stateLabel(7).first.isEmpty());
    // QPointer resets itself to null if the window was already destroyed, so this delete is then a
    // no-op.
    delete form;
}

TEST_P(PurchaseTest, AStockInImportedFromAnOrderCompletesIt)
{
    TestDb t(backend());
    auto w = enter(t);
    // CG1 is audited, unpaid, has purAmt 0 and ordered 6 goods. Its two lines, 2 of A100 and 4 of
    // C300 at 10 each, also add up to 6 for 60.
    addOrder(t, "CG1", "P1", 1, 0, "0");
    t->exec(QStringLiteral("update PurChase set CreateTime = ?"), {QDateTime(QDate(2024, 6, 14), QTime(9, 0))});
    t->exec(QStringLiteral("insert into purchaseDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values "
                           "('CG1', 1, 'A100', '袋', 2, 10, 20), ('CG1', 2, 'C300', '袋', 4, 10, 40)"));
    QPointer<TFmStockIn> form = openWindow<TFmStockIn>(kStockInModule);
    form->ActNew->trigger();
    // The select-bill dialog handler marks both order lines, chooses them and returns 1 as the
    // dialog result. The import then copies the lines and links the receipt to CG1 through
    // pBillNo.
    scripted->dialogs[QStringLiteral("TFmSelectProvBill")] = [](QObject *dialog) {
        auto *d = qobject_cast<TFmSelectProvBill *>(dialog);
        d->markLines({0, 1});
        d->choose();
        return 1;
    };
    form->ActImport->trigger();
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("pBillNo")), QStringLiteral("CG1"));
    ASSERT_EQ(form->AdsDetail->rowCount(), 2);
    scripted->clear();
    form->ActSave->trigger();
    ASSERT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();

    // The first yes confirms the audit and the second accepts the completion question, asked
    // because 2 + 4 received meets the 6 ordered. The order then has state 1, PurQty 6 and purAmt
    // 60, which is 20 + 40 received.
    answer({MrYes, MrYes});
    form->ActAudit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("审核成功!"));
    EXPECT_TRUE(shown(QStringLiteral("入库数量大于等于采购数量,是否标志采购单[CG1]为完成状态?")));
    EXPECT_EQ(order(t, "CG1", "iState").toInt(), 1);
    EXPECT_EQ(Decimal::fromVariant(order(t, "CG1", "PurQty")), dec("6"));
    EXPECT_EQ(Decimal::fromVariant(order(t, "CG1", "purAmt")), dec("60"));
    delete form;
}

TEST_P(PurchaseTest, PaymentAddsTheReceivedAmountToTheSupplierOnce)
{
    TestDb t(backend());
    auto w = enter(t);
    // CG1 and CG2 belong to P1 for 30 and 20. P2 starts at Pay 100, so any wrongly added amount
    // would show there.
    addOrder(t, "CG1", "P1", 1, 0, "30");
    addOrder(t, "CG2", "P1", 1, 0, "20");
    addOrder(t, "CG3", "P2", 1, 1, "50"); // paid before
    addOrder(t, "CG4", "P2", 0, 0, "40"); // not audited: not listed
    t->exec(QStringLiteral("update Provider set Pay = 100 where ProvNo = 'P2'"));
    QPointer<TfmpurPayment> form = openWindow<TfmpurPayment>(kPaymentModule);
    // Only audited orders are listed, so CG4 is absent and three rows remain.
    ASSERT_EQ(form->AdsQueryData->rowCount(), 3);
    // Finds an order's row by scanning BillNo, giving -1 when it is not listed.
    auto rowOf = [&form](const char *billNo) {
        for (int r = 0; r < form->AdsQueryData->rowCount(); ++r)
            if (form->AdsQueryData->valueAt(r, form->AdsQueryData->fieldIndex(QStringLiteral("BillNo"))).toString()
                == QLatin1String(billNo))
                return r;
        return -1;
    };
    auto pay = [](TestDb &db, const char *prov) {
        return Decimal::fromVariant(db->scalar(QStringLiteral("select Pay from Provider where ProvNo = ?"), {QString::fromLatin1(prov)}));
    };

    // marked orders, refused ones, supplier totals after
    struct Case {
        QList<const char *> marked;
        const char *refused;
        const char *p1, *p2;
    };
    // Running totals across the cases. Case one pays CG1 so P1 reaches 30, while CG3, already
    // paid, is refused. Case two refuses CG1, now paid. Case three pays CG2, taking P1 to 30 + 20
    // = 50. P2 never moves from 100.
    const Case cases[] = {
        {{"CG1", "CG3"}, "CG3", "30", "100"}, // the paid one adds nothing
        {{"CG1"}, "CG1", "30", "100"},        // never twice
        {{"CG2"}, nullptr, "50", "100"},
    };
    for (const Case &c : cases) {
        QList<int> rows;
        for (const char *b : c.marked) rows << rowOf(b);
        form->markRows(rows);
        scripted->clear();
        form->ActPay->trigger();
        // The completion message appears even when one marked order was refused.
        EXPECT_EQ(scripted->lastMessage(), QStringLiteral("操作完成!"));
        EXPECT_EQ(shown(QStringLiteral("采购单[%1]已经付款,不能重复付款!").arg(QString::fromLatin1(c.refused))), c.refused != nullptr)
            << c.marked.first();
        EXPECT_EQ(pay(t, "P1"), dec(c.p1)) << c.marked.first();
        EXPECT_EQ(pay(t, "P2"), dec(c.p2)) << c.marked.first();
    }
    EXPECT_EQ(order(t, "CG1", "iPayState").toInt(), 1);
    // The remark is the fixed clock's time followed by the paid marker.
    EXPECT_EQ(order(t, "CG1", "Remark").toString(), QStringLiteral("2024-06-15 10:00:00已付"));
    // payOrder works without the window and returns false for CG4, which is not audited.
    EXPECT_FALSE(TfmpurPayment::payOrder(t.db(), QStringLiteral("CG4"), scripted->fixedNow)) << "not audited";

    // The payment-state condition and the lines of the current order.
    form->CbPayState->setCurrentIndex(1);
    // All three listed orders are now paid, so condition index 1 matches none of them and index 2
    // matches all three.
    form->ActQueryData->trigger();
    EXPECT_EQ(form->AdsQueryData->rowCount(), 0);
    form->CbPayState->setCurrentIndex(2);
    form->ActQueryData->trigger();
    EXPECT_EQ(form->AdsQueryData->rowCount(), 3);
    delete form;
}

TEST_P(PurchaseTest, ReceiptsAndPaymentsBookTheirOrderWithoutAWindow)
{
    // What storeroom-admin runs: the receipt's audit and its order's update in one transaction.
    TestDb t(backend());
    auto w = enter(t);
    // CG1 starts unpaid at state 0 with purAmt 0; the receipts below point at it through pBillNo.
    addOrder(t, "CG1", "P1", 1, 0, "0");
    // Inserts an unaudited single-line stock-in of A100 at 10, so RK1 is 2 for 20 and RK2 is 4 for
    // 40.
    auto receipt = [&t](const char *billNo, const char *qty) {
        t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, ProvNo, InoutId, GoodsQty, GoodsAmt, bTrans, pBillNo) "
                               "values (?, ?, '01', 'P1', 4, ?, ?, 0, 'CG1')"),
                {QString::fromLatin1(billNo), QDateTime(QDate(2024, 6, 12), QTime(8, 0)), QString::fromLatin1(qty),
                 (dec(qty) * dec("10")).toVariant()});
        t->exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount, bchange) "
                               "values (?, 1, 'A100', '袋', ?, 10, ?, 1)"),
                {QString::fromLatin1(billNo), QString::fromLatin1(qty), (dec(qty) * dec("10")).toVariant()});
    };
    receipt("RK1", "2");
    receipt("RK2", "4");
    StockPurchase purchase(t.db());
    struct Step {
        const char *procedure;
        QStringList args;
        int state;
        const char *received;
    };
    // PurQty is recomputed from the audited receipts rather than added to the 6 that addOrder
    // inserted. It is 2 after RK1, 2 + 4 = 6 after RK2, and back to 2 once RK2 is un-audited. The
    // extra argument given with RK2 is what moves the order to state 1.
    const Step steps[] = {
        {"Proc_AuditInStockBillOrder", {QStringLiteral("RK1"), QStringLiteral("admin")}, 2, "2"},      // part of 6: not completed
        {"Proc_AuditInStockBillOrder", {QStringLiteral("RK2"), QStringLiteral("admin"), QStringLiteral("1")}, 1, "6"}, // completes it
        {"Proc_unAuditInStockBillOrder", {QStringLiteral("RK2"), QStringLiteral("admin")}, 1, "2"},    // totals follow, state stays
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.procedure);
        // handles is asked with the lower-cased name while call gets the mixed-case one.
        EXPECT_TRUE(StockPurchase::handles(QString::fromLatin1(s.procedure).toLower()));
        purchase.call(QString::fromLatin1(s.procedure), s.args, scripted->fixedNow);
        EXPECT_EQ(order(t, "CG1", "iState").toInt(), s.state);
        EXPECT_EQ(Decimal::fromVariant(order(t, "CG1", "PurQty")), dec(s.received));
    }
    // What the window asks before auditing RK2 again: it completes the order.
    const auto again = purchase.orderReceipt(QStringLiteral("RK2"));
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->completes());
    // A refused audit leaves the order as it was.
    EXPECT_THROW(purchase.auditReceipt(QStringLiteral("RK1"), QStringLiteral("admin"), true), Refusal);
    // RK1 is still audited from the first step; the Refusal leaves PurQty at 2.
    EXPECT_EQ(Decimal::fromVariant(order(t, "CG1", "PurQty")), dec("2"));

    // Acting for one operator: naming another is refused, an unknown one may not pay.
    EXPECT_THROW(purchase.call(QStringLiteral("Proc_unAuditInStockBillOrder"), {QStringLiteral("RK1"), QStringLiteral("admin")},
                               scripted->fixedNow, QStringLiteral("nobody")),
                 Refusal);
    // The last argument is the operator acted for. iPayState still being 0 shows the refused
    // payment wrote nothing.
    EXPECT_THROW(purchase.call(QStringLiteral("Proc_PayPurchase"), {QStringLiteral("CG1")}, scripted->fixedNow, QStringLiteral("nobody")),
                 Refusal);
    EXPECT_EQ(order(t, "CG1", "iPayState").toInt(), 0);

    // Paid once, refused the second time.
    purchase.call(QStringLiteral("Proc_PayPurchase"), {QStringLiteral("CG1")}, scripted->fixedNow);
    EXPECT_EQ(order(t, "CG1", "iPayState").toInt(), 1);
    EXPECT_THROW(purchase.call(QStringLiteral("Proc_PayPurchase"), {QStringLiteral("CG1")}, scripted->fixedNow), Refusal);
    // P1's Pay ends at 20, matching RK1's 2 × 10, the one receipt still audited. The second,
    // refused payment added nothing.
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select Pay from Provider where ProvNo = 'P1'"))), dec("20"));
}

// Instantiates the parameterized suite; TEST_P cases run only once their suite is instantiated.
STOREROOM_ALL_BACKENDS(PurchaseTest);
