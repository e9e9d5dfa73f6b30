// Bills printed to PDF through the default templates, read back with pdftotext.
#include "BillPrint.h"
#include "DemoBills.h"
#include "Decimal.h"
#include "ReportRenderer.h"
#include "ReportSlots.h"
#include "TestDb.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Runs pdftotext with -layout and writes the text to standard output ("-"). If the tool times out
// after 60 s or exits with a nonzero code, the function does not throw. It returns a marker string
// that holds the tool's stderr, so the caller's contains() checks fail and the marker shows up in
// the failure message.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext drops the blanks between Chinese characters and digits.
QString squeezed(QString text)
{
    // Removes every whitespace character, including newlines and form feeds. A phrase that the
    // layout split with blanks then matches as one run. Callers squeeze only the checks that need
    // it and keep the raw text for the rest.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Splits at form feeds, which pdftotext writes after each page. The last piece is left empty, or
// holds only whitespace, so trailing pieces like that are dropped. The list length then equals the
// page count, and empty text gives an empty list.
QStringList pages(const QString &text)
{
    QStringList list = text.split(u'\f');
    while (!list.isEmpty() && list.last().trimmed().isEmpty()) list.removeLast();
    return list;
}

// Rounds to two places and always prints two decimals. A line value of 2.5 becomes "2.50", the
// form in which quantities, prices and amounts are searched for in the PDF text.
QString amount(const QVariant &v)
{
    return Decimal::fromVariant(v).rounded(2).toString(2);
}

// Fills a receipt with the given number of lines of the demo goods.
QString addLongReceipt(Database &db, int lines)
{
    // The bill number is fixed, so each call adds the same receipt number to the database it is
    // given.
    const QString billNo = QStringLiteral("RKLONG0001");
    // Needs at least one row in Goods. Lines cycle through the goods in id order, so goods repeat
    // once there are more lines than goods.
    const RowSet goods = db.select(QStringLiteral("select Goodsid, CName, Unit from Goods order by Goodsid"));
    Decimal qty, total;
    // Line i gets quantity i + 1 at 2.50. For 60 lines the quantities sum to 1830 and the amounts
    // to 4575.00, the figures the long-bill test looks for.
    for (int i = 0; i < lines; ++i) {
        const Row &g = goods[i % goods.size()];
        const Decimal q = Decimal::fromString(QString::number(i + 1)), price = Decimal::fromString(QStringLiteral("2.50"));
        qty = qty + q;
        // Each line's amount comes from the same two-place multiply that is stored in the line.
        // The head totals therefore equal the sum of the stored amounts exactly.
        total = total + Decimal::multiply(q, price, 2);
        db.exec(QStringLiteral("insert into StockInDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values (?, ?, ?, ?, ?, ?, ?)"),
                {billNo, i + 1, g.text(QStringLiteral("Goodsid")), g.text(QStringLiteral("Unit")), q.toVariant(), price.toVariant(),
                 Decimal::multiply(q, price, 2).toVariant()});
    }
    // The head is written after the lines, because its GoodsQty and GoodsAmt come from the sums
    // built in the loop.
    db.exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, ProvNo, GoodsQty, GoodsAmt, Creater, CreateTime) "
                           "values (?, ?, '01', 'S001', ?, ?, 'admin', ?)"),
            {billNo, QDateTime(QDate(2026, 12, 1), QTime(9, 0)), qty.toVariant(), total.toVariant(),
             QDateTime(QDate(2026, 12, 1), QTime(9, 0))});
    return billNo;
}

// The fixture is parameterised by database backend. STOREROOM_ALL_BACKENDS at the end of the file
// runs every test below once per backend.
class PrintTest : public BackendTest {};

// The demo account set as storeroom-account makes it: master data and a day of bills.
struct DemoSet {
    // t is initialised in the member initialiser list, so the demo database exists before the body
    // adds the bills at the given time.
    explicit DemoSet(Backend backend) : t(backend, TestDb::Content::Demo)
    {
        DemoBills::create(t.db(), QDateTime(QDate(2026, 12, 13), QTime(7, 0)));
    }
    TestDb t;
};

} // namespace

