/*
 * Tests the quote import from three sides: the per-row cleaning rules, the scheme ini file, and
 * the full importer against each database backend. Rule tests build sheets in memory and call
 * quoterules directly. Importer tests write a workbook or CSV into a temporary directory and
 * record a scheme for it in QuoteCfg.ini there. They then import that scheme by name and inspect
 * the Quote head row and its Quotedtl lines. schemes() opens the ini file afresh on each call, so
 * a test that changes a scheme must write it back before importing.
 */
#include "Fixtures.h"
#include "IniFile.h"
#include "QuoteImport.h"
#include "TestDb.h"

#include <QStringEncoder>
#include <QTemporaryDir>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// The sheet holds a single row, addressed as row 1 by lineFromRow.
WorksheetData oneRowSheet(const QStringList &cells)
{
    WorksheetData s;
    QVector<WorkbookCell> row;
    for (const QString &c : cells) row << WorkbookCell::fromText(c);
    s.appendRow(row);
    return s;
}

QuoteScheme columnsABCDEFGH()
{
    QuoteScheme s;  // code, name, specs, unit, price, remark, price1, price2 in A..H
    // With rowNo 1, the single row built by oneRowSheet is a data row.
    s.rowNo = 1;
    return s;
}

TEST(QuoteRulesTest, EachRowIsCleanedAsBuyersExpect)
{
    const struct {
        const char *name;
        QStringList cells;  // A code, B name, C specs, D unit, E price, F remark, G price1, H price2
        bool imported;
        const char *code;
        const char *price;
        const char *price1;
    } cases[] = {
        {"plain row", {"0101001", "大白菜", "一级", "斤", "3.5", "", "3.6", "约3.5"}, true, "0101001", "3.50", "3.60"},
        {"blank code skipped", {"  ", "大白菜", "", "", "3.5"}, false, "", "", ""},
        {"blank price skipped", {"0101001", "大白菜", "", "", " "}, false, "", "", ""},
        {"letters give 0", {"0101001", "x", "", "", "面议", "", "待定"}, true, "0101001", "0.00", "0.00"},
        {"negative gives 0", {"0101001", "x", "", "", "-2.5", "", "-1"}, true, "0101001", "0.00", "0.00"},
        {"thousands separator gives 0", {"0101001", "x", "", "", "1,200.00"}, true, "0101001", "0.00", "0.00"},
        {"exponent gives 0", {"0101001", "x", "", "", "1E3"}, true, "0101001", "0.00", "0.00"},
        {"rounded up at half", {"0101001", "x", "", "", "3.456", "", "2.345"}, true, "0101001", "3.46", "2.35"},
        {"rounded down", {"0101001", "x", "", "", "3.454"}, true, "0101001", "3.45", "0.00"},
        {"many decimals", {"0101001", "x", "", "", "0.1049999999999"}, true, "0101001", "0.10", "0.00"},
        {"trimmed number", {"0101001", "x", "", "", " 12 "}, true, "0101001", "12.00", "0.00"},
        {"leading point", {"0101001", "x", "", "", ".5"}, true, "0101001", "0.50", "0.00"},
        {"six characters get the zero back", {"101001", "x", "", "", "1"}, true, "0101001", "1.00", "0.00"},
        {"six letters too", {"ABCDEF", "x", "", "", "1"}, true, "0ABCDEF", "1.00", "0.00"},
        {"five characters stay", {"10100", "x", "", "", "1"}, true, "10100", "1.00", "0.00"},
        {"code trimmed first", {"  101001 ", "x", "", "", "1"}, true, "0101001", "1.00", "0.00"},
        {"long code cut to 20", {"123456789012345678901234", "x", "", "", "1"}, true, "12345678901234567890", "1.00", "0.00"},
    };
    // Two kinds of bad price are handled differently. Text, negatives, separators and exponents
    // are stored as 0.00, while the unparseable numbers in the next test throw. A six-character
    // code is measured after trimming, so "  101001 " gains its zero.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = quoterules::lineFromRow(oneRowSheet(c.cells), 1, columnsABCDEFGH());
        ASSERT_EQ(line.has_value(), c.imported);
        if (!line) continue;
        EXPECT_EQ(line->goodsId, QString::fromUtf8(c.code));
        EXPECT_EQ(line->price.toString(2), QString::fromUtf8(c.price));
        EXPECT_EQ(line->price1.toString(2), QString::fromUtf8(c.price1));
    }
}

