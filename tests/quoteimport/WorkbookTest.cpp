/*
 * Tests the spreadsheet and CSV reader behind quote import from end to end. Each test writes a
 * file into its own temporary folder with the fixture writers, opens it through Workbook::open,
 * and checks the text and kind of the cells that sheetByNumber or sheet returns. The files cover
 * xlsx with shared or inline strings, hand-written package XML, and CSV in UTF-8, UTF-8 with a
 * byte order mark, and GBK. Further tests check that a sparse wide sheet costs memory per cell,
 * and that size, cell and row limits or damaged and foreign files end in a WorkbookError with a
 * message. Randomly mutated files must either read or give that error, never anything else.
 */
#include "Fixtures.h"
#include "Workbook.h"

#include <QDate>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Runs work in a child process whose address space may grow only by
// headroom over what it has now; the child's exit code, -1 when it died.
int inChildWithMemoryCap(qint64 headroom, const std::function<int()> &work)
{
    // Flushes every stdio stream before forking so output buffered in the parent is not copied
    // into the child. The child leaves with _exit, which skips atexit handlers, static destructors
    // and stdio flushing, so the test framework is not torn down a second time.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        long pages = 0;
        // The first field of /proc/self/statm is the current virtual size in pages. If it cannot
        // be read, pages stays 0 and the child gives up with 90 rather than set a cap that ignores
        // what is already mapped.
        if (FILE *f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        rlimit cap;
        // The cap is the present address space plus headroom: 50,000 pages of 4096 bytes (about
        // 205 MB) plus 256 MB allows about 461 MB. Under RLIMIT_AS, allocations past it fail, and
        // new reports that as std::bad_alloc.
        cap.rlim_cur = cap.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(headroom);
        if (pages == 0 || setrlimit(RLIMIT_AS, &cap) != 0) _exit(90);
        // Exit codes are work's own return value, 92 when it ran out of memory, 93 for any other
        // exception and 90 when the cap could not be set. The parent adds -2 for a failed fork or
        // wait and -1 for a child ended by a signal.
        int code = 91;
        try {
            code = work();
        } catch (const std::bad_alloc &) {
            code = 92;
        } catch (...) {
            code = 93;
        }
        _exit(code);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets its own temporary folder, removed with the fixture; file() builds paths inside
// it.
class WorkbookTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// A five-column sheet: a merged title row, a blank row, a header row, then data rows. The data
// holds numbers, a code stored as text with a leading zero, dates, booleans, null cells and a
// 15-digit number that must not come back in exponent form.
FixtureSheet priceSheet()
{
    FixtureSheet s;
    s.name = QStringLiteral("报价单");
    s.rows = {
        {QStringLiteral("上海鲜蔬 2026年第50周报价")},
        {},
        {QStringLiteral("编码"), QStringLiteral("品名"), QStringLiteral("单价"), QStringLiteral("日期"), QStringLiteral("有货")},
        {1010001.0, QStringLiteral("大白菜"), 3.456, QDate(2026, 12, 14), true},
        {QStringLiteral("0101002"), QStringLiteral("土豆"), 2.0, QVariant(), false},
        {123456789012345.0, QVariant(), -1.5, QDate(1900, 1, 1), QVariant()},
    };
    s.merges = {{0, 0, 0, 4}};
    return s;
}

// Builds the parts of a minimal xlsx by hand. The workbook uses the 1904 date system, and its only
// sheet is reached through relationship rId7 and an absolute target with an unusual file name.
// Entry 0 is the workbook part and entry 4 the sheet, which the mutation test relies on.
QVector<QPair<QString, QByteArray>> handMadeEntries()
{
    // Some exporters leave out r= attributes and write rich-text runs and phonetic hints.
    const QByteArray workbook =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><workbookPr date1904=\"1\"/>"
        "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>";
    const QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId7\" Type=\"worksheet\" Target=\"/xl/worksheets/data.xml\"/></Relationships>";
    // Reading should join the two runs to 鸡 蛋, keeping the preserved leading space, and leave out
    // the phonetic text in rPh.
    const QByteArray shared =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><r><t>鸡</t></r><r><t xml:space=\"preserve\"> 蛋</t></r><rPh><t>ji</t></rPh></si></sst>";
    // Format 164 has a colour and a quoted literal whose letters look like date codes, so a cell
    // with style 1 must stay a number. Format 165 is a real date format with quoted literals and
    // is used by style 2.
    const QByteArray styles =
        "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"[Red]&quot;yes&quot;0.00\"/><numFmt numFmtId=\"165\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs></styleSheet>";
    // The first row and its cells carry no r= attribute, so positions come from order: A1, B1, C1.
    // The second row jumps to row 3, and after the explicit C3 the unreferenced formula and error
    // cells land in D3 and E3.
    const QByteArray sheet =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row><c t=\"s\"><v>0</v></c><c s=\"1\"><v>12.5</v></c><c s=\"2\"><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>inline</t></is></c><c t=\"str\"><f>A1</f><v>公式</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>"
        "</sheetData></worksheet>";
    return {{QStringLiteral("xl/workbook.xml"), workbook},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
            {QStringLiteral("xl/sharedStrings.xml"), shared},
            {QStringLiteral("xl/styles.xml"), styles},
            {QStringLiteral("xl/worksheets/data.xml"), sheet}};
}

TEST_F(WorkbookTest, XlsxCellsReadAsTheSpreadsheetShowsThem)
{
    // Every check runs twice, since writeXlsx can store text either in the shared string table or
    // inline in the cells.
    for (bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "inline strings" : "shared strings");
        FixtureSheet second{QStringLiteral("Sheet2"), {{QStringLiteral("第二页")}}, {}};
        writeXlsx(file(QStringLiteral("q.xlsx")), {priceSheet(), second}, inlineStrings);
        auto wb = Workbook::open(file(QStringLiteral("q.xlsx")));
        EXPECT_EQ(wb->sheetNames(), (QStringList{QStringLiteral("报价单"), QStringLiteral("Sheet2")}));
        const WorksheetData s = wb->sheetByNumber(1);
        // Six rows: the blank second row still counts because rows after it exist.
        EXPECT_EQ(s.rowCount(), 6);
        EXPECT_EQ(s.text(1, 1), QStringLiteral("上海鲜蔬 2026年第50周报价"));
        EXPECT_EQ(s.text(1, 2), QString());  // merged: only the top-left cell holds the value
        EXPECT_EQ(s.text(2, 1), QString());
        // Each entry gives the text the spreadsheet would display plus the kind. For example,
        // 1010001.0 reads as 1010001 with no decimals, and column 9 or row 99, beyond the data,
        // read as Empty with no text.
        const struct {
            int row, col;
            const char *text;
            WorkbookCell::Kind kind;
        } cells[] = {
            {4, 1, "1010001", WorkbookCell::Kind::Number},
            {4, 2, "大白菜", WorkbookCell::Kind::Text},
            {4, 3, "3.456", WorkbookCell::Kind::Number},
            {4, 4, "2026-12-14", WorkbookCell::Kind::Date},
            {4, 5, "TRUE", WorkbookCell::Kind::Boolean},
            {5, 1, "0101002", WorkbookCell::Kind::Text},
            {5, 3, "2", WorkbookCell::Kind::Number},
            {5, 4, "", WorkbookCell::Kind::Empty},
            {5, 5, "FALSE", WorkbookCell::Kind::Boolean},
            {6, 1, "123456789012345", WorkbookCell::Kind::Number},
            {6, 2, "", WorkbookCell::Kind::Empty},
            {6, 3, "-1.5", WorkbookCell::Kind::Number},
            {6, 4, "1900-01-01", WorkbookCell::Kind::Date},
            {6, 9, "", WorkbookCell::Kind::Empty},
            {99, 1, "", WorkbookCell::Kind::Empty},
        };
        for (const auto &c : cells) {
            EXPECT_EQ(s.text(c.row, c.col), QString::fromUtf8(c.text)) << c.row << "," << c.col;
            EXPECT_EQ(s.cell(c.row, c.col).kind, c.kind) << c.row << "," << c.col;
        }
        // Sheet names match without regard to case. Asking for sheet 3 of two, or for an unknown
        // name, throws WorkbookError.
        EXPECT_EQ(wb->sheet(QStringLiteral("sheet2")).text(1, 1), QStringLiteral("第二页"));
        EXPECT_THROW(wb->sheetByNumber(3), WorkbookError);
        EXPECT_THROW(wb->sheet(QStringLiteral("没有")), WorkbookError);
    }
}

TEST_F(WorkbookTest, HandMadeXlsxWithoutCellReferencesAndWithRichText)
{
    writeZip(file(QStringLiteral("hand.xlsx")), handMadeEntries());
    const WorksheetData s = Workbook::open(file(QStringLiteral("hand.xlsx")))->sheetByNumber(1);
    EXPECT_EQ(s.text(1, 1), QStringLiteral("鸡 蛋"));
    EXPECT_EQ(s.text(1, 2), QStringLiteral("12.5"));        // colour and literal are no date
    EXPECT_EQ(s.text(1, 3), QStringLiteral("1904-01-01"));  // 1904 date system
    EXPECT_EQ(s.text(2, 1), QString());
    EXPECT_EQ(s.text(3, 3), QStringLiteral("inline"));
    EXPECT_EQ(s.text(3, 4), QStringLiteral("公式"));
    EXPECT_EQ(s.text(3, 5), QStringLiteral("#DIV/0!"));
}

TEST_F(WorkbookTest, XlsxFiveThousandRowsReadCompletely)
{
    FixtureSheet s{QStringLiteral("S"), {}, {}};
    // Row i+1 holds G<i> and i + 0.25, so row 1501 holds G1500 and row 5000 holds 4999.25.
    for (int i = 0; i < 5000; ++i) s.rows << FixtureRow{QStringLiteral("G%1").arg(i), double(i) + 0.25};
    writeXlsx(file(QStringLiteral("big.xlsx")), {s}, true);
    const WorksheetData data = Workbook::open(file(QStringLiteral("big.xlsx")))->sheetByNumber(1);
    ASSERT_EQ(data.rowCount(), 5000);
    EXPECT_EQ(data.text(1501, 1), QStringLiteral("G1500"));
    EXPECT_EQ(data.text(5000, 2), QStringLiteral("4999.25"));
}

TEST_F(WorkbookTest, CsvInUtf8WithOrWithoutBomAndInGbk)
{
    // One text, three encodings. It has a quoted field with a comma and a quoted field spanning a
    // line break. It also has a doubled quote that must read as 2 followed by one quote, mixed
    // CRLF and LF line ends, and a trailing blank line.
    const QString text = QStringLiteral("编码,品名,单价\r\n0101001,\"大白菜,特级\",3.5\n0101002,\"土豆\n(新)\",\"2\"\"\"\n\n");
    QStringEncoder gbk("GBK");
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"utf8.csv", text.toUtf8()},
        {"bom.csv", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"gbk.csv", gbk.encode(text)},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        writeBytes(file(QString::fromLatin1(f.name)), f.bytes);
        auto wb = Workbook::open(file(QString::fromLatin1(f.name)));
        // Each CSV file opens as exactly one sheet.
        ASSERT_EQ(wb->sheetNames().size(), 1);
        const WorksheetData s = wb->sheetByNumber(1);
        EXPECT_EQ(s.text(1, 1), QStringLiteral("编码"));
        EXPECT_EQ(s.text(2, 2), QStringLiteral("大白菜,特级"));
        EXPECT_EQ(s.text(2, 3), QStringLiteral("3.5"));
        EXPECT_EQ(s.text(3, 2), QStringLiteral("土豆\n(新)"));
        EXPECT_EQ(s.text(3, 3), QStringLiteral("2\""));
        EXPECT_EQ(s.rowCount(), 3); // the blank last line holds no cell
    }
}