// Every bill kind of the demo set: the PDF text holds the head, every line
// and the totals.
TEST_P(PrintTest, EveryDemoBillKindPrintsItsHeadLinesAndTotals)
{
    DemoSet demo(backend());
    TestDb &t = demo.t;
    QTemporaryDir dir;
    int printed = 0;
    for (const BillPrintKind &kind : BillPrint::kinds()) {
        // Takes the lowest bill number of the kind's master table. A kind without bills is skipped
        // here, but the count check at the end then fails, so every kind needs at least one demo
        // bill.
        const auto first = t->selectOne(QStringLiteral("select BillNo from %1 order by BillNo").arg(kind.masterTable));
        if (!first) continue;
        const QString billNo = first->text(QStringLiteral("BillNo"));
        SCOPED_TRACE(kind.masterTable.toStdString() + " " + billNo.toStdString());
        // The loaded input keeps the bill head as table 0 and its lines as table 1, the order the
        // checks below rely on.
        const ReportInput input = BillPrint::load(t.db(), kind, billNo);
        // ASSERT ends the whole test, not just this kind, when a kind has no default template.
        ASSERT_TRUE(DefaultTemplates::contains(kind.masterTable));
        const QString path = dir.filePath(kind.masterTable + QStringLiteral(".pdf"));
        ReportRenderer(DefaultTemplates::load(kind.masterTable), input).writePdf(path);
        const QString text = pdfText(path);
        const ReportTable &head = input.tables[0];
        const ReportTable &lines = input.tables[1];
        EXPECT_TRUE(text.contains(billNo)) << text.toStdString();
        // FDate is formatted with the renderer's own formatValue. The check then holds whether the
        // backend returns the date as text or as a date-time, since formatValue accepts both.
        EXPECT_TRUE(text.contains(ReportRenderer::formatValue(head.value(0, head.column(QStringLiteral("FDate"))), QStringLiteral("yyyy-MM-dd"))));
        // The store-room name is looked up through the name field of the kind's first code, not
        // through a fixed column name.
        const int store = head.column(kind.codes[0].nameField);
        EXPECT_TRUE(text.contains(head.value(0, store).toString())) << "store-room " << head.value(0, store).toString().toStdString();
        ASSERT_FALSE(lines.rows.isEmpty());
        // Stocktake bills keep quantity, price and amount under other columns. Every other kind
        // uses Qty, Price and Amount.
        const bool stocktake = kind.masterTable == QLatin1String("StockCheck");
        const QString qtyField = stocktake ? QStringLiteral("FactQty") : QStringLiteral("Qty");
        const QString priceField = stocktake ? QStringLiteral("AcPrice") : QStringLiteral("Price");
        const QString amountField = stocktake ? QStringLiteral("loAmt") : QStringLiteral("Amount");
        Decimal total;
        for (int r = 0; r < lines.rows.size(); ++r) {
            EXPECT_TRUE(text.contains(lines.value(r, lines.column(QStringLiteral("GoodsName"))).toString()));
            for (const QString &f : {qtyField, priceField, amountField})
                EXPECT_TRUE(text.contains(amount(lines.value(r, lines.column(f))))) << f.toStdString();
            // The expected total is summed from the unrounded line amounts and rounded once at the
            // end. Rounding each line first could differ by a cent.
            total = total + Decimal::fromVariant(lines.value(r, lines.column(amountField)));
        }
        EXPECT_TRUE(text.contains(total.rounded(2).toString(2))) << "total " << total.toString(2).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("制单：")) && text.contains(QStringLiteral("经手：")));
        // The text is squeezed because the blanks pdftotext puts around the page numbers vary. A
        // demo bill is expected to fit on one page.
        EXPECT_TRUE(squeezed(text).contains(QStringLiteral("第1页/共1页")));
        ++printed;
    }
    // Equal only when no kind was skipped by the continue above.
    EXPECT_EQ(printed, BillPrint::kinds().size());
}

