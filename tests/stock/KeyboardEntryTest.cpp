// Bills typed from the keyboard alone, keys that must not get lost, and the
// ways of closing a window that holds an unsaved bill.
#include "BillWindowTest.h"
#include "FieldBinder.h"
#include "GoodsDropDown.h"
#include "MasterDataForms.h"
#include "StockEngine.h"
#include "StockInForm.h"
#include "StockOutForm.h"
#include "StoreroomApplication.h"
#include "ServerPricedBill.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QToolBar>
#include <QMenu>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Module ids that login grants and that openWindow uses to open each bill window. No other code
// here reads them, so they must match the modules the forms are registered under.
enum Module { StockInModule = 201, StockOutModule = 202 };

// Drives bill windows the way a clerk would. Every key goes to whatever widget holds the keyboard
// focus, so a lost focus fails at the key that would vanish rather than at some later check.
class KeyboardEntryTest : public BillWindowTest {
protected:
    // Registers the goods pickers before logging in, so the goods dialogs can be created. Then
    // seeds two departments, supplier P1 and three goods. A100 is quoted; B200 is not, so its
    // price must be typed. C300's pinyin DMA begins with A100's DM, so typing "dm" is ambiguous.
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        registerMasterDataForms(FormRegistry::instance()); // the goods pickers
        // The returned main window owns the session, so each test keeps it in w for as long as its
        // forms live.
        auto w = login(t, {StockInModule, StockOutModule});
        t->exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values ('01', '主仓库', 1), ('03', '餐厅', 0)"));
        t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司')"));
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym, Unit, Specs) values ('A100', '大米', 'DM', '袋', '25kg'), "
                               "('B200', '食用油', 'SYY', '桶', '5L'), ('C300', '大麦', 'DMA', '袋', '')"));
        // The only quote is P1 for A100 at 9.5 over a date range. Any other supplier and goods
        // pair gets no locked price.
        t->exec(QStringLiteral("insert into providerQuo (provno, goodsid, price, stdate, etdate) values ('P1', 'A100', ?, ?, ?)"),
                {QStringLiteral("9.5"), QDateTime(QDate(2024, 6, 1), QTime()), QDateTime(QDate(2024, 6, 30), QTime())});
        return w;
    }
    // A stand-alone bill window, active, as a clerk would find it.
    template <class Form>
    QPointer<Form> activeWindow(int moduleId)
    {
        // Activates the window and drains posted events so the focus has settled before the first
        // key. Without this, focusWidget could still be null and press would stop at its
        // assertion.
        QPointer<Form> form = openWindow<Form>(moduleId);
        form->activateWindow();
        QApplication::setActiveWindow(form);
        processPosted();
        return form;
    }
    // Keys go where the keyboard focus is, as on a real screen.
    static QWidget *focused() { return QApplication::focusWidget(); }
    // Sends one key to the focused widget, then drains posted events, so focus moves and checks
    // queued by the key finish before the caller looks at the result.
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = focused();
        // A fatal assertion inside a void helper only returns from the helper. The test goes on,
        // but it is already marked failed.
        ASSERT_NE(target, nullptr) << "no focus: the key would be lost";
        QTest::keyClick(target, Qt::Key(key), mods);
        processPosted();
    }
    // Looks up the focused widget again for every character, so a focus change partway through a
    // string sends the rest elsewhere. Posted events are drained only once, after the last
    // character.
    static void keys(const char *text)
    {
        for (const char *c = text; *c; ++c) {
            QWidget *target = focused();
            ASSERT_NE(target, nullptr) << "no focus: '" << *c << "' would be lost";
            QTest::keyClick(target, *c);
        }
        processPosted();
    }
    // The focused control's name (a date edit's, not its inner line edit's).
    static QString focusName()
    {
        QWidget *f = focused();
        // A date or spin box gives the focus to its inner line edit. Stepping up to the spin box
        // parent yields the name the tests compare, such as EdFDate.
        if (f && qobject_cast<QAbstractSpinBox *>(f->parentWidget())) f = f->parentWidget();
        return f ? f->objectName() : QStringLiteral("<none>");
    }
    // The grid's current cell as "row:field" while it (or its editor) has the focus.
    static QString cell(TDBGridehEx *grid)
    {
        QWidget *f = focused();
        // When the focus is outside the grid, the result names the focused control instead, so a
        // failing check shows where the keyboard went.
        if (!f || (f != grid && !grid->isAncestorOf(f))) return QStringLiteral("<not in grid: %1>").arg(focusName());
        const QModelIndex i = grid->currentIndex();
        // Maps the current column to its dataset field name. Row 0 in the quantity column gives
        // "0:Qty".
        return QStringLiteral("%1:%2").arg(i.row()).arg(grid->dataSet()->field(i.column()).name);
    }
    static void clickCell(TDBGridehEx *grid, int row, const QString &field)
    {
        // Item views receive mouse input through their viewport, so the click lands on the centre
        // of the cell's visual rectangle within it.
        const QRect r = grid->visualRect(grid->model()->index(row, grid->columnOfField(field)));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // Reads a saved bill's lines in item order as "item goods qtyxprice=amount". Quantity and
    // amount use 2 decimals and price uses 4, so 10 at 9.5 reads "1 A100 10.00x9.5000=95.00". The
    // table name is spliced in, while the bill number is bound.
    static QString lines(TestDb &t, const QString &table, const QString &billNo)
    {
        QStringList out;
        for (const Row &r : t->select(QStringLiteral("select ItemNo, Goodsid, Qty, Price, Amount from %1 where BillNo = ? "
                                                     "order by ItemNo").arg(table),
                                      {billNo}))
            out << QStringLiteral("%1 %2 %3x%4=%5")
                       .arg(r.integer(QStringLiteral("ItemNo")))
                       .arg(r.text(QStringLiteral("Goodsid")), r.decimal(QStringLiteral("Qty")).toString(2),
                            r.decimal(QStringLiteral("Price")).toString(4), r.decimal(QStringLiteral("Amount")).toString(2));
        return out.join(QStringLiteral("; "));
    }
    // A message box that takes the keyboard away, as a real one does, and
    // gives nothing back (the window manager hands the activation back late).
    void boxesStealFocus()
    {
        scripted->onMessage = [](const MessageRequest &) {
            QLineEdit box;
            box.setObjectName(QStringLiteral("ModalBox"));
            box.show();
            box.activateWindow();
            QApplication::setActiveWindow(&box);
            box.setFocus();
        };
    }
    int messagesStartingWith(const QString &text)
    {
        int n = 0;
        // The bool from startsWith adds as 0 or 1, so n counts only the matching messages.
        for (const MessageRequest &m : scripted->messages) n += m.text.startsWith(text);
        return n;
    }
    // A new stock-in bill with its supplier and one line of goods A100 (quoted 9.5),
    // the keyboard on the line's quantity.
    QPointer<TFmStockIn> stockInAtQuantity()
    {
        // Starts from a fresh active window; every helper step below depends on the focus landing
        // where the previous key left it.
        QPointer<TFmStockIn> form = activeWindow<TFmStockIn>(StockInModule);
        // Alt+A starts a new bill.
        press(Qt::Key_A, Qt::AltModifier);
        // Jumps straight to the supplier, skipping the date and the department.
        form->EdProvNo->setFocus();
        keys("p1");
        press(Qt::Key_Return); // on to the accepter: the supplier is written
        // Adds a detail line with the keyboard on its goods cell.
        form->ActInsertSub->trigger();
        keys("a100");
        // Accepting the quoted A100 locks the price and amount, so the focus lands on the
        // quantity.
        press(Qt::Key_Return);
        return form;
    }
};

} // namespace

