#pragma once

#include <functional>

#include "GridLayout.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTableView>

namespace storeroom {

class DataSet;
class DataSetModel;
class DbGridFooter;

// One column as layouts see it: the same record the layout file and dialog use.
using ColumnLayout = GridColumn;

// What a column's footer cell shows; the numbers are those forms pass.
enum class FooterKind { None = 0, Sum = 1, Count = 3, Caption = 5 };

// The data grid of our forms: a table view over a DataSet with a totals
// footer row, sorting by clicking a title, theme colours, a highlighted
// current line, read-only columns, layouts by field name, and Enter moving
// to the next editable cell.
class TDBGridehEx : public QTableView {
    Q_OBJECT
public:
    explicit TDBGridehEx(QWidget *parent = nullptr);
    ~TDBGridehEx() override;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;
    DataSetModel *dataSetModel() const { return model_; }
    // Column of a field, letter case ignored; -1 when there is none.
    int columnOfField(const QString &field) const;

    // Footer row. Setting any footer shows the row; "合计:" is the caption kind's text.
    void setFooter(const QString &field, FooterKind kind);
    // The text of a Caption footer of the field ("合计:" unless set).
    void setFooterCaption(const QString &field, const QString &text);
    // Fields and kinds pair by position; false (nothing changed) when the counts differ.
    bool setFooters(const QStringList &fields, const QList<FooterKind> &kinds);
    void clearFooters();
    bool hasFooter() const { return !footers_.isEmpty(); }
    QString footerText(const QString &field) const;
    void recalculateFooters();
    void setFooterColors(const QColor &background, const QColor &text);

    // Theme.
    void setTitleColor(const QColor &color);
    // Odd rows (first, third, ...) and even rows.
    void setRowColors(const QColor &odd, const QColor &even);
    void setCurrentLineColor(const QColor &color);
    void setGridLines(bool shown, const QColor &color);
    QColor titleColor() const { return titleColor_; }
    QColor currentLineColor() const { return currentLineColor_; }
    // The background a row is painted with.
    QColor rowColor(int row) const;

    // Columns.
    void setColumnReadOnly(const QString &field, bool readOnly);
    bool isColumnReadOnly(const QString &field) const;
    void setColumnCaption(const QString &field, const QString &caption);
    // Every column in display order.
    QList<ColumnLayout> columnLayout() const;
    QStringList visibleFields() const;
    // Listed columns take the listed visibility, width (when > 0) and caption
    // (when given); the visible ones move to the front in the listed order.
    // Unknown names are skipped; unlisted columns are hidden unless asked.
    void applyColumnLayout(const QList<ColumnLayout> &layout, bool hideUnlisted = true);

    // A drop-down list for a column (the goods list under a goods-code cell):
    // F4 or Alt+Down on the cell, or the arrow in its editor, calls it.
    using DropDown = std::function<void(const QModelIndex &index)>;
    void setDropDown(const QString &field, DropDown open);
    bool hasDropDown(int column) const;
    // Opens the current cell's drop-down; false when its column has none.
    bool openDropDown();
    // From an open editor: the editor closes without writing, then the list opens.
    void dropDownFromEditor(QWidget *editor, const QModelIndex &index);

    // The next cell that users may edit after the current one (row-major), or invalid.
    QModelIndex nextEditableIndex(const QModelIndex &from) const;
    // The first cell of a row users may edit, the entry field's when it is.
    QModelIndex entryIndex(int row) const;

    // Lines that grow from the keyboard: Enter on the last editable cell of
    // the last line, or Down on the last line, calls append (when the line's
    // entry field is filled) and goes to the new line's entry cell.
    using AppendLine = std::function<bool()>;
    void setLineEntry(const QString &entryField, AppendLine append);
    const QString &entryField() const { return entryField_; }
    // The row's entry field holds a value.
    bool lineFilled(int row) const;
    // Puts the focus on a row's entry cell (after a new line, a picker, ...).
    void focusEntry(int row);
    // Moves on from the current cell as Enter does (false when it stayed).
    bool moveToNextCell();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void commitData(QWidget *editor) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DbGridFooter;
    void syncFromDataSet();
    void placeFooter();

    DataSetModel *model_ = nullptr;
    DbGridFooter *footer_ = nullptr;
    QHash<QString, FooterKind> footers_; // lower-case field name
    QHash<QString, QString> footerTexts_;
    QHash<QString, QString> footerCaptions_; // lower-case field name
    QColor footerBackground_;
    QColor footerTextColor_ = QColor(Qt::blue);
    QColor titleColor_;
    QColor oddColor_;
    QColor evenColor_;
    QColor currentLineColor_;
    QHash<QString, bool> readOnlyFields_;  // lower-case field name
    QHash<QString, QString> captions_;     // lower-case field name
    QHash<QString, DropDown> dropDowns_;   // lower-case field name
    void applyColumnSettings();
    bool syncing_ = false;
    // Columns are sized to their contents once, unless a saved layout sized them.
    bool widthsSettled_ = false;
    QSet<int> fixedWidths_; // columns a layout gave a width
    void settleColumnWidths();
    void fitFooterWidths();
    // Footer sums follow the rows shown (a filter hides rows).
    bool footerRecalcQueued_ = false;
    void queueFooterRecalc();
    bool appendFromKeyboard();
    QString entryField_;
    AppendLine appendLine_;
    bool clickOnCurrent_ = false;
    bool lastCommitRefused_ = false;
};

} // namespace storeroom