// A bill of 60 lines runs over pages: the head and the column captions on
// every page, the pages numbered, the totals once at the end.
TEST_P(PrintTest, LongBillRepeatsItsHeaderAndTotalsOnceAtTheEnd)
{
    TestDb t(backend(), TestDb::Content::Demo);
    const QString billNo = addLongReceipt(t.db(), 60);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    const ReportRenderer renderer(DefaultTemplates::load(QStringLiteral("StockIn")),
                                  BillPrint::load(t.db(), *BillPrint::kindOf(QStringLiteral("stockin")), billNo));
    renderer.writePdf(path);
    const QStringList list = pages(pdfText(path));
    // Sixty lines must overflow one page; otherwise the per-page checks below would prove nothing
    // about repeated heads.
    ASSERT_GE(list.size(), 2);
    // The renderer's own page count must agree with the pages pdftotext finds in the file.
    EXPECT_EQ(list.size(), renderer.pageCount());
    for (int p = 0; p < list.size(); ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_TRUE(list[p].contains(billNo));
        EXPECT_TRUE(list[p].contains(QStringLiteral("物品名称")));
        EXPECT_TRUE(squeezed(list[p]).contains(QStringLiteral("第%1页/共%2页").arg(p + 1).arg(list.size())));
        // The totals caption must appear on the last page and on no other. The check compares the
        // caption's presence with whether p is the last index.
        EXPECT_EQ(list[p].contains(QStringLiteral("合计")), p == list.size() - 1);
    }
    // 1 + 2 + … + 60 = 1830 pieces at 2.50.
    EXPECT_TRUE(list.last().contains(QStringLiteral("1830.00")));
    // The amount total, 1830 × 2.50 = 4575.00.
    EXPECT_TRUE(list.last().contains(QStringLiteral("4575.00")));
    // The summary reports the number of lines printed, 60.
    EXPECT_TRUE(squeezed(list.last()).contains(QStringLiteral("共60行")));
}

