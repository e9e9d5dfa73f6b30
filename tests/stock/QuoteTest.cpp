/*
 * Drives the quote window, the quote import dialog and the quote query window against a seeded
 * database, once for each database backend. Each test first calls enter, which deletes the saved
 * import schemes, logs in with the three module ids, registers the query forms and inserts a
 * warehouse, two suppliers, two goods and P1's earlier price of 9.5 for A100. addQuote then adds
 * an unaudited P1 quote, and newStockInPrice opens a throwaway stock-in receipt to read the price
 * the application proposes for A100. Scripted message-box answers and dialog callbacks act in
 * place of a user wherever a window would wait for input.
 */
#include "AppHome.h"
#include "BillWindowTest.h"
#include "FieldBinder.h"
#include "IniFile.h"
#include "QueryForms.h"
#include "QuoteForm.h"
#include "QuoteImportDialog.h"
#include "QuoteQueryForm.h"
#include "StockInForm.h"

#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Module ids go to login as the modules the user may open and to openWindow to choose the window;
// the stock-in id is needed because newStockInPrice opens a receipt.
constexpr int kStockInModule = 201;
constexpr int kQuoteModule = 304;
constexpr int kQuoteQueryModule = 305;
// A fixture spreadsheet; the import test expects the quote built from it for P2 to hold seven
// lines.
const QString kPriceList = QStringLiteral(QUOTE_FIXTURE_DIR "/price-list.xls");

class QuoteTest : public BillWindowTest {
protected:
    // The returned main window is kept in w by each test so that it outlives the forms the test
    // opens.
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        // Schemes written by an earlier test would otherwise appear in the import dialog, whose
        // scheme counts the tests check exactly.
        QFile::remove(AppHome::file(QStringLiteral("QuoteCfg.ini")));
        auto w = login(t, {kStockInModule, kQuoteModule, kQuoteQueryModule});
        // Registers the query forms in the process-wide registry before any window is opened.
        registerQueryForms(FormRegistry::instance());
        t->exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values ('01', '主仓库', 1)"));
        t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司'), ('P2', '蔬菜公司')"));
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym, Unit, Specs) values ('A100', '大米', 'DM', '袋', '25kg'), "
                               "('B200', '食用油', 'SYY', '桶', '5L')"));
        // The supplier's price before the new quote.
        t->exec(QStringLiteral("insert into providerQuo (provno, goodsid, price, stdate, etdate) values ('P1', 'A100', ?, ?, ?)"),
                {QStringLiteral("9.5"), QDateTime(QDate(2024, 6, 1), QTime()), QDateTime(QDate(2024, 6, 30), QTime())});
        // No quote exists yet, so a quote window opened right after enter starts empty.
        return w;
    }
    // An unaudited quote of P1: A100 at 8.8, and a code that is no goods.
    static void addQuote(TestDb &t, const QString &billNo, const QVariant &start, const QVariant &end)
    {
        // btrans 0 makes the quote unaudited; start and end are bound as given, so a null QVariant
        // leaves that validity date empty, which is what makes the audit complain in the tests.
        t->exec(QStringLiteral("insert into Quote (billno, fdate, provno, stdate, etdate, btrans, creater) values (?, ?, 'P1', ?, ?, 0, 'admin')"),
                {billNo, QDateTime(QDate(2024, 6, 14), QTime(9, 0)), start, end});
        // Two detail rows per quote: A100 at 8.8, the price receipts take after audit, and Z999,
        // which has no Goods row; the tests count both rows.
        t->exec(QStringLiteral("insert into Quotedtl (billno, goodsid, goodsname, unit, price, price1) values "
                               "(?, 'A100', '大米', '袋', 8.8, 9), (?, 'Z999', '未知', '个', 1, 0)"),
                {billNo, billNo});
    }
    // The price a new stock-in line of P1 takes for A100.
    Decimal newStockInPrice()
    {
        // Held in a QPointer because the receipt is deleted by hand below.
        QPointer<TFmStockIn> in = openWindow<TFmStockIn>(kStockInModule);
        in->ActNew->trigger();
        in->EdProvNo->setText(QStringLiteral("P1"));
        // The text alone is not enough: the modified flag and the binder commit carry P1 into the
        // receipt's record, as typing would, and the new line's price depends on that supplier.
        in->EdProvNo->setModified(true);
        in->binder()->commit();
        in->ActInsertSub->trigger();
        // Typing the code runs the goods lookup that fills Price: 9.5 from providerQuo before the
        // audit, 8.8 after it, 9.5 again after un-audit.
        typeCell(in->DBGridDetail, in->AdsDetail, QStringLiteral("Goodsid"), QStringLiteral("A100"));
        const Decimal price = in->AdsDetail->decimal(QStringLiteral("Price"));
        delete in; // the receipt was only a probe
        return price;
    }
    // Keys go where the keyboard focus is, as on a real screen.
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Sending to the focused widget rather than the form lets shortcuts and Enter navigation
        // run as for a real keystroke; a failed ASSERT here only returns from press, so the
        // calling test goes on.
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no focus: the key would be lost";
        QTest::keyClick(target, Qt::Key(key), mods);
        // Delivers queued events so focus moves caused by the key have happened before the caller
        // reads the focus.
        processPosted();
    }
    // The focused control's name (a date edit's, not its inner line edit's;
    // "grid" for the lines).
    static QString focusName(TFmQuote *form)
    {
        QWidget *f = QApplication::focusWidget();
        // Focus anywhere inside the grid, its cell editor included, counts as grid.
        if (f && (f == form->DBGridDetail || form->DBGridDetail->isAncestorOf(f))) return QStringLiteral("grid");
        // A date edit keeps focus on its inner line edit, whose parent is the QAbstractSpinBox, so
        // the parent's name is reported instead, e.g. EdEtdate.
        if (f && qobject_cast<QAbstractSpinBox *>(f->parentWidget())) f = f->parentWidget();
        return f ? f->objectName() : QStringLiteral("<none>");
    }
    static void writeScheme(const QString &name, const QString &prov, const QString &file, int validDays = 0)
    {
        // Starts from the defaults the dialog gives a new scheme and overrides name, supplier,
        // file, table number 2 (checked in SpTableNo later) and validity days.
        QuoteScheme s = QuoteScheme::withDefaults();
        s.name = name;
        s.provNo = prov;
        s.fileName = file;
        s.tableNo = 2;
        s.validDays = validDays;
        QuoteSchemeFile().write(s);
    }
};

} // namespace