TEST(QuoteRulesTest, TextsAreTrimmedAndCutButThePriceNoteIsKept)
{
    // 60 characters are expected to be cut to 50, the limit for the name.
    const QString longName = QString(60, u'菜');
    const auto line = quoterules::lineFromRow(
        oneRowSheet({"0101001", longName, "  500g ", "箱(二十四瓶装)", "1", " 备注 ", "", " 3.5元/斤 "}), 1,
        columnsABCDEFGH());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->goodsName, QString(50, u'菜'));
    EXPECT_EQ(line->specs, QStringLiteral("500g"));
    EXPECT_EQ(line->unit, QStringLiteral("箱(二十四瓶装)"));  // 8 characters fit in 10
    EXPECT_EQ(line->remark, QStringLiteral("备注"));
    // Unlike the other texts, price2 is kept as typed, surrounding spaces included.
    EXPECT_EQ(line->price2, QStringLiteral(" 3.5元/斤 "));
}

TEST(QuoteRulesTest, NumbersThatCannotBeStoredNameTheRow)
{
    for (const char *price : {"1.2.3", ".", "99999999999999"}) {
        SCOPED_TRACE(price);
        WorksheetData s;
        // Two empty rows come first, so the bad price sits on row 3 and the error must name that
        // row.
        s.appendRow({});
        s.appendRow({});
        // row(1) takes the only row of the helper sheet and copies it into the third row here.
        s.appendRow(oneRowSheet({"0101001", "x", "", "", QString::fromLatin1(price)}).row(1));
        try {
            quoterules::lineFromRow(s, 3, columnsABCDEFGH());
            ADD_FAILURE() << "accepted";
        } catch (const StoreroomError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("第3行"))) << e.message().toStdString();
        }
    }
}

// A real .xls written by Excel's old binary format (data/tools/gen_quote_xls.py).
TEST(QuoteRulesTest, AnXlsPriceListIsReadAndCleaned)
{
    const QString path = QStringLiteral(QUOTE_FIXTURE_DIR "/price-list.xls");
    auto workbook = Workbook::open(path);
    EXPECT_EQ(workbook->sheetNames(), (QStringList{QStringLiteral("说明"), QStringLiteral("蔬菜报价")}));
    QuoteScheme scheme = QuoteScheme::withDefaults();  // data from row 6 in the default columns
    // Sheet numbers count from 1, so 2 selects the second sheet, the price list after the cover
    // sheet.
    scheme.tableNo = 2;
    const QVector<QuoteLine> lines = quoterules::linesFromSheet(workbook->sheetByNumber(scheme.tableNo), scheme);
    struct Expected {
        const char *code, *name, *price, *price1, *price2;
        int row;
    };
    const Expected expected[] = {
        {"01010100010000", "大白菜", "1.12", "1.3", "1.20元/斤", 6},
        {"01010100020000", "小白菜", "1.76", "1.9", "", 7},       // rounded to 2 places
        {"01010100030000", "上海青", "2.1", "0", "随行就市", 9},  // row 8 is blank
        {"01010100040000", "菠菜", "0", "2.6", "", 10},           // letters as price
        {"01010100050000", "生菜", "0", "3.1", "", 11},           // a negative price
        {"0101001", "旧编码物品", "6.5", "7", "", 13},            // row 12 has no price; six digits get their zero
        {"01010100070000", "菜心", "3.46", "3.6", "1", 14},       // FreeXL gives a boolean as its number
    };
    // The blank row 8 and the priceless row 12 yield no lines, so rows 6 to 14 give seven lines.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected &e = expected[i];
        const QuoteLine &l = lines[int(i)];
        SCOPED_TRACE(e.code);
        EXPECT_EQ(l.sourceRow, e.row);
        EXPECT_EQ(l.goodsId, QString::fromUtf8(e.code));
        EXPECT_EQ(l.goodsName, QString::fromUtf8(e.name));
        EXPECT_EQ(l.price, Decimal::fromString(QString::fromUtf8(e.price)));
        EXPECT_EQ(l.price1, Decimal::fromString(QString::fromUtf8(e.price1)));
        EXPECT_EQ(l.price2, QString::fromUtf8(e.price2));
    }
    // lines[5] comes from row 13, the six-digit code.
    EXPECT_EQ(lines[5].specs, QStringLiteral("500g"));
    EXPECT_EQ(lines[5].unit, QStringLiteral("包"));
    EXPECT_EQ(lines[0].remark, QStringLiteral("本周特价"));
    EXPECT_FALSE(lines[6].remark.isEmpty()) << "a date cell reads as text";
}

