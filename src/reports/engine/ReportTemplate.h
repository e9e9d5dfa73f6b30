#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

namespace storeroom {

// A report template: pages and bands measured in millimetres, stored as
// versioned JSON ("Reports/<id>.json"). Text cells hold literal text with
// bracketed expressions: [fradsdetail.Qty], [SUM(fradsdetail.Amount)],
// [COUNT(fradsdetail)], [CMPNAME], [PAGE], [PAGES], [LINE], [DATE].
struct ReportCell {
    enum class Kind { Text, Line, Box, Image };
    Kind kind = Kind::Text;
    double x = 0, y = 0, w = 30, h = 6; // mm, relative to the band
    QString text;
    QString format;      // numbers "0.00", "#,##0.00"; dates "yyyy-MM-dd"
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double fontSize = 0; // points; 0: the template's size
    bool bold = false;
    bool frame = false;  // thin box around a text cell
    bool wrap = false;
    QByteArray image;    // PNG bytes of an image cell

    bool operator==(const ReportCell &other) const;
};

struct ReportBand {
    // Title once at the top; page header/footer on every page; master once per
    // record of its data set; column header above its detail, repeated on
    // every page the detail runs over; group header/footer around rows of
    // equal "group" value; summary once at the end; table: the columns of
    // the data set laid out at print time (any grid).
    enum class Kind { Title, PageHeader, Master, ColumnHeader, Detail, GroupHeader, GroupFooter, Summary, PageFooter, Table };
    Kind kind = Kind::Detail;
    double height = 8;   // mm
    QString dataSet;     // report data set name, e.g. "fradsdetail"
    QString group;       // group bands: the field whose change starts a group
    QVector<ReportCell> cells;

    bool operator==(const ReportBand &other) const;
    static QString kindName(Kind kind);
};

// What a template may hold: a name is a caption, a cell a line or a short
// paragraph; anything longer is a damaged or hostile file, not a design.
constexpr int kMaxReportNameLength = 100;
constexpr int kMaxReportCellTextLength = 4000;
constexpr qint64 kMaxReportFileBytes = 16ll * 1024 * 1024;

struct ReportTemplate {
    static constexpr int kVersion = 1;
    QString name;
    double pageWidth = 210, pageHeight = 297; // mm, portrait
    bool landscape = false;
    bool autoOrientation = false; // landscape when a table band is too wide
    double marginLeft = 12, marginTop = 10, marginRight = 12, marginBottom = 10;
    QString fontFamily = QStringLiteral("Noto Sans CJK SC");
    double fontSize = 10;
    QVector<ReportBand> bands;

    bool operator==(const ReportTemplate &other) const;

    QJsonObject toJson() const;
    QByteArray toBytes() const;
    // Throws StoreroomError with a Chinese message for a file that is not a
    // template of ours or of a newer version.
    static ReportTemplate fromJson(const QJsonObject &json);
    static ReportTemplate fromBytes(const QByteArray &bytes);
    static ReportTemplate load(const QString &path);
    void save(const QString &path) const;

    double printableWidth() const;
    double pageWidthMm() const { return landscape ? pageHeight : pageWidth; }
    double pageHeightMm() const { return landscape ? pageWidth : pageHeight; }
    const ReportBand *band(ReportBand::Kind kind) const;
};

} // namespace storeroom