// Types a whole stock-in bill with keys only, from the head fields through two lines, then saves
// and audits it.
TEST_P(KeyboardEntryTest, AWholeStockInBillIsTypedWithKeysOnly)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = activeWindow<TFmStockIn>(StockInModule);
    TDBGridehEx *grid = form->DBGridDetail;

    press(Qt::Key_A, Qt::AltModifier); // A新增
    ASSERT_EQ(form->FEditModes, EmInsert);
    EXPECT_EQ(focusName(), QStringLiteral("EdFDate")) << "typing starts in the first head field";
    // The head: Enter visits only what can be typed, in reading order.
    press(Qt::Key_Return);
    // The department's name box is skipped because Enter visits only typeable fields.
    EXPECT_EQ(focusName(), QStringLiteral("EdDeptid"));
    keys("01");
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdProvNo"));
    keys("p1");
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdAccepter"));
    // Names are looked up once Enter leaves each code field.
    EXPECT_EQ(form->EdDeptName->text(), str("主仓库"));
    EXPECT_EQ(form->EdProvName->text(), str("粮油公司"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdOriginNo"));
    keys("NO-7");
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdInvoiceNo"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdRemark"));
    press(Qt::Key_Return); // the last head field: on to the first line's goods
    ASSERT_EQ(form->AdsDetail->rowCount(), 1);
    EXPECT_EQ(cell(grid), QStringLiteral("0:Goodsid"));

    // A quoted goods by code: the price and the amount are locked, Enter skips them.
    keys("a100");
    press(Qt::Key_Return);
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("A100"));
    EXPECT_EQ(cell(grid), QStringLiteral("0:Qty"));
    keys("10");
    press(Qt::Key_Return);
    // Quoted goods: Enter goes from the quantity straight to the remark, past the locked price and
    // amount.
    EXPECT_EQ(cell(grid), QStringLiteral("0:Remark"));
    press(Qt::Key_Return); // the last cell of the last line: a new line, at its goods
    ASSERT_EQ(form->AdsDetail->rowCount(), 2);
    EXPECT_EQ(cell(grid), QStringLiteral("1:Goodsid"));

    // Unquoted goods by pinyin: the price is typed.
    keys("syy");
    press(Qt::Key_Return);
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("B200"));
    keys("4");
    press(Qt::Key_Return);
    // B200 has no quote, so this time Enter stops on the price.
    EXPECT_EQ(cell(grid), QStringLiteral("1:Price"));
    keys("2.5");
    press(Qt::Key_Return);
    EXPECT_EQ(cell(grid), QStringLiteral("1:Amount"));
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    EXPECT_EQ(cell(grid), QStringLiteral("2:Goodsid"));

    press(Qt::Key_S, Qt::AltModifier); // S保存: the empty last line is not part of the bill
    ASSERT_EQ(form->FEditModes, EmBrowse) << scripted->lastMessage().toStdString();
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    EXPECT_EQ(lines(t, QStringLiteral("StockInDtl"), billNo), QStringLiteral("1 A100 10.00x9.5000=95.00; 2 B200 4.00x2.5000=10.00"));
    EXPECT_EQ(t->scalar(QStringLiteral("select OriginNo from StockIn where BillNo = ?"), {billNo}).toString(), QStringLiteral("NO-7"));
    EXPECT_EQ(form->EdCreateName->text(), str("系统管理员")) << "the maker shows right after saving";

    // F11 audits the bill just saved.
    press(Qt::Key_F11); // 审核
    EXPECT_TRUE(shown(str("审核成功!"))) << scripted->lastMessage().toStdString();
    EXPECT_EQ(t->scalar(QStringLiteral("select bTrans from StockIn where BillNo = ?"), {billNo}).toInt(), 1);
    // Assumes no earlier A100 stock in 01, so the audited receipt alone gives 10.
    EXPECT_EQ(t->scalar(QStringLiteral("select sum(Qty) from GoodsStock where Goodsid = 'A100' and Deptid = '01'")).toString().toDouble(), 10.0);
    delete form;
}