// The shell command prints through the slot and installs the default there.
TEST_P(PrintTest, AdminPrintCommandWritesThePdfAndInstallsTheDefault)
{
    // The command-line tool is given a database file path, which only the SQLite backend has.
    if (backend() != Backend::SQLite) GTEST_SKIP() << "the command is run against the SQLite file";
    DemoSet demo(backend());
    TestDb &t = demo.t;
    const QString billNo = t->selectOne(QStringLiteral("select BillNo from StockOut order by BillNo"))->text(QStringLiteral("BillNo"));
    QTemporaryDir home;
    const QString pdf = home.filePath(QStringLiteral("out.pdf"));
    // Starts the admin tool with a temporary home and the test database, asks it to print the
    // first issue bill, and appends extra. It waits up to 120 s and returns the exit code with
    // stderr.
    auto run = [&](const QStringList &extra) {
        QProcess p;
        p.start(QStringLiteral(STOREROOM_ADMIN_PATH),
                QStringList{QStringLiteral("--home"), home.path(), QStringLiteral("--db"), t.settings().database, QStringLiteral("print"),
                            QStringLiteral("StockOut"), billNo}
                    + extra);
        p.waitForFinished(120000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    auto [code, err] = run({QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(billNo));
    ReportSlots reportSlots(home.path());
    // A successful print into an empty slot installs the default template as the slot's only
    // entry. That entry takes R00000, the same identifier installDefault gives in
    // ReportTemplateTest.
    ASSERT_EQ(reportSlots.count(QStringLiteral("物品出库_")), 1);
    EXPECT_EQ(reportSlots.entries(QStringLiteral("物品出库_"))[0].id, QStringLiteral("R00000"));

    // Exit code 1 marks a refusal of a well-formed request, such as an unknown template. Exit code
    // 2 marks malformed arguments.
    const struct {
        QStringList args;
        int code;
    } refusals[] = {
        {{QStringLiteral("--template"), QStringLiteral("R00077"), QStringLiteral("--pdf"), pdf}, 1}, // no such template
        {{QStringLiteral("--template"), QStringLiteral("../x"), QStringLiteral("--pdf"), pdf}, 2},   // not an identifier
        {{}, 2},                                                                                     // no --pdf
    };
    for (const auto &r : refusals) EXPECT_EQ(run(r.args).first, r.code) << r.args.join(u' ').toStdString();

    // A missing database file is refused and not created empty.
    const QString missing = home.filePath(QStringLiteral("gone.db"));
    // Run directly rather than through run(), because run() always passes the test database.
    QProcess p;
    p.start(QStringLiteral(STOREROOM_ADMIN_PATH),
            QStringList{QStringLiteral("--home"), home.path(), QStringLiteral("--db"), missing, QStringLiteral("print"), QStringLiteral("StockOut"),
                        billNo, QStringLiteral("--pdf"), pdf});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("不存在")));
    // The refused run must not leave an empty database behind at the missing path.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Unaudited issues and transfers, store-rooms outside the operator's list,
// operators without the print right or that do not exist: refused alike for
// the window and the shell.
TEST_P(PrintTest, PrintRulesRefuseWhatTheWindowRefuses)
{
    TestDb t(backend(), TestDb::Content::Demo);
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 0));
    // bTrans = 0 marks an open bill and 1 an audited one. The issue and transfer cases below are
    // refused only while it is 0.
    t->exec(QStringLiteral("insert into StockOut (BillNo, FDate, Deptid, bTrans) values ('OUT-OPEN', ?, '01', 0), ('OUT-DONE', ?, '01', 1)"), {when, when});
    t->exec(QStringLiteral("insert into StockMove (BillNo, FDate, OutDeptId, InDeptid, bTrans) values ('MV-OPEN', ?, '01', '02', 0)"), {when});
    // IN-04 is in store-room 04, outside operator 1002's store-rooms.
    t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, bTrans) values ('IN-01', ?, '01', 0), ('IN-04', ?, '04', 0)"), {when, when});
    // nullptr marks a printable case. Any other value is part of the refusal message expected.
    const struct {
        const char *table, *bill, *op;
        const char *refusal; // nullptr: printable
    } cases[] = {
        {"StockIn", "IN-01", "admin", nullptr},         // receipts print before their audit
        {"StockIn", "in-01", "1002", nullptr},          // restricted to 01;02
        {"StockIn", "IN-04", "1002", "没有仓库[04]的权限"},
        {"StockIn", "IN-04", "1001", nullptr},          // every store-room
        {"StockOut", "OUT-OPEN", "admin", "单据未审核,不能打印!"},
        {"StockOut", "OUT-DONE", "1002", nullptr},
        {"StockMove", "MV-OPEN", "1001", "单据未审核,不能打印!"},
        {"StockOut", "OUT-DONE", "1010", "没有打印物品出库的权限"}, // no right on the issue window
        {"StockOut", "OUT-DONE", "nobody", "操作员[nobody]不存在"},
        {"StockOut", "OUT-DONE", "", "没有指定操作员"},
        {"StockIn", "NOPE", "admin", "单据[NOPE]不存在"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.bill + " " + c.op);
        const BillPrintKind *kind = BillPrint::kindOf(QString::fromLatin1(c.table));
        ASSERT_TRUE(kind);
        // A case fails both when a printable bill throws and when a refused one does not. A thrown
        // Refusal must also carry the expected text.
        try {
            BillPrint::requirePrintable(t.db(), *kind, QString::fromLatin1(c.bill), QString::fromLatin1(c.op));
            EXPECT_EQ(c.refusal, nullptr);
        } catch (const Refusal &e) {
            ASSERT_NE(c.refusal, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
        }
    }
}