TEST(QuoteSchemeTest, SchemesRoundTripAndKeysMatchWithoutCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QuoteCfg.ini"));
    // Written by hand the way older files spell the keys.
    writeBytes(path, QStringLiteral("[鲜蔬]\nPROVNO=S001\nFileName=/data/鲜蔬.xls\nItableNo=2\nIROWNO=3\niPrice1No=9\n").toUtf8());
    QuoteSchemeFile file(path);
    QuoteScheme s = file.read(QStringLiteral("鲜蔬"));
    EXPECT_EQ(s.provNo, QStringLiteral("S001"));
    EXPECT_EQ(s.fileName, QStringLiteral("/data/鲜蔬.xls"));
    EXPECT_EQ(s.tableNo, 2);
    EXPECT_EQ(s.rowNo, 3);
    EXPECT_EQ(s.priceCol, 9);
    EXPECT_EQ(s.goodsIdCol, 0);  // missing keys read as 0
    s.name = QStringLiteral("干货");
    s.goodsIdCol = 2;
    s.validDays = 7;
    file.write(s);
    // A newly written section comes after the existing one.
    EXPECT_EQ(file.names(), (QStringList{QStringLiteral("鲜蔬"), QStringLiteral("干货")}));
    const QuoteScheme back = file.read(QStringLiteral("干货"));
    EXPECT_EQ(back.goodsIdCol, 2);
    EXPECT_EQ(back.validDays, 7);
    EXPECT_EQ(back.priceCol, 9);
    // The raw ini file is read here with a lower-case key to confirm what write() stored.
    EXPECT_EQ(IniFile(path).value(QStringLiteral("干货"), QStringLiteral("itableno")), QStringLiteral("2"));
    // A default scheme has no name, and writing it must throw rather than create a section.
    EXPECT_THROW(file.write(QuoteScheme{}), StoreroomError);
    const QuoteScheme fresh = QuoteScheme::withDefaults();
    EXPECT_EQ(fresh.rowNo, 6);
    EXPECT_EQ(fresh.priceCol, 5);
    EXPECT_EQ(fresh.price1Col, 7);
}

class QuoteImportTest : public BackendTest {
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    QuoteSchemeFile schemes() const { return QuoteSchemeFile(file(QStringLiteral("QuoteCfg.ini"))); }

