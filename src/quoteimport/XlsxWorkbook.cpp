// .xlsx reading with libzip and QXmlStreamReader: the workbook's sheet list,
// shared strings, number formats (to tell dates) and each worksheet's cells.
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <zip.h>

namespace storeroom {

namespace {

// The worksheet grid bounds; a cell or row reference beyond them is treated as a damaged file.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

QString damaged(const QString &path)
{
    return QStringLiteral("报价文件:%1 已损坏或不完整,无法读取!").arg(path);
}

// Owns one read-only libzip archive for the life of an XlsxWorkbook and counts every uncompressed
// byte read from it against one budget.
class ZipArchive {
public:
    ZipArchive(const QString &path, qint64 maxBytes) : path_(path), maxBytes_(maxBytes)
    {
        int error = 0;
        // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so a truncated file
        // fails here rather than on a later read.
        archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        // The file was readable a moment ago, so any refusal here means a damaged archive.
        if (!archive_) {
            if (error == ZIP_ER_MEMORY) throw WorkbookError(QStringLiteral("报价文件:%1 太大,内存不足,无法读取!").arg(path));
            throw WorkbookError(damaged(path));
        }
    }
    // zip_discard closes without writing anything back, which is all a read-only archive needs.
    ~ZipArchive() { if (archive_) zip_discard(archive_); }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Matching ignores letter case, so a part stored as "XL/Workbook.xml" is still found.
    bool contains(const QString &name) const { return locate(name) >= 0; }

    // The entry's bytes; an absent entry gives an empty array unless required.
    QByteArray read(const QString &name, bool required) const
    {
        // A required part that is missing means the zip is not a workbook, not that it is damaged.
        const zip_int64_t index = locate(name);
        if (index < 0) {
            if (required) throw WorkbookError(notWorkbook());
            return {};
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0) throw WorkbookError(damaged(path_));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw WorkbookError(passwordProtected());
        // The sizes a zip states are the sender's word: the bytes read count too.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(maxBytes_ - bytesRead_)) throw WorkbookError(tooLarge());
        zip_file_t *f = zip_fopen_index(archive_, zip_uint64_t(index), 0);
        if (!f) {
            const int code = zip_error_code_zip(zip_get_error(archive_));
            // These codes mean the entry is encrypted, so the user gets the password message
            // instead of the damaged one.
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                throw WorkbookError(passwordProtected());
            throw WorkbookError(damaged(path_));
        }
        QByteArray bytes;
        char buffer[65536];
        bool failed = false;
        for (;;) {
            const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
            if (n < 0) { failed = true; break; }
            if (n == 0) break;
            // Counted per chunk so that an entry whose real size exceeds its stated size still
            // stops at the limit; the file is closed before throwing.
            bytesRead_ += n;
            if (bytesRead_ > maxBytes_) {
                zip_fclose(f);
                throw WorkbookError(tooLarge());
            }
            bytes.append(buffer, qsizetype(n));
        }
        zip_fclose(f);
        if (failed) throw WorkbookError(damaged(path_));
        return bytes;
    }

