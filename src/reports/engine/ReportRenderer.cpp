/*
 * Lays out a report template against its data once, in the constructor, into pages of positioned
 * items, then paints those pages on any paged device or into PDF bytes. expandTables first
 * replaces each table band with generated column header, detail and optional summary bands. layout
 * then walks master rows, detail rows and groups, with placeBand breaking pages and startPage and
 * finishPage adding title, page header, repeated column header and page footer. Bracketed
 * expressions are resolved during layout, except [PAGE] and [PAGES], which wait for painting when
 * the page count is known. Finished PDFs have their font text maps rewritten so radicals extract
 * as ordinary characters.
 */
#include "ReportRenderer.h"

#include "Database.h"
#include "Decimal.h"

#include <QBuffer>
#include <QDate>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "Errors.h"

namespace storeroom {

// Layout state passed between band placements: y is the next free position from the page top in
// mm, and bottom is the lowest position a band may reach before the page turns.
struct ReportRenderer::Context {
    double y = 0;
    double bottom = 0;
    // Expressions read field values from the row recorded here for their table.
    QHash<QString, int> active; // lower-case table name -> row being printed
    // The column header to repeat at the top of each new page while its detail band is being laid
    // out.
    const ReportBand *repeatHeader = nullptr;
    QString groupTable;         // lower-case; rows groupBegin … groupEnd-1 form the open group
    int groupBegin = -1;
    int groupEnd = -1;
};

namespace {

const QString kPageToken = QStringLiteral("[PAGE]");
const QString kPagesToken = QStringLiteral("[PAGES]");

// Formats starting with 0 or #, such as '0.00' or '#,0.00', are number patterns.
bool looksLikeNumberFormat(const QString &format)
{
    return !format.isEmpty() && (format.startsWith(u'0') || format.startsWith(u'#'));
}

// Inserts thousands separators into a plain decimal string, so '-1234567.89' becomes
// '-1,234,567.89'. The sign is removed first, so no comma can fall between it and the digits.
QString grouped(const QString &number)
{
    const int dot = number.indexOf(u'.');
    QString whole = dot < 0 ? number : number.left(dot);
    const QString rest = dot < 0 ? QString() : number.mid(dot);
    const bool negative = whole.startsWith(u'-');
    if (negative) whole.remove(0, 1);
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

// Accepts Decimal, integer and double values, and strings that parse as a Decimal after trimming.
// Anything else, including bools and dates, does not count as a number.
bool numberText(const QVariant &value, Decimal &out)
{
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        out = value.value<Decimal>();
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: out = Decimal::fromVariant(value); return true;
    case QMetaType::QString: {
        bool ok = false;
        out = Decimal::fromString(value.toString().trimmed(), &ok);
        return ok;
    }
    default: return false;
    }
}

QFont cellFont(const ReportTemplate &tpl, const ReportCell &cell)
{
    QFont font(tpl.fontFamily);
    // A cell font size of 0 or less falls back to the template's size.
    font.setPointSizeF(cell.fontSize > 0 ? cell.fontSize : tpl.fontSize);
    font.setBold(cell.bold);
    // Plain character-to-glyph mapping keeps digits extractable from PDFs.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

// expandTables must rewrite the template's bands, and possibly its orientation, before layout
// reads them.
ReportRenderer::ReportRenderer(const ReportTemplate &report, const ReportInput &input) : tpl_(report), input_(input)
{
    expandTables(input);
    layout();
}

QString ReportRenderer::formatValue(const QVariant &value, const QString &format, int decimals)
{
    // A null value prints empty. Date and datetime values, or any format containing yy, HH or hh,
    // take the date path, and a value that does not convert falls back to its plain text.
    if (value.isNull()) return {};
    const int type = value.typeId();
    const bool dateFormat = format.contains(QLatin1String("yy")) || format.contains(QLatin1String("HH"))
                            || format.contains(QLatin1String("hh"));
    if (type == QMetaType::QDateTime || type == QMetaType::QDate || dateFormat) {
        const QDateTime dt = type == QMetaType::QDate ? value.toDate().startOfDay() : variantToDateTime(value);
        if (dt.isValid()) return dt.toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
        return value.toString();
    }
    if (type == QMetaType::Bool) return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    Decimal number;
    // A Decimal with no format and no decimals keeps its stored scale.
    if (value.metaType() == QMetaType::fromType<Decimal>() && format.isEmpty() && decimals < 0)
        return value.value<Decimal>().toString();
    // The number of places is the count of characters after the format's '.', so '#,0.00' gives 2
    // and 1234.5 prints as '1,234.50'. Any comma in the format turns grouping on.
    if (looksLikeNumberFormat(format) && numberText(value, number)) {
        const int dot = format.indexOf(u'.');
        const int places = dot < 0 ? 0 : int(format.size() - dot - 1);
        const QString text = number.rounded(places).toString(places);
        return format.contains(u',') ? grouped(text) : text;
    }
    // Without a number format, a column's decimals (0 or more) still round the value; 2 turns
    // 3.14159 into '3.14'.
    if (decimals >= 0 && numberText(value, number)) return number.rounded(decimals).toString(decimals);
    return value.toString();
}

// ---- table bands ---------------------------------------------------------------

// A table band prints the visible columns of its data set in the order given,
// with captions above and the footer totals below; too wide for the page it
// turns the page (when the template allows) and then narrows every column.
void ReportRenderer::expandTables(const ReportInput &input)
{
    QVector<ReportBand> bands;
    for (const ReportBand &band : std::as_const(tpl_.bands)) {
        if (band.kind != ReportBand::Kind::Table) {
            bands << band;
            continue;
        }
        // A table band with no data set name uses the first input table; a named set that is
        // missing drops the band entirely.
        const ReportTable *table = band.dataSet.isEmpty() ? (input.tables.isEmpty() ? nullptr : &input.tables.first())
                                                          : input.table(band.dataSet);
        if (!table) continue;
        QVector<int> shown;
        double natural = 0;
        for (int i = 0; i < table->columns.size(); ++i)
            if (table->columns[i].visible) {
                shown << i;
                natural += table->columns[i].widthMm;
            }
        // Each table band decides orientation again, so with several table bands the last one
        // wins. The width test uses the page width less both side margins.
        if (tpl_.autoOrientation) tpl_.landscape = natural > tpl_.pageWidth - tpl_.marginLeft - tpl_.marginRight;
        // Columns shrink by one common factor only when they exceed the printable width; 300 mm of
        // columns on a 200 mm width are scaled by 2/3.
        const double scale = natural > tpl_.printableWidth() ? tpl_.printableWidth() / natural : 1.0;
        // A band height of 0 or less gives 7 to the header, detail and footer alike.
        const double h = band.height > 0 ? band.height : 7;
        ReportBand header{ReportBand::Kind::ColumnHeader, h, table->name, {}, {}};
        ReportBand detail{ReportBand::Kind::Detail, h, table->name, {}, {}};
        ReportBand footer{ReportBand::Kind::Summary, h, table->name, {}, {}};
        bool anyFooter = false;
        double x = 0;
        for (int i : std::as_const(shown)) {
            const ReportColumn &col = table->columns[i];
            const double w = col.widthMm * scale;
            const Qt::Alignment align = (col.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            // A column's caption, value cell and total are built from the same x and w locals, so
            // they line up one above another.
            ReportCell cap{ReportCell::Kind::Text, x, 0, w, h, col.label(), {}, Qt::AlignCenter, 0, true, true, false, {}};
            // The value cell holds the expression [table.column], which evaluate resolves against
            // each row as it is placed.
            ReportCell cell{ReportCell::Kind::Text, x, 0, w, h, u'[' + table->name + u'.' + col.name + u']', {}, align,
                            0, false, true, false, {}};
            // Fixed decimals become a number format; 3 gives '0.000', so formatValue rounds to
            // three places.
            if (col.numeric && col.decimals >= 0)
                cell.format = col.decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(col.decimals, u'0');
            // The total copies the value cell's layout, alignment and format, so a sum prints with
            // the same decimals as its column.
            ReportCell total = cell;
            total.text.clear();
            switch (col.footer) {
            case ReportColumn::Footer::Sum: total.text = QStringLiteral("[SUM(%1.%2)]").arg(table->name, col.name); break;
            case ReportColumn::Footer::Count: total.text = QStringLiteral("[COUNT(%1)]").arg(table->name); break;
            case ReportColumn::Footer::Caption: total.text = QStringLiteral("合计:"); break;
            case ReportColumn::Footer::None: break;
            }
            anyFooter = anyFooter || col.footer != ReportColumn::Footer::None;
            header.cells << cap;
            detail.cells << cell;
            footer.cells << total;
            x += w;
        }
        bands << header << detail;
        // The summary band is added only when some visible column has a footer.
        if (anyFooter) bands << footer;
    }
    // Other bands keep their order, and each table band is replaced in place by the bands
    // generated for it.
    tpl_.bands = bands;
}

// ---- layout --------------------------------------------------------------------

void ReportRenderer::layout()
{
    Context ctx;
    // Every table starts on its first printed row, so fields placed outside any row loop still
    // read a row.
    for (const ReportTable &t : std::as_const(input_.tables)) ctx.active.insert(t.name.toLower(), t.rangeBegin());
    startPage(ctx);
    // With a master band, each of its set's printed rows places the master band and then all
    // detail bands, so details repeat per master row. A master with no matching table prints once.
    const ReportBand *master = tpl_.band(ReportBand::Kind::Master);
    auto details = [&] {
        for (const ReportBand &b : std::as_const(tpl_.bands))
            if (b.kind == ReportBand::Kind::Detail) layoutDetail(b, ctx);
    };
    if (master) {
        const ReportTable *table = input_.table(master->dataSet);
        const int begin = table ? table->rangeBegin() : 0;
        const int end = table ? table->rangeEnd() : 1;
        for (int r = begin; r < end; ++r) {
            ctx.active.insert(master->dataSet.toLower(), r);
            placeBand(*master, ctx);
            details();
        }
    } else {
        details();
    }
    // The summary is placed once after everything else, and finishPage then adds the last page's
    // footer.
    if (const ReportBand *summary = tpl_.band(ReportBand::Kind::Summary)) placeBand(*summary, ctx);
    finishPage(ctx);
}

void ReportRenderer::layoutDetail(const ReportBand &detail, Context &ctx)
{
    // Only the first column header, group header and group footer with the same data set are used.
    const QString key = detail.dataSet.toLower();
    const ReportBand *header = nullptr, *groupHeader = nullptr, *groupFooter = nullptr;
    for (const ReportBand &b : std::as_const(tpl_.bands)) {
        if (b.dataSet.compare(detail.dataSet, Qt::CaseInsensitive) != 0) continue;
        if (b.kind == ReportBand::Kind::ColumnHeader && !header) header = &b;
        if (b.kind == ReportBand::Kind::GroupHeader && !groupHeader) groupHeader = &b;
        if (b.kind == ReportBand::Kind::GroupFooter && !groupFooter) groupFooter = &b;
    }
    if (header) placeBand(*header, ctx);
    // Set after the header is placed, so startPage repeats it on every page this detail band
    // breaks onto; it is cleared again when the band ends.
    ctx.repeatHeader = header;
    const ReportTable *table = input_.table(detail.dataSet);
    if (!table) {
        ctx.repeatHeader = nullptr;
        return;
    }
    // The group field comes from the group header, or else from the group footer; a field the
    // table lacks turns grouping off.
    const QString groupField = groupHeader ? groupHeader->group : groupFooter ? groupFooter->group : QString();
    const int groupCol = groupField.isEmpty() ? -1 : table->column(groupField);
    ctx.groupTable = key;
    // Closes the open group that ends before row end. The footer is placed with the group's last
    // row active, so its fields show that row, and groupBegin and groupEnd limit its SUM and COUNT
    // to the group.
    auto closeGroup = [&](int end) {
        if (ctx.groupBegin < 0) return;
        ctx.groupEnd = end;
        if (groupFooter) {
            ctx.active.insert(key, end - 1);
            placeBand(*groupFooter, ctx);
        }
        ctx.groupBegin = ctx.groupEnd = -1;
    };
    QVariant previous;
    for (int r = table->rangeBegin(); r < table->rangeEnd(); ++r) {
        ctx.active.insert(key, r);
        if (groupCol >= 0) {
            const QVariant value = table->value(r, groupCol);
            // A group opens on the first row and whenever the field value changes: values A, A, B
            // give groups of rows 0–1 and row 2. Equal values that are not adjacent open separate
            // groups.
            if (ctx.groupBegin < 0 || value != previous) {
                closeGroup(r);
                // closeGroup left the previous group's last row active, so the current row is
                // restored here.
                ctx.active.insert(key, r);
                ctx.groupBegin = r;
                // A provisional end; closeGroup sets the real one before any group footer reads
                // it.
                ctx.groupEnd = table->rangeEnd();
                previous = value;
                if (groupHeader) {
                    // Keep a group header together with its first line.
                    if (ctx.y + groupHeader->height + detail.height > ctx.bottom) {
                        finishPage(ctx);
                        startPage(ctx);
                    }
                    placeBand(*groupHeader, ctx);
                }
            }
        }
        placeBand(detail, ctx);
    }
    if (groupCol >= 0) closeGroup(table->rangeEnd());
    ctx.groupTable.clear();
    ctx.repeatHeader = nullptr;
}

void ReportRenderer::placeBand(const ReportBand &band, Context &ctx)
{
    // A band that does not fit breaks the page unless the page is still empty at the top margin,
    // so a band taller than a page is placed anyway instead of breaking again and again. The 1e-6
    // absorbs rounding.
    if (ctx.y + band.height > ctx.bottom + 1e-6 && ctx.y > tpl_.marginTop + 1e-6) {
        finishPage(ctx);
        startPage(ctx);
    }
    Page &page = pages_.last();
    for (const ReportCell &cell : band.cells) {
        Item item{cell, {}};
        // Each item copies its cell with coordinates shifted by marginLeft and ctx.y; paintPage
        // later scales them by dotsPerMm.
        item.cell.x = tpl_.marginLeft + cell.x;
        item.cell.y = ctx.y + cell.y;
        // Text is resolved now, while ctx still holds the current rows and group; other cell kinds
        // keep their template data.
        if (cell.kind == ReportCell::Kind::Text) item.text = resolve(cell.text, cell.format, band, ctx);
        page.items << item;
    }
    ctx.y += band.height;
}

void ReportRenderer::startPage(Context &ctx)
{
    pages_.append(Page{});
    ctx.y = tpl_.marginTop;
    const ReportBand *footer = tpl_.band(ReportBand::Kind::PageFooter);
    // Room for the page footer is reserved at the bottom of every page.
    ctx.bottom = tpl_.pageHeightMm() - tpl_.marginBottom - (footer ? footer->height : 0);
    const double top = ctx.bottom; // page-top bands never break the page
    // While the top bands are placed the limit is effectively removed, so they cannot break the
    // page; the real limit is restored afterwards.
    ctx.bottom = 1e9;
    // The title band appears only on the first page.
    if (pages_.size() == 1)
        if (const ReportBand *title = tpl_.band(ReportBand::Kind::Title)) placeBand(*title, ctx);
    if (const ReportBand *header = tpl_.band(ReportBand::Kind::PageHeader)) placeBand(*header, ctx);
    if (ctx.repeatHeader) placeBand(*ctx.repeatHeader, ctx);
    ctx.bottom = top;
}

void ReportRenderer::finishPage(Context &ctx)
{
    const ReportBand *footer = tpl_.band(ReportBand::Kind::PageFooter);
    if (!footer) return;
    const double y = ctx.y;
    const double bottom = ctx.bottom;
    // The footer goes to its reserved position however full the page is; y and bottom are saved
    // and restored so the layout continues where it was.
    ctx.y = tpl_.pageHeightMm() - tpl_.marginBottom - footer->height;
    ctx.bottom = 1e9;
    placeBand(*footer, ctx);
    ctx.y = y;
    ctx.bottom = bottom;
}

// ---- expressions -----------------------------------------------------------------

QString ReportRenderer::resolve(const QString &text, const QString &format, const ReportBand &band, const Context &ctx) const
{
    QString out;
    int pos = 0;
    while (pos < text.size()) {
        // Scans bracketed expressions; from an unmatched '[' onwards the text is copied as is.
        // 'No. [fradsmaster.BillNo] p[PAGE]' resolves the bill number and keeps the page token.
        const int open = text.indexOf(u'[', pos);
        const int close = open < 0 ? -1 : text.indexOf(u']', open + 1);
        if (open < 0 || close < 0) {
            out += text.mid(pos);
            break;
        }
        out += text.mid(pos, open - pos);
        const QString expr = text.mid(open + 1, close - open - 1).trimmed();
        const QString upper = expr.toUpper();
        // Page tokens are kept upper-cased for paintPage and pageText to fill in, because the page
        // count is known only after layout.
        if (upper == QLatin1String("PAGE") || upper == QLatin1String("PAGES"))
            out += u'[' + upper + u']';
        else
            out += evaluate(expr, format, band, ctx);
        pos = close + 1;
    }
    return out;
}

QString ReportRenderer::evaluate(const QString &expr, const QString &format, const ReportBand &band, const Context &ctx) const
{
    const QString upper = expr.toUpper();
    // DATE and TIME read the clock at layout time, and TIME ignores the cell format.
    if (upper == QLatin1String("DATE")) return QDate::currentDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    if (upper == QLatin1String("TIME")) return QTime::currentTime().toString(QStringLiteral("HH:mm"));
    // LINE is the 1-based position of the active row within the printed range: active row 7 with
    // rangeBegin 5 gives 3.
    if (upper == QLatin1String("LINE")) {
        const ReportTable *t = input_.table(band.dataSet);
        return t ? QString::number(ctx.active.value(band.dataSet.toLower()) - t->rangeBegin() + 1) : QString();
    }
    // "data set.field" or "field" of the band's own data set.
    auto split = [&](const QString &ref, const ReportTable *&table, int &col) {
        const int dot = ref.indexOf(u'.');
        table = dot > 0 ? input_.table(ref.left(dot).trimmed()) : input_.table(band.dataSet);
        col = table ? table->column(dot > 0 ? ref.mid(dot + 1).trimmed() : ref) : -1;
        if (dot > 0 && !table) col = -1;
    };
    const int paren = expr.indexOf(u'(');
    // Aggregates take a field reference or a bare table name, as in COUNT(fradsdetail).
    if (paren > 0 && expr.endsWith(u')')) {
        const QString function = upper.left(paren).trimmed();
        const QString arg = expr.mid(paren + 1, expr.size() - paren - 2).trimmed();
        const ReportTable *table = nullptr;
        int col = -1;
        split(arg, table, col);
        if (!table) table = input_.table(arg);
        if (!table) return {};
        int begin = table->rangeBegin(), end = table->rangeEnd();
        // In a group footer of the grouped table, aggregates cover only the open group's rows.
        if (ctx.groupBegin >= 0 && table->name.toLower() == ctx.groupTable && band.kind == ReportBand::Kind::GroupFooter) {
            begin = ctx.groupBegin;
            end = ctx.groupEnd;
        }
        if (function == QLatin1String("COUNT")) return QString::number(end - begin);
        // SUM adds only the values that count as numbers, skipping text and nulls, and formats the
        // total with the column's decimals.
        if (function == QLatin1String("SUM") && col >= 0) {
            Decimal sum;
            for (int r = begin; r < end; ++r) {
                Decimal v;
                if (numberText(table->value(r, col), v)) sum = sum + v;
            }
            return formatValue(sum.toVariant(), format, table->columns[col].decimals);
        }
        return {};
    }
    const ReportTable *table = nullptr;
    int col = -1;
    split(expr, table, col);
    // A plain field reads its table's active row, or the first printed row when the table has no
    // active entry.
    if (table && col >= 0)
        return formatValue(table->value(ctx.active.value(table->name.toLower(), table->rangeBegin()), col), format,
                           table->columns[col].decimals);
    // Names that are neither fields nor functions fall back to report variables and then to TITLE;
    // anything else prints empty.
    if (input_.hasVariable(expr)) return input_.variable(expr);
    if (upper == QLatin1String("TITLE")) return input_.title;
    return {};
}

// ---- painting --------------------------------------------------------------------

QPageLayout ReportRenderer::pageLayout() const
{
    // The page size comes from the template in mm with zero margins, since item positions already
    // include the template margins.
    return QPageLayout(QPageSize(QSizeF(tpl_.pageWidth, tpl_.pageHeight), QPageSize::Millimeter),
                       tpl_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QStringList ReportRenderer::pageText(int page) const
{
    QStringList lines;
    if (page < 0 || page >= pages_.size()) return lines;
    // Collects the non-empty texts of one page in placement order, with the page tokens filled in.
    for (const Item &item : pages_[page].items)
        if (item.cell.kind == ReportCell::Kind::Text && !item.text.isEmpty()) {
            QString text = item.text;
            text.replace(kPageToken, QString::number(page + 1)).replace(kPagesToken, QString::number(pages_.size()));
            lines << text;
        }
    return lines;
}

void ReportRenderer::paintPage(QPainter &painter, int page, double dotsPerMm) const
{
    if (page < 0 || page >= pages_.size()) return;
    painter.save();
    QPen pen(Qt::black);
    // A 0.2 mm pen, converted to device dots.
    pen.setWidthF(0.2 * dotsPerMm);
    painter.setPen(pen);
    auto rectOf = [dotsPerMm](const ReportCell &c) {
        return QRectF(c.x * dotsPerMm, c.y * dotsPerMm, c.w * dotsPerMm, c.h * dotsPerMm);
    };
    for (const Item &item : pages_[page].items) {
        const ReportCell &c = item.cell;
        const QRectF rect = rectOf(c);
        switch (c.kind) {
        case ReportCell::Kind::Line: painter.drawLine(rect.topLeft(), c.h == 0 ? rect.topRight() : rect.bottomRight()); break;
        case ReportCell::Kind::Box: painter.drawRect(rect); break;
        case ReportCell::Kind::Image: {
            // Image bytes are decoded on every paint, and undecodable data draws nothing.
            const QImage image = QImage::fromData(c.image);
            if (!image.isNull()) painter.drawImage(rect, image);
            break;
        }
        case ReportCell::Kind::Text: {
            if (c.frame) painter.drawRect(rect);
            QString text = item.text;
            text.replace(kPageToken, QString::number(page + 1)).replace(kPagesToken, QString::number(pages_.size()));
            if (text.isEmpty()) break;
            const QFont font = cellFont(tpl_, c);
            painter.setFont(font);
            // A 0.8 mm inset on each side keeps text clear of the frame.
            const QRectF inner = rect.adjusted(0.8 * dotsPerMm, 0, -0.8 * dotsPerMm, 0);
            if (c.wrap) {
                painter.drawText(inner, int(c.align) | Qt::TextWordWrap, text);
            } else {
                const QFontMetricsF metrics(font, painter.device());
                // Text that is not wrapped and is too wide is cut with an ellipsis, measured with
                // the device's own font metrics.
                painter.drawText(inner, int(c.align), metrics.elidedText(text, Qt::ElideRight, inner.width()));
            }
            break;
        }
        }
    }
    painter.restore();
}

void ReportRenderer::render(QPagedPaintDevice &device, int fromPage, int toPage) const
{
    device.setPageLayout(pageLayout());
    // Page numbers are 1-based and 0 means no limit, so 2 to 99 on a 4-page report paints pages
    // 2–4.
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? qMin(toPage, int(pages_.size())) - 1 : int(pages_.size()) - 1;
    QPainter painter(&device);
    // Millimetre positions are scaled by the logical DPI; 300 dpi gives about 11.8 dots per mm.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int p = first; p <= last; ++p) {
        // The device already has its first page, so a new page starts only between pages.
        if (p > first) device.newPage();
        paintPage(painter, p, dotsPerMm);
    }
}

QByteArray ReportRenderer::pdfBytes() const
{
    QByteArray bytes;
    {
        // Scoped so the writer and buffer are done with the bytes before the text map is
        // rewritten.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Storeroom"));
        writer.setTitle(tpl_.name);
        render(writer);
    }
    return repairPdfTextMap(bytes);
}

void ReportRenderer::writePdf(const QString &path) const
{
    const QByteArray bytes = pdfBytes();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StoreroomError(QStringLiteral("PDF文件[%1]写入失败!\r%2").arg(path, file.errorString()));
}

// ---- PDF text map ------------------------------------------------------------------

namespace {

// Radicals of the CJK Radicals Supplement with their ordinary character
// (Unicode's EquivalentUnifiedIdeograph.txt).
const std::pair<char16_t, char16_t> kSupplement[] = {
    {0x2E81, 0x5382}, {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E84, 0x4E59}, {0x2E85, 0x4EBB}, {0x2E86, 0x5182},
    {0x2E87, 0x20628}, {0x2E88, 0x5200}, {0x2E89, 0x5202}, {0x2E8A, 0x535C}, {0x2E8B, 0x353E}, {0x2E8E, 0x5140},
    {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E91, 0x21BC2}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A}, {0x2E94, 0x5F51},
    {0x2E95, 0x2B739}, {0x2E96, 0x5FC4}, {0x2E97, 0x5FC3}, {0x2E98, 0x624C}, {0x2E99, 0x6535}, {0x2E9B, 0x65E1},
    {0x2E9C, 0x65E5}, {0x2E9D, 0x6708}, {0x2E9E, 0x6B7A}, {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35},
    {0x2EA2, 0x6C3A}, {0x2EA3, 0x706C}, {0x2EA6, 0x4E2C}, {0x2EA7, 0x725B}, {0x2EA8, 0x72AD}, {0x2EA9, 0x738B},
    {0x2EAA, 0x24D14}, {0x2EAB, 0x76EE}, {0x2EAC, 0x793A}, {0x2EAD, 0x793B}, {0x2EAE, 0x25AD7}, {0x2EAF, 0x7CF9},
    {0x2EB0, 0x7E9F}, {0x2EB1, 0x7F53}, {0x2EB2, 0x7F52}, {0x2EB3, 0x34C1}, {0x2EB4, 0x5197}, {0x2EB5, 0x2626B},
    {0x2EB6, 0x7F8A}, {0x2EB7, 0x2634C}, {0x2EB8, 0x2634B}, {0x2EB9, 0x8002}, {0x2EBA, 0x8080}, {0x2EBB, 0x807F},
    {0x2EBC, 0x8089}, {0x2EBD, 0x26951}, {0x2EC1, 0x864E}, {0x2EC2, 0x8864}, {0x2EC3, 0x8980}, {0x2EC4, 0x897F},
    {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2}, {0x2EC7, 0x278B2}, {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECA, 0x27FB7},
    {0x2ECB, 0x8F66}, {0x2ECF, 0x9091}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F},
    {0x2ED4, 0x95E8}, {0x2ED5, 0x28E0F}, {0x2ED6, 0x961D}, {0x2ED7, 0x96E8}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6},
    {0x2EDA, 0x9875}, {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDE, 0x2967F}, {0x2EDF, 0x98E0},
    {0x2EE0, 0x9963}, {0x2EE1, 0x29810}, {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C},
    {0x2EE6, 0x9E1F}, {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589},
    {0x2EEC, 0x9F50}, {0x2EED, 0x6B6F}, {0x2EEE, 0x9F7F}, {0x2EEF, 0x7ADC}, {0x2EF0, 0x9F99}, {0x2EF1, 0x9F9C},
    {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F},
};

// Maps one code point of a font's text map. Control codes become a space, Kangxi radicals
// U+2F00–U+2FD5 become their NFKC form, and supplement radicals are looked up in the table. Every
// other code is returned as it came.
char16_t ordinaryCharacter(char16_t code)
{
    if (code < 0x20) return 0x20;
    if (code >= 0x2F00 && code <= 0x2FD5) {
        const QString n = QString(QChar(code)).normalized(QString::NormalizationForm_KC);
        // When NFKC yields more than one UTF-16 unit, the original code is kept.
        return n.size() == 1 ? n.at(0).unicode() : code;
    }
    for (const auto &[radical, character] : kSupplement)
        if (radical == code) return character;
    return code;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Rewrites the destination codes "<XXXX>" of one bfchar or bfrange line.
void repairLine(char *begin, char *end, int sources)
{
    // token counts the <…> groups on the line. The first sources of them are source codes and
    // stay; later four-digit groups are destinations. In '<0003> <XXXX>' with sources 1, only the
    // second group can change.
    int token = 0;
    for (char *p = begin; p < end; ++p) {
        if (*p != '<') continue;
        char *close = p + 1;
        while (close < end && *close != '>') ++close;
        // An unclosed '<' ends work on the line.
        if (close >= end) return;
        if (token++ >= sources && close - p == 5 && isHex(p[1]) && isHex(p[2]) && isHex(p[3]) && isHex(p[4])) {
            const char16_t code = char16_t(QByteArray(p + 1, 4).toUInt(nullptr, 16));
            const char16_t fixed = ordinaryCharacter(code);
            if (fixed != code) {
                // The replacement is again four hex digits written over the old ones, so the PDF's
                // length and byte offsets stay unchanged.
                const QByteArray hex = QByteArray::number(fixed, 16).toUpper().rightJustified(4, '0');
                std::copy(hex.begin(), hex.end(), p + 1);
            }
        }
        p = close;
    }
}

} // namespace

QByteArray repairPdfTextMap(const QByteArray &pdf)
{
    QByteArray out = pdf;
    qsizetype pos = 0;
    // Each begincmap…endcmap section is read line by line: bfchar lines carry one source code
    // before the destination, bfrange lines two.
    while ((pos = out.indexOf("begincmap", pos)) >= 0) {
        const qsizetype end = out.indexOf("endcmap", pos);
        if (end < 0) break;
        int sources = 0; // 1 inside bfchar, 2 inside bfrange
        qsizetype line = pos;
        while (line < end) {
            qsizetype next = out.indexOf('\n', line);
            if (next < 0 || next > end) next = end;
            const QByteArray text = out.mid(line, next - line).trimmed();
            if (text.endsWith("beginbfchar")) sources = 1;
            else if (text.endsWith("beginbfrange")) sources = 2;
            else if (text == "endbfchar" || text == "endbfrange") sources = 0;
            else if (sources > 0) {
                // "<a> <b> <dst>" with a != b counts up from dst: leave it alone.
                const bool counting = sources == 2 && !text.contains('[') && text.left(6) != text.mid(7, 6);
                // Ranges with equal bounds or an array of destinations are rewritten, and bfchar
                // lines always are.
                if (!counting) repairLine(out.data() + line, out.data() + next, sources);
            }
            line = next + 1;
        }
        // Continues after this section, so the text maps of later fonts are repaired too.
        pos = end;
    }
    return out;
}

} // namespace storeroom
