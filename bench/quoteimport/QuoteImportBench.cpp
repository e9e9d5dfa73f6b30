// Rows per second reading a 50,000-row supplier workbook and importing it as
// one quote, on SQLite and (when a cluster is given) PostgreSQL.
#include "BenchDatabases.h"
#include "QuoteImport.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <xlsxwriter.h>

using namespace storeroom;

namespace {

// Number of rows written to the workbook. importInto also demands exactly this many imported
// lines, and any other count makes it throw.
constexpr int kRows = 50000;
QTextStream out(stdout);

void print(const QString &name, double value, const QString &unit)
{
    out << name << ' ' << QString::number(value, 'f', 1) << ' ' << unit << Qt::endl;
}

// With constant_memory, libxlsxwriter writes each row out as it goes, so cells must be written row
// by row in ascending order, which this loop does. Columns 5 and 6 are left empty in every row.
void writeWorkbook(const QString &path)
{
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "报价");
    for (int r = 0; r < kRows; ++r) {
        worksheet_write_number(ws, r, 0, 1010000 + r, nullptr);
        worksheet_write_string(ws, r, 1, QStringLiteral("品名%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 2, "500g", nullptr);
        worksheet_write_string(ws, r, 3, "斤", nullptr);
        // The price repeats every 100 rows: row 0 gives 1.005 and row 150 gives 51.005.
        worksheet_write_number(ws, r, 4, 1.005 + r % 100, nullptr);
        worksheet_write_string(ws, r, 7, "约", nullptr);
    }
    workbook_close(wb);
}

// Only importScheme is timed; building the importer and reading the scheme file happen before the
// clock starts.
void importInto(Database &db, const QString &backend, const QString &cfg)
{
    QuoteImporter importer(db, QStringLiteral("admin"), QuoteSchemeFile(cfg));
    QElapsedTimer t;
    t.start();
    const QuoteImportResult r = importer.importScheme(QStringLiteral("bench"));
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    // A failed import, or one that yields another line count, ends the whole run through main's
    // catch before any PostgreSQL figure is printed.
    if (!r.ok || r.lineCount != kRows) throw StoreroomError(QStringLiteral("import failed: ") + r.message);
    // The rate is kRows over the timed seconds; for example, 50000 rows in 2.5 s prints 20000.0
    // rows/s.
    print(backend + QStringLiteral(".quote_import_50k_xlsx"), kRows / seconds, QStringLiteral("rows/s"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The workbook, scheme file and SQLite database all live in this directory, which is removed
    // when main returns.
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("bench.xlsx"));
    const QString cfg = dir.filePath(QStringLiteral("QuoteCfg.ini"));
    writeWorkbook(workbook);
    QuoteScheme scheme;
    scheme.name = QStringLiteral("bench");
    scheme.fileName = workbook;
    scheme.tableNo = 1;
    scheme.rowNo = 1;
    // The scheme file must be written before importInto, whose importer reads the scheme named
    // "bench" through the same path.
    QuoteSchemeFile(cfg).write(scheme);
    try {
        QElapsedTimer t;
        t.start();
        // This figure covers opening the file and loading sheet 1, and it divides by the rows
        // actually read rather than by kRows.
        const WorksheetData data = Workbook::open(workbook)->sheetByNumber(1);
        print(QStringLiteral("quote_read_50k_xlsx"), data.rowCount() / (double(t.nsecsElapsed()) / 1e9), QStringLiteral("rows/s"));

        ConnectionSettings s;
        s.database = dir.filePath(QStringLiteral("bench.db"));
        {
            // The braces close the SQLite database before the PostgreSQL run starts.
            auto db = Database::open(s);
            Schema::create(*db);
            Schema::seed(*db);
            importInto(*db, QStringLiteral("sqlite"), cfg);
        }
        // Without a configured cluster this prints a note and returns false, and main still exits
        // with 0.
        bench::withScratchPostgres(QStringLiteral("quote_bench"),
                                   [&](Database &db) { importInto(db, QStringLiteral("postgres"), cfg); });
    } catch (const StoreroomError &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