    QString notWorkbook() const
    {
        return QStringLiteral("报价文件:%1 不是Excel工作簿(.xlsx),无法读取!").arg(path_);
    }
    QString tooLarge() const
    {
        return QStringLiteral("报价文件:%1 解压后超过%2MB,太大,无法导入!请删去无关的表和数据,或分成几个文件导入.")
            .arg(workbookDisplayName(path_))
            .arg(maxBytes_ / (1024 * 1024));
    }
    QString passwordProtected() const
    {
        return QStringLiteral("报价文件:%1 设置了密码保护,请在Excel中取消密码后另存,再导入!").arg(path_);
    }

private:
    zip_int64_t locate(const QString &name) const
    {
        return zip_name_locate(archive_, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    QString path_;
    qint64 maxBytes_;
    // Mutable because read() is const; it only grows, so the budget covers all parts together and
    // not each part alone.
    mutable qint64 bytesRead_ = 0; // over the whole workbook: every part read counts
    zip_t *archive_ = nullptr;
};

// "B12" -> column 2, row 12; false for anything else.
bool parseCellRef(QStringView ref, int &row, int &column)
{
    // Letters form a base-26 number with A as 1: "AB3" gives 1*26+2 = 28 for column and 3 for row.
    int i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Checked inside the loop so a long run of letters cannot overflow col.
        if (col > kMaxColumns) return false;
        ++i;
    }
    // A reference with no letters, or with no digits after the letters, is rejected.
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows) return false;
    row = r;
    column = col;
    return true;
}

// Takes the code by value because the loop reads it while building a separate plain copy.
bool isDateFormatCode(QString code)
{
    // Quoted literals, escaped characters and [colour]/[locale] sections are no date parts.
    QString plain;
    bool inQuote = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (inQuote) { if (ch == u'"') inQuote = false; continue; }
        if (ch == u'"') { inQuote = true; continue; }
        // Skips the marker and the character it applies to, so an escaped "\d" or a padding "_m"
        // adds no date part.
        if (ch == u'\\' || ch == u'_' || ch == u'*') { ++i; continue; }
        if (ch == u'[') {
            const int end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // An elapsed-time section such as [h] or [mm] counts as a time part: "[h]:mm" yields
            // "h:mm", a date; "[Red]0.00" yields "0.00", not a date.
            if (!inside.isEmpty() && (inside[0] == u'h' || inside[0] == u'm' || inside[0] == u's')) plain += u'h';
            // An unclosed bracket ends the scan at that point.
            if (end < 0) break;
            i = end;
            continue;
        }
        plain += ch.toLower();
    }
    // Only the positive section decides.
    plain = plain.section(u';', 0, 0);
    for (QChar ch : plain)
        if (ch == u'y' || ch == u'm' || ch == u'd' || ch == u'h' || ch == u's') return true;
    return false;
}

bool isBuiltInDateFormat(int id)
{
    // Built-in number format ids that the check treats as date or time formats; a custom numFmt
    // with the same id overrides this in readStyles.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

QDateTime serialToDateTime(double serial, bool date1904)
{
    // Out-of-range serials give a null QDateTime, and makeCell then keeps the value as a number.
    if (serial < 0 || serial > 2958465.0) return {};
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The 1900 system counts a 29 February 1900 that never was; days before it are one off.
    if (!date1904 && serial < 61) base = QDate(1899, 12, 31);
    const qint64 days = qint64(serial);
    // The fraction of a day becomes milliseconds, rounded: serial 1.5 gives 1900-01-01 12:00.
    const qint64 msecs = qint64(std::llround((serial - double(days)) * 86400000.0));
    return QDateTime(base.addDays(days), QTime(0, 0)).addMSecs(msecs);
}

void throwIfXmlError(const QXmlStreamReader &xml, const QString &path)
{
    if (xml.hasError()) throw WorkbookError(damaged(path));
}

// Text of an <si> or <is> element: its <t> runs, without phonetic hints.
QString readRichText(QXmlStreamReader &xml)
{
    // The view from name() is valid only until the next readNext, so the element name is copied
    // into outerName before the loop.
    const QStringView outer = xml.name();
    const QString outerName = outer.toString();
    QString text;
    // A depth counter so that <t> runs nested in <rPh> phonetic hints, at any depth, are read but
    // left out of the text.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh")) ++phonetic;
            else if (xml.name() == QLatin1String("t")) {
                const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (phonetic == 0) text += t;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh")) --phonetic;
            else if (xml.name() == outerName) break;
        }
    }
    return text;
}

// The constructor reads the workbook-wide parts once; each sheet() call then reads and parses one
// worksheet part, using the shared strings, date styles and date system kept from that first pass.
class XlsxWorkbook : public Workbook {
public:
    XlsxWorkbook(const QString &path, const WorkbookLimits &limits) : Workbook(path, limits), zip_(path, limits.maxBytes)
    {
        // Checked before any part is read, so a zip that is not a workbook gets the "not a
        // workbook" message.
        if (!zip_.contains(QStringLiteral("xl/workbook.xml"))) throw WorkbookError(zip_.notWorkbook());
        // Relations must be read before the workbook part, because readWorkbook resolves each
        // sheet's id through relations_.
        readRelations();
        readWorkbook();
        readSharedStrings();
        readStyles();
    }

