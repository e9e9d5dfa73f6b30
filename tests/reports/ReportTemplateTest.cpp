// Template files, report.ini slots and the renderer's layout rules.
#include "ReportRenderer.h"
#include "ReportSlots.h"
#include "Errors.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storeroom;

namespace {

// Builds n rows: Kind is "甲" for the first n / 2 rows and "乙" for the rest, and Qty is 1 … n as
// text, numeric with two decimals. For n = 4 that gives two rows of each kind, Qty 1 to 4.
ReportTable lines(int n, const QString &name = QStringLiteral("fradsdetail"))
{
    ReportTable t;
    t.name = name;
    t.columns = {{QStringLiteral("Kind"), QStringLiteral("类别")}, {QStringLiteral("Qty"), QStringLiteral("数量")}};
    t.columns[1].numeric = true;
    t.columns[1].decimals = 2;
    for (int i = 0; i < n; ++i) t.rows << QVector<QVariant>{i < n / 2 ? QStringLiteral("甲") : QStringLiteral("乙"), QString::number(i + 1)};
    return t;
}

// A template with one six-unit detail band over fradsdetail. Its single cell prints the line
// number and the Qty column.
ReportTemplate detailOnly()
{
    ReportTemplate t;
    ReportBand detail{ReportBand::Kind::Detail, 6, QStringLiteral("fradsdetail"), {}, {}};
    detail.cells << ReportCell{ReportCell::Kind::Text, 0, 0, 40, 6, QStringLiteral("行[LINE]=[Qty]"), {}, Qt::AlignLeft, 0, false, false, false, {}};
    t.bands << detail;
    return t;
}

} // namespace

TEST(ReportTemplateTest, ShippedTemplatesSaveAndReopenIdentical)
{
    QTemporaryDir dir;
    // At least nine shipped templates are expected.
    ASSERT_GE(DefaultTemplates::names().size(), 9);
    for (const QString &name : DefaultTemplates::names()) {
        SCOPED_TRACE(name.toStdString());
        const ReportTemplate t = DefaultTemplates::load(name);
        const QString path = dir.filePath(name + QStringLiteral(".json"));
        t.save(path);
        const ReportTemplate back = ReportTemplate::load(path);
        // Both checks are needed: == compares the parsed template, and the bytes show that saving
        // is deterministic.
        EXPECT_TRUE(back == t);
        EXPECT_EQ(back.toBytes(), t.toBytes());
    }
}

