// .xls (BIFF) reading with FreeXL.
#include "Workbook.h"

#include <QFile>
#include <freexl.h>

namespace storeroom {

namespace {

QString passwordProtected(const QString &path)
{
    return QStringLiteral("报价文件:%1 设置了密码保护,请在Excel中取消密码后另存,再导入!").arg(path);
}

// An encrypted .xlsx is a compound document holding an "EncryptedPackage" stream.
bool isEncryptedPackage(const QString &path)
{
    // Reads at most the first MiB, which is enough to hold the compound document's directory
    // entries; a file that cannot be opened counts as not encrypted.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(1024 * 1024);
    // The stream names are matched as UTF-16 little-endian text, hence a zero byte after each
    // letter; the explicit lengths keep those zero bytes in the pattern.
    return bytes.contains(QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32))
        || bytes.contains(QByteArray("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28));
}

// Holds one FreeXL handle for the whole workbook: the constructor checks the size, opens the file
// and lists the sheet names, and each sheet() call selects a worksheet on that handle before
// reading its cells.
class XlsWorkbook : public Workbook {
public:
    XlsWorkbook(const QString &path, const WorkbookLimits &limits) : Workbook(path, limits)
    {
        // FreeXL holds the whole workbook: its size is what one import may take.
        if (QFile(path).size() > limits.maxBytes)
            throw WorkbookError(QStringLiteral("报价文件:%1 超过%2MB,太大,无法导入!请删去无关的表和数据,或分成几个文件导入.")
                                    .arg(workbookDisplayName(path))
                                    .arg(limits.maxBytes / (1024 * 1024)));
        const int rc = freexl_open(QFile::encodeName(path).constData(), &handle_.value);
        if (rc != FREEXL_OK) {
            // FreeXL refuses a password-protected .xlsx, which is stored as a compound document,
            // so this is checked first to give the password message instead of calling the file
            // damaged.
            if (isEncryptedPackage(path))
                throw WorkbookError(passwordProtected(path));
            throw WorkbookError(QStringLiteral("报价文件:%1 已损坏或不是Excel工作簿(.xls),无法读取!").arg(path));
        }
        unsigned int info = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            throw WorkbookError(passwordProtected(path));
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
            throw WorkbookError(QStringLiteral("报价文件:%1 中没有工作表!").arg(path));
        // Sheet indexes are passed to FreeXL as unsigned short, so at most 65535 sheets are
        // listed.
        for (unsigned int i = 0; i < count && i < 65535; ++i) {
            const char *name = nullptr;
            // A sheet whose name cannot be read is shown as "Sheet" plus its number from 1.
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK) name = nullptr;
            names_ << (name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(i + 1));
        }
    }
    
    QStringList sheetNames() const override { return names_; }

    WorksheetData sheet(int index, const SheetFilter &filter) override
    {
        if (index < 0 || index >= names_.size())
            throw WorkbookError(QStringLiteral("报价文件:%1 中没有第%2个表!").arg(workbookDisplayName(path_)).arg(index + 1));
        // The active worksheet is state on the shared handle, so each call selects its sheet again
        // rather than relying on an earlier selection.
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK)
            throw WorkbookError(QStringLiteral("报价文件:%1 的第%2个表无法读取!").arg(workbookDisplayName(path_)).arg(index + 1));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK)
            throw WorkbookError(QStringLiteral("报价文件:%1 的第%2个表无法读取!").arg(workbookDisplayName(path_)).arg(index + 1));
        WorksheetData data;
        data.name = names_[index];
        SheetCollector collector(data, filter, limits_, path_);
        // An empty column list means every column up to the sheet's width, from 1.
        QVector<int> wanted = filter.columns;
        if (wanted.isEmpty())
            for (int c = 1; c <= columns; ++c) wanted << c;
        // FreeXL rows count from 0: with firstRow 3, r starts at 2, which is worksheet row 3; the
        // max keeps a firstRow of 0 or below from wrapping the unsigned start.
        for (unsigned int r = std::max(0, filter.firstRow - 1); r < rows; ++r) {
            for (int c : std::as_const(wanted)) {
                // Wanted columns beyond the sheet's width, or below 1, are skipped instead of
                // being sent to FreeXL.
                if (c < 1 || c > columns) continue;
                FreeXL_CellValue value;
                // A cell FreeXL cannot read is left out rather than failing the whole sheet.
                if (freexl_get_cell_value(handle_, r, static_cast<unsigned short>(c - 1), &value) != FREEXL_OK) continue;
                // FreeXL's 0-based row is turned back into a row from 1; add throws WorkbookError
                // once the limits are passed.
                collector.add(int(r) + 1, c, toCell(value));
            }
        }
        return data;
    }
    using Workbook::sheet;

private:
    static WorkbookCell toCell(const FreeXL_CellValue &value)
    {
        switch (value.type) {
        case FREEXL_CELL_INT: return WorkbookCell::fromNumber(value.value.int_value);
        case FREEXL_CELL_DOUBLE: return WorkbookCell::fromNumber(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return WorkbookCell::fromText(QString::fromUtf8(value.value.text_value));
        case FREEXL_CELL_DATE: {
            // FreeXL gives dates as text; text that does not parse as yyyy-MM-dd is kept as a text
            // cell.
            const QDate d = QDate::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("yyyy-MM-dd"));
            return d.isValid() ? WorkbookCell::fromDate(QDateTime(d, QTime(0, 0)))
                               : WorkbookCell::fromText(QString::fromLatin1(value.value.text_value));
        }
        case FREEXL_CELL_DATETIME: {
            const QDateTime m = QDateTime::fromString(QString::fromLatin1(value.value.text_value),
                                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return m.isValid() ? WorkbookCell::fromDate(m) : WorkbookCell::fromText(QString::fromLatin1(value.value.text_value));
        }
        // Times alone have no date to attach, so they stay as FreeXL's text.
        case FREEXL_CELL_TIME: return WorkbookCell::fromText(QString::fromLatin1(value.value.text_value));
        // Null cells and any other type become empty cells.
        default: return {};
        }
    }

    // Closed even when the constructor throws half-way.
    struct Handle {
        const void *value = nullptr;
        ~Handle() { if (value) freexl_close(value); }
        // Lets handle_ be passed straight to the freexl_* calls as their handle argument.
        operator const void *() const { return value; }
    } handle_;
    QStringList names_;
};

} // namespace

std::unique_ptr<Workbook> openXlsWorkbook(const QString &path, const WorkbookLimits &limits)
{
    // No extension or content check is made here; XlsWorkbook's constructor does all the work and
    // throws on failure.
    return std::make_unique<XlsWorkbook>(path, limits);
}

} // namespace storeroom