    // A supplier's list: title, header, then the goods from row 4 in the default columns.
    QString writeSupplierList(const QString &name, int goods)
    {
        // The merge spans the title row across A to H, counted from 0.
        FixtureSheet s{QStringLiteral("报价"), {}, {{0, 0, 0, 7}}};
        s.rows << FixtureRow{QStringLiteral("上海鲜蔬报价")} << FixtureRow{}
               << FixtureRow{QStringLiteral("编码"), QStringLiteral("品名"), QStringLiteral("规格"), QStringLiteral("单位"),
                             QStringLiteral("单价"), QStringLiteral("备注"), QStringLiteral("市场价"), QStringLiteral("供应商价")};
        for (int i = 0; i < goods; ++i)
            s.rows << FixtureRow{1010000.0 + i, QStringLiteral("品%1").arg(i), QStringLiteral("一级"), QStringLiteral("斤"),
                                 1.005 + i, QVariant(), QStringLiteral("面议"), QStringLiteral("约%1元").arg(i)};
        s.rows << FixtureRow{QStringLiteral("合计")};  // no price: skipped
        // A cover sheet comes first, which is why scheme() sets tableNo to 2.
        writeXlsx(file(name), {FixtureSheet{QStringLiteral("说明"), {{QStringLiteral("见下页")}}, {}}, s});
        return file(name);
    }
    QuoteScheme scheme(const QString &name, const QString &path)
    {
        QuoteScheme s = QuoteScheme::withDefaults();
        s.name = name;
        s.provNo = QStringLiteral("S001");
        s.fileName = path;
        // The supplier list sits on the second sheet, with data starting at worksheet row 4 after
        // the title, blank and header rows.
        s.tableNo = 2;
        s.rowNo = 4;
        // The scheme is saved so the importer, which reads it by name from the ini file, finds
        // these settings.
        schemes().write(s);
        return s;
    }
    static int quoteCount(Database &db) { return db.scalar(QStringLiteral("select count(*) from Quote")).toInt(); }

    // The temporary directory is removed with the fixture, taking the workbooks and QuoteCfg.ini
    // with it.
    QTemporaryDir dir;
};

TEST_P(QuoteImportTest, AWorkbookBecomesOneUnauditedQuote)
{
    TestDb t(backend());
    scheme(QStringLiteral("鲜蔬"), writeSupplierList(QStringLiteral("veg.xlsx"), 3));
    QuoteImporter importer(t.db(), QStringLiteral("1010"), schemes());
    QStringList progress;
    importer.setProgress([&progress](const QString &text) { progress << text; });
    const QuoteImportResult r = importer.importScheme(QStringLiteral("鲜蔬"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.lineCount, 3);
    // Bill numbers begin with BJ. The import test further down relies on their last four digits
    // counting up.
    EXPECT_TRUE(r.billNo.startsWith(QStringLiteral("BJ")));
    const auto head = t->selectOne(QStringLiteral("select * from Quote where billno = ?"), {r.billNo});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->text(QStringLiteral("provno")), QStringLiteral("S001"));
    EXPECT_EQ(head->text(QStringLiteral("creater")), QStringLiteral("1010"));
    // btrans false means the new quote is unaudited. stdate stays null because the scheme sets no
    // validity.
    EXPECT_FALSE(head->flag(QStringLiteral("btrans")));
    EXPECT_TRUE(head->dateTime(QStringLiteral("fdate")).isValid());
    EXPECT_TRUE(head->isNull(QStringLiteral("stdate")));
    const RowSet lines = t->select(QStringLiteral("select * from Quotedtl where billno = ? order by itemno"), {r.billNo});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text(QStringLiteral("goodsid")), QStringLiteral("1010000"));
    EXPECT_EQ(lines[1].text(QStringLiteral("goodsname")), QStringLiteral("品1"));
    EXPECT_EQ(lines[1].decimal(QStringLiteral("price")), Decimal::fromString(u"2.01"));  // 2.005 away from zero
    EXPECT_EQ(lines[1].decimal(QStringLiteral("price1")), Decimal());
    EXPECT_EQ(lines[2].text(QStringLiteral("price2")), QStringLiteral("约2元"));
    EXPECT_EQ(lines[2].text(QStringLiteral("unit")), QStringLiteral("斤"));
    EXPECT_TRUE(progress.contains(QStringLiteral("开始导入方案[鲜蔬]")));
    EXPECT_TRUE(progress.contains(QStringLiteral("正在导入1010001:品1 请稍候...")));
    EXPECT_EQ(progress.last(), QStringLiteral("导入结束."));
}