// Each input must throw a StoreroomError whose message holds the given part. Returning normally is
// a failure. The last case is refused for its 10 × 10 paper size.
TEST(ReportTemplateTest, ForeignOrNewerFilesAreRefused)
{
    const struct {
        const char *json;
        const char *message;
    } cases[] = {
        {"not json", "报表模板文件已损坏"},
        {R"({"format":"fastreport","version":1})", "不是本系统的报表模板文件"},
        {R"({"format":"storeroom-report","version":2})", "版本[2]不受支持"},
        {R"({"format":"storeroom-report","version":1,"bands":[{"type":"chart"}]})", "未知的区域类型[chart]"},
        {R"({"format":"storeroom-report","version":1,"bands":[{"type":"detail","cells":[{"type":"svg"}]}]})", "未知的单元类型[svg]"},
        {R"({"format":"storeroom-report","version":1,"page":{"width":10,"height":10}})", "纸张"},
    };
    for (const auto &c : cases) {
        try {
            ReportTemplate::fromBytes(c.json);
            ADD_FAILURE() << c.json;
        } catch (const StoreroomError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

// A template is a design: a name of a caption's length, cells of a paragraph.
TEST(ReportTemplateTest, OversizedNamesAndTextsAreRefused)
{
    QTemporaryDir home;
    ReportSlots reportSlots(home.path());
    const QString longName(101, u'名');
    EXPECT_THROW(reportSlots.addTemplate(QStringLiteral("物品入库_"), longName, detailOnly()), StoreroomError);
    // A refused add must leave Reports/ absent or empty: no template file is written for it.
    EXPECT_FALSE(QDir(home.path()).exists(QStringLiteral("Reports")) && !QDir(home.filePath(QStringLiteral("Reports"))).isEmpty());
    // 100 characters is the longest name accepted.
    const ReportEntry ok = reportSlots.addTemplate(QStringLiteral("物品入库_"), QString(100, u'名'), detailOnly());
    EXPECT_EQ(ok.name.size(), 100);

    ReportTemplate named = detailOnly();
    named.name = longName;
    ReportTemplate wordy = detailOnly();
    wordy.bands[0].cells[0].text = QString(4001, u'字');
    // toBytes writes the oversized templates without checking. Only fromBytes refuses them: a name
    // over 100 characters or a cell text over 4000.
    for (const ReportTemplate &t : {named, wordy}) {
        try {
            ReportTemplate::fromBytes(t.toBytes());
            ADD_FAILURE() << "accepted";
        } catch (const StoreroomError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("超过"))) << e.message().toStdString();
        }
    }
    // report.ini edited by hand: the chooser lists a caption, not megabytes.
    const ReportEntry e = ReportEntry::parse(1, QStringLiteral("R00001,2026-01-01 08:00:00,") + QString(5000, u'x') + QStringLiteral(",1"));
    EXPECT_EQ(e.name.size(), 100);
    EXPECT_EQ(e.flag, QStringLiteral("1"));
}

TEST(ReportSlotsTest, NewTemplateTakesTheNextIdentifier)
{
    QTemporaryDir home;
    ReportSlots reportSlots(home.path());
    // Written as lower-case "system"/"total", while the next test writes "System"/"Total". Both
    // are expected to be honoured.
    writeIniString(reportSlots.iniPath(), QStringLiteral("system"), QStringLiteral("total"), QStringLiteral("12"));
    const ReportEntry e = reportSlots.addTemplate(QStringLiteral("物品入库_"), QStringLiteral("我的入库单"), detailOnly(),
                                            QDateTime(QDate(2026, 12, 13), QTime(8, 30)));
    // The new id takes the number Total held, and Total then grows by one. The stored entry is id,
    // time and name with no flag.
    EXPECT_EQ(e.id, QStringLiteral("R00012"));
    EXPECT_TRUE(QFile::exists(QDir(home.path()).filePath(QStringLiteral("Reports/R00012.json"))));
    EXPECT_EQ(reportSlots.total(), 13);
    EXPECT_EQ(reportSlots.count(QStringLiteral("物品入库_")), 1);
    EXPECT_EQ(readIniString(reportSlots.iniPath(), QStringLiteral("物品入库_"), QStringLiteral("1")),
              QStringLiteral("R00012,2026-12-13 08:30:00,我的入库单"));
}

TEST(ReportSlotsTest, NewTemplateNeverOverwritesAFileInReports)
{
    // report.ini lost, reset or edited by hand: "Total" cannot be trusted, the
    // files in Reports/ can.
    const struct {
        const char *total; // nullptr: no report.ini at all
        QVector<int> files;
        const char *expected;
    } cases[] = {
        {nullptr, {0}, "R00001"},
        {nullptr, {0, 1, 2, 7}, "R00008"},
        {"0", {0, 1, 2}, "R00003"},
        {"3", {3, 4}, "R00005"},
        {"abc", {7}, "R00008"},
        {"2147483647", {0, 5}, "R00006"},
        {"99999999999999", {2}, "R00003"},
        {"-5", {}, "R00000"},
        {"-5", {1}, "R00002"},
        {"4", {0}, "R00004"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        QTemporaryDir home;
        ReportSlots reportSlots(home.path());
        if (c.total) writeIniString(reportSlots.iniPath(), QStringLiteral("System"), QStringLiteral("Total"), QString::fromUtf8(c.total));
        QDir(home.path()).mkpath(QStringLiteral("Reports"));
        for (int issue : c.files) {
            QFile f(reportSlots.templatePath(ReportSlots::idOf(issue)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The files hold plain text, not a template. They must come back byte for byte
            // unchanged.
            f.write("user's own design");
        }
        const ReportEntry e = reportSlots.addTemplate(QStringLiteral("物品入库_"), QStringLiteral("新模板"), detailOnly());
        EXPECT_EQ(e.id, QString::fromUtf8(c.expected));
        for (int issue : c.files) {
            QFile f(reportSlots.templatePath(ReportSlots::idOf(issue)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("user's own design")) << issue;
        }
        ReportTemplate back;
        ASSERT_TRUE(reportSlots.loadTemplate(e.id, back));
        EXPECT_EQ(back.name, QStringLiteral("新模板"));
        // Afterwards Total stands one past the issued id.
        EXPECT_EQ(ReportSlots::idOf(reportSlots.total() - 1), e.id);
    }
}

TEST(ReportSlotsTest, IdentifiersOfEntriesAreNotIssuedAgain)
{
    // The entries of report.ini count as used even when their file is gone,
    // and a slot's count past its keys is not trusted either.
    QTemporaryDir home;
    ReportSlots reportSlots(home.path());
    IniFile ini(reportSlots.iniPath());
    // The slot claims 2147483647 entries but has only key 1. entries() must not trust that count.
    // Total is not a number either.
    ini.setValue(QStringLiteral("物品出库_"), QStringLiteral("Count"), QStringLiteral("2147483647"));
    ini.setValue(QStringLiteral("物品出库_"), QStringLiteral("1"), QStringLiteral("R00041,2026-01-01 08:00:00,旧模板,1"));
    ini.setValue(QStringLiteral("System"), QStringLiteral("Total"), QStringLiteral("x"));
    ini.save();
    EXPECT_LE(reportSlots.entries(QStringLiteral("物品出库_")).size(), 2);
    const ReportEntry e = reportSlots.addTemplate(QStringLiteral("物品出库_"), QStringLiteral("新"), detailOnly());
    // R00041 counts as used through the entry alone, though its file was never written, so the
    // next id is R00042.
    EXPECT_EQ(e.id, QStringLiteral("R00042"));
    EXPECT_GT(e.number, 0);
}

TEST(ReportSlotsTest, DefaultAfterALostIniKeepsTheUsersTemplate)
{
    QTemporaryDir home;
    ReportSlots reportSlots(home.path());
    const ReportEntry mine = reportSlots.addTemplate(QStringLiteral("物品入库_"), QStringLiteral("我的"), detailOnly());
    ASSERT_TRUE(QFile::remove(reportSlots.iniPath()));
    // With report.ini gone, the default must take a fresh id instead of overwriting the user's
    // file. The slot then lists only the default.
    ASSERT_TRUE(reportSlots.installDefault(QStringLiteral("物品入库_"), QStringLiteral("StockIn")));
    ReportTemplate t;
    ASSERT_TRUE(reportSlots.loadTemplate(mine.id, t));
    EXPECT_EQ(t.name, QStringLiteral("我的"));
    const QVector<ReportEntry> list = reportSlots.entries(QStringLiteral("物品入库_"));
    ASSERT_EQ(list.size(), 1);
    EXPECT_NE(list[0].id, mine.id);
}

TEST(ReportSlotsTest, DeletingAnEntryMovesTheLaterOnesDown)
{
    QTemporaryDir home;
    ReportSlots reportSlots(home.path());
    const QString s = QStringLiteral("物品出库_");
    // In a fresh home the three get R00000, R00001 and R00002. Removing entry 2 drops R00001's
    // entry, moves R00002 to key 2 and deletes key 3.
    for (const char *name : {"一", "二", "三"}) reportSlots.addTemplate(s, QString::fromUtf8(name), detailOnly());
    reportSlots.removeEntry(s, 2);
    const QVector<ReportEntry> list = reportSlots.entries(s);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].name, QStringLiteral("三"));
    EXPECT_EQ(list[1].id, QStringLiteral("R00002"));
    EXPECT_FALSE(IniFile(reportSlots.iniPath()).hasKey(s, QStringLiteral("3")));
    EXPECT_TRUE(QFile::exists(reportSlots.templatePath(QStringLiteral("R00001")))); // the file stays
}

TEST(ReportSlotsTest, EntriesParseTheirFlag)
{
    // A trailing "0" or "1" is read as the flag. Any other trailing part stays in the name, commas
    // included. value() must rebuild the original string exactly.
    const struct {
        const char *value;
        const char *name;
        const char *flag;
    } cases[] = {
        {"R00001,2026-01-01 08:00:00,入库单", "入库单", ""},
        {"R00001,2026-01-01 08:00:00,入库单,1", "入库单", "1"},
        {"R00001,2026-01-01 08:00:00,入库单,0", "入库单", "0"},
        {"R00001,2026-01-01 08:00:00,甲,乙", "甲,乙", ""},
        {"R00001,2026-01-01 08:00:00,甲,乙,1", "甲,乙", "1"},
    };
    for (const auto &c : cases) {
        const ReportEntry e = ReportEntry::parse(1, QString::fromUtf8(c.value));
        EXPECT_EQ(e.name, QString::fromUtf8(c.name)) << c.value;
        EXPECT_EQ(e.flag, QString::fromUtf8(c.flag)) << c.value;
        EXPECT_EQ(e.value(), QString::fromUtf8(c.value));
    }
}

TEST(ReportSlotsTest, DefaultIsInstalledOnlyIntoAnEmptySlot)
{
    QTemporaryDir home;
    ReportSlots reportSlots(home.path());
    EXPECT_TRUE(reportSlots.installDefault(QStringLiteral("物品入库_"), QStringLiteral("StockIn")));
    EXPECT_FALSE(reportSlots.installDefault(QStringLiteral("物品入库_"), QStringLiteral("StockIn")));
    // An unknown kind installs nothing and returns false.
    EXPECT_FALSE(reportSlots.installDefault(QStringLiteral("其它_"), QStringLiteral("NoSuchKind")));
    ReportTemplate t;
    ASSERT_TRUE(reportSlots.loadTemplate(QStringLiteral("R00000"), t));
    EXPECT_TRUE(t == DefaultTemplates::load(QStringLiteral("StockIn")));
    // An id with no file loads nothing and returns false.
    EXPECT_FALSE(reportSlots.loadTemplate(QStringLiteral("R00009"), t));
    // An identifier from a tampered report.ini never leaves Reports/.
    EXPECT_FALSE(reportSlots.loadTemplate(QStringLiteral("../Account"), t));
    // Saving under a path-like id throws instead of returning false.
    EXPECT_THROW(reportSlots.saveTemplate(QStringLiteral("../x"), t), StoreroomError);
}

TEST(ReportRendererTest, PrintsOnlyTheChosenRange)
{
    ReportInput input;
    input.tables << lines(10);
    // first and last are zero-based and inclusive. LINE restarts at 1 in the printed range.
    input.tables[0].first = 3;
    input.tables[0].last = 7; // rows 4 … 8
    const ReportRenderer r(detailOnly(), input);
    EXPECT_EQ(r.pageText(0), (QStringList{QStringLiteral("行1=4.00"), QStringLiteral("行2=5.00"), QStringLiteral("行3=6.00"),
                                           QStringLiteral("行4=7.00"), QStringLiteral("行5=8.00")}));
}

TEST(ReportRendererTest, GroupFootersSumTheirGroupAndTheSummaryAll)
{
    ReportTemplate t = detailOnly();
    auto band = [](ReportBand::Kind kind, const QString &text) {
        ReportBand b{kind, 6, QStringLiteral("fradsdetail"), QStringLiteral("Kind"), {}};
        b.cells << ReportCell{ReportCell::Kind::Text, 0, 0, 60, 6, text, {}, Qt::AlignLeft, 0, false, false, false, {}};
        return b;
    };
    // Groups change on Kind: 甲 sums 1 + 2 = 3 over 2 rows, 乙 sums 3 + 4 = 7, and the summary sums
    // 10. SUM works with both a qualified and a bare column name.
    t.bands << band(ReportBand::Kind::GroupHeader, QStringLiteral("[Kind]"))
            << band(ReportBand::Kind::GroupFooter, QStringLiteral("小计 [SUM(fradsdetail.Qty)] [COUNT(fradsdetail)]"))
            << band(ReportBand::Kind::Summary, QStringLiteral("总计 [SUM(Qty)]"));
    ReportInput input;
    input.tables << lines(4);
    const QStringList text = ReportRenderer(t, input).pageText(0);
    EXPECT_EQ(text, (QStringList{QStringLiteral("甲"), QStringLiteral("行1=1.00"), QStringLiteral("行2=2.00"), QStringLiteral("小计 3.00 2"),
                                 QStringLiteral("乙"), QStringLiteral("行3=3.00"), QStringLiteral("行4=4.00"), QStringLiteral("小计 7.00 2"),
                                 QStringLiteral("总计 10.00")}));
}

TEST(ReportRendererTest, WideTablesTurnThePage)
{
    ReportInput input;
    ReportTable t = lines(3, QStringLiteral("fradsquerydata"));
    for (ReportColumn &c : t.columns) c.widthMm = 120; // 240 mm: wider than portrait A4
    input.tables << t;
    input.title = QStringLiteral("物品库存表");
    // Orientation follows the total width of the visible columns only.
    const ReportRenderer wide(DefaultTemplates::load(QStringLiteral("table")), input);
    EXPECT_EQ(wide.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(wide.pageText(0).contains(QStringLiteral("物品库存表")));
    EXPECT_TRUE(wide.pageText(0).contains(QStringLiteral("类别")));
    input.tables[0].columns[0].visible = false; // one column of 120 mm fits upright
    const ReportRenderer narrow(DefaultTemplates::load(QStringLiteral("table")), input);
    EXPECT_EQ(narrow.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_FALSE(narrow.pageText(0).contains(QStringLiteral("类别")));
}

TEST(ReportRendererTest, FormatsValues)
{
    const struct {
        QVariant value;
        const char *format;
        int decimals;
        // decimals -1 leaves the format string in charge, and an empty format with 3 decimals pads
        // "2.5" to "2.500". Date text and date-times print as the date. A null value prints empty,
        // and non-numeric text passes through unchanged.
        const char *text;
    } cases[] = {
        {QStringLiteral("12.345"), "0.00", -1, "12.35"},
        {QStringLiteral("-1234567.5"), "#,##0.00", -1, "-1,234,567.50"},
        {QStringLiteral("2.5"), "", 3, "2.500"},
        {QStringLiteral("2026-12-13 08:30:00"), "yyyy-MM-dd", -1, "2026-12-13"},
        {QDateTime(QDate(2026, 12, 13), QTime(8, 30)), "", -1, "2026-12-13"},
        {QVariant(), "0.00", -1, ""},
        {QStringLiteral("白菜"), "0.00", -1, "白菜"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportRenderer::formatValue(c.value, QString::fromLatin1(c.format), c.decimals), QString::fromUtf8(c.text)) << c.text;
}

TEST(ReportRendererTest, TextMapNamesOrdinaryCharacters)
{
    // Covers a bfrange with an array of targets, a single-target range and a bfchar entry.
    const QByteArray cmap = "begincmap\n2 beginbfrange\n<0001> <0003> [<2F0A> <5E93> <0009>]\n<0004> <0004> <2EDA>\n"
                            "<0005> <0006> <2F00>\nendbfrange\n1 beginbfchar\n<0007> <2F06>\nendbfchar\nendcmap\n";
    const QByteArray fixed = repairPdfTextMap(cmap);
    // The repair rewrites targets in place and must keep the byte length of the map unchanged.
    EXPECT_EQ(fixed.size(), cmap.size());
    EXPECT_TRUE(fixed.contains("[<5165> <5E93> <0020>]")); // 入 库 blank
    EXPECT_TRUE(fixed.contains("<0004> <0004> <9875>"));   // 页
    EXPECT_TRUE(fixed.contains("<0005> <0006> <2F00>"));   // a counting range stays
    EXPECT_TRUE(fixed.contains("<0007> <4E8C>"));          // 二
}
