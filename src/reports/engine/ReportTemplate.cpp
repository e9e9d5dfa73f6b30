/*
 * Converts report templates to and from a JSON document and reads and writes them as files. toJson
 * and fromJson are the two directions: bands and cells go through the file-local tables and
 * helpers that map kinds and alignment to names, and every length passes through mm so that a
 * written template reads back equal under the exact comparisons of the operator== methods.
 * fromJson also enforces the format tag, the supported version range and limits on name length,
 * page, font, band height and cell text, throwing StoreroomError on the first breach. load and
 * save add a size limit on reading and a QSaveFile on writing.
 */
#include "ReportTemplate.h"

#include "Errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace storeroom {
namespace {

// Written as "format" by toJson; fromJson rejects any document whose tag differs.
const QString kFormat = QStringLiteral("storeroom-report");

struct KindName {
    ReportBand::Kind kind;
    const char *name;
};
// Both directions of the band kind mapping use this one table; a kind missing from it gets an
// empty name and could not be read back.
const KindName kKinds[] = {
    {ReportBand::Kind::Title, "title"},           {ReportBand::Kind::PageHeader, "pageHeader"},
    {ReportBand::Kind::Master, "master"},         {ReportBand::Kind::ColumnHeader, "columnHeader"},
    {ReportBand::Kind::Detail, "detail"},         {ReportBand::Kind::GroupHeader, "groupHeader"},
    {ReportBand::Kind::GroupFooter, "groupFooter"}, {ReportBand::Kind::Summary, "summary"},
    {ReportBand::Kind::PageFooter, "pageFooter"}, {ReportBand::Kind::Table, "table"},
};

ReportBand::Kind bandKind(const QString &name)
{
    for (const KindName &k : kKinds)
        if (name == QLatin1String(k.name)) return k.kind;
    throw StoreroomError(QStringLiteral("报表模板中有未知的区域类型[%1]!").arg(name));
}

QString alignName(Qt::Alignment align)
{
    // Right wins over center when both bits are set; the vertical part is not stored.
    if (align & Qt::AlignRight) return QStringLiteral("right");
    if (align & Qt::AlignHCenter) return QStringLiteral("center");
    return QStringLiteral("left");
}

Qt::Alignment alignOf(const QString &name)
{
    const Qt::Alignment h = name == QLatin1String("right")    ? Qt::AlignRight
                            : name == QLatin1String("center") ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
    // Vertical centering is added to every alignment read, and any unknown or missing name reads
    // as left.
    return h | Qt::AlignVCenter;
}

const char *cellKindName(ReportCell::Kind kind)
{
    switch (kind) {
    case ReportCell::Kind::Line: return "line";
    case ReportCell::Kind::Box: return "box";
    case ReportCell::Kind::Image: return "image";
    case ReportCell::Kind::Text: break;
    }
    return "text";
}

ReportCell::Kind cellKind(const QString &name)
{
    if (name == QLatin1String("line")) return ReportCell::Kind::Line;
    if (name == QLatin1String("box")) return ReportCell::Kind::Box;
    if (name == QLatin1String("image")) return ReportCell::Kind::Image;
    // A cell without "type" reads as text; cellJson always writes the type.
    if (name.isEmpty() || name == QLatin1String("text")) return ReportCell::Kind::Text;
    throw StoreroomError(QStringLiteral("报表模板中有未知的单元类型[%1]!").arg(name));
}

// Millimetres are kept to 0.1 mm so that a saved template reads back equal.
double mm(double value)
{
    // Example: 12.36 becomes 123.6, rounds to 124 and gives 12.4.
    return qRound(value * 10.0) / 10.0;
}

QJsonObject cellJson(const ReportCell &c)
{
    QJsonObject o{{QStringLiteral("type"), QString::fromLatin1(cellKindName(c.kind))},
                  {QStringLiteral("x"), mm(c.x)},
                  {QStringLiteral("y"), mm(c.y)},
                  {QStringLiteral("w"), mm(c.w)},
                  {QStringLiteral("h"), mm(c.h)}};
    if (!c.text.isEmpty()) o.insert(QStringLiteral("text"), c.text);
    if (!c.format.isEmpty()) o.insert(QStringLiteral("format"), c.format);
    // Only text cells store an alignment; other kinds read back with the left, vertically centered
    // default of alignOf.
    if (c.kind == ReportCell::Kind::Text) o.insert(QStringLiteral("align"), alignName(c.align));
    if (c.fontSize > 0) o.insert(QStringLiteral("fontSize"), c.fontSize);
    if (c.bold) o.insert(QStringLiteral("bold"), true);
    if (c.frame) o.insert(QStringLiteral("frame"), true);
    if (c.wrap) o.insert(QStringLiteral("wrap"), true);
    // The image bytes go into JSON as Base64 text and are decoded again by cellOf.
    if (!c.image.isEmpty()) o.insert(QStringLiteral("image"), QString::fromLatin1(c.image.toBase64()));
    return o;
}

ReportCell cellOf(const QJsonObject &o)
{
    ReportCell c;
    c.kind = cellKind(o.value(QStringLiteral("type")).toString());
    // Values are rounded again on reading, so a hand-edited file with more decimals still compares
    // equal after a save and reload.
    c.x = mm(o.value(QStringLiteral("x")).toDouble());
    c.y = mm(o.value(QStringLiteral("y")).toDouble());
    c.w = mm(o.value(QStringLiteral("w")).toDouble());
    c.h = mm(o.value(QStringLiteral("h")).toDouble());
    c.text = o.value(QStringLiteral("text")).toString();
    c.format = o.value(QStringLiteral("format")).toString();
    c.align = alignOf(o.value(QStringLiteral("align")).toString());
    c.fontSize = o.value(QStringLiteral("fontSize")).toDouble();
    c.bold = o.value(QStringLiteral("bold")).toBool();
    c.frame = o.value(QStringLiteral("frame")).toBool();
    c.wrap = o.value(QStringLiteral("wrap")).toBool();
    c.image = QByteArray::fromBase64(o.value(QStringLiteral("image")).toString().toLatin1());
    return c;
}

} // namespace

