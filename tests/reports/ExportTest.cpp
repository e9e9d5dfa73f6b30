/*
 * Tests the export dialog TfmExport and DataExporter on each database backend. A logged-in window
 * from BillWindowTest is the base, scripted dialogs supply file names and record message boxes,
 * and a goods data set takes its column captions from TablesProperty. Triggering ActExport or
 * ActPrint refuses with a message when there is no usable data. Otherwise it asks scripted for a
 * file or printer and writes through DataExporter, and any failure is reported as an error
 * message. The tests cover the grid footer, each output format, the cleanup after failed writes,
 * and how decimals, dates and flags are formatted.
 */
#include "BillWindowTest.h"
#include "CommonDialogs.h"
#include "DataExporter.h"
#include "DataSetServices.h"
#include "ExportForm.h"
#include "FormServices.h"
#include "ReportForms.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace storeroom;
using namespace storeroom::test;

namespace {

class ExportTest : public BillWindowTest {
protected:
    // Goods rows with captions from the field properties.
    std::unique_ptr<DataSet> goods(TestDb &t)
    {
        // The first name holds a comma and double quotes to exercise CSV quoting.
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Unit) values ('A1', '大米, \"东北\"', '袋'), ('B2', '食用油', '桶')"));
        // Clears earlier Goods captions so exactly the two below apply. Qty gets none and keeps
        // its field name as header.
        t->exec(QStringLiteral("delete from TablesProperty where lower(TableName) = 'goods'"));
        t->exec(QStringLiteral("insert into TablesProperty (TableName, FieldName, cName) values ('Goods', 'Goodsid', '物品编码'), "
                               "('Goods', 'CName', '物品名称')"));
        auto ds = std::make_unique<DataSet>(t.db());
        // Qty is the constant 1234 typed as Integer, so it is written with a thousands separator
        // as 1,234.
        ds->setSql(QStringLiteral("select Goodsid, CName, 1234 as \"Qty\" from Goods order by Goodsid"));
        ds->open();
        ds->setFieldType(QStringLiteral("Qty"), FieldType::Integer);
        // Reads the caption rows for Goods and sets them on the matching fields; exporters use
        // them as headers.
        DataSetServices::applyFieldProperties(*ds, DataSetServices::readFieldProperties(t.db(), QStringLiteral("Goods")));
        return ds;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_P(ExportTest, RefusesWithoutSelectionOrOpenDataSet)
{
    TestDb t(backend());
    auto w = login(t, {}, false);
    DataSet closed(t.db());
    struct Case {
        QList<DataSet *> sets;
        const char *exportError, *printError;
    } cases[] = {
        {{}, "没有要导出的数据!", "没有要打印的数据!"},
        {{&closed}, "数据集没有打开,不能导出数据!", "数据集没有打开,不能打印数据!"},
    };
    // An empty list and a closed data set must each stop both actions with a message. The queued
    // file name gives an export that went ahead a target, and the check below shows nothing was
    // written there.
    for (const Case &c : cases) {
        QPointer<TfmExport> f = new TfmExport;
        f->setData(c.sets, {QStringLiteral("物品")});
        scripted->clear();
        scripted->files.enqueue(QDir::temp().filePath(QStringLiteral("never.csv")));
        f->ActExport->trigger();
        EXPECT_EQ(scripted->lastMessage(), str(c.exportError));
        f->ActPrint->trigger();
        EXPECT_EQ(scripted->lastMessage(), str(c.printError));
        // Exactly one message per action.
        EXPECT_EQ(scripted->messages.size(), 2);
        EXPECT_FALSE(QFile::exists(QDir::temp().filePath(QStringLiteral("never.csv"))));
        scripted->files.clear();
        delete f;
    }
}

TEST_P(ExportTest, FooterAndSwitchingDataSets)
{
    TestDb t(backend());
    auto w = login(t, {}, false);
    auto two = goods(t);
    DataSet one(t.db());
    one.setSql(QStringLiteral("select Goodsid from Goods"));
    one.open();
    QPointer<TfmExport> f = new TfmExport;
    f->setData({two.get(), &one}, {QStringLiteral("两列"), QStringLiteral("一列")});
    // The first data set is selected at first. Its footer puts a label in the first column and the
    // row count, 2, in the second.
    EXPECT_EQ(f->selectedDataSet(), two.get());
    EXPECT_EQ(f->DbgData->footerText(QStringLiteral("Goodsid")), QStringLiteral("合计:"));
    EXPECT_EQ(f->DbgData->footerText(QStringLiteral("CName")), QStringLiteral("2"));
    // Switching the combo rebinds the grid; with a single column, the count appears in that
    // column.
    f->cmbData->setCurrentIndex(1);
    EXPECT_EQ(f->DbgData->dataSet(), &one);
    EXPECT_EQ(f->DbgData->footerText(QStringLiteral("Goodsid")), QStringLiteral("2"));
    // Printing asks for the printer; cancelling it prints nothing and says nothing.
    scripted->clear();
    f->ActPrint->trigger();
    EXPECT_EQ(scripted->dialogsShown, QStringList{QStringLiteral("QPrintDialog")});
    EXPECT_TRUE(scripted->messages.isEmpty());
    delete f;
}

TEST_P(ExportTest, CallerReachesTheWindowThroughTheDialogKind)
{
    TestDb t(backend());
    auto w = login(t, {}, false);
    // Registration makes the dialog kind fmExport known, so FormServices::ExportData can create
    // TfmExport.
    registerReportForms(FormRegistry::instance());
    auto ds = goods(t);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("物品.csv"));
    scripted->files.enqueue(file);
    QStringList seen;
    // Replaces running the dialog: it records the selected title, exports to the queued file and
    // returns 1 as the dialog result.
    scripted->dialogs[QStringLiteral("fmExport")] = [&](QObject *dialog) {
        auto *d = qobject_cast<TfmExport *>(dialog);
        seen << d->cmbData->currentText();
        d->ActExport->trigger();
        return 1;
    };
    FormServices::ExportData({ds.get()}, {QStringLiteral("物品资料")});
    EXPECT_EQ(seen, QStringList{QStringLiteral("物品资料")});
    // Headers use captions. The name with a comma and quotes is quoted, with its inner quotes
    // doubled. 1,234 is quoted because of its comma, and lines end with CRLF.
    const QString expected = QStringLiteral("物品编码,物品名称,Qty\r\n"
                                            "A1,\"大米, \"\"东北\"\"\",\"1,234\"\r\n"
                                            "B2,食用油,\"1,234\"\r\n");
    // With the byte order mark spreadsheets read it as UTF-8.
    EXPECT_EQ(read(file), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
}

TEST_P(ExportTest, WritesEveryFormat)
{
    TestDb t(backend());
    auto w = login(t, {}, false);
    auto ds = goods(t);
    QTemporaryDir dir;
    // The extension picks the format, and each must produce a non-empty file.
    for (const char *name : {"a.xlsx", "a.html", "a.txt", "a.pdf", "a.db"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        DataExporter::exportTo(*ds, path);
        const QByteArray bytes = read(path);
        ASSERT_FALSE(bytes.isEmpty());
        // No hidden or temporary file containing .a. may remain beside the result.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".a.")), QStringList());
        if (QByteArray(name) == "a.xlsx") {
            EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
            EXPECT_TRUE(bytes.contains("xl/worksheets/sheet1.xml"));
        } else if (QByteArray(name) == "a.html" || QByteArray(name) == "a.txt") {
            EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("物品名称")));
            // HTML and text use the caption, not the field name, as header.
            EXPECT_FALSE(QString::fromUtf8(bytes).contains(QStringLiteral("CName")));
        } else if (QByteArray(name) == "a.pdf") {
            EXPECT_TRUE(bytes.startsWith("%PDF"));
        } else {
            // The .db output opens as a database holding EXPORT_TABLE, with one row per goods row
            // and captions as column names.
            ConnectionSettings s;
            s.database = path;
            auto db = Database::open(s);
            EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from EXPORT_TABLE")).toInt(), 2);
            EXPECT_EQ(db->scalar(QStringLiteral("select \"物品名称\" from EXPORT_TABLE where \"物品编码\" = 'B2'")).toString(),
                      QStringLiteral("食用油"));
        }
    }
}

TEST_P(ExportTest, FailedWriteLeavesNoFile)
{
    TestDb t(backend());
    auto w = login(t, {}, false);
    auto ds = goods(t);
    QTemporaryDir dir;
    // Tests may run as root, for whom no folder is read-only: a plain file
    // in place of the folder and a folder in place of the file fail for anyone.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder named a.xlsx inside taken blocks the final rename.
    QDir(dir.path()).mkpath(QStringLiteral("taken/a.xlsx"));
    const QString taken = dir.filePath(QStringLiteral("taken"));
    // The four cases are a plain file in place of the folder, a missing folder, a folder at the
    // target name, and an unsupported extension. Each must give one error message and leave no
    // file behind.
    struct Case {
        QString file;
        QString folder;
    } cases[] = {
        {dir.filePath(QStringLiteral("blocker/a.csv")), dir.path()},
        {dir.filePath(QStringLiteral("none/a.db")), dir.path()},
        {taken + QStringLiteral("/a.xlsx"), taken},  // written, then the rename fails
        {dir.filePath(QStringLiteral("a.doc")), dir.path()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QPointer<TfmExport> f = new TfmExport;
        f->setData({ds.get()}, {QStringLiteral("物品")});
        scripted->clear();
        scripted->files.enqueue(c.file);
        f->ActExport->trigger();
        ASSERT_EQ(scripted->messages.size(), 1);
        EXPECT_EQ(scripted->messages.last().icon, MsgIcon::Error);
        EXPECT_FALSE(QFileInfo(c.file).isFile());
        // taken holds only the a.xlsx folder, so no files may remain there; elsewhere blocker is
        // the only file.
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden), c.folder == taken ? QStringList() : QStringList{QStringLiteral("blocker")});
        delete f;
    }
}