// 2,000 rows with one cell in column XFD: a reader that holds rows as dense
// arrays needs about 2 GB here; the child may take 256 MB.
TEST_F(WorkbookTest, OneCellInTheLastColumnCostsOneCell)
{
    const QString path = file(QStringLiteral("wide.xlsx"));
    writeWideXlsx(path, 2000);
    // The compressed file stays under 64 KiB, so large memory use in the child can only come from
    // how cells are held, not from the input.
    ASSERT_LT(QFileInfo(path).size(), 64 * 1024);
    // Codes 1 to 3 name the check that failed inside the child.
    const int code = inChildWithMemoryCap(256ll * 1024 * 1024, [&] {
        const WorksheetData s = Workbook::open(path)->sheetByNumber(1);
        if (s.rowCount() != 2000) return 1;
        // Each row holds four cells, one of them in column 16384 (XFD), so 2,000 rows give 8,000
        // cells.
        if (s.cellCount() != 4 * 2000) return 2;
        if (s.text(2000, 16384) != QStringLiteral("x2000") || s.text(7, 1) != QStringLiteral("G7")) return 3;
        return 0;
    });
    EXPECT_EQ(code, 0) << "92: out of memory";

    // An import reads only its columns, from its first row.
    SheetFilter filter;
    // Columns 1 and 5 from row 11 on give rows 11 to 2000, which is 1,990 rows of two cells, or
    // 3,980 cells. Column 16384 and row 10 must then read empty.
    filter.columns = {1, 5};
    filter.firstRow = 11;
    const WorksheetData s = Workbook::open(path)->sheetByNumber(1, filter);
    EXPECT_EQ(s.cellCount(), 2 * 1990);
    EXPECT_TRUE(s.text(2000, 16384).isEmpty());
    EXPECT_TRUE(s.text(10, 1).isEmpty());
    EXPECT_EQ(s.text(11, 1), QStringLiteral("G11"));
    EXPECT_EQ(s.text(11, 5), QStringLiteral("12"));
}