bool ReportCell::operator==(const ReportCell &o) const
{
    // Doubles are compared exactly; mm rounding on both read and write is what lets a reloaded
    // template equal the saved one.
    return kind == o.kind && x == o.x && y == o.y && w == o.w && h == o.h && text == o.text && format == o.format
           && align == o.align && fontSize == o.fontSize && bold == o.bold && frame == o.frame && wrap == o.wrap
           && image == o.image;
}

bool ReportBand::operator==(const ReportBand &o) const
{
    return kind == o.kind && height == o.height && dataSet == o.dataSet && group == o.group && cells == o.cells;
}

QString ReportBand::kindName(Kind kind)
{
    for (const KindName &k : kKinds)
        if (k.kind == kind) return QString::fromLatin1(k.name);
    return {};
}

bool ReportTemplate::operator==(const ReportTemplate &o) const
{
    return name == o.name && pageWidth == o.pageWidth && pageHeight == o.pageHeight && landscape == o.landscape
           && autoOrientation == o.autoOrientation && marginLeft == o.marginLeft && marginTop == o.marginTop
           && marginRight == o.marginRight && marginBottom == o.marginBottom && fontFamily == o.fontFamily
           && fontSize == o.fontSize && bands == o.bands;
}

QJsonObject ReportTemplate::toJson() const
{
    QJsonArray bandArray;
    for (const ReportBand &b : bands) {
        QJsonArray cellArray;
        for (const ReportCell &c : b.cells) cellArray << cellJson(c);
        QJsonObject o{{QStringLiteral("type"), ReportBand::kindName(b.kind)}, {QStringLiteral("height"), mm(b.height)}};
        if (!b.dataSet.isEmpty()) o.insert(QStringLiteral("dataset"), b.dataSet);
        if (!b.group.isEmpty()) o.insert(QStringLiteral("group"), b.group);
        o.insert(QStringLiteral("cells"), cellArray);
        bandArray << o;
    }
    // "auto" takes precedence over the landscape flag, which is not written then.
    const QString orientation = autoOrientation ? QStringLiteral("auto")
                                : landscape     ? QStringLiteral("landscape")
                                                : QStringLiteral("portrait");
    return QJsonObject{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("name"), name},
        {QStringLiteral("page"),
         QJsonObject{{QStringLiteral("width"), mm(pageWidth)},
                     {QStringLiteral("height"), mm(pageHeight)},
                     {QStringLiteral("orientation"), orientation},
                     {QStringLiteral("margins"), QJsonArray{mm(marginLeft), mm(marginTop), mm(marginRight), mm(marginBottom)}}}},
        {QStringLiteral("font"), QJsonObject{{QStringLiteral("family"), fontFamily}, {QStringLiteral("size"), fontSize}}},
        {QStringLiteral("bands"), bandArray},
    };
}

QByteArray ReportTemplate::toBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