TEST(ExportFormatTest, FormatsValuesAsTheSettingsSay)
{
    // shown defaults to 2. The decimals written are the larger of the value's own and those shown:
    // 0.5 gives 0.50, -1234.565 keeps three, 0.0456 with 5 shown gives 0.04560, and 3 with 0 shown
    // gives 3. Midnight prints the date without a time.
    struct Case {
        FieldType type;
        QVariant value;
        const char *text;
        int shown = 2; // decimals the grid shows
    } cases[] = {
        {FieldType::Integer, qlonglong(1234567), "1,234,567"},
        {FieldType::Integer, qlonglong(-12), "-12"},
        {FieldType::Decimal, QVariant::fromValue(Decimal::fromString(u"-1234.56")), "-1,234.56"},
        {FieldType::Decimal, QVariant::fromValue(Decimal::fromString(u"0.5")), "0.50"},
        // Never fewer decimals than the value has, never fewer than the grid shows.
        {FieldType::Decimal, QVariant::fromValue(Decimal::fromString(u"-1234.565")), "-1,234.565"},
        {FieldType::Decimal, QVariant::fromValue(Decimal::fromString(u"0.0456")), "0.0456"},
        {FieldType::Decimal, QVariant::fromValue(Decimal::fromString(u"0.0456")), "0.04560", 5},
        {FieldType::Decimal, QVariant::fromValue(Decimal::fromString(u"3")), "3", 0},
        {FieldType::DateTime, QDateTime(QDate(2024, 6, 5), QTime(0, 0)), "2024/06/05"},
        {FieldType::DateTime, QDateTime(QDate(2024, 6, 5), QTime(18, 7)), "2024/06/05 18:07"},
        {FieldType::Flag, true, "true"},
        {FieldType::Flag, false, "false"},
        {FieldType::Text, QVariant(), ""},
    };
    for (const Case &c : cases) {
        DataSetField f;
        f.type = c.type;
        f.displayDecimals = c.shown;
        EXPECT_EQ(DataExporter::formatValue(f, c.value), QString::fromUtf8(c.text)) << c.text;
    }
}