// A small file, sixteen thousand columns wide: the import holds only the
// scheme's columns and brings every row in.
TEST_P(QuoteImportTest, AWideWorkbookImportsOnlyTheSchemesColumns)
{
    TestDb t(backend());
    const QString path = file(QStringLiteral("wide.xlsx"));
    writeWideXlsx(path, 2000);
    QuoteScheme s = scheme(QStringLiteral("宽表"), path);
    s.tableNo = 1;
    s.rowNo = 1;
    schemes().write(s);
    // The filter built from the scheme keeps only columns A, B and E, so 2000 rows give 6000
    // cells. The XFD notes are dropped.
    EXPECT_EQ(Workbook::open(path)->sheetByNumber(1, quoterules::filterOf(s)).cellCount(), 3 * 2000);
    QuoteImporter importer(t.db(), QStringLiteral("1010"), schemes());
    const QuoteImportResult r = importer.importScheme(QStringLiteral("宽表"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.lineCount, 2000);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Quotedtl where billno = ?"), {r.billNo}).toInt(), 2000);
    // G2000 has five characters, so it is stored as written, without a leading zero.
    EXPECT_EQ(t->scalar(QStringLiteral("select goodsname from Quotedtl where billno = ? and goodsid = 'G2000'"), {r.billNo}).toString(),
              QStringLiteral("N2000"));
}

TEST_P(QuoteImportTest, EveryRowIsImportedAndAValidityIsSet)
{
    TestDb t(backend());
    QuoteScheme s = scheme(QStringLiteral("大单"), writeSupplierList(QStringLiteral("big.xlsx"), 5000));
    s.validDays = 7;
    schemes().write(s);
    QuoteImporter importer(t.db(), QStringLiteral("admin"), schemes());
    const QuoteImportResult r = importer.importScheme(QStringLiteral("大单"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.lineCount, 5000);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Quotedtl where billno = ?"), {r.billNo}).toInt(), 5000);
    // 1014999 is 1010000 + 4999, the last goods item, and it must appear exactly once.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Quotedtl where goodsid = ?"), {QStringLiteral("1014999")}).toInt(), 1);
    const auto head = t->selectOne(QStringLiteral("select stdate, etdate from Quote where billno = ?"), {r.billNo});
    // A validity of 7 days covers the start day and the six days after it.
    EXPECT_EQ(head->dateTime(QStringLiteral("stdate")).date().daysTo(head->dateTime(QStringLiteral("etdate")).date()), 6);
}

TEST_P(QuoteImportTest, GbkCsvImports)
{
    TestDb t(backend());
    QStringEncoder gbk("GBK");
    writeBytes(file(QStringLiteral("干货.csv")),
               gbk.encode(QStringLiteral("编码,品名,规格,单位,单价\n101001,香菇,500g,包,\"38.456\"\n,空行,,,\n")));
    QuoteScheme s = QuoteScheme::withDefaults();
    s.name = QStringLiteral("干货");
    s.fileName = file(QStringLiteral("干货.csv"));
    s.rowNo = 2;
    schemes().write(s);
    const QuoteImportResult r = QuoteImporter(t.db(), QStringLiteral("admin"), schemes()).importScheme(s.name);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(r.lineCount, 1);
    const auto line = t->selectOne(QStringLiteral("select * from Quotedtl where billno = ?"), {r.billNo});
    EXPECT_EQ(line->text(QStringLiteral("goodsid")), QStringLiteral("0101001"));
    EXPECT_EQ(line->text(QStringLiteral("goodsname")), QStringLiteral("香菇"));
    EXPECT_EQ(line->decimal(QStringLiteral("price")), Decimal::fromString(u"38.46"));
}

TEST_P(QuoteImportTest, AFileThatCannotBeReadCreatesNothing)
{
    TestDb t(backend());
    const QString good = writeSupplierList(QStringLiteral("good.xlsx"), 3);
    // The first 600 bytes of a valid workbook make an archive that cannot be read.
    writeBytes(file(QStringLiteral("cut.xlsx")), readBytes(good).left(600));
    const struct {
        const char *scheme;
        QString path;
        int tableNo;
        const char *says;
    } cases[] = {
        {"blank", QStringLiteral("  "), 2, "文件名为空"},
        {"missing", file(QStringLiteral("nowhere.xlsx")), 2, "不存在"},
        {"truncated", file(QStringLiteral("cut.xlsx")), 2, "损坏"},
        {"no such sheet", good, 5, "第5个表"},
        {"sheet without prices", good, 1, "没有读到报价"}, // the cover sheet: a wrong scheme, not an empty list
    };
    // The importer is built before these schemes are written, so each import finds a scheme that
    // was stored after the importer was created.
    QuoteImporter importer(t.db(), QStringLiteral("admin"), schemes());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme);
        QuoteScheme s = scheme(QString::fromLatin1(c.scheme), c.path);
        s.tableNo = c.tableNo;
        schemes().write(s);
        const QuoteImportResult r = importer.importScheme(s.name);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.billNo.isEmpty());
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.says))) << r.message.toStdString();
    }
    // None of the failed imports may leave a head row or any detail line behind.
    EXPECT_EQ(quoteCount(t.db()), 0);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Quotedtl")).toInt(), 0);
    EXPECT_FALSE(importer.importScheme(QStringLiteral("没有这个方案")).ok);
}