// Types a whole stock-out bill. Prices are not typed; they come from the stock an audited receipt
// left.
TEST_P(KeyboardEntryTest, AWholeStockOutBillIsTypedWithKeysOnly)
{
    TestDb t(backend());
    auto w = enter(t);
    // Seeds receipt RK1 unaudited, with 20 A100 and 10 B200 both at price 3, and audits it through
    // the engine so that stock exists to issue from.
    t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, ProvNo, InoutId, GoodsQty, GoodsAmt, bTrans) "
                           "values ('RK1', ?, '01', 'P1', 4, 30, 90, 0)"),
            {QDateTime(QDate(2024, 6, 1), QTime(8, 0))});
    t->exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount, bchange) values "
                           "('RK1', 1, 'A100', '袋', 20, 3, 60, 1), ('RK1', 2, 'B200', '桶', 10, 3, 30, 1)"));
    StockEngine(t.db()).auditInStockBill(QStringLiteral("RK1"), QStringLiteral("admin"));
    QPointer<TFmStockOut> form = activeWindow<TFmStockOut>(StockOutModule);
    TDBGridehEx *grid = form->DBGridDetail;

    press(Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(form->FEditModes, EmInsert);
    EXPECT_EQ(focusName(), QStringLiteral("EdFDate"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdDeptid"));
    keys("01");
    press(Qt::Key_Return);
    // A stock-out bill has a receiving department, 03, after the issuing one.
    EXPECT_EQ(focusName(), QStringLiteral("EdAccDeptid"));
    keys("03");
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdEmpNo"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdOriginNo"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("EdRemark"));
    press(Qt::Key_Return);
    EXPECT_EQ(cell(grid), QStringLiteral("0:Goodsid"));
    // The receiving department's name is written to the head record, not only shown.
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("AccDeptName")), str("餐厅"));

    keys("dm");
    // Esc drops the half-typed "dm" before any lookup, so no picker opens and the cell stays
    // empty.
    press(Qt::Key_Escape); // Esc drops what the cell was being given
    EXPECT_TRUE(form->AdsDetail->text(QStringLiteral("Goodsid")).isEmpty());
    EXPECT_EQ(cell(grid), QStringLiteral("0:Goodsid"));
    keys("a100");
    press(Qt::Key_Return);
    // The price 3 is taken from the stock left by RK1.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("3"));
    EXPECT_EQ(cell(grid), QStringLiteral("0:Qty"));
    keys("5");
    press(Qt::Key_Return); // price and amount come from stock: on to the remark
    EXPECT_EQ(cell(grid), QStringLiteral("0:Remark"));
    press(Qt::Key_Return);
    EXPECT_EQ(cell(grid), QStringLiteral("1:Goodsid"));
    keys("syy");
    press(Qt::Key_Return);
    // B200's quantity of 2.5 at the stock price 3 gives 7.50.
    keys("2.5");
    // After the quantity Enter skips the price and amount for the remark, and the next Return
    // opens an empty third line that saving discards.
    press(Qt::Key_Return);
    press(Qt::Key_Return);

    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(form->FEditModes, EmBrowse) << scripted->lastMessage().toStdString();
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    EXPECT_EQ(lines(t, QStringLiteral("StockOutDtl"), billNo), QStringLiteral("1 A100 5.00x3.0000=15.00; 2 B200 2.50x3.0000=7.50"));
    press(Qt::Key_F11);
    EXPECT_TRUE(shown(str("审核成功!"))) << scripted->lastMessage().toStdString();
    EXPECT_EQ(t->scalar(QStringLiteral("select bTrans from StockOut where BillNo = ?"), {billNo}).toInt(), 1);
    // 20 received on RK1 minus the 5 issued leaves 15 in 01.
    EXPECT_EQ(t->scalar(QStringLiteral("select sum(Qty) from GoodsStock where Goodsid = 'A100' and Deptid = '01'")).toString().toDouble(), 15.0);
    delete form;
}