ReportTemplate ReportTemplate::fromJson(const QJsonObject &json)
{
    if (json.value(QStringLiteral("format")).toString() != kFormat)
        throw StoreroomError(QStringLiteral("不是本系统的报表模板文件!"));
    const int version = json.value(QStringLiteral("version")).toInt();
    // Version 0 also covers a missing or non-numeric "version"; versions above kVersion come from
    // a newer program.
    if (version < 1 || version > kVersion)
        throw StoreroomError(QStringLiteral("报表模板版本[%1]不受支持,请升级程序!").arg(version));
    ReportTemplate t;
    t.name = json.value(QStringLiteral("name")).toString();
    if (t.name.size() > kMaxReportNameLength)
        throw StoreroomError(QStringLiteral("报表模板的名称超过%1个字符!").arg(kMaxReportNameLength));
    const QJsonObject page = json.value(QStringLiteral("page")).toObject();
    // A missing width or height defaults to 210 by 297 mm.
    t.pageWidth = mm(page.value(QStringLiteral("width")).toDouble(210));
    t.pageHeight = mm(page.value(QStringLiteral("height")).toDouble(297));
    const QString orientation = page.value(QStringLiteral("orientation")).toString();
    t.landscape = orientation == QLatin1String("landscape");
    t.autoOrientation = orientation == QLatin1String("auto");
    const QJsonArray margins = page.value(QStringLiteral("margins")).toArray();
    // Margins are taken only as a full set of four; any other array leaves the template's own
    // defaults.
    if (margins.size() == 4) {
        t.marginLeft = mm(margins[0].toDouble());
        t.marginTop = mm(margins[1].toDouble());
        t.marginRight = mm(margins[2].toDouble());
        t.marginBottom = mm(margins[3].toDouble());
    }
    const QJsonObject font = json.value(QStringLiteral("font")).toObject();
    // A missing family or size keeps the value the fresh template already has.
    t.fontFamily = font.value(QStringLiteral("family")).toString(t.fontFamily);
    t.fontSize = font.value(QStringLiteral("size")).toDouble(t.fontSize);
    // Checked after the font is read, so a zero or negative size from the file fails here, as does
    // a page under 50 mm on either side.
    if (t.pageWidth < 50 || t.pageHeight < 50 || t.fontSize <= 0)
        throw StoreroomError(QStringLiteral("报表模板的纸张或字体大小不正确!"));
    for (const QJsonValue &bv : json.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject bo = bv.toObject();
        ReportBand b;
        b.kind = bandKind(bo.value(QStringLiteral("type")).toString());
        b.height = mm(bo.value(QStringLiteral("height")).toDouble());
        b.dataSet = bo.value(QStringLiteral("dataset")).toString();
        b.group = bo.value(QStringLiteral("group")).toString();
        // The band limit is the page height as pageHeightMm reports it for this template's size
        // and orientation.
        if (b.height < 0 || b.height > t.pageHeightMm())
            throw StoreroomError(QStringLiteral("报表模板中区域[%1]的高度不正确!").arg(ReportBand::kindName(b.kind)));
        for (const QJsonValue &cv : bo.value(QStringLiteral("cells")).toArray()) {
            b.cells << cellOf(cv.toObject());
            // Checked as each cell is added, so the first over-long text stops the load.
            if (b.cells.last().text.size() > kMaxReportCellTextLength)
                throw StoreroomError(QStringLiteral("报表模板中有超过%1个字符的文字!").arg(kMaxReportCellTextLength));
        }
        t.bands << b;
    }
    return t;
}

ReportTemplate ReportTemplate::fromBytes(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A parse error and a document that is valid JSON but not an object both land here; the
    // parser's message follows after a carriage return.
    if (!doc.isObject()) throw StoreroomError(QStringLiteral("报表模板文件已损坏!\r") + error.errorString());
    return fromJson(doc.object());
}

ReportTemplate ReportTemplate::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw StoreroomError(QStringLiteral("无法打开报表模板文件[%1]!").arg(path));
    // The size is checked before reading, so an oversized file is never read into memory.
    if (file.size() > kMaxReportFileBytes)
        throw StoreroomError(QStringLiteral("报表模板文件[%1]太大,不是本系统的报表模板!").arg(path));
    return fromBytes(file.readAll());
}

void ReportTemplate::save(const QString &path) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing template intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(toBytes()) < 0 || !file.commit())
        throw StoreroomError(QStringLiteral("保存报表模板[%1]失败!\r%2").arg(path, file.errorString()));
}

double ReportTemplate::printableWidth() const
{
    // The width comes from pageWidthMm, not pageWidth, with both side margins taken off.
    return pageWidthMm() - marginLeft - marginRight;
}

const ReportBand *ReportTemplate::band(ReportBand::Kind kind) const
{
    // The first band of the kind wins; the pointer points into bands and is valid only while bands
    // is not changed.
    for (const ReportBand &b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

} // namespace storeroom
