#include "Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cmath>

namespace storeroom {

namespace {

// Larger text files are not price lists; refusing them keeps memory bounded.
constexpr qint64 kMaxCsvBytes = 256ll * 1024 * 1024;

bool startsWith(const QByteArray &head, const char *magic, int size)
{
    return head.size() >= size && std::memcmp(head.constData(), magic, size) == 0;
}

} // namespace

WorkbookCell WorkbookCell::fromText(const QString &text)
{
    WorkbookCell c;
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
    if (c.text == QLatin1String("-0")) c.text = QStringLiteral("0");
    return c;
}

WorkbookCell WorkbookCell::fromDate(const QDateTime &moment)
{
    WorkbookCell c;
    c.kind = Kind::Date;
    c.value = moment;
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
    static const WorkbookCell empty;
    if (row < 1 || row > rows.size()) return empty;
    const auto &cells = rows[row - 1];
    if (column < 1 || column > cells.size()) return empty;
    return cells[column - 1];
}

QString workbookDisplayName(const QString &path)
{
    return QFileInfo(path).fileName();
}

std::unique_ptr<Workbook> Workbook::open(const QString &path)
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
    if (startsWith(head, "PK\x03\x04", 4) || startsWith(head, "PK\x05\x06", 4))
        return openXlsxWorkbook(path);
    if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return openXlsWorkbook(path);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return openCsvWorkbook(path);
    throw WorkbookError(QStringLiteral("报价文件:%1 不是可识别的Excel工作簿(.xlsx/.xls)或CSV文件!").arg(path));
}

WorksheetData Workbook::sheet(const QString &name)
{
    const QStringList names = sheetNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return sheet(i);
    throw WorkbookError(QStringLiteral("报价文件:%1 中没有名为[%2]的表!").arg(workbookDisplayName(path_), name));
}

WorksheetData Workbook::sheetByNumber(int number)
{
    const int count = int(sheetNames().size());
    if (number < 1 || number > count)
        throw WorkbookError(QStringLiteral("报价文件:%1 中没有第%2个表(共%3个表)!")
                                .arg(workbookDisplayName(path_)).arg(number).arg(count));
    return sheet(number - 1);
}

// ---- CSV ----

QString decodeCsvText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    QStringDecoder gbk("GB18030");
    if (gbk.isValid()) return gbk.decode(bytes);
    return QString::fromLocal8Bit(bytes);
}

QVector<QStringList> parseCsv(const QString &text)
{
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool rowHasContent = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') { field += u'"'; ++i; }
                else quoted = false;
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == u'"') { quoted = true; rowHasContent = true; }
        else if (ch == u',') { row << field; field.clear(); rowHasContent = true; }
        else if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            row << field;
            field.clear();
            rows << row;
            row.clear();
            rowHasContent = false;
        } else { field += ch; rowHasContent = true; }
    }
    if (rowHasContent || !field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

namespace {

class CsvWorkbook : public Workbook {
public:
    CsvWorkbook(const QString &path, WorksheetData data) : Workbook(path), data_(std::move(data)) {}
    QStringList sheetNames() const override { return {data_.name}; }
    WorksheetData sheet(int index) override
    {
        if (index != 0) throw WorkbookError(QStringLiteral("CSV文件只有一个表!"));
        return data_;
    }
    using Workbook::sheet;

private:
    WorksheetData data_;
};

} // namespace

std::unique_ptr<Workbook> openCsvWorkbook(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("报价文件:%1 无法打开(%2)!").arg(path, file.errorString()));
    if (file.size() > kMaxCsvBytes)
        throw WorkbookError(QStringLiteral("报价文件:%1 太大,不像是报价表!").arg(path));
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        throw WorkbookError(QStringLiteral("报价文件:%1 不是文本格式的CSV文件!").arg(path));
    WorksheetData data;
    data.name = QFileInfo(path).completeBaseName();
    for (const QStringList &fields : parseCsv(decodeCsvText(bytes))) {
        QVector<WorkbookCell> cells;
        cells.reserve(fields.size());
        for (const QString &f : fields) cells << WorkbookCell::fromText(f);
        while (!cells.isEmpty() && cells.last().kind == WorkbookCell::Kind::Empty) cells.removeLast();
        data.rows << cells;
    }
    return std::make_unique<CsvWorkbook>(path, std::move(data));
}

} // namespace storeroom