    QStringList sheetNames() const override
    {
        QStringList names;
        for (const auto &s : sheets_) names << s.name;
        return names;
    }

    WorksheetData sheet(int index, const SheetFilter &filter) override
    {
        if (index < 0 || index >= sheets_.size())
            throw WorkbookError(QStringLiteral("报价文件:%1 中没有第%2个表!").arg(workbookDisplayName(path_)).arg(index + 1));
        WorksheetData data;
        data.name = sheets_[index].name;
        SheetCollector collector(data, filter, limits_, path_);
        const QByteArray bytes = zip_.read(sheets_[index].part, true);
        QXmlStreamReader xml(bytes);
        int row = 0;
        int column = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            // A <row> without a usable r is taken to follow the previous row; the column count
            // restarts so cells without refs start again at column 1.
            if (xml.name() == QLatin1String("row")) {
                bool ok = false;
                const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                row = ok ? r : row + 1;
                if (row < 1 || row > kMaxRows) throw WorkbookError(damaged(path_));
                column = 0;
            } else if (xml.name() == QLatin1String("c")) {
                // readCell advances row and column through its references, so a later cell without
                // an r follows the one before it.
                readCell(xml, collector, row, column);
            }
        }
        throwIfXmlError(xml, path_);
        return data;
    }
    using Workbook::sheet;

private:
    // A sheet's display name and the zip path of its worksheet part.
    struct SheetRef {
        QString name;
        QString part;
    };