// While each message box takes the focus and never gives it back, the refused cell must still
// receive what is typed next.
TEST_P(KeyboardEntryTest, AKeyTypedAfterAMessageBoxGoesIntoTheCell)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = stockInAtQuantity();
    TDBGridehEx *grid = form->DBGridDetail;
    ASSERT_EQ(cell(grid), QStringLiteral("0:Qty"));
    boxesStealFocus();
    scripted->clear();
    keys("-5");
    press(Qt::Key_Return);
    // Exactly one message: a second one would mean the refusal ran twice.
    EXPECT_EQ(messagesStartingWith(str("数量不能小于零")), 1) << "one message for a negative quantity";
    EXPECT_EQ(cell(grid), QStringLiteral("0:Qty")) << "the refused cell keeps the keyboard";
    keys("7");
    press(Qt::Key_Return);
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Qty")), dec("7"));
    // 7 × 9.5 = 66.5, computed from the quoted price.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("66.5"));
    // Clears the stealing handler so the cancel question is answered normally; Yes confirms
    // dropping the bill.
    scripted->onMessage = {};
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

// Dialogs that take the keyboard while open must leave the next key for the cell after the goods
// cell.
TEST_P(KeyboardEntryTest, AKeyTypedAfterTheGoodsListGoesIntoTheNextCell)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = activeWindow<TFmStockIn>(StockInModule);
    TDBGridehEx *grid = form->DBGridDetail;
    press(Qt::Key_A, Qt::AltModifier);
    form->EdProvNo->setFocus();
    keys("p1");
    press(Qt::Key_I, Qt::AltModifier); // I增行: straight to the new line's goods
    ASSERT_EQ(form->AdsDetail->rowCount(), 1);
    EXPECT_EQ(cell(grid), QStringLiteral("0:Goodsid"));
    // The scripted goods list shows itself and takes the focus as a real one would. It then
    // searches B200, accepts, and returns its modal result to the form.
    scripted->dialogs[QStringLiteral("TFmGoodsInfo")] = [](QObject *dialog) {
        auto *list = qobject_cast<TFmGoodsInfo *>(dialog);
        list->show(); // the list takes the keyboard while it is open
        list->activateWindow();
        QApplication::setActiveWindow(list);
        list->EdSearch->setFocus();
        list->EdSearch->setText(QStringLiteral("B200"));
        list->accept();
        return list->modalResult();
    };
    press(Qt::Key_F4);
    EXPECT_TRUE(scripted->dialogsShown.contains(QStringLiteral("TFmGoodsInfo")));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("B200"));
    // Although the list held the focus, the grid moves on to the quantity.
    EXPECT_EQ(cell(grid), QStringLiteral("0:Qty"));
    keys("3");
    press(Qt::Key_Return);
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Qty")), dec("3"));

    // Esc in the goods picker of a typed name: nothing asked, nothing changed.
    form->ActInsertSub->trigger();
    // Cancelling the picker is the same as pressing Esc in it.
    scripted->dialogs[QStringLiteral("TFmSelectGoodsinfo")] = [](QObject *) { return int(MrCancel); };
    scripted->clear();
    // "dm" starts both DM (A100) and DMA (C300), so a choice is offered rather than a direct
    // match.
    keys("dm");
    press(Qt::Key_Return);
    EXPECT_TRUE(scripted->dialogsShown.contains(QStringLiteral("TFmSelectGoodsinfo")));
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_TRUE(form->AdsDetail->text(QStringLiteral("Goodsid")).isEmpty());
    EXPECT_EQ(cell(grid), QStringLiteral("1:Goodsid"));
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

