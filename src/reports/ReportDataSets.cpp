/*
 * Turns data sets into the renderer's input tables. Columns come from the grid that shows the data
 * set in its owning window when one is found, otherwise straight from the fields; every row is
 * then copied in the same column order, with Decimal values turned into text. rangeOf then sets
 * the current, first and last row from the job's range and the table's name. reportInputOf does
 * this for each non-null data set and adds the title and variable lines.
 */
#include "ReportDataSets.h"

#include "DataSet.h"
#include "DbGridEhEx.h"
#include "Decimal.h"

#include <QWidget>

namespace storeroom {
namespace {

// 25.4 mm per inch over 96 pixels per inch: one grid pixel is about 0.265 mm, so the 64-pixel
// default width is about 16.9 mm.
constexpr double kMmPerPixel = 25.4 / 96.0;

// Searches only the children of the data set's parent widget; returns null when that parent is not
// a widget or no grid there shows this data set.
TDBGridehEx *gridOf(const DataSet &dataSet)
{
    auto *owner = qobject_cast<QWidget *>(dataSet.parent());
    if (!owner) return nullptr;
    for (TDBGridehEx *grid : owner->findChildren<TDBGridehEx *>())
        if (grid->dataSet() == &dataSet) return grid;
    return nullptr;
}

// Decimal values are passed on as their text; every other value is passed through unchanged.
QVariant printable(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>()) return value.value<Decimal>().toString();
    return value;
}

// Names arrive with the "fr" prefix and are compared in lower case, so a data set named AdsMaster
// matches "fradsmaster". The head always gets its current row only; current-only applies to every
// other set except the lines and sets tagged 100, which always get first 0 and last -1. Otherwise,
// for example, FromCurrent at row 4 with GivenRows 3 gives rows 4 to 6, and ToCurrent never sets
// last below first.
void rangeOf(const DataSet &dataSet, const ReportJob &job, ReportTable &t)
{
    const QString name = t.name.toLower();
    // A data set with no current row (below 0) is treated as positioned on row 0.
    const int current = qMax(0, dataSet.currentRow());
    t.current = current;
    if (name == QLatin1String("fradsmaster") || (job.currentOnly && name != QLatin1String("fradsdetail")
                                                 && dataSet.property("tag").toInt() != 100)) {
        t.first = t.last = current;
        return;
    }
    if (name == QLatin1String("fradsdetail") || dataSet.property("tag").toInt() == 100) {
        t.first = 0;
        t.last = -1;
        return;
    }
    t.first = job.rangeStart == ReportJob::FromCurrent ? current : 0;
    switch (job.rangeEnd) {
    case ReportJob::ToCurrent: t.last = qMax(t.first, current); break;
    case ReportJob::GivenRows: t.last = t.first + qMax(0, job.rowCount) - 1; break;
    default: t.last = -1; break;
    }
    if (job.rangeEnd == ReportJob::GivenRows && job.rowCount <= 0) t.last = t.first - 1; // nothing
}

} // namespace

ReportTable reportTableOf(const DataSet &dataSet, const ReportJob &job)
{
    ReportTable t;
    t.name = QStringLiteral("fr") + dataSet.objectName();
    QVector<int> order;
    QHash<int, GridColumn> shown;
    if (TDBGridehEx *grid = gridOf(dataSet)) {
        for (const GridColumn &c : grid->columnLayout()) {
            const int i = dataSet.fieldIndex(c.fieldName);
            // Grid columns whose field no longer exists are skipped, and repeats too, so each
            // field appears once.
            if (i < 0 || order.contains(i)) continue;
            order << i;
            shown.insert(i, c);
        }
        // Fields the grid does not show are appended after the grid's columns; they are not in
        // shown, so they come out invisible.
        for (int i = 0; i < dataSet.fieldCount(); ++i)
            if (!order.contains(i)) order << i;
        for (int i : std::as_const(order)) {
            const DataSetField &f = dataSet.field(i);
            ReportColumn col;
            col.name = f.name;
            const auto it = shown.constFind(i);
            col.visible = it != shown.cend() && it->visible;
            col.caption = it != shown.cend() && !it->caption.isEmpty() ? it->caption : f.label();
            // Columns are at least 10 mm wide; a 40-pixel grid column (about 10.6 mm) just clears
            // it.
            col.widthMm = qMax(10.0, (it != shown.cend() ? it->width : 64) * kMmPerPixel);
            col.numeric = f.type == FieldType::Decimal || f.type == FieldType::Integer;
            col.decimals = f.type == FieldType::Decimal ? f.shownDecimals() : -1;
            const QString footer = grid->footerText(f.name);
            // A footer of exactly "合计:" becomes the caption cell; any other footer text means a
            // sum for numeric columns and a count for the rest.
            if (footer == QLatin1String("合计:")) col.footer = ReportColumn::Footer::Caption;
            else if (!footer.isEmpty()) col.footer = col.numeric ? ReportColumn::Footer::Sum : ReportColumn::Footer::Count;
            t.columns << col;
        }
    } else {
        for (int i = 0; i < dataSet.fieldCount(); ++i) {
            const DataSetField &f = dataSet.field(i);
            order << i;
            ReportColumn col;
            col.name = f.name;
            col.caption = f.label();
            col.numeric = f.type == FieldType::Decimal || f.type == FieldType::Integer;
            col.decimals = f.type == FieldType::Decimal ? f.shownDecimals() : -1;
            // Without a grid, every field is visible by default, with 30 mm for text and 22 mm for
            // everything else.
            col.widthMm = f.type == FieldType::Text ? 30 : 22;
            t.columns << col;
        }
    }
    for (int r = 0; r < dataSet.rowCount(); ++r) {
        QVector<QVariant> row;
        row.reserve(order.size());
        // Values follow order, so row cells line up with t.columns.
        for (int i : std::as_const(order)) row << printable(dataSet.valueAt(r, i));
        t.rows << row;
    }
    rangeOf(dataSet, job, t);
    return t;
}

ReportInput reportInputOf(const QList<DataSet *> &dataSets, const ReportJob &job, const QStringList &variables,
                          const QString &title)
{
    ReportInput input;
    input.title = title;
    // Null entries in the list are skipped, so tables come out in list order without gaps.
    for (const DataSet *d : dataSets)
        if (d) input.tables << reportTableOf(*d, job);
    input.addVariableLines(variables);
    return input;
}

} // namespace storeroom