    void readCell(QXmlStreamReader &xml, SheetCollector &collector, int &row, int &column)
    {
        const auto attrs = xml.attributes();
        const QString ref = attrs.value(QLatin1String("r")).toString();
        int r = row, c = column + 1;
        if (!ref.isEmpty() && !parseCellRef(ref, r, c)) throw WorkbookError(damaged(path_));
        // A cell met before any <row> element has row 0 and is placed in row 1.
        if (r < 1) r = 1;
        if (c > kMaxColumns) throw WorkbookError(damaged(path_));
        row = r;
        column = c;
        if (!collector.wants(r, c)) {
            // Unwanted cells are skipped whole without building a value, which keeps filtered
            // reads cheap.
            xml.skipCurrentElement();
            return;
        }
        const QString type = attrs.value(QLatin1String("t")).toString();
        // A missing s attribute gives style 0.
        const int style = attrs.value(QLatin1String("s")).toInt();
        QString raw;
        QString inlineText;
        bool hasValue = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    raw = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = readRichText(xml);
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                break;
            }
        }
        // A cell with only a style and no <v> or <is> is not added.
        if (!hasValue) return;
        collector.add(r, c, makeCell(type, style, raw, inlineText));
    }

    WorkbookCell makeCell(const QString &type, int style, const QString &raw, const QString &inlineText) const
    {
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = raw.trimmed().toInt(&ok);
            // A shared-string index that is not a number or lies outside the table marks the file
            // as damaged instead of giving an empty text.
            if (!ok || i < 0 || i >= sharedStrings_.size()) throw WorkbookError(damaged(path_));
            return WorkbookCell::fromText(sharedStrings_[i]);
        }
        if (type == QLatin1String("inlineStr")) return WorkbookCell::fromText(inlineText);
        if (type == QLatin1String("str")) return WorkbookCell::fromText(raw);
        if (type == QLatin1String("b")) return WorkbookCell::fromBoolean(raw.trimmed() == QLatin1String("1"));
        if (type == QLatin1String("e")) return WorkbookCell::fromError(raw);
        if (type == QLatin1String("d")) {
            const QDateTime moment = QDateTime::fromString(raw.trimmed(), Qt::ISODateWithMs);
            return moment.isValid() ? WorkbookCell::fromDate(moment) : WorkbookCell::fromText(raw);
        }
        // No type, or type n, ends here: the value must parse as a number, else the raw text is
        // kept.
        bool ok = false;
        const double number = raw.trimmed().toDouble(&ok);
        if (!ok) return WorkbookCell::fromText(raw);
        // A style index with no xf entry, or a file without styles, leaves the value a plain
        // number.
        if (style >= 0 && style < dateStyles_.size() && dateStyles_[style]) {
            const QDateTime moment = serialToDateTime(number, date1904_);
            if (moment.isValid()) return WorkbookCell::fromDate(moment);
        }
        return WorkbookCell::fromNumber(number);
    }

    void readRelations()
    {
        const QByteArray bytes = zip_.read(QStringLiteral("xl/_rels/workbook.xml.rels"), false);
        if (bytes.isEmpty()) return;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                const auto a = xml.attributes();
                QString target = a.value(QLatin1String("Target")).toString();
                // Targets are relative to xl/ unless absolute: "worksheets/sheet1.xml" becomes
                // "xl/worksheets/sheet1.xml" and "/xl/x.xml" becomes "xl/x.xml"; cleanPath then
                // folds any "../".
                target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
                relations_.insert(a.value(QLatin1String("Id")).toString(), QDir::cleanPath(target));
            }
        }
        throwIfXmlError(xml, path_);
    }

    void readWorkbook()
    {
        QXmlStreamReader xml(zip_.read(QStringLiteral("xl/workbook.xml"), true));
        int position = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                // Accepts both "1" and "true" in any letter case; any other value, or none, keeps
                // the 1900 system.
                date1904_ = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (xml.name() == QLatin1String("sheet")) {
                ++position;
                QString rid;
                // Matched on the attribute's local name, so the relationship id is found whatever
                // namespace prefix the file uses.
                for (const auto &attr : a)
                    if (attr.name() == QLatin1String("id")) rid = attr.value().toString();
                QString part = relations_.value(rid);
                // Without a relation, the sheet's part is guessed from its position in the list,
                // counted from 1.
                if (part.isEmpty()) part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(position);
                sheets_.push_back({a.value(QLatin1String("name")).toString(), part});
            }
        }
        throwIfXmlError(xml, path_);
        if (sheets_.isEmpty()) throw WorkbookError(QStringLiteral("报价文件:%1 中没有工作表!").arg(path_));
    }

    void readSharedStrings()
    {
        const QByteArray bytes = zip_.read(QStringLiteral("xl/sharedStrings.xml"), false);
        if (bytes.isEmpty()) return;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                // Strings cost more held than read; a table of more than a
                // sheet may hold is no price list.
                if (sharedStrings_.size() >= limits_.maxCells)
                    throw WorkbookError(QStringLiteral("报价文件:%1 中的文字太多(超过%2条),请只保留报价所在的行和列,或分成几个文件导入!")
                                            .arg(workbookDisplayName(path_))
                                            .arg(limits_.maxCells));
                sharedStrings_ << readRichText(xml);
            }
        }
        throwIfXmlError(xml, path_);
    }

    void readStyles()
    {
        const QByteArray bytes = zip_.read(QStringLiteral("xl/styles.xml"), false);
        if (bytes.isEmpty()) return;
        QXmlStreamReader xml(bytes);
        // Custom format id to whether its code is a date; an xf can see only the numFmt entries
        // read earlier in the stream.
        QHash<int, bool> customDate;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    customDate.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                      isDateFormatCode(a.value(QLatin1String("formatCode")).toString()));
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    dateStyles_ << (customDate.contains(id) ? customDate.value(id) : isBuiltInDateFormat(id));
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        throwIfXmlError(xml, path_);
    }

    // Declared first among the members, so it is built right after the base class and before the
    // constructor body reads any part.
    ZipArchive zip_;
    QHash<QString, QString> relations_;
    QVector<SheetRef> sheets_;
    QStringList sharedStrings_;
    QVector<bool> dateStyles_;
    bool date1904_ = false;
};

} // namespace

std::unique_ptr<Workbook> openXlsxWorkbook(const QString &path, const WorkbookLimits &limits)
{
    // Construction does all the reading of workbook-wide parts, so any WorkbookError surfaces from
    // this call.
    return std::make_unique<XlsxWorkbook>(path, limits);
}

} // namespace storeroom