// Clicking a cell that is already current must open its editor without eating the first typed key.
TEST_P(KeyboardEntryTest, ClickingTheCurrentCellAndTypingKeepsTheFirstKey)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = stockInAtQuantity();
    TDBGridehEx *grid = form->DBGridDetail;
    // Esc closes the quantity editor, so the clicks below start from a plain grid.
    press(Qt::Key_Escape);
    clickCell(grid, 0, QStringLiteral("Remark"));
    clickCell(grid, 0, QStringLiteral("Qty"));
    clickCell(grid, 0, QStringLiteral("Qty")); // the cell is already the current one
    keys("5");
    press(Qt::Key_Return);
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Qty")), dec("5"));
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

// Lines are added by Down only from a filled last line, and deleted only after a Yes.
TEST_P(KeyboardEntryTest, LinesGrowAndShrinkOnlyAsTheClerkMeans)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = stockInAtQuantity();
    TDBGridehEx *grid = form->DBGridDetail;
    keys("2");
    press(Qt::Key_Return);
    // Down on a filled last line adds one; on an empty one it does not.
    press(Qt::Key_Down);
    EXPECT_EQ(form->AdsDetail->rowCount(), 2);
    EXPECT_EQ(cell(grid), QStringLiteral("1:Goodsid"));
    press(Qt::Key_Down);
    EXPECT_EQ(form->AdsDetail->rowCount(), 2);
    // Deleting a line asks first; "no" keeps it.
    grid->setCurrentIndex(grid->model()->index(0, grid->columnOfField(QStringLiteral("Qty"))));
    scripted->clear();
    answer({MrNo});
    // Alt+M asks first; No leaves both lines.
    press(Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(shown(str("确定要删除第1项[大米]吗?")));
    EXPECT_EQ(form->AdsDetail->rowCount(), 2);
    answer({MrYes});
    press(Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(form->AdsDetail->rowCount(), 1);
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

// With a quote the amount is derived, and writing it directly must not back-calculate the price.
TEST_P(KeyboardEntryTest, AQuotedPriceCannotBeChangedThroughTheAmount)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = stockInAtQuantity();
    keys("10");
    press(Qt::Key_Return);
    EXPECT_TRUE(form->DBGridDetail->isColumnReadOnly(QStringLiteral("Price")));
    EXPECT_TRUE(form->DBGridDetail->isColumnReadOnly(QStringLiteral("Amount")));
    // Whatever writes the amount (an import, a script), the quote stands.
    form->AdsDetail->setValue(QStringLiteral("Amount"), 60);
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("9.5"));
    // The amount returns to 10 × 9.5 = 95 and the price stays 9.5.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Amount")), dec("95"));
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

// The warning about a price far from the last receipt may only come once a price has been typed.
TEST_P(KeyboardEntryTest, ThePriceWarningWaitsForATypedPrice)
{
    TestDb t(backend());
    auto w = enter(t);
    // The last receipt of B200 into 01 was at 20.
    t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, ProvNo, InoutId, GoodsQty, GoodsAmt, bTrans) "
                           "values ('RK0', ?, '01', 'P1', 4, 1, 20, 0)"),
            {QDateTime(QDate(2024, 6, 1), QTime(8, 0))});
    // The last audited receipt of B200 into 01 is at 20, which becomes the price compared against.
    t->exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount, bchange) "
                           "values ('RK0', 1, 'B200', '桶', 1, 20, 20, 1)"));
    StockEngine(t.db()).auditInStockBill(QStringLiteral("RK0"), QStringLiteral("admin"));
    QPointer<TFmStockIn> form = activeWindow<TFmStockIn>(StockInModule);
    press(Qt::Key_A, Qt::AltModifier);
    // Focuses the department directly; Return then moves on to the supplier.
    form->EdDeptid->setFocus();
    keys("01");
    press(Qt::Key_Return);
    keys("p1");
    press(Qt::Key_I, Qt::AltModifier);
    scripted->clear();
    const QString warning = str("注意:\r\n本次入库单价与上次入库单价相差太多");
    keys("b200");
    press(Qt::Key_Return);
    keys("3");
    press(Qt::Key_Return);
    // Leaving the quantity with the price still empty must not compare against 20.
    EXPECT_EQ(messagesStartingWith(warning), 0) << "no price typed yet";
    keys("12");
    press(Qt::Key_Return);
    EXPECT_EQ(messagesStartingWith(warning), 1);
    // After the warning the typed 12 is kept.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec("12")) << "a warning, not a refusal";
    answer({MrYes});
    form->ActCancel->trigger();
    delete form;
}