// A price column shown with 5 decimals and another shown with 2 holding a
// value with 4: text formats write what the grid shows, never cutting digits
// (0.0456 used to become 0.05); the spreadsheet keeps numbers with as many decimals.
TEST_P(ExportTest, DecimalsAreWrittenAsTheGridShowsThem)
{
    TestDb t(backend());
    auto w = login(t, {}, false);
    t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Unit, MaxPchPrice, Price) values "
                           "('A1', '八角', '斤', 0.0456, 0.0456), ('B2', '桂皮', '斤', 12.5, 12.5)"));
    DataSet ds(t.db());
    ds.setSql(QStringLiteral("select Goodsid, MaxPchPrice, Price from Goods order by Goodsid"));
    ds.setUpdateTable(QStringLiteral("Goods")); // the catalogue types the columns on every backend
    ds.open();
    // MaxPchPrice shows 5 decimals, so both of its values get five. Price shows 2 but holds 0.0456
    // with four, so the whole column gets four and 12.5 becomes 12.5000.
    ds.field(QStringLiteral("MaxPchPrice")).displayDecimals = 5;
    ds.field(QStringLiteral("Price")).displayDecimals = 2;
    QTemporaryDir dir;
    for (const char *name : {"p.csv", "p.txt", "p.html", "p.pdf"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        DataExporter::exportTo(ds, path);
        QString text = QString::fromUtf8(read(path));
        if (QByteArray(name) == "p.pdf") {
            QProcess pdf;
            // PDF text is taken through the external pdftotext tool, waiting up to a minute.
            pdf.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
            ASSERT_TRUE(pdf.waitForFinished(60000));
            text = QString::fromUtf8(pdf.readAllStandardOutput());
        }
        EXPECT_TRUE(text.contains(QStringLiteral("0.04560"))) << text.toStdString();    // as the grid shows it
        EXPECT_TRUE(text.contains(QStringLiteral("12.50000"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("0.0456"))) << text.toStdString();     // more than the 2 shown
        EXPECT_TRUE(text.contains(QStringLiteral("12.5000"))) << text.toStdString();    // the column aligned
        // 0.05 would mean 0.0456 had been rounded to two decimals.
        EXPECT_FALSE(text.contains(QStringLiteral("0.05"))) << text.toStdString();
        const QString separator = QByteArray(name) == "p.csv" ? QStringLiteral(",") : QStringLiteral("\t");
        if (QByteArray(name) == "p.csv" || QByteArray(name) == "p.txt") {
            // CSV and text rows must join the columns with the separator, with CRLF between rows.
            EXPECT_TRUE(text.contains(QStringList{QStringLiteral("A1"), QStringLiteral("0.04560"), QStringLiteral("0.0456")}.join(separator)
                                      + QStringLiteral("\r\n")
                                      + QStringList{QStringLiteral("B2"), QStringLiteral("12.50000"), QStringLiteral("12.5000")}.join(separator)))
                << text.toStdString();
        }
    }
    const QString book = dir.filePath(QStringLiteral("p.xlsx"));
    DataExporter::exportTo(ds, book);
    QProcess unzip;
    // Reads the styles part of the xlsx through the external unzip tool to check the number
    // formats.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book, QStringLiteral("xl/styles.xml")});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    const QByteArray styles = unzip.readAllStandardOutput();
    EXPECT_TRUE(styles.contains("#,###,##0.00000")) << styles.constData();
    // The closing quote pins the four-decimal format, so the five-decimal one cannot match it as a
    // prefix.
    EXPECT_TRUE(styles.contains("#,###,##0.0000\"")) << styles.constData();
}

} // namespace

// Instantiates the parameterized ExportTest cases; each reads its database through backend().
STOREROOM_ALL_BACKENDS(ExportTest);
