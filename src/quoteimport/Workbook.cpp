/*
 * Opens a quote workbook by its leading bytes and gives its sheets as sparse maps keyed by row and
 * then column, both counted from 1. Workbook::open picks the reader; the CSV reader here decodes
 * the text once and parses it again for each sheet request. Cells pass through a SheetCollector,
 * which drops empty or unwanted cells and throws WorkbookError once the limits are passed. The
 * WorkbookCell factories give each value the display text that the import rules read.
 */
#include "Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cmath>

namespace storeroom {

namespace {

bool startsWith(const QByteArray &head, const char *magic, int size)
{
    return head.size() >= size && std::memcmp(head.constData(), magic, size) == 0;
}

} // namespace

WorkbookCell WorkbookCell::fromText(const QString &text)
{
    WorkbookCell c;
    // Empty text makes an Empty cell, which setCell and SheetCollector treat as no cell at all.
    c.kind = text.isEmpty() ? Kind::Empty : Kind::Text;
    c.text = text;
    c.value = text;
    return c;
}

WorkbookCell WorkbookCell::fromNumber(double number)
{
    WorkbookCell c;
    c.kind = Kind::Number;
    c.value = number;
    if (!std::isfinite(number)) {
        c.text = QStringLiteral("#NUM!");
        return c;
    }
    // General format: up to 15 significant digits, whole numbers without a point.
    c.text = QString::number(number, 'g', 15);
    // With 15 digits, 123456 reads "123456" and 0.1+0.2 reads "0.3"; negative zero is shown as
    // "0".
    if (c.text == QLatin1String("-0")) c.text = QStringLiteral("0");
    return c;
}

WorkbookCell WorkbookCell::fromDate(const QDateTime &moment)
{
    WorkbookCell c;
    c.kind = Kind::Date;
    c.value = moment;
    // A moment at exactly midnight shows only its date; any other time adds HH:mm:ss.
    c.text = moment.time() == QTime(0, 0) ? moment.date().toString(QStringLiteral("yyyy-MM-dd"))
                                          : moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return c;
}

WorkbookCell WorkbookCell::fromBoolean(bool flag)
{
    WorkbookCell c;
    c.kind = Kind::Boolean;
    c.value = flag;
    c.text = flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return c;
}

WorkbookCell WorkbookCell::fromError(const QString &code)
{
    WorkbookCell c;
    c.kind = Kind::Error;
    c.text = code;
    c.value = code;
    return c;
}

const WorkbookCell &WorksheetData::cell(int row, int column) const
{
    // Every missing cell returns this one static Empty cell, so a lookup never inserts into the
    // map.
    static const WorkbookCell empty;
    const auto r = rows_.constFind(row);
    if (r == rows_.cend()) return empty;
    const auto c = r->constFind(column);
    return c == r->cend() ? empty : *c;
}

void WorksheetData::setCell(int row, int column, WorkbookCell cell)
{
    // Setting an Empty cell removes it and drops the row once it has no cells left, which keeps
    // cellCount_ equal to the cells stored.
    if (cell.kind == WorkbookCell::Kind::Empty) {
        auto r = rows_.find(row);
        if (r == rows_.end()) return;
        cellCount_ -= r->remove(column);
        if (r->isEmpty()) rows_.erase(r);
        return;
    }
    auto &cells = rows_[row];
    if (!cells.contains(column)) ++cellCount_;
    cells.insert(column, std::move(cell));
}

QVector<WorkbookCell> WorksheetData::row(int row) const
{
    QVector<WorkbookCell> cells;
    const auto r = rows_.constFind(row);
    if (r == rows_.cend()) return cells;
    // The vector runs from column 1 to the row's last column, with default cells in the gaps:
    // cells at columns 2 and 5 give five entries, with indexes 1 and 4 filled.
    cells.resize(r->lastKey());
    for (auto c = r->cbegin(); c != r->cend(); ++c) cells[c.key() - 1] = *c;
    return cells;
}

void WorksheetData::appendRow(const QVector<WorkbookCell> &cells)
{
    const int r = rowCount() + 1;
    for (int c = 0; c < cells.size(); ++c) setCell(r, c + 1, cells[c]);
    // An empty row still counts as a row of the sheet.
    if (!rows_.contains(r)) rows_.insert(r, {});
}

void SheetCollector::add(int row, int column, WorkbookCell cell)
{
    // Empty and unwanted cells return before the data is touched, so they count against no limit.
    if (cell.kind == WorkbookCell::Kind::Empty || !wants(row, column)) return;
    // Taken before the insert, so the row limit is checked only when a row first appears.
    const bool newRow = !data_.hasRow(row);
    data_.setCell(row, column, std::move(cell));
    // Checked after the insert, so the error comes on the first cell or row beyond the limit.
    if (data_.cellCount() > limits_.maxCells)
        throw WorkbookError(QStringLiteral("报价文件:%1 的表中数据太多(超过%2个单元格),请只保留报价所在的行和列,或分成几个文件导入!")
                                .arg(workbookDisplayName(path_))
                                .arg(limits_.maxCells));
    if (newRow && data_.filledRowCount() > limits_.maxRows)
        throw WorkbookError(QStringLiteral("报价文件:%1 的表中有数据的行太多(超过%2行),请分成几个文件导入!")
                                .arg(workbookDisplayName(path_))
                                .arg(limits_.maxRows));
}

QString workbookDisplayName(const QString &path)
{
    return QFileInfo(path).fileName();
}

std::unique_ptr<Workbook> Workbook::open(const QString &path, const WorkbookLimits &limits)
{
    QFileInfo info(path);
    if (path.trimmed().isEmpty())
        throw WorkbookError(QStringLiteral("需要导入的报价文件名为空,请重新设置."));
    if (!info.exists())
        throw WorkbookError(QStringLiteral("报价文件:%1 不存在,请确认该文件是否在!").arg(path));
    if (!info.isFile())
        throw WorkbookError(QStringLiteral("报价文件:%1 不是文件,请重新选择!").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("报价文件:%1 无法打开(%2),请确认是否有读取权限或已被其他程序占用!")
                                .arg(path, file.errorString()));
    const QByteArray head = file.read(8);
    file.close();
    if (head.isEmpty())
        throw WorkbookError(QStringLiteral("报价文件:%1 是空文件!").arg(path));
    // The content is checked before the suffix: a zip signature means .xlsx and the
    // compound-document signature means .xls, so a misnamed workbook still opens.
    if (startsWith(head, "PK\x03\x04", 4) || startsWith(head, "PK\x05\x06", 4))
        return openXlsxWorkbook(path, limits);
    if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return openXlsWorkbook(path, limits);
    // Only a file with no workbook signature reaches the suffix test, and only .csv or .txt is
    // read as CSV.
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return openCsvWorkbook(path, limits);
    throw WorkbookError(QStringLiteral("报价文件:%1 不是可识别的Excel工作簿(.xlsx/.xls)或CSV文件!").arg(path));
}

WorksheetData Workbook::sheet(const QString &name, const SheetFilter &filter)
{
    const QStringList names = sheetNames();
    // Names are compared without case, and the first match wins.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return sheet(i, filter);
    throw WorkbookError(QStringLiteral("报价文件:%1 中没有名为[%2]的表!").arg(workbookDisplayName(path_), name));
}

WorksheetData Workbook::sheetByNumber(int number, const SheetFilter &filter)
{
    const int count = int(sheetNames().size());
    if (number < 1 || number > count)
        throw WorkbookError(QStringLiteral("报价文件:%1 中没有第%2个表(共%3个表)!")
                                .arg(workbookDisplayName(path_)).arg(number).arg(count));
    return sheet(number - 1, filter);
}

// ---- CSV ----

QString decodeCsvText(const QByteArray &bytes)
{
    // A byte-order mark decides the encoding and is dropped; without one, strict UTF-8 is tried,
    // then GB18030, then the local 8-bit codec when no GB18030 converter exists.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence, as in a GBK-saved file, sends the whole text to the next
    // decoder.
    if (!utf8.hasError()) return text;
    QStringDecoder gbk("GB18030");
    if (gbk.isValid()) return gbk.decode(bytes);
    return QString::fromLocal8Bit(bytes);
}

void parseCsv(const QString &text, const std::function<void(int, int, const QString &)> &emitField)
{
    int row = 1, column = 1;
    QString field;
    bool quoted = false;
    bool rowHasContent = false;
    const qsizetype n = text.size();
    auto endField = [&] {
        emitField(row, column, field);
        field.clear();
        ++column;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is a literal quote and a single one ends the quoting;
            // commas and line breaks there stay in the field.
            if (ch == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') { field += u'"'; ++i; }
                else quoted = false;
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == u'"') { quoted = true; rowHasContent = true; }
        else if (ch == u',') { endField(); rowHasContent = true; }
        else if (ch == u'\r' || ch == u'\n') {
            // CRLF counts as one line end, and a lone CR or LF ends a line too; each line end
            // emits the pending field, even an empty one.
            if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            endField();
            ++row;
            column = 1;
            rowHasContent = false;
        } else { field += ch; rowHasContent = true; }
    }
    // The last field is emitted only when the final line has something, so text ending in a line
    // break adds no empty row: "a,b\n" gives (1,1,"a") and (1,2,"b") only.
    if (rowHasContent || !field.isEmpty() || column > 1) endField();
}

QVector<QStringList> parseCsv(const QString &text)
{
    QVector<QStringList> rows;
    parseCsv(text, [&rows](int row, int, const QString &field) {
        while (rows.size() < row) rows.append(QStringList());
        rows[row - 1] << field;
    });
    return rows;
}

namespace {

// The text is decoded once; the sheet is parsed on request so that only the
// wanted cells are ever held.
class CsvWorkbook : public Workbook {
public:
    CsvWorkbook(const QString &path, const WorkbookLimits &limits, QString name, QString text)
        : Workbook(path, limits), name_(std::move(name)), text_(std::move(text)) {}
    QStringList sheetNames() const override { return {name_}; }
    WorksheetData sheet(int index, const SheetFilter &filter) override
    {
        // A CSV has one sheet, named after the file's base name.
        if (index != 0) throw WorkbookError(QStringLiteral("CSV文件只有一个表!"));
        WorksheetData data;
        data.name = name_;
        SheetCollector collector(data, filter, limits_, path_);
        // Empty and unwanted fields are skipped before a cell is made; the whole text is parsed on
        // every sheet call.
        parseCsv(text_, [&collector](int row, int column, const QString &field) {
            if (!field.isEmpty() && collector.wants(row, column)) collector.add(row, column, WorkbookCell::fromText(field));
        });
        return data;
    }
    using Workbook::sheet;

private:
    QString name_;
    QString text_;
};

} // namespace

std::unique_ptr<Workbook> openCsvWorkbook(const QString &path, const WorkbookLimits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("报价文件:%1 无法打开(%2)!").arg(path, file.errorString()));
    // The size limit is checked before reading, so an oversized file is never loaded.
    if (file.size() > limits.maxBytes)
        throw WorkbookError(QStringLiteral("报价文件:%1 超过%2MB,太大,不像是报价表,请分成几个文件导入!")
                                .arg(path)
                                .arg(limits.maxBytes / (1024 * 1024)));
    const QByteArray bytes = file.readAll();
    // A NUL byte marks a binary file unless a UTF-16 byte-order mark starts the text.
    if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        throw WorkbookError(QStringLiteral("报价文件:%1 不是文本格式的CSV文件!").arg(path));
    return std::make_unique<CsvWorkbook>(path, limits, QFileInfo(path).completeBaseName(), decodeCsvText(bytes));
}

} // namespace storeroom
