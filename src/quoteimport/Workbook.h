#pragma once

#include "Errors.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace storeroom {

// A workbook that cannot be read (missing, not a workbook, protected by a
// password, damaged). message() is the Chinese text shown to the user.
class WorkbookError : public StoreroomError {
public:
    using StoreroomError::StoreroomError;
};

// One cell as the spreadsheet shows its value: text is what the import reads
// (numbers in general format with up to 15 significant digits, dates as
// yyyy-MM-dd, booleans as TRUE/FALSE); value keeps the typed value.
struct WorkbookCell {
    enum class Kind { Empty, Text, Number, Date, Boolean, Error };
    Kind kind = Kind::Empty;
    QString text;
    QVariant value;

    static WorkbookCell fromText(const QString &text);
    static WorkbookCell fromNumber(double number);
    static WorkbookCell fromDate(const QDateTime &moment);
    static WorkbookCell fromBoolean(bool flag);
    static WorkbookCell fromError(const QString &code);
};

// The non-empty cells of a worksheet, kept sparse: a sheet with one cell in
// its last column costs one cell, not a row of sixteen thousand. Only the
// top-left cell of a merged area holds the value, as in the spreadsheet program.
struct WorksheetData {
    QString name;

    // The last worksheet row (from 1) that holds a cell; 0 for an empty sheet.
    int rowCount() const { return rows_.isEmpty() ? 0 : rows_.lastKey(); }
    // The rows that hold cells, ascending.
    QList<int> rowNumbers() const { return rows_.keys(); }
    bool hasRow(int row) const { return rows_.contains(row); }
    qsizetype filledRowCount() const { return rows_.size(); }
    qsizetype cellCount() const { return cellCount_; }
    // Cell by worksheet row and column counted from 1; outside gives an empty cell.
    const WorkbookCell &cell(int row, int column) const;
    QString text(int row, int column) const { return cell(row, column).text; }
    // Row and column from 1; an empty cell removes what was there.
    void setCell(int row, int column, WorkbookCell cell);
    // The cells of a row up to its last one, empty cells between.
    QVector<WorkbookCell> row(int row) const;
    // Appends a row after the last one (tests and simple readers).
    void appendRow(const QVector<WorkbookCell> &cells);

private:
    QMap<int, QMap<int, WorkbookCell>> rows_;
    qsizetype cellCount_ = 0;
};

// What one import may hold. A workbook past these is refused with a Chinese
// message instead of taking the machine's memory.
struct WorkbookLimits {
    qint64 maxBytes = 64ll * 1024 * 1024; // uncompressed bytes read from one file
    qint64 maxCells = 500000;             // cells held for one sheet
    qint64 maxRows = 100000;              // rows holding cells in one sheet
};

// The cells a reader keeps: the listed columns (all when empty) from the
// first row on. Everything else is skipped while reading.
struct SheetFilter {
    QVector<int> columns; // from 1
    int firstRow = 1;
    bool wants(int row, int column) const
    {
        return row >= firstRow && (columns.isEmpty() || columns.contains(column));
    }
};

// Adds the cells a reader finds, within the filter and the limits.
class SheetCollector {
public:
    SheetCollector(WorksheetData &data, const SheetFilter &filter, const WorkbookLimits &limits, const QString &path)
        : data_(data), filter_(filter), limits_(limits), path_(path) {}
    bool wants(int row, int column) const { return filter_.wants(row, column); }
    // Throws WorkbookError once the sheet holds more than the limits allow.
    void add(int row, int column, WorkbookCell cell);

private:
    WorksheetData &data_;
    const SheetFilter &filter_;
    const WorkbookLimits &limits_;
    QString path_;
};

// Reads .xlsx, .xls and .csv files without a spreadsheet program. The kind
// is told by the file's content (zip, compound document, else text), so a
// workbook saved with the wrong extension still opens.
class Workbook {
public:
    virtual ~Workbook() = default;

    // Throws WorkbookError with a Chinese message when the file cannot be read.
    static std::unique_ptr<Workbook> open(const QString &path, const WorkbookLimits &limits = {});

    virtual QStringList sheetNames() const = 0;
    // The sheet's cells that the filter wants (index from 0). Throws WorkbookError.
    virtual WorksheetData sheet(int index, const SheetFilter &filter) = 0;
    WorksheetData sheet(int index) { return sheet(index, SheetFilter{}); }
    // Sheet by name, matched without regard to letter case.
    WorksheetData sheet(const QString &name, const SheetFilter &filter = {});
    // Sheet by its number counted from 1, as the import schemes keep it.
    WorksheetData sheetByNumber(int number, const SheetFilter &filter = {});

protected:
    Workbook(QString path, const WorkbookLimits &limits) : path_(std::move(path)), limits_(limits) {}
    QString path_;
    WorkbookLimits limits_;
};

// The readers behind Workbook::open; exposed for the tests.
std::unique_ptr<Workbook> openXlsxWorkbook(const QString &path, const WorkbookLimits &limits = {});
std::unique_ptr<Workbook> openXlsWorkbook(const QString &path, const WorkbookLimits &limits = {});
std::unique_ptr<Workbook> openCsvWorkbook(const QString &path, const WorkbookLimits &limits = {});
// Decodes CSV bytes: a UTF-8 or UTF-16 byte-order mark wins; otherwise valid
// UTF-8 is read as UTF-8 and anything else as GBK (GB18030).
QString decodeCsvText(const QByteArray &bytes);
// Splits CSV text into rows of fields (quotes, doubled quotes, line breaks in quotes).
QVector<QStringList> parseCsv(const QString &text);
// The same, field by field: row and column from 1; no field is held.
void parseCsv(const QString &text, const std::function<void(int row, int column, const QString &field)> &field);

// "文件名" in messages: the file's own name, not its folder.
QString workbookDisplayName(const QString &path);

} // namespace storeroom
