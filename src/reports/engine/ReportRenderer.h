#pragma once

#include "ReportData.h"
#include "ReportTemplate.h"

#include <QPageLayout>
#include <QRectF>

class QPagedPaintDevice;
class QPainter;

namespace storeroom {

// Lays a template out over pages for the given data and paints the pages on
// any paged device (PDF writer, printer, preview). Layout happens once, in
// the constructor; page numbers are filled in when a page is painted, so
// "第 n 页 / 共 m 页" is known on every page.
class ReportRenderer {
public:
    ReportRenderer(const ReportTemplate &report, const ReportInput &input);

    int pageCount() const { return pages_.size(); }
    QPageLayout pageLayout() const;
    // The template as laid out (table bands expanded into columns).
    const ReportTemplate &laidOutTemplate() const { return tpl_; }
    // All text of a page as painted, one item per line (tests, previews).
    QStringList pageText(int page) const;

    // Paints one page with its top-left corner at the painter's origin.
    void paintPage(QPainter &painter, int page, double dotsPerMm) const;
    // Paints every page (or from … to, 1-based) on the device, starting with its current page.
    void render(QPagedPaintDevice &device, int fromPage = 0, int toPage = 0) const;
    // Writes a PDF file with the Chinese fonts embedded.
    void writePdf(const QString &path) const;
    QByteArray pdfBytes() const;

    // A value as a report cell shows it: numbers by format ("0.00",
    // "#,##0.00") or decimals, dates by format (default yyyy-MM-dd).
    static QString formatValue(const QVariant &value, const QString &format, int decimals = -1);

private:
    struct Item {
        ReportCell cell; // position absolute on the page, in mm
        QString text;    // resolved, except [PAGE] and [PAGES]
    };
    struct Page {
        QVector<Item> items;
    };
    struct Context;

    void expandTables(const ReportInput &input);
    void layout();
    void layoutDetail(const ReportBand &detail, Context &ctx);
    void placeBand(const ReportBand &band, Context &ctx);
    void startPage(Context &ctx);
    void finishPage(Context &ctx);
    QString resolve(const QString &text, const QString &format, const ReportBand &band, const Context &ctx) const;
    QString evaluate(const QString &expr, const QString &format, const ReportBand &band, const Context &ctx) const;

    ReportTemplate tpl_;
    ReportInput input_;
    QVector<Page> pages_;
};

// Qt writes a reverse character map that names CJK radicals (and a tab for
// the blank) where the text had the ordinary ideographs, so text copied or
// extracted from the PDF reads wrong. This puts the ordinary characters back;
// every replacement has the same length, so offsets stay valid.
QByteArray repairPdfTextMap(const QByteArray &pdf);

} // namespace storeroom