namespace {

// The ways a clerk closes a window, each meeting an unsaved bill.
enum class CloseBy { FrameX, CtrlF4, TabButton, ExitCommand, ProgramExit, Relogin };

// The name labels each case through SCOPED_TRACE; how selects the branch of closeIt.
struct CloseCase {
    const char *name;
    CloseBy how;
};

} // namespace

// Every way of closing a window that holds an unsaved bill must ask, and No must keep the window
// and the bill unchanged.
TEST_P(KeyboardEntryTest, EveryWayOfClosingAsksAndNoKeepsTheBill)
{
    const CloseCase cases[] = {{"the frame's ×", CloseBy::FrameX},        {"Ctrl+F4", CloseBy::CtrlF4},
                               {"the tab's ×", CloseBy::TabButton},      {"X退出", CloseBy::ExitCommand},
                               {"the program's exit", CloseBy::ProgramExit}, {"re-login", CloseBy::Relogin}};
    TestDb t(backend());
    auto w = enter(t);
    w->show();
    QApplication::setActiveWindow(w.get());
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round opens exactly one stock-in window, because the previous round's Yes closed
        // its own.
        w->runbpl(QStringLiteral("stockmgr.bpl;TFmStockIn"), false);
        processPosted();
        ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
        QPointer<QMdiSubWindow> frame = w->mdiArea()->subWindowList().first();
        QPointer<TFmStockIn> form = qobject_cast<TFmStockIn *>(frame->widget());
        ASSERT_TRUE(form);
        form->ActNew->trigger();
        // Setting the text and the modified flag, then committing the binder, writes P1 into the
        // head record so the bill counts as edited.
        form->EdProvNo->setText(QStringLiteral("P1"));
        form->EdProvNo->setModified(true);
        form->binder()->commit();
        form->EdRemark->setFocus();
        // The return values of close are not checked; what counts is whether the form survives and
        // what was asked.
        auto closeIt = [&]() -> bool {
            switch (c.how) {
            case CloseBy::FrameX: return frame->close();
            case CloseBy::CtrlF4: QTest::keyClick(form->EdRemark, Qt::Key_F4, Qt::ControlModifier); break;
            case CloseBy::TabButton: {
                // The bill's tab sits at index 1, and its close button may be on either side
                // depending on the style.
                QWidget *button = w->tabBar()->tabButton(1, QTabBar::RightSide);
                if (!button) button = w->tabBar()->tabButton(1, QTabBar::LeftSide);
                EXPECT_TRUE(button) << "the tab has a close button";
                if (button) QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
            case CloseBy::ExitCommand: form->ActExit->trigger(); break;
            case CloseBy::ProgramExit: return w->close();
            case CloseBy::Relogin: w->BtnLogonClick(); break;
            }
            return true;
        };
        // The program's exit and the re-login ask their own question first.
        const bool ownQuestion = c.how == CloseBy::ProgramExit || c.how == CloseBy::Relogin;
        scripted->clear();
        // Program exit and re-login first ask their own question, so Yes goes to that and No to
        // the unsaved-bill question.
        if (ownQuestion) answer({MrYes, MrNo});
        else answer({MrNo});
        closeIt();
        processPosted();
        // A QPointer becomes null once the form is deleted, which would mean it closed without
        // asking.
        ASSERT_TRUE(form) << "closed without asking";
        EXPECT_EQ(messagesStartingWith(str("正在编辑资料中,是否要退出?")), 1);
        EXPECT_EQ(form->FEditModes, EmInsert);
        EXPECT_EQ(form->AdsMaster->text(QStringLiteral("ProvNo")), QStringLiteral("P1")) << "the bill is kept as it was";
        EXPECT_TRUE(form->isVisible());
        // Yes closes (the program's exit and the re-login are left at that: their windows stay).
        answer({MrYes});
        form->ActExit->trigger();
        processPosted();
        EXPECT_FALSE(form);
        EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    }
}