TEST_P(QuoteImportTest, ABadPriceLateInTheFileLeavesNoHalfQuote)
{
    TestDb t(backend());
    FixtureSheet s{QStringLiteral("S"), {}, {}};
    // Fifty valid codes, 0101000 to 0101049, come before the bad price.
    for (int i = 0; i < 50; ++i) s.rows << FixtureRow{QStringLiteral("0101%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("x"), QVariant(), QVariant(), 1.0};
    s.rows << FixtureRow{QStringLiteral("0101999"), QStringLiteral("x"), QVariant(), QVariant(), QStringLiteral("1.2.3")};
    writeXlsx(file(QStringLiteral("bad.xlsx")), {s});
    QuoteScheme sc = scheme(QStringLiteral("坏价格"), file(QStringLiteral("bad.xlsx")));
    sc.tableNo = 1;
    sc.rowNo = 1;
    schemes().write(sc);
    const QuoteImportResult r = QuoteImporter(t.db(), QStringLiteral("admin"), schemes()).importScheme(sc.name);
    EXPECT_FALSE(r.ok);
    // The bad price is on row 51, after the fifty good rows have been read.
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("第51行"))) << r.message.toStdString();
    // The fifty good lines are not kept either; a failing import leaves no quote at all.
    EXPECT_EQ(quoteCount(t.db()), 0);
}

TEST_P(QuoteImportTest, ImportAllCarriesOnPastAFailingScheme)
{
    TestDb t(backend());
    scheme(QStringLiteral("一"), writeSupplierList(QStringLiteral("a.xlsx"), 2));
    scheme(QStringLiteral("二"), file(QStringLiteral("gone.xlsx")));
    scheme(QStringLiteral("三"), writeSupplierList(QStringLiteral("c.xlsx"), 4));
    // Results come in the order the schemes were written to the ini file, and the missing file of
    // the second scheme does not stop the third.
    const QVector<QuoteImportResult> results = QuoteImporter(t.db(), QStringLiteral("admin"), schemes()).importAll();
    ASSERT_EQ(results.size(), 3);
    EXPECT_TRUE(results[0].ok);
    EXPECT_FALSE(results[1].ok);
    EXPECT_TRUE(results[1].message.contains(QStringLiteral("不存在")));
    EXPECT_TRUE(results[2].ok);
    EXPECT_EQ(results[2].lineCount, 4);
    EXPECT_EQ(quoteCount(t.db()), 2);
    // The failed scheme took no bill number: the two quotes are numbered one after the other.
    EXPECT_EQ(results[0].billNo.right(4).toInt() + 1, results[2].billNo.right(4).toInt());
}

STOREROOM_ALL_BACKENDS(QuoteImportTest);

} // namespace
