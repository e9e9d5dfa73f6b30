/*
 * Turns a data set's rows into one of six file formats chosen by the target's suffix, and writes
 * the result through a staging file. exportTo picks the format with formatOf and creates a
 * StagedFile beside the target. It hands that file's temporary path to one writer and renames it
 * into place only after the writer returns. If a writer throws, commit is never reached and the
 * StagedFile destructor deletes the temporary file. The CSV, tab-text, HTML and PDF writers all go
 * through captions, decimalsOf and formatValue, so they show the same numbers; the xlsx and SQLite
 * writers store typed values instead.
 */
#include "DataExporter.h"

#include "DataSet.h"
#include "Database.h"
#include "Decimal.h"
#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPdfWriter>
#include <QPageSize>
#include <QTemporaryFile>
#include <QTextDocument>

#include <filesystem>
#include <functional>
#include <xlsxwriter.h>

namespace storeroom {

namespace {

// Builds the message for every failure thrown by StagedFile and the writers: it names the target
// with native separators and appends the reason.
QString failure(const QString &fileName, const QString &reason)
{
    return QStringLiteral("导出数据失败,文件[%1]没有写成:%2").arg(QDir::toNativeSeparators(fileName), reason);
}

// A temporary file beside the target; commit() renames it into place,
// anything else removes it.
class StagedFile {
public:
    // The target is resolved to an absolute path first. The reserved name sits in the same folder
    // as a hidden file (report.csv gets something like .report.csv.AbC123), so the rename in
    // commit never crosses folders.
    explicit StagedFile(const QString &target) : target_(QFileInfo(target).absoluteFilePath())
    {
        const QFileInfo info(target_);
        QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
        // Auto-removal is off because this QTemporaryFile object dies at the end of the
        // constructor; only the reserved name is kept, and the destructor or commit deals with it.
        temp.setAutoRemove(false);
        if (!temp.open())
            throw StoreroomError(failure(target_, QStringLiteral("不能在该文件夹中建立文件(") + temp.errorString() + u')'));
        path_ = temp.fileName();
        // Closed at once: each writer reopens the path itself, and the empty file keeps the name
        // reserved until then.
        temp.close();
    }
    ~StagedFile()
    {
        // Runs whenever commit was not reached, for example after a writer threw, so a failed
        // export leaves no temporary file behind; the target is never touched here.
        if (!committed_) QFile::remove(path_);
    }
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    const QString &path() const { return path_; }
    const QString &target() const { return target_; }
    // std::filesystem::rename replaces an existing non-directory target in one step. Errors come
    // back through error_code and are rewrapped as StoreroomError. committed_ is set only after
    // success, so a failed rename still lets the destructor delete the temporary file.
    void commit()
    {
        std::error_code error;
        std::filesystem::rename(path_.toStdString(), target_.toStdString(), error);
        if (error) throw StoreroomError(failure(target_, QString::fromStdString(error.message())));
        committed_ = true;
    }

private:
    QString target_;
    QString path_;
    bool committed_ = false;
};

// Headings in field order, one per field, so they stay aligned with the value columns every writer
// produces.
QStringList captions(const DataSet &ds)
{
    QStringList out;
    for (int f = 0; f < ds.fieldCount(); ++f) out << ds.field(f).label();
    return out;
}

// Decimals per column as DataExporter::columnDecimals gives them (-1 for non-decimal columns).
QList<int> decimalsOf(const DataSet &ds)
{
    // Built once per export, because columnDecimals scans every row of the column; callers index
    // the list by field number.
    QList<int> out;
    for (int f = 0; f < ds.fieldCount(); ++f)
        out << (ds.field(f).type == FieldType::Decimal ? DataExporter::columnDecimals(ds, f) : -1);
    return out;
}

QString cellText(const DataSet &ds, int row, int f, const QList<int> &decimals)
{
    // decimals.value(f, -1) yields -1 for an index past the list, which makes formatValue pick the
    // decimals per value.
    return DataExporter::formatValue(ds.field(f), ds.valueAt(row, f), decimals.value(f, -1));
}

void writeBytes(StagedFile &file, const QByteArray &bytes)
{
    // Truncate empties the reserved file first. A short write or a failed flush counts as failure,
    // so a partly written file never reaches commit.
    QFile out(file.path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush())
        throw StoreroomError(failure(file.target(), out.errorString()));
    out.close();
}

QString csvCell(QString text, bool isText)
{
    // A leading formula sign would make spreadsheets run the cell as a formula.
    if (isText && !text.isEmpty() && QStringLiteral("=+-@").contains(text.front())) text.prepend(u'\'');
    // Cells with a comma, quote or line break are wrapped in quotes, and inner quotes are doubled:
    // a "b", c becomes "a ""b"", c". The formula guard runs first, so =1,2 ends up as "'=1,2".
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

QByteArray csvOf(const DataSet &ds)
{
    QString out;
    QStringList cells;
    // Captions are passed as text, so the formula guard covers them too.
    for (const QString &c : captions(ds)) cells << csvCell(c, true);
    out += cells.join(u',') + QStringLiteral("\r\n");
    const QList<int> decimals = decimalsOf(ds);
    for (int r = 0; r < ds.rowCount(); ++r) {
        cells.clear();
        // Only Text fields get the formula guard, so -1,234.50 keeps its minus sign. Because
        // groupThousands inserts commas, such a number is written quoted as "-1,234.50".
        for (int f = 0; f < ds.fieldCount(); ++f) cells << csvCell(cellText(ds, r, f, decimals), ds.field(f).type == FieldType::Text);
        out += cells.join(u',') + QStringLiteral("\r\n");
    }
    // The byte order mark lets spreadsheets read the Chinese text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray txtOf(const DataSet &ds)
{
    QString out = captions(ds).join(u'\t') + QStringLiteral("\r\n");
    const QList<int> decimals = decimalsOf(ds);
    for (int r = 0; r < ds.rowCount(); ++r) {
        QStringList cells;
        // Tabs and line feeds inside a value become spaces and carriage returns are dropped, so
        // each row stays on one line; captions are not cleaned this way.
        for (int f = 0; f < ds.fieldCount(); ++f) cells << cellText(ds, r, f, decimals).replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\r');
        out += cells.join(u'\t') + QStringLiteral("\r\n");
    }
    // Unlike the CSV output, no byte order mark is written.
    return out.toUtf8();
}

// Shared by the HTML file and the PDF. Every caption and cell is HTML-escaped, and Integer and
// Decimal cells are right-aligned.
QString htmlTable(const DataSet &ds)
{
    QString out = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>");
    for (const QString &c : captions(ds)) out += QStringLiteral("<th>") + c.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    const QList<int> decimals = decimalsOf(ds);
    for (int r = 0; r < ds.rowCount(); ++r) {
        out += QStringLiteral("<tr>");
        for (int f = 0; f < ds.fieldCount(); ++f) {
            const bool number = ds.field(f).type == FieldType::Integer || ds.field(f).type == FieldType::Decimal;
            out += (number ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) + cellText(ds, r, f, decimals).toHtmlEscaped()
                   + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    return out + QStringLiteral("</table>\n");
}

QByteArray htmlOf(const DataSet &ds)
{
    return (QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Sheet 1</title></head><body>\n")
            + htmlTable(ds) + QStringLiteral("</body></html>\n"))
        .toUtf8();
}

void writePdf(const DataSet &ds, StagedFile &file)
{
    {
        // The writer lives in its own block so that it is destroyed, finishing the PDF, before the
        // size check below. An empty file after that is the only failure this function detects.
        QPdfWriter writer(file.path());
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(96);
        QTextDocument doc;
        doc.setHtml(htmlTable(ds));
        doc.print(&writer);
    }
    if (QFileInfo(file.path()).size() == 0) throw StoreroomError(failure(file.target(), QStringLiteral("PDF文件写入失败")));
}

void writeXlsx(const DataSet &ds, StagedFile &file)
{
    // The staged path in local 8-bit encoding, as libxlsxwriter's C API takes a plain char path.
    const QByteArray path = file.path().toLocal8Bit();
    lxw_workbook *book = workbook_new(path.constData());
    if (!book) throw StoreroomError(failure(file.target(), QStringLiteral("不能建立电子表格文件")));
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet 1");
    lxw_format *header = workbook_add_format(book);
    format_set_bold(header);
    lxw_format *integer = workbook_add_format(book);
    format_set_num_format(integer, "#,###,##0");
    // One number format per count of decimals, so each column keeps the digits it shows.
    QHash<int, lxw_format *> decimalFormats;
    const QList<int> decimals = decimalsOf(ds);
    for (int n : decimals) {
        if (n < 0 || decimalFormats.contains(n)) continue;
        lxw_format *format = workbook_add_format(book);
        // For n = 2 the pattern is "#,###,##0.00", and n = 0 gives the integer pattern; columns
        // with the same count share one format.
        const QByteArray pattern = "#,###,##0" + (n > 0 ? "." + QByteArray(n, '0') : QByteArray());
        format_set_num_format(format, pattern.constData());
        decimalFormats.insert(n, format);
    }
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy/mm/dd");
    lxw_format *dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "yyyy/mm/dd hh:mm");
    worksheet_set_footer(sheet, "&CPage &P of &N");
    // Default row height of 12.75 points; LXW_FALSE keeps unused rows visible.
    worksheet_set_default_row(sheet, 12.75, LXW_FALSE);

    const QStringList titles = captions(ds);
    // Captions fill row 0 in bold, so data row r goes to sheet row r + 1.
    for (int f = 0; f < titles.size(); ++f) worksheet_write_string(sheet, 0, lxw_col_t(f), titles[f].toUtf8().constData(), header);
    for (int r = 0; r < ds.rowCount(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int f = 0; f < ds.fieldCount(); ++f) {
            const lxw_col_t col = lxw_col_t(f);
            const QVariant v = ds.valueAt(r, f);
            // Null values leave the cell empty instead of writing 0 or an empty string.
            if (v.isNull() || !v.isValid()) continue;
            switch (ds.field(f).type) {
            case FieldType::Integer:
                worksheet_write_number(sheet, row, col, double(v.toLongLong()), integer);
                break;
            case FieldType::Decimal:
                // The column is Decimal, so decimals[f] is not -1 and the lookup finds the format
                // built above for that count.
                worksheet_write_number(sheet, row, col, v.value<Decimal>().toDouble(), decimalFormats.value(decimals[f]));
                break;
            case FieldType::DateTime: {
                const QDateTime dt = v.toDateTime();
                lxw_datetime x{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                               double(dt.time().second())};
                // A time of exactly 00:00 gets the date-only format, the same rule formatValue
                // uses for the text formats.
                worksheet_write_datetime(sheet, row, col, &x, dt.time() == QTime(0, 0) ? date : dateTime);
                break;
            }
            case FieldType::Flag:
                worksheet_write_boolean(sheet, row, col, v.toBool() ? 1 : 0, nullptr);
                break;
            case FieldType::Text:
                worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
                break;
            }
        }
    }
    // workbook_close writes the whole file and frees the workbook; its return code is the write
    // failure checked here.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        throw StoreroomError(failure(file.target(), QString::fromUtf8(lxw_strerror(error))));
}

QString quotedName(QString name)
{
    // Quotes an SQL identifier and doubles inner quotes, so a"b becomes "a""b". Captions with
    // spaces or punctuation stay legal column names.
    return u'"' + name.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

void writeDb(const DataSet &ds, StagedFile &file)
{
    ConnectionSettings settings;
    settings.driver = QStringLiteral("QSQLITE");
    // The staged path becomes the SQLite database, so the table is built there and only renamed to
    // the target once filled.
    settings.database = file.path();
    try {
        auto db = Database::open(settings);
        QStringList columns;
        QStringList used;
        for (int f = 0; f < ds.fieldCount(); ++f) {
            // Two fields with one caption still need two columns.
            QString name = ds.field(f).label();
            // Names are compared case-insensitively, as SQLite identifiers are. Captions Qty, qty
            // and QTY become Qty, qty_2 and QTY_3, because qty_2 already matches QTY_2.
            for (int n = 2; used.contains(name, Qt::CaseInsensitive); ++n) name = ds.field(f).label() + u'_' + QString::number(n);
            used << name;
            const char *type = "text";
            // Integer and Flag get integer, Decimal gets numeric, and everything else, dates
            // included, gets text.
            switch (ds.field(f).type) {
            case FieldType::Integer:
            case FieldType::Flag: type = "integer"; break;
            case FieldType::Decimal: type = "numeric"; break;
            default: break;
            }
            columns << quotedName(name) + u' ' + QLatin1String(type);
        }
        // The create and all inserts run in one transaction, so the rows are written by a single
        // commit.
        Transaction tx(*db);
        db->exec(QStringLiteral("create table EXPORT_TABLE (") + columns.join(QStringLiteral(", ")) + u')');
        // Inserts are prepared only when there is at least one column, since the statement needs
        // one ? per field.
        if (ds.fieldCount() > 0) {
            QStringList marks;
            for (int f = 0; f < ds.fieldCount(); ++f) marks << QStringLiteral("?");
            const QString insert = QStringLiteral("insert into EXPORT_TABLE values (") + marks.join(u',') + u')';
            for (int r = 0; r < ds.rowCount(); ++r) {
                QVariantList values;
                for (int f = 0; f < ds.fieldCount(); ++f) {
                    const QVariant v = ds.valueAt(r, f);
                    // Nulls stay SQL NULL, decimals go in as doubles, flags as 0/1, and date-times
                    // as yyyy-MM-dd HH:mm:ss text.
                    if (v.isNull() || !v.isValid()) values << QVariant();
                    else if (ds.field(f).type == FieldType::Decimal) values << v.value<Decimal>().toDouble();
                    else if (ds.field(f).type == FieldType::Flag) values << (v.toBool() ? 1 : 0);
                    else if (ds.field(f).type == FieldType::DateTime) values << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    else values << v;
                }
                db->exec(insert, values);
            }
        }
        tx.commit();
        db->close();
    } catch (const StoreroomError &e) {
        // Database errors are rewrapped with the target name; the StagedFile in exportTo then
        // removes the partial database.
        throw StoreroomError(failure(file.target(), e.message()));
    }
}

} // namespace

DataExporter::Format DataExporter::formatOf(const QString &fileName)
{
    // Only the last suffix counts, and case is ignored: Report.XLSX is Xlsx, report.xlsx.bak is
    // Unknown.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xlsx")) return Format::Xlsx;
    if (suffix == QLatin1String("csv")) return Format::Csv;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) return Format::Html;
    if (suffix == QLatin1String("txt")) return Format::Txt;
    if (suffix == QLatin1String("pdf")) return Format::Pdf;
    if (suffix == QLatin1String("db")) return Format::Db;
    return Format::Unknown;
}

QString DataExporter::fileFilter()
{
    return QStringLiteral("Excel 文件 (*.xlsx);;CSV 文件 (*.csv);;网页文件 (*.html *.htm);;文本文件 (*.txt);;"
                          "PDF 文件 (*.pdf);;SQLite 数据库 (*.db)");
}

QString DataExporter::groupThousands(const QString &number)
{
    int start = number.startsWith(u'-') ? 1 : 0;
    int end = number.indexOf(u'.');
    if (end < 0) end = number.size();
    QString out = number;
    // Works right to left from the point or the end, so earlier insert positions stay valid. It
    // stops before a leading minus. For "-1234567.50", start is 1 and end is 8; commas go in at 5
    // and then 2, giving "-1,234,567.50".
    for (int i = end - 3; i > start; i -= 3) out.insert(i, u',');
    return out;
}

int DataExporter::significantDecimals(const QVariant &value)
{
    const QString text = Decimal::fromVariant(value).toString();
    const qsizetype point = text.indexOf(u'.');
    // Counts the characters after the point in Decimal's own text form; a value with no point
    // needs 0.
    return point < 0 ? 0 : int(text.size() - point - 1);
}

int DataExporter::columnDecimals(const DataSet &dataSet, int field)
{
    int decimals = dataSet.field(field).shownDecimals();
    for (int r = 0; r < dataSet.rowCount(); ++r) {
        const QVariant v = dataSet.valueAt(r, field);
        // Starts from the field's shown decimals and raises it to the most any non-null value
        // needs: shown 2 with values 1.5 and 0.0456 gives 4.
        if (v.isValid() && !v.isNull()) decimals = qMax(decimals, significantDecimals(v));
    }
    return decimals;
}

QString DataExporter::formatValue(const DataSetField &field, const QVariant &value, int decimals)
{
    if (!value.isValid() || value.isNull()) return {};
    switch (field.type) {
    case FieldType::Integer:
        return groupThousands(QString::number(value.toLongLong()));
    case FieldType::Decimal: {
        const Decimal d = value.value<Decimal>();
        // A count of 0 or more from the caller wins, and -1 decides per value. Rounding is capped
        // at Decimal::kScale, while the full requested count still goes to toString.
        const int shown = decimals >= 0 ? decimals : qMax(field.shownDecimals(), significantDecimals(value));
        return groupThousands(d.rounded(qMin(shown, Decimal::kScale)).toString(shown));
    }
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("yyyy/MM/dd hh:mm"));
    }
    case FieldType::Flag:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case FieldType::Text:
        break;
    }
    // Text fields and any other type fall through to the variant's own string.
    return value.toString();
}

void DataExporter::exportTo(const DataSet &dataSet, const QString &fileName)
{
    const Format format = formatOf(fileName);
    if (format == Format::Unknown)
        throw StoreroomError(QStringLiteral("不支持的导出格式,请选择 xlsx、csv、html、txt、pdf 或 db 文件!"));
    StagedFile file(fileName);
    switch (format) {
    case Format::Xlsx: writeXlsx(dataSet, file); break;
    case Format::Csv: writeBytes(file, csvOf(dataSet)); break;
    case Format::Html: writeBytes(file, htmlOf(dataSet)); break;
    case Format::Txt: writeBytes(file, txtOf(dataSet)); break;
    case Format::Pdf: writePdf(dataSet, file); break;
    case Format::Db: writeDb(dataSet, file); break;
    case Format::Unknown: break;
    }
    // Reached only when the writer returned without throwing; any earlier failure leaves the
    // target untouched.
    file.commit();
}

} // namespace storeroom