// The audit refuses while the end date is missing and focuses it; once the end date is saved, the
// audit records admin as transferrer and reprices receipts; un-audit brings the old price back.
TEST_P(QuoteTest, AnAuditedQuotePricesNewReceiptsAndUnAuditRestoresThePrice)
{
    TestDb t(backend());
    auto w = enter(t);
    // Only a start date: the audit asks for the end date and goes there.
    addQuote(t, QStringLiteral("BJ1"), QDateTime(QDate(2024, 6, 10), QTime()), QVariant());
    QPointer<TFmQuote> form = openWindow<TFmQuote>(kQuoteModule);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("报价信息"));
    ASSERT_EQ(form->AdsMaster->text(QStringLiteral("billno")), QStringLiteral("BJ1"));
    ASSERT_EQ(form->AdsDetail->rowCount(), 2);
    EXPECT_EQ(form->DBGridDetail->model()->headerData(form->DBGridDetail->columnOfField(QStringLiteral("price2")), Qt::Horizontal)
                  .toString(),
              QStringLiteral("市场调查价格"));
    // Before the audit a new receipt still takes P1's earlier 9.5.
    EXPECT_EQ(newStockInPrice(), dec("9.5"));

    // Clearing makes lastMessage report only what this audit showed.
    scripted->clear();
    form->ActAuditExecute();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请设置好当前报价有效期,开始日期与结束日期!"));
    EXPECT_EQ(form->focusWidget(), form->EdEtdate);
    // No scripted answer is queued or left over after the refused audit.
    EXPECT_TRUE(scripted->answers.isEmpty());
    EXPECT_FALSE(form->CheckStatus());

    // The end date typed in the window and saved.
    form->ActEdit->trigger();
    // Saving requires modify mode, so edit mode is checked before the date is typed.
    ASSERT_EQ(form->FEditModes, EmModify);
    form->EdEtdate->setDateTime(QDateTime(QDate(2024, 6, 20), QTime()));
    form->ActSave->trigger();
    ASSERT_EQ(form->FEditModes, EmBrowse) << scripted->lastMessage().toStdString();

    scripted->clear();
    form->ActAuditExecute(); // no question is asked
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("审核成功!"));
    EXPECT_TRUE(form->CheckStatus());
    // The transfer column holds the user who audited.
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("transfer")), QStringLiteral("admin"));
    form->AdsDetail->first();
    // The audit writes a description onto the quote lines; the first line is checked.
    EXPECT_FALSE(form->AdsDetail->text(QStringLiteral("donedesc")).isEmpty());
    EXPECT_EQ(newStockInPrice(), dec("8.8"));

    // Un-audit through the frame's command: the earlier price is back.
    answer({MrYes});
    form->ActUnAudit->trigger();
    EXPECT_FALSE(form->CheckStatus()) << scripted->lastMessage().toStdString();
    EXPECT_EQ(newStockInPrice(), dec("9.5"));
    delete form;
}

