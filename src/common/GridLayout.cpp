/*
 * Reads and writes per-grid column layouts in an INI file through IniFile, and applies them to a
 * grid's GridColumn list. A layout is stored as two comma-terminated lists, ShowFields and
 * FieldWidth, in a section named after the collection and the grid. read parses the lists with
 * splitList and write produces them with joined. fromColumns captures the shown columns, and load
 * reads a layout and hands it to apply, which sets visibility, order and widths in place.
 */
#include "GridLayout.h"

#include "AppHome.h"
#include "IniFile.h"

#include <QFileInfo>

namespace storeroom {
namespace {
const QString kShowFields = QStringLiteral("ShowFields");
const QString kFieldWidth = QStringLiteral("FieldWidth");

// Every item gets a trailing comma, so ["a","b"] becomes "a,b," and an empty list becomes an empty
// string; splitList drops that final empty piece when reading back.
QString joined(const QStringList &items)
{
    QString out;
    for (const QString &item : items) out += item + u',';
    return out;
}
} // namespace

bool SavedLayout::sameAs(const SavedLayout &other) const
{
    return joined(showFields).compare(joined(other.showFields), Qt::CaseInsensitive) == 0
        && joined(widths).compare(joined(other.widths), Qt::CaseInsensitive) == 0;
}

GridLayoutFile::GridLayoutFile(const QString &path)
    : path_(path.isEmpty() ? AppHome::file(QStringLiteral("LayoutCfg.ini")) : path)
{
}

bool GridLayoutFile::exists() const
{
    return QFileInfo::exists(path_);
}

QString GridLayoutFile::sectionName(const QString &collection, const QString &gridName)
{
    return collection + u'.' + gridName;
}

QStringList GridLayoutFile::splitList(const QString &text, QChar sep)
{
    QStringList pieces = text.split(sep);
    // Example: "a,b," splits to a, b and an empty piece, and because the text ends in the
    // separator the empty last piece is dropped, giving ["a","b"]; "a,,b" keeps its empty middle
    // piece.
    if (!pieces.isEmpty() && pieces.last().trimmed().isEmpty() && text.trimmed().endsWith(sep)) pieces.removeLast();
    // Blank text gives an empty list rather than one empty piece.
    if (pieces.size() == 1 && pieces.first().trimmed().isEmpty()) return {};
    for (QString &p : pieces) p = p.trimmed();
    return pieces;
}

QStringList GridLayoutFile::gridNames(const QString &names, const QStringList &componentNames)
{
    const QStringList given = splitList(names, u';');
    QStringList out;
    for (int i = 0; i < componentNames.size(); ++i)
        out << (names.trimmed().isEmpty() || i >= given.size() ? componentNames[i] : given[i]);
    return out;
}

std::optional<SavedLayout> GridLayoutFile::read(const QString &collection, const QString &gridName) const
{
    if (!exists()) return std::nullopt;
    const IniFile ini(path_);
    const QString section = sectionName(collection, gridName);
    const QString shown = ini.value(section, kShowFields);
    // Without ShowFields there is no layout; FieldWidth may be missing or shorter, and apply then
    // uses kDefaultWidth for those fields.
    if (shown.trimmed().isEmpty()) return std::nullopt;
    SavedLayout layout;
    layout.showFields = splitList(shown, u',');
    layout.widths = splitList(ini.value(section, kFieldWidth), u',');
    return layout;
}

void GridLayoutFile::write(const QString &collection, const QString &gridName, const SavedLayout &layout) const
{
    // Loading the whole file first keeps its other sections and keys when it is saved back.
    IniFile ini(path_);
    const QString section = sectionName(collection, gridName);
    ini.setValue(section, kShowFields, joined(layout.showFields));
    ini.setValue(section, kFieldWidth, joined(layout.widths));
    ini.save();
}

SavedLayout GridLayoutFile::fromColumns(const QVector<GridColumn> &columns)
{
    SavedLayout layout;
    for (const GridColumn &c : columns) {
        if (!c.visible || c.fieldName.isEmpty()) continue;
        layout.showFields << c.fieldName;
        layout.widths << QString::number(c.width);
    }
    return layout;
}

void GridLayoutFile::apply(const SavedLayout &layout, QVector<GridColumn> &columns)
{
    auto positionOf = [&layout](const QString &field) {
        for (int p = 0; p < layout.showFields.size(); ++p)
            if (layout.showFields[p].compare(field, Qt::CaseInsensitive) == 0) return p;
        return -1;
    };
    // position[i] is the index of column i's field in showFields, or -1; when a name is listed
    // twice, the first match counts.
    QVector<int> position(columns.size());
    int visible = 0;
    for (int i = 0; i < columns.size(); ++i) {
        position[i] = columns[i].fieldName.isEmpty() ? -1 : positionOf(columns[i].fieldName);
        columns[i].visible = position[i] >= 0;
        if (columns[i].visible) ++visible;
    }
    // Move the column listed at p to index p; a listed name that matches no
    // column leaves the columns behind it where they were.
    for (int p = 0; p < visible; ++p) {
        // Example: for columns A,B,C with showFields C,A and widths "100","x", C moves from 2 to 0
        // with width 100, giving C,A,B; A, now at 1, stays at 1 and gets 64 because "x" is not a
        // number.
        const int from = position.indexOf(p);
        if (from < 0) continue;
        bool ok = false;
        const int width = layout.widths.value(p).toInt(&ok);
        GridColumn column = columns.takeAt(from);
        // position is kept parallel to columns by removing and inserting at the same indices.
        position.removeAt(from);
        column.width = ok && width > 0 ? width : kDefaultWidth;
        const int to = qMin(p, int(columns.size()));
        columns.insert(to, column);
        position.insert(to, p);
    }
}

bool GridLayoutFile::load(const QString &collection, const QString &gridName, QVector<GridColumn> &columns) const
{
    // An empty grid returns false without reading the file.
    if (columns.isEmpty()) return false;
    const auto layout = read(collection, gridName);
    if (!layout) return false;
    apply(*layout, columns);
    return true;
}

} // namespace storeroom
