#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace storeroom {

// One column of a grid as layouts see it.
struct GridColumn {
    QString fieldName;
    QString caption;
    int width = 64;
    bool visible = true;
};

// A saved layout: the shown fields in display order and their widths
// (0 where the file gives none; 64 is the default width).
struct SavedLayout {
    QStringList showFields;
    QStringList widths;
    bool sameAs(const SavedLayout &other) const; // letter case ignored
};

// Grid layouts in "LayoutCfg.ini": section "<collection>.<grid name>" with
// "ShowFields" and "FieldWidth", each entry followed by ",".
class GridLayoutFile {
public:
    static constexpr int kDefaultWidth = 64;

    // Default: "LayoutCfg.ini" in the app home.
    explicit GridLayoutFile(const QString &path = {});
    QString path() const { return path_; }
    bool exists() const;

    static QString sectionName(const QString &collection, const QString &gridName);
    // Splits at sep; pieces trimmed; an empty piece between two separators
    // counts, a separator at the very end gives no empty last piece.
    static QStringList splitList(const QString &text, QChar sep);
    // The grid names of a name list ("a;b;"), one per grid; a missing or
    // empty list falls back to the grids' own names.
    static QStringList gridNames(const QString &names, const QStringList &componentNames);

    // Nothing when the file or the section does not exist or ShowFields is empty.
    std::optional<SavedLayout> read(const QString &collection, const QString &gridName) const;
    void write(const QString &collection, const QString &gridName, const SavedLayout &layout) const;
    // Shown columns of a grid in their order, as saving from the dialog writes them.
    static SavedLayout fromColumns(const QVector<GridColumn> &columns);

    // Applies a layout to columns: a column is visible exactly when its field
    // is listed (any letter case); the listed columns move to the front in
    // the listed order with the listed widths (64 when missing or not a number).
    static void apply(const SavedLayout &layout, QVector<GridColumn> &columns);
    // read + apply; false (columns untouched) when there is nothing saved.
    bool load(const QString &collection, const QString &gridName, QVector<GridColumn> &columns) const;

private:
    QString path_;
};

} // namespace storeroom