// The typed text syy is B200's Pym in lower case, so the goods lookup matches that column
// regardless of case and fills code, name and unit.
TEST_P(QuoteTest, TypingAGoodsCodeOnAQuoteLineFillsTheGoods)
{
    TestDb t(backend());
    auto w = enter(t);
    addQuote(t, QStringLiteral("BJ1"), QVariant(), QVariant());
    QPointer<TFmQuote> form = openWindow<TFmQuote>(kQuoteModule);
    form->ActEdit->trigger();
    ASSERT_EQ(form->FEditModes, EmModify);
    form->ActInsertSub->trigger();
    // Two lines from addQuote plus the inserted one.
    ASSERT_EQ(form->AdsDetail->rowCount(), 3);
    ASSERT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("goodsid"), QStringLiteral("syy")));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("goodsid")), QStringLiteral("B200"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("goodsname")), QStringLiteral("食用油"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("unit")), QStringLiteral("桶"));
    ASSERT_TRUE(typeCell(form->DBGridDetail, form->AdsDetail, QStringLiteral("price"), QStringLiteral("66")));
    // The validity may not end before it starts.
    form->EdStdate->setDateTime(QDateTime(QDate(2024, 6, 20), QTime()));
    form->EdEtdate->setDateTime(QDateTime(QDate(2024, 6, 10), QTime()));
    form->ActSave->trigger();
    // The refused save keeps the window in modify mode with the typed values.
    EXPECT_EQ(form->FEditModes, EmModify);
    EXPECT_TRUE(shown(QStringLiteral("有效期始不能晚于有效期止!"))) << scripted->lastMessage().toStdString();
    form->EdEtdate->setDateTime(QDateTime(QDate(2024, 6, 30), QTime()));
    form->ActSave->trigger();
    ASSERT_EQ(form->FEditModes, EmBrowse) << scripted->lastMessage().toStdString();
    // The database numbered the new line.
    const auto line = t->selectOne(QStringLiteral("select itemno, goodsname, price from Quotedtl where goodsid = 'B200'"));
    ASSERT_TRUE(line);
    EXPECT_GT(line->integer(QStringLiteral("itemno")), 0);
    EXPECT_EQ(line->decimal(QStringLiteral("price")), dec("66"));
    delete form;
}

// Alt+E and Alt+S edit and save, Enter walks the fields in order, and F11 audits with both
// validity dates missing.
TEST_P(QuoteTest, AQuoteIsEditedAndAuditedFromTheKeyboard)
{
    TestDb t(backend());
    auto w = enter(t);
    addQuote(t, QStringLiteral("BJ1"), QVariant(), QVariant());
    QPointer<TFmQuote> form = openWindow<TFmQuote>(kQuoteModule);
    form->activateWindow();
    // Focus only lands in an active window, and focusName reads QApplication::focusWidget, so the
    // window is activated and events are processed first.
    QApplication::setActiveWindow(form);
    processPosted();
    // Focus starts in the grid so the check below shows that entering edit mode moves it to the
    // first field.
    form->DBGridDetail->setFocus();
    press(Qt::Key_E, Qt::AltModifier); // E修改
    ASSERT_EQ(form->FEditModes, EmModify);
    EXPECT_EQ(focusName(form), QStringLiteral("EdFdate"));
    // Enter visits what can be typed, in reading order, then the lines.
    for (const char *next : {"EdProvNo", "EdStdate", "EdEtdate", "EdRemark", "grid"}) {
        press(Qt::Key_Return);
        EXPECT_EQ(focusName(form), QString::fromLatin1(next));
    }
    press(Qt::Key_S, Qt::AltModifier); // S保存
    ASSERT_EQ(form->FEditModes, EmBrowse) << scripted->lastMessage().toStdString();
    scripted->clear();
    // Both dates are missing here, so focus goes to the start date, whereas the first test,
    // missing only the end date, landed on EdEtdate.
    press(Qt::Key_F11); // 审核: the validity is missing, typing goes on at its start
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请设置好当前报价有效期,开始日期与结束日期!"));
    EXPECT_EQ(focusName(form), QStringLiteral("EdStdate"));
    delete form;
}