TEST_F(WorkbookTest, WorkbooksPastTheLimitsAreRefusedWithAMessage)
{
    const QString wide = file(QStringLiteral("wide.xlsx"));
    writeWideXlsx(wide, 2000);
    const QString long_ = file(QStringLiteral("long.xlsx"));
    writeWideXlsx(long_, 2000, 20); // about 2 MB of sheet XML
    const QString csv = file(QStringLiteral("big.csv"));
    // 2 MiB of one letter: a CSV past the 1 MiB limit of the last case.
    writeBytes(csv, QByteArray(2 * 1024 * 1024, 'a'));
    const SheetFilter all;
    SheetFilter twoColumns;
    twoColumns.columns = {1, 5};
    // Going by the messages each case expects, the limits are unpacked size in bytes, cell count
    // and row count. The filter member refers to all or twoColumns, which outlive the table.
    const struct {
        QString path;
        WorkbookLimits limits;
        const SheetFilter &filter;
        const char *says; // nullptr: read
    } cases[] = {
        {wide, {64ll << 20, 1000, 100000}, all, "超过1000个单元格"},
        {wide, {64ll << 20, 5000, 100000}, twoColumns, nullptr},  // 4,000 cells of the two columns
        {wide, {64ll << 20, 500000, 500}, all, "超过500行"},
        {long_, {1ll << 20, 500000, 100000}, all, "解压后超过1MB"},
        {long_, {64ll << 20, 500000, 100000}, all, nullptr},
        {csv, {1ll << 20, 500000, 100000}, all, "超过1MB"},
    };
    // The wide sheet has 8,000 cells and 2,000 rows, so a 1,000-cell or 500-row limit refuses it,
    // while the two-column filter leaves 4,000 cells, under 5,000. The long sheet passes a 64 MiB
    // size limit but not 1 MiB.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + (c.says ? c.says : "read"));
        try {
            const WorksheetData s = Workbook::open(c.path, c.limits)->sheetByNumber(1, c.filter);
            // Reaching this point means the file was read, which only cases with a null message
            // expect.
            EXPECT_EQ(c.says, nullptr);
            EXPECT_GT(s.cellCount(), 0);
        } catch (const WorkbookError &e) {
            // A refusal where a read was expected stops the test and shows the message.
            ASSERT_NE(c.says, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
}

TEST_F(WorkbookTest, FilesThatCannotBeReadGiveAChineseMessage)
{
    // A valid workbook is the base for the truncated and altered copies.
    writeXlsx(file(QStringLiteral("good.xlsx")), {priceSheet()});
    const QByteArray good = readBytes(file(QStringLiteral("good.xlsx")));
    QByteArray flipped = good;
    // XORs 64 bytes with 0x5A, starting a third of the way in, which damages the content without
    // changing the length.
    for (int i = good.size() / 3; i < good.size() / 3 + 64; ++i) flipped[i] = char(flipped[i] ^ 0x5A);
    // A 512-byte zero block that starts with the same eight-byte header as oleJunk. A 32-byte
    // string follows, and the explicit length keeps its embedded NULs.
    QByteArray encrypted(512, '\0');
    memcpy(encrypted.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted.append(QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32));
    // The same header over 2 KiB of filler, expected to be reported as damaged.
    QByteArray oleJunk(2048, '\x11');
    memcpy(oleJunk.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const struct {
        const char *name;
        QByteArray bytes;  // null: the file is not created
        const char *says;
    } cases[] = {
        {"missing.xlsx", QByteArray(), "不存在"},
        {"empty.xlsx", QByteArray(""), "空文件"},
        {"text.xlsx", QByteArray("this is not a workbook"), "不是可识别"},
        {"truncated.xlsx", good.left(good.size() / 2), "损坏"},
        {"flipped.xlsx", flipped, "损坏"},
        {"protected.xlsx", encrypted, "密码"},
        {"broken.xls", oleJunk, "损坏"},
        {"binary.csv", QByteArray("a,b\0c", 5), "不是文本"},
    };
    // QByteArray() is null, so missing.xlsx is never written. QByteArray("") is empty but not null
    // and yields a zero-byte file. binary.csv keeps its NUL byte through the explicit length 5.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name));
        if (!c.bytes.isNull()) writeBytes(path, c.bytes);
        try {
            // Reading sheet 1 as well means a failure found only while parsing the sheet still
            // ends in the expected error.
            Workbook::open(path)->sheetByNumber(1);
            ADD_FAILURE() << "opened";
        } catch (const WorkbookError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
    // A zip that is no workbook.
    writeZip(file(QStringLiteral("other.xlsx")), {{QStringLiteral("readme.txt"), QByteArray("hello")}});
    // A valid zip without workbook parts must fail in open itself, before any sheet is read.
    EXPECT_THROW(Workbook::open(file(QStringLiteral("other.xlsx"))), WorkbookError);
}

// Opens every sheet; a refusal must carry a message.
bool readsOrRefuses(const QString &path)
{
    try {
        auto wb = Workbook::open(path);
        // Any exception other than WorkbookError escapes from here and fails the test.
        for (int i = 0; i < wb->sheetNames().size(); ++i) wb->sheet(i);
        return true;
    } catch (const WorkbookError &e) {
        EXPECT_FALSE(e.message().isEmpty());
        return false;
    }
}

// Returns a damaged copy; round modulo 4 picks the damage. It either truncates at a random length,
// overwrites 1 to 7 random bytes (1 + round % 7), inserts up to 4,095 x bytes, or overwrites up to
// 63 bytes with bytes copied from another offset.
QByteArray mutated(QByteArray bytes, QRandomGenerator &random, int round)
{
    switch (round % 4) {
    case 0: bytes.truncate(int(random.bounded(bytes.size()))); break;
    case 1:
        for (int k = 0; k < 1 + round % 7; ++k) bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
        break;
    case 2: bytes.insert(int(random.bounded(bytes.size())), QByteArray(int(random.bounded(4096)), 'x')); break;
    default: {
        // Swap a slice with bytes from elsewhere in the file.
        const int at = int(random.bounded(bytes.size()));
        const int from = int(random.bounded(bytes.size()));
        // n is clipped so both slices fit: with 100 bytes, at = 90 and from = 10, n is at most 10.
        const int n = int(std::min<qsizetype>(random.bounded(64), std::min(bytes.size() - at, bytes.size() - from)));
        bytes.replace(at, n, bytes.mid(from, n));
    }
    }
    return bytes;
}

TEST_F(WorkbookTest, MutatedWorkbooksGiveRowsOrAMessage)
{
    writeXlsx(file(QStringLiteral("seed.xlsx")), {priceSheet()});
    const QByteArray seed = readBytes(file(QStringLiteral("seed.xlsx")));
    // A fixed seed gives the same mutants on every run, so a failing round can be repeated.
    QRandomGenerator random(20261214);
    const QString path = file(QStringLiteral("mutant.xlsx"));
    int refused = 0;
    // Damage to the archive itself.
    for (int round = 0; round < 1000; ++round) {
        writeBytes(path, mutated(seed, random, round));
        if (!readsOrRefuses(path)) ++refused;
    }
    // At least one damaged archive must be refused, which shows the mutations reach the reader.
    EXPECT_GT(refused, 0);
    // Damage to the XML inside an intact archive, cells twice the spreadsheet's 32,767-character limit, odd encodings.
    const auto entries = handMadeEntries();
    for (int round = 0; round < 1000; ++round) {
        auto copy = entries;
        // victim lies in 1 to 4, so the workbook part at index 0 is never chosen here. Cases 2 and
        // 3 always edit entry 4, the sheet.
        const int victim = 1 + int(random.bounded(copy.size() - 1));
        switch (round % 5) {
        case 0: copy[victim].second = copy[victim].second.left(int(random.bounded(copy[victim].second.size()))); break;
        // Declares GBK while the bytes stay UTF-8.
        case 1: copy[victim].second.replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"GBK\"?>"); break;
        case 2: copy[4].second.replace("inline", QByteArray(64 * 1024, 'W')); break;
        // Moves C3 one column past XFD or to row 99,999,999, outside the spreadsheet grid.
        case 3: copy[4].second.replace("C3", random.bounded(2) ? QByteArray("XFE99") : QByteArray("A99999999")); break;
        default: copy[victim].second = mutated(copy[victim].second, random, round);
        }
        writeZip(path, copy);
        // Here only an exception other than WorkbookError fails; refusals are not counted.
        readsOrRefuses(path);
    }
}

} // namespace
