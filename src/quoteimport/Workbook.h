#pragma once

#include "Errors.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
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

// Row r (from 0) holds the cells of worksheet row r + 1; a row is as long as
// its last non-empty cell. Only the top-left cell of a merged area holds the
// value, as in the spreadsheet program.
struct WorksheetData {
    QString name;
    QVector<QVector<WorkbookCell>> rows;

    int rowCount() const { return rows.size(); }
    // Cell by worksheet row and column counted from 1; outside gives an empty cell.
    const WorkbookCell &cell(int row, int column) const;
    QString text(int row, int column) const { return cell(row, column).text; }
};

// Reads .xlsx, .xls and .csv files without a spreadsheet program. The kind
// is told by the file's content (zip, compound document, else text), so a
// workbook saved with the wrong extension still opens.
class Workbook {
public:
    virtual ~Workbook() = default;

    // Throws WorkbookError with a Chinese message when the file cannot be read.
    static std::unique_ptr<Workbook> open(const QString &path);

    virtual QStringList sheetNames() const = 0;
    // Every row of the sheet (index from 0). Throws WorkbookError.
    virtual WorksheetData sheet(int index) = 0;
    // Sheet by name, matched without regard to letter case.
    WorksheetData sheet(const QString &name);
    // Sheet by its number counted from 1, as the import schemes keep it.
    WorksheetData sheetByNumber(int number);

protected:
    explicit Workbook(QString path) : path_(std::move(path)) {}
    QString path_;
};

// The readers behind Workbook::open; exposed for the tests.
std::unique_ptr<Workbook> openXlsxWorkbook(const QString &path);
std::unique_ptr<Workbook> openXlsWorkbook(const QString &path);
std::unique_ptr<Workbook> openCsvWorkbook(const QString &path);
// Decodes CSV bytes: a UTF-8 or UTF-16 byte-order mark wins; otherwise valid
// UTF-8 is read as UTF-8 and anything else as GBK (GB18030).
QString decodeCsvText(const QByteArray &bytes);
// Splits CSV text into rows of fields (quotes, doubled quotes, line breaks in quotes).
QVector<QStringList> parseCsv(const QString &text);

// "文件名" in messages: the file's own name, not its folder.
QString workbookDisplayName(const QString &path);

} // namespace storeroom
