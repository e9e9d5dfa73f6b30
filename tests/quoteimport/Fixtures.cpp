/*
 * Writes the files the quote-import tests read. writeXlsx builds real workbooks through
 * libxlsxwriter. writeZip packs named byte arrays with libzip. writeWideXlsx assembles minimal
 * SpreadsheetML by hand and passes it to writeZip. writeBytes and readBytes move raw bytes. Every
 * writer throws std::runtime_error when the file cannot be produced, while readBytes returns an
 * empty array when the file cannot be opened.
 */
#include "Fixtures.h"

#include <QDate>
#include <QFile>
#include <stdexcept>
#include <xlsxwriter.h>
#include <zip.h>

namespace storeroom::test {

void writeXlsx(const QString &path, const QVector<FixtureSheet> &sheets, bool inlineStrings)
{
    lxw_workbook_options options = {};
    // In constant-memory mode libxlsxwriter writes strings inline and flushes each row once it is
    // done. The loops below visit rows in ascending order, which that mode needs.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    lxw_format *dateFormat = workbook_add_format(wb);
    // Without a number format, a date cell would show as a bare serial number.
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    for (const FixtureSheet &sheet : sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, sheet.name.toUtf8().constData());
        for (int r = 0; r < sheet.rows.size(); ++r) {
            for (int c = 0; c < sheet.rows[r].size(); ++c) {
                const QVariant &v = sheet.rows[r][c];
                // A null variant leaves the cell absent, so a reader sees a blank cell rather than
                // an empty string.
                if (v.isNull()) continue;
                switch (v.typeId()) {
                case QMetaType::Double:
                // Int and Double both become numeric cells. Bool and QDate get their own kinds,
                // and every other type is written as its toString() text.
                case QMetaType::Int: worksheet_write_number(ws, r, c, v.toDouble(), nullptr); break;
                case QMetaType::Bool: worksheet_write_boolean(ws, r, c, v.toBool(), nullptr); break;
                case QMetaType::QDate: {
                    const QDate d = v.toDate();
                    // Only the date part is set; the time is midnight.
                    lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, r, c, &dt, dateFormat);
                    break;
                }
                default: worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), nullptr);
                }
            }
        }
        // Each merge is {firstRow, firstCol, lastRow, lastCol}, counted from 0, and is applied
        // after the sheet's cells are written.
        for (const auto &m : sheet.merges)
            worksheet_merge_range(ws, m[0], lxw_col_t(m[1]), m[2], lxw_col_t(m[3]), "", nullptr);
    }
    // workbook_close writes the file and frees the workbook, so wb must not be used after this
    // line.
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("xlsx fixture not written");
}

void writeZip(const QString &path, const QVector<QPair<QString, QByteArray>> &entries)
{
    int error = 0;
    // ZIP_TRUNCATE discards any existing archive at the path, so a rerun starts with only the
    // given entries.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("zip fixture not opened");
    for (const auto &[name, content] : entries) {
        // libzip copies the data when the archive is closed; keep it alive until then.
        auto *copy = static_cast<char *>(malloc(size_t(content.size()) + 1));
        memcpy(copy, content.constData(), size_t(content.size()));
        // The final argument 1 hands ownership of copy to the source, which frees it once the
        // source is released.
        zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(content.size()), 1);
        if (zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) < 0) {
            // When zip_file_add fails, the source is not taken by the archive, so it must be freed
            // here to release copy.
            zip_source_free(src);
            throw std::runtime_error("zip fixture entry not added");
        }
    }
    if (zip_close(z) != 0) throw std::runtime_error("zip fixture not written");
}

void writeWideXlsx(const QString &path, int rows, int lastColumnRepeats)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // All strings are inline, so the package needs no shared-string table.
    QByteArray sheet = "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        // Each row has a code G<r> in A, a name N<r> in B, and a number r % 100 + 1 in E. For
        // example, row 150 gives 51 and row 200 gives 1.
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>G" + n + "</t></is></c>"
                 "<c r=\"B" + n + "\" t=\"inlineStr\"><is><t>N" + n + "</t></is></c>"
                 "<c r=\"E" + n + "\"><v>" + QByteArray::number(r % 100 + 1) + "</v></c>";
        // Each repeat adds another cell at XFD, the last column, which makes the sheet the full
        // column width while staying small on disk.
        for (int i = 0; i < lastColumnRepeats; ++i)
            sheet += "<c r=\"XFD" + n + "\" t=\"inlineStr\"><is><t>x" + n + "</t></is></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray workbook = "<?xml version=\"1.0\"?><workbook " + ns
        + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<sheets><sheet name=\"报价\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    // Only the workbook, its relationships and the single sheet are written.
    writeZip(path, {{QStringLiteral("xl/workbook.xml"), workbook},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                    {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate means an existing fixture is replaced rather than partly overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("fixture not written");
    f.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, so callers see zero bytes rather than an
    // exception.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace storeroom::test