TEST_P(QuoteTest, NewImportsEverySchemeAndShowsTheLastQuote)
{
    TestDb t(backend());
    auto w = enter(t);
    // Three schemes, the middle one pointing at a file that does not exist; only P1's scheme has
    // validity days (7).
    writeScheme(QStringLiteral("粮油"), QStringLiteral("P1"), kPriceList, 7);
    writeScheme(QStringLiteral("坏文件"), QStringLiteral("P2"), QStringLiteral("/nonexistent/无此文件.xls"));
    writeScheme(QStringLiteral("蔬菜"), QStringLiteral("P2"), kPriceList);
    QPointer<TFmQuote> form = openWindow<TFmQuote>(kQuoteModule);
    EXPECT_TRUE(form->AdsMaster->isEmpty());
    bool progressShown = false;
    // Runs in place of the dialog's exec: it checks the dialog opened in browse mode on the first
    // scheme, imports every scheme and returns the dialog's result.
    scripted->dialogs[QStringLiteral("TFmImportQuote")] = [&](QObject *o) {
        auto *d = qobject_cast<TFmImportQuote *>(o);
        EXPECT_EQ(d->LbSchemes->count(), 3);
        EXPECT_EQ(d->EdName->text(), QStringLiteral("粮油")) << "the first scheme is shown";
        EXPECT_EQ(d->SpTableNo->value(), 2);
        EXPECT_FALSE(d->EdFileName->isEnabled()) << "browsing";
        d->importAll();
        // Read before closing, since the progress label is shown during the import.
        progressShown = !d->LbProgress->isHidden();
        d->closeDialog();
        return d->result();
    };
    form->ActNew->trigger();
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(shown(QStringLiteral("导入方案[坏文件]失败!")));
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("导入结束!"))) << scripted->lastMessage().toStdString();
    // Only the scheme with the missing file fails; the other two each create a quote.
    EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("1个方案导入失败")));
    const RowSet quotes = t->select(QStringLiteral("select billno, provno, stdate from Quote order by billno"));
    ASSERT_EQ(quotes.size(), 2);
    EXPECT_EQ(quotes[0].text(QStringLiteral("provno")), QStringLiteral("P1"));
    EXPECT_FALSE(quotes[0].isNull(QStringLiteral("stdate"))) << "seven days of validity";
    EXPECT_EQ(quotes[1].text(QStringLiteral("provno")), QStringLiteral("P2"));
    // The P2 quote was created last, so it sorts second by billno and is the one the dialog
    // reports and the window then shows.
    EXPECT_EQ(TFmImportQuote::lastImported(), quotes[1].text(QStringLiteral("billno")));
    // The window shows the quote imported last, with its seven lines.
    EXPECT_EQ(form->AdsMaster->text(QStringLiteral("billno")), quotes[1].text(QStringLiteral("billno")));
    EXPECT_EQ(form->AdsDetail->rowCount(), 7);
    delete form;
}