// No two of a bill window's actions may share a key, and its required keys must all exist.
TEST_P(KeyboardEntryTest, ShortcutsOfABillWindowAreItsOwnAndUnique)
{
    TestDb t(backend());
    auto w = enter(t);
    w->show();
    QApplication::setActiveWindow(w.get());
    // Building the program's menus first shows that the window's own F4 wins over the program's F4
    // window.
    w->BuildMenus();
    processPosted();
    w->runbpl(QStringLiteral("stockmgr.bpl;TFmStockIn"), false);
    processPosted();
    QPointer<TFmStockIn> form = qobject_cast<TFmStockIn *>(w->mdiArea()->subWindowList().first()->widget());
    ASSERT_TRUE(form);
    QHash<QKeySequence, QString> keysOf;
    for (QAction *a : form->findChildren<QAction *>()) {
        for (const QKeySequence &k : a->shortcuts()) {
            // A duplicate is reported with the texts of both actions that claim the key.
            EXPECT_FALSE(keysOf.contains(k)) << k.toString().toStdString() << " is " << keysOf.value(k).toStdString()
                                            << " and " << a->text().toStdString();
            keysOf.insert(k, a->text());
        }
    }
    // The keys a clerk uses on every bill window.
    for (const char *k : {"Alt+A", "Alt+E", "Alt+D", "Alt+S", "Alt+C", "Alt+I", "Alt+M", "Alt+R", "Alt+X", "F11", "F1", "Ctrl+F4", "Ctrl+D"})
        EXPECT_TRUE(keysOf.contains(QKeySequence(QString::fromLatin1(k)))) << k;

    // The print button's arrow offers report design.
    auto *print = qobject_cast<QToolButton *>(form->MdToolBar->widgetForAction(form->ActPrintFromFile));
    ASSERT_TRUE(print && print->menu());
    EXPECT_TRUE(print->menu()->actions().contains(form->ActReportDesign));

    // F4 in the goods cell opens the goods list, not the program's 直拨 window.
    form->ActNew->trigger();
    form->EdProvNo->setText(QStringLiteral("P1"));
    form->EdProvNo->setModified(true);
    form->binder()->commit();
    form->ActInsertSub->trigger();
    // The list is cancelled at once; only whether it opened is checked.
    scripted->dialogs[QStringLiteral("TFmGoodsInfo")] = [](QObject *) { return int(MrCancel); };
    scripted->clear();
    press(Qt::Key_F4);
    EXPECT_TRUE(scripted->dialogsShown.contains(QStringLiteral("TFmGoodsInfo")));
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1) << "no other window opened";
    // Also from inside the cell's editor.
    keys("a");
    press(Qt::Key_F4);
    // The count of 2 means both F4s opened the list, and the window count shows neither opened
    // another window.
    EXPECT_EQ(scripted->dialogsShown.count(QStringLiteral("TFmGoodsInfo")), 2);
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);

    // F1: the keys, this window's commands among them.
    press(Qt::Key_F1);
    auto *help = form->findChild<QTextBrowser *>(QStringLiteral("HelpText"));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->toPlainText().contains(str("S保存")));
    EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("F4")));
    answer({MrYes});
    form->ActCancel->trigger();
}

// Qt's translations are installed, and two strings from Qt's own dialogs and line-edit menu must
// come back translated.
TEST_P(KeyboardEntryTest, QtsOwnDialogsSpeakChinese)
{
    ASSERT_TRUE(StoreroomApplication::installChineseTranslations()) << "qtbase_zh_CN.qm (qt6-translations-l10n) is missing";
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    EXPECT_NE(lookIn, QStringLiteral("Look in:"));
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Copy"));
}

STOREROOM_ALL_BACKENDS(KeyboardEntryTest);