// The shell command follows the same rules and counts what it prints.
TEST_P(PrintTest, AdminPrintCommandChecksAndCountsLikeTheWindow)
{
    if (backend() != Backend::SQLite) GTEST_SKIP() << "the command is run against the SQLite file";
    TestDb t(backend(), TestDb::Content::Demo);
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 0));
    // Here OUT-DONE lies in store-room 03, so operator 1002 is refused for the store-room rather
    // than for the audit.
    t->exec(QStringLiteral("insert into StockOut (BillNo, FDate, Deptid, bTrans) values ('OUT-OPEN', ?, '01', 0), ('OUT-DONE', ?, '03', 1)"), {when, when});
    QTemporaryDir home;
    const QString pdf = home.filePath(QStringLiteral("out.pdf"));
    // Operator options go before the print command; op may be empty.
    auto run = [&](const QString &bill, const QStringList &op) {
        QProcess p;
        p.start(QStringLiteral(STOREROOM_ADMIN_PATH),
                QStringList{QStringLiteral("--home"), home.path(), QStringLiteral("--db"), t.settings().database} + op
                    + QStringList{QStringLiteral("print"), QStringLiteral("StockOut"), bill, QStringLiteral("--pdf"), pdf});
        p.waitForFinished(120000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    const QStringList admin{QStringLiteral("--operator"), QStringLiteral("admin")};
    const struct {
        const char *bill;
        QStringList op;
        const char *refusal;
    } refusals[] = {
        {"OUT-OPEN", admin, "单据未审核,不能打印!"},
        {"OUT-DONE", {QStringLiteral("--operator"), QStringLiteral("ghost")}, "操作员[ghost]不存在"},
        {"OUT-DONE", {QStringLiteral("--operator"), QStringLiteral("1002")}, "没有仓库[03]的权限"},
    };
    for (const auto &r : refusals) {
        const auto [code, err] = run(QString::fromLatin1(r.bill), r.op);
        EXPECT_EQ(code, 1) << r.bill;
        EXPECT_TRUE(err.contains(QString::fromUtf8(r.refusal))) << err.toStdString();
        // Every refusal runs before any successful print, so the PDF must not exist yet. A refused
        // run must not write it.
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    // printtms starts empty or zero for the new bill, and none of the refusals counts as a print.
    EXPECT_EQ(t->scalar(QStringLiteral("select coalesce(printtms, 0) from StockOut where BillNo = 'OUT-DONE'")).toInt(), 0);
    for (int i = 1; i <= 2; ++i) {
        // The first run names admin and the second passes no operator. Each successful run raises
        // printtms by one.
        const auto [code, err] = run(QStringLiteral("OUT-DONE"), i == 1 ? admin : QStringList{});
        ASSERT_EQ(code, 0) << err.toStdString();
        EXPECT_EQ(t->scalar(QStringLiteral("select printtms from StockOut where BillNo = 'OUT-DONE'")).toInt(), i);
    }
}

TEST_P(PrintTest, UnknownBillIsRefused)
{
    TestDb t(backend(), TestDb::Content::Demo);
    // Loading an unknown bill throws the same Refusal type that requirePrintable uses.
    EXPECT_THROW(BillPrint::load(t.db(), *BillPrint::kindOf(QStringLiteral("StockIn")), QStringLiteral("NOPE")), Refusal);
}

// Each printed copy counts once, through bound values.
TEST_P(PrintTest, PrintCountGrowsByCopies)
{
    DemoSet demo(backend());
    TestDb &t = demo.t;
    const QString billNo = t->selectOne(QStringLiteral("select BillNo from StockIn order by BillNo"))->text(QStringLiteral("BillNo"));
    // The table name and the bill number are given in other case and still count. The next call
    // adds two copies, and the Operator call changes nothing. The expected 3 is 1 + 2.
    BillPrint::countPrint(t.db(), QStringLiteral("stockin"), billNo.toLower());
    BillPrint::countPrint(t.db(), QStringLiteral("StockIn"), billNo, 2);
    BillPrint::countPrint(t.db(), QStringLiteral("Operator"), billNo); // not a bill table: ignored
    EXPECT_EQ(t->scalar(QStringLiteral("select printtms from StockIn where BillNo = ?"), {billNo}).toInt(), 3);
}

STOREROOM_ALL_BACKENDS(PrintTest);