TEST_P(QuoteTest, SchemesAreKeptInTheSettingsFile)
{
    TestDb t(backend());
    auto w = enter(t);
    // Built directly rather than through the quote window, with the test database and user admin.
    TFmImportQuote d(t.db(), QStringLiteral("admin"), nullptr);
    EXPECT_FALSE(d.BtnSave->isEnabled());
    scripted->clear();
    // With no scheme saved there is nothing to import.
    d.importSelected();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请先配置要导入的文件参数!"));

    d.newScheme();
    EXPECT_EQ(d.mode(), TFmImportQuote::Mode::New);
    EXPECT_FALSE(d.BtnImport->isEnabled());
    // The new-scheme defaults.
    const std::pair<QSpinBox *, int> defaults[] = {{d.SpTableNo, 0}, {d.SpRowNo, 6},   {d.SpGoodsId, 1}, {d.SpGoodsName, 2},
                                                   {d.SpSpecs, 3},   {d.SpUnit, 4},    {d.SpPrice, 5},   {d.SpPrice1, 7},
                                                   {d.SpPrice2, 8},  {d.SpRemark, 6}};
    for (const auto &[box, value] : defaults) EXPECT_EQ(box->value(), value) << box->objectName().toStdString();
    EXPECT_FALSE(d.saveScheme());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("方案名称不能为空."));
    // Esc while entering asks; "no" keeps what was typed.
    d.show();
    // The queued no answers the question reject asks, so the dialog stays open in New mode with
    // its typed values.
    answer({MrNo});
    d.reject();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.mode(), TFmImportQuote::Mode::New);
    // A typed supplier code is looked up, and its name becomes the scheme's name.
    d.EdProvNo->setText(QStringLiteral("p2"));
    d.EdProvNo->setModified(true);
    // The lookup only runs on editingFinished, so the signal is emitted by hand after marking the
    // text modified.
    emit d.EdProvNo->editingFinished();
    EXPECT_EQ(d.EdProvNo->text(), QStringLiteral("P2"));
    EXPECT_EQ(d.EdName->text(), QStringLiteral("蔬菜公司"));
    d.EdFileName->setText(QStringLiteral("周报价.xlsx"));
    d.SpTableNo->setValue(3);
    ASSERT_TRUE(d.saveScheme()) << scripted->lastMessage().toStdString();
    EXPECT_EQ(d.mode(), TFmImportQuote::Mode::Browse);
    EXPECT_EQ(d.LbSchemes->count(), 1);
    // The settings file holds one section per scheme, named by the scheme name, with keys such as
    // itableno and provno.
    IniFile ini(AppHome::file(QStringLiteral("QuoteCfg.ini")));
    EXPECT_EQ(ini.value(QStringLiteral("蔬菜公司"), QStringLiteral("itableno")), QStringLiteral("3"));
    EXPECT_EQ(ini.value(QStringLiteral("蔬菜公司"), QStringLiteral("provno")), QStringLiteral("P2"));

    // An unknown supplier is refused at once.
    d.editScheme();
    d.EdProvNo->setText(QStringLiteral("nobody"));
    d.EdProvNo->setModified(true);
    // An unknown code is reported and the field cleared, so the following save fails for lack of a
    // supplier.
    emit d.EdProvNo->editingFinished();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("没有找到供应商[nobody]!"));
    EXPECT_TRUE(d.EdProvNo->text().isEmpty());
    EXPECT_FALSE(d.saveScheme());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请选择报价的供应商."));

    // A missing file: the import says so and creates nothing.
    d.EdProvNo->setText(QStringLiteral("P2"));
    ASSERT_TRUE(d.saveScheme());
    scripted->clear();
    // The scheme's file name has no directory and does not exist, so the import fails and no Quote
    // row is written.
    d.importSelected();
    EXPECT_TRUE(shown(QStringLiteral("导入方案[蔬菜公司]失败!")));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("导入结束!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Quote")).toInt(), 0);
}

TEST_P(QuoteTest, TheQuoteQueryListsLinesBySupplierAndGoods)
{
    TestDb t(backend());
    auto w = enter(t);
    addQuote(t, QStringLiteral("BJ1"), QVariant(), QVariant());
    addQuote(t, QStringLiteral("BJ2"), QVariant(), QVariant());
    QPointer<TFmQryQuote> form = openWindow<TFmQryQuote>(kQuoteQueryModule);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("供应商报价信息"));
    // Two quotes of two lines each give four rows with no filter set.
    ASSERT_TRUE(form->runQuery());
    EXPECT_EQ(form->AdsQueryData->rowCount(), 4);
    EXPECT_EQ(form->dbgQuery->model()->headerData(form->dbgQuery->columnOfField(QStringLiteral("price")), Qt::Horizontal).toString(),
              QStringLiteral("报价"));
    struct Case {
        const char *prov, *bill, *goods;
        int rows;
    };
    // Per case: supplier, bill and goods filters and the rows expected; a100 and bj2 match in any
    // case, and a code with quotes inside is compared as one whole value, so no row matches.
    const Case cases[] = {
        {"", "", ",A100,Z999,", 4}, // surrounding commas dropped: an in-list of two codes
        {"", "", "a100", 2},        // one code
        {"", "bj2", "", 2},
        {"P2", "", "", 0},
        {"", "", "A100') or ('1'='1", 0}, // a code is a value, never SQL
    };
    for (const Case &c : cases) {
        // Failures are labelled with the goods text of the case.
        SCOPED_TRACE(c.goods);
        form->codeBox(QStringLiteral("s.provno"))->setText(QString::fromUtf8(c.prov));
        form->codeBox(QStringLiteral("s.billno"))->setText(QString::fromUtf8(c.bill));
        form->EdGoodsId->setText(QString::fromUtf8(c.goods));
        ASSERT_TRUE(form->runQuery()) << scripted->lastMessage().toStdString();
        EXPECT_EQ(form->AdsQueryData->rowCount(), c.rows);
    }
    delete form;
}

// Instantiates the parameterized tests so each runs against every backend the macro covers, with
// backend() giving the current one.
STOREROOM_ALL_BACKENDS(QuoteTest);
