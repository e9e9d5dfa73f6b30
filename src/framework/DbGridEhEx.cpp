/*
 * A QTableView shows a DataSet through a DataSetModel, and its current cell and the data set's
 * current row follow each other. syncFromDataSet and currentChanged do this, with syncing_
 * stopping the echo. Footer texts are computed by lower-case field name into footerTexts_ and
 * painted by DbGridFooter, which placeFooter puts in the viewport's bottom margin. Read-only
 * flags, captions and drop-downs are kept by lower-case field name, so applyColumnSettings can
 * push them into each new model after setDataSet or a reset. Key, mouse and editor-closing
 * overrides drive line entry: Enter moves to the next editable cell, and on the last line the
 * appendLine_ callback adds a row.
 */
#include "DbGridEhEx.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "MessageBoxes.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QAction>
#include <QStyle>
#include <QLineEdit>
#include <QMouseEvent>

namespace storeroom {

// The totals row under the cells, aligned with the columns.
class DbGridFooter : public QWidget {
public:
    // A child widget of the grid; as a friend it reads the grid's footer maps and colours
    // directly.
    explicit DbGridFooter(TDBGridehEx *grid) : QWidget(grid), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // An invalid footerBackground_ falls back to the palette's button colour.
        const QColor background = grid_->footerBackground_.isValid() ? grid_->footerBackground_
                                                                      : palette().color(QPalette::Button);
        p.fillRect(rect(), background);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        const DataSet *ds = grid_->dataSet();
        if (!ds) return;
        // X positions come from columnViewportPosition, so moved sections and horizontal scrolling
        // keep the cells under their columns. Columns without a computed text stay blank.
        for (int col = 0; col < ds->fieldCount(); ++col) {
            if (grid_->isColumnHidden(col)) continue;
            const QString key = ds->field(col).name.toLower();
            const auto text = grid_->footerTexts_.constFind(key);
            if (text == grid_->footerTexts_.cend()) continue;
            const QRect cell(grid_->columnViewportPosition(col), 0, grid_->columnWidth(col), height());
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(cell.right(), 0, cell.right(), height());
            p.setPen(grid_->footerTextColor_);
            // Sum and Count footers are right-aligned like numbers; only the Caption kind is
            // left-aligned.
            const bool number = grid_->footers_.value(key) != FooterKind::Caption;
            p.drawText(cell.adjusted(3, 0, -4, 0), Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft),
                       *text);
        }
    }

private:
    TDBGridehEx *grid_;
};

namespace {

bool isDropDownKey(const QKeyEvent *key)
{
    // Alt+Down counts whenever Alt is among the modifiers; F4 is checked by its key alone.
    return key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier);
}

bool isPlainEnter(const QKeyEvent *key)
{
    // Keypad Enter carries KeypadModifier, so that bit is masked off; Shift+Enter or Ctrl+Enter is
    // not plain.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Paints the current line in the highlight colour.
class CurrentLineDelegate : public QStyledItemDelegate {
public:
    explicit CurrentLineDelegate(TDBGridehEx *grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Compared with the current row, not the current cell, so every cell of that line gets the
        // colour; nothing changes while the colour is invalid.
        if (grid_->currentLineColor().isValid() && index.row() == grid_->currentIndex().row())
            option->backgroundBrush = grid_->currentLineColor();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        // Only line-edit editors in a column with a drop-down get the arrow; any other editor is
        // returned unchanged.
        if (!line || !grid_->hasDropDown(index.column())) return editor;
        QAction *arrow = line->addAction(grid_->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
        arrow->setToolTip(QStringLiteral("F4"));
        // A persistent index keeps pointing at the same cell if rows are inserted or removed
        // before the arrow is clicked.
        const QPersistentModelIndex at(index);
        QObject::connect(arrow, &QAction::triggered, line, [grid = grid_, line, at] { grid->dropDownFromEditor(line, at); });
        // The delegate watches the editor's keys so F4 or Alt+Down typed into the editor opens the
        // list.
        line->installEventFilter(const_cast<CurrentLineDelegate *>(this));
        return editor;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *line = qobject_cast<QLineEdit *>(watched);
        if (line && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
            && isDropDownKey(static_cast<QKeyEvent *>(event))) {
            // The editor's own key wins over a window's or the program's shortcut.
            event->accept();
            // Both event types are swallowed so the line edit never sees the key, but only
            // KeyPress opens the list, so one press opens it once.
            if (event->type() == QEvent::KeyPress) grid_->dropDownFromEditor(line, grid_->currentIndex());
            return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    TDBGridehEx *grid_;
};

} // namespace

TDBGridehEx::TDBGridehEx(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new CurrentLineDelegate(this));
    // One cell at a time is selected and current; row highlighting is done by the delegate
    // instead.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setDefaultSectionSize(64);
    verticalHeader()->setDefaultSectionSize(22);
    // A click on the current cell starts editing at once (mouseReleaseEvent):
    // Qt's own delayed start would swallow the first key typed meanwhile.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // The footer stays hidden until a footer kind is set; placeFooter shows it and reserves its
    // height.
    footer_ = new DbGridFooter(this);
    footer_->hide();
    // Resizing or moving a column repaints the footer so its cells stay under the right columns.
    connect(horizontalHeader(), &QHeaderView::sectionResized, footer_, [this] { footer_->update(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, footer_, [this] { footer_->update(); });
    // Hiding a row (a filter) resizes its section: the footer follows the rows shown.
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] { queueFooterRecalc(); });
}

TDBGridehEx::~TDBGridehEx() = default;

void TDBGridehEx::setDataSet(DataSet *dataSet)
{
    DataSetModel *old = model_;
    // The new model is installed before the old one is deleted, so the view never holds a deleted
    // model.
    model_ = dataSet ? new DataSetModel(dataSet, this) : nullptr;
    setModel(model_);
    delete old;
    if (!model_) return;
    connect(model_, &DataSetModel::refused, this, [](const QString &reason) { MsginfoBox(reason); });
    // After a reset the order matters: settings first, then widths and footer texts measured with
    // them, then the current row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnSettings();
        settleColumnWidths();
        recalculateFooters();
        syncFromDataSet();
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { recalculateFooters(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { recalculateFooters(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { recalculateFooters(); });
    // When the data set's own current row moves, the grid's current cell follows.
    connect(dataSet, &DataSet::currentRowChanged, this, [this] { syncFromDataSet(); });
    applyColumnSettings();
    settleColumnWidths();
    recalculateFooters();
    syncFromDataSet();
}

void TDBGridehEx::settleColumnWidths()
{
    // Sized with the font the grid is shown with (styles set it after the data).
    if (!model_ || !isVisible()) return;
    const DataSet *ds = dataSet();
    // Contents sizing happens once, and only when there are rows, so an empty grid does not fix
    // tiny widths. Each column is capped at 280 pixels.
    if (!widthsSettled_ && model_->rowCount() > 0) {
        widthsSettled_ = true;
        for (int col = 0; col < model_->columnCount(); ++col) {
            if (fixedWidths_.contains(col) || isColumnHidden(col)) continue;
            resizeColumnToContents(col);
            if (columnWidth(col) > 280) setColumnWidth(col, 280);
        }
    }
    // Numbers typed later (a quantity of 100, a price of 1234.5) must not show cut off.
    const QFontMetrics metrics(font());
    for (int col = 0; ds && col < ds->fieldCount(); ++col) {
        const DataSetField &f = ds->field(col);
        if (fixedWidths_.contains(col) || isColumnHidden(col) || (f.type != FieldType::Decimal && f.type != FieldType::Integer))
            continue;
        // Sample widths: a Decimal with 2 shown decimals measures "0000000.00", an Integer
        // measures "00000"; 14 pixels of padding are added. Widths only grow here.
        QString sample(f.type == FieldType::Decimal ? 7 : 5, u'0');
        if (f.type == FieldType::Decimal && f.shownDecimals() > 0) sample += u'.' + QString(f.shownDecimals(), u'0');
        const int wanted = metrics.horizontalAdvance(sample) + 14;
        if (columnWidth(col) < wanted) setColumnWidth(col, wanted);
    }
    fitFooterWidths();
}

void TDBGridehEx::fitFooterWidths()
{
    const DataSet *ds = dataSet();
    if (!ds) return;
    const QFontMetrics metrics(font());
    for (auto it = footerTexts_.cbegin(); it != footerTexts_.cend(); ++it) {
        // Footer keys without a field, or whose column is hidden, are skipped. Each column is
        // widened to its text plus 12 pixels when narrower.
        const int col = ds->fieldIndex(it.key());
        if (col < 0 || isColumnHidden(col)) continue;
        const int wanted = metrics.horizontalAdvance(it.value()) + 12;
        if (columnWidth(col) < wanted) setColumnWidth(col, wanted);
    }
}

void TDBGridehEx::queueFooterRecalc()
{
    // A filter hiding many rows emits one resize per row; these are folded into a single
    // recalculation on the next event-loop turn. Nothing is queued without footers.
    if (footerRecalcQueued_ || footers_.isEmpty()) return;
    footerRecalcQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        footerRecalcQueued_ = false;
        recalculateFooters();
    }, Qt::QueuedConnection);
}

void TDBGridehEx::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // Widths are only measured while visible, so the first show settles them.
    settleColumnWidths();
}

void TDBGridehEx::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // A new font changes text widths, so the footer columns are fitted again.
    if (event->type() == QEvent::FontChange && isVisible()) fitFooterWidths();
}

DataSet *TDBGridehEx::dataSet() const
{
    return model_ ? model_->dataSet() : nullptr;
}

int TDBGridehEx::columnOfField(const QString &field) const
{
    return model_ ? model_->columnOfField(field) : -1;
}

void TDBGridehEx::applyColumnSettings()
{
    if (!model_ || !dataSet()) return;
    for (int col = 0; col < dataSet()->fieldCount(); ++col) {
        const QString key = dataSet()->field(col).name.toLower();
        model_->setColumnReadOnly(col, readOnlyFields_.value(key, false));
        // captions_.value gives an empty string for a field without a caption, and that empty
        // caption is still passed to the model.
        model_->setColumnCaption(col, captions_.value(key));
    }
}

void TDBGridehEx::syncFromDataSet()
{
    DataSet *ds = dataSet();
    // syncing_ stops currentChanged from sending this move back to the data set through moveTo.
    if (!ds || syncing_) return;
    syncing_ = true;
    const int row = ds->currentRow();
    if (row >= 0 && currentIndex().row() != row) {
        // The current column is kept. With no current cell, the column shown first is used, or 0
        // when the header has none.
        const int col = currentIndex().isValid() ? currentIndex().column() : qMax(0, horizontalHeader()->logicalIndex(0));
        setCurrentIndex(model_->index(row, col));
    }
    // Repaints so the current-line highlight follows the row.
    viewport()->update();
    syncing_ = false;
}

void TDBGridehEx::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    DataSet *ds = dataSet();
    if (!ds || syncing_ || !current.isValid()) return;
    // The grid only asks the data set to move. When moveTo refuses, the reason is shown unless the
    // data set has shown it already, and the grid's cell goes back to the data set's row under
    // syncing_.
    if (current.row() != ds->currentRow() && !ds->moveTo(current.row())) {
        // The row could not be left (its post was refused): stay on it.
        if (!ds->lastRefusal().isEmpty() && !ds->lastRefusalShown()) MsginfoBox(ds->lastRefusal());
        syncing_ = true;
        setCurrentIndex(model_->index(ds->currentRow(), current.column()));
        syncing_ = false;
    }
    viewport()->update();
}

void TDBGridehEx::setFooter(const QString &field, FooterKind kind)
{
    // The None kind removes the field; keys are stored in lower case so lookups ignore letter
    // case.
    if (kind == FooterKind::None) footers_.remove(field.toLower());
    else footers_.insert(field.toLower(), kind);
    recalculateFooters();
    // updateGeometries runs placeFooter, which shows or hides the row and sets the bottom margin.
    updateGeometries();
}

bool TDBGridehEx::setFooters(const QStringList &fields, const QList<FooterKind> &kinds)
{
    // Mismatched lists change nothing.
    if (fields.size() != kinds.size()) return false;
    for (int i = 0; i < fields.size(); ++i) {
        if (kinds[i] == FooterKind::None) footers_.remove(fields[i].toLower());
        else footers_.insert(fields[i].toLower(), kinds[i]);
    }
    recalculateFooters();
    updateGeometries();
    return true;
}

void TDBGridehEx::clearFooters()
{
    footers_.clear();
    // Captions set with setFooterCaption survive a clear and apply again if a Caption footer is
    // set later.
    footerTexts_.clear();
    updateGeometries();
}

void TDBGridehEx::setFooterCaption(const QString &field, const QString &text)
{
    // Takes effect at the next recalculation; nothing is redrawn here.
    footerCaptions_.insert(field.toLower(), text);
}

QString TDBGridehEx::footerText(const QString &field) const
{
    return footerTexts_.value(field.toLower());
}

void TDBGridehEx::recalculateFooters()
{
    // The texts are rebuilt from nothing on every call, so removed footers disappear.
    footerTexts_.clear();
    const DataSet *ds = dataSet();
    if (!ds) return;
    for (auto it = footers_.cbegin(); it != footers_.cend(); ++it) {
        const int col = ds->fieldIndex(it.key());
        if (col < 0) continue; // a footer for a field the grid does not show
        switch (it.value()) {
        case FooterKind::Caption:
            footerTexts_.insert(it.key(), footerCaptions_.value(it.key(), QStringLiteral("合计:")));
            break;
        case FooterKind::Sum: {
            // Hidden (filtered) rows are left out: rows 10, 2.5 and a hidden 4 give 12.5, written
            // with the field's shown decimals.
            Decimal total;
            for (int row = 0; row < ds->rowCount(); ++row)
                if (!isRowHidden(row)) total += Decimal::fromVariant(ds->valueAt(row, col));
            footerTexts_.insert(it.key(), total.toString(ds->field(col).shownDecimals()));
            break;
        }
        case FooterKind::Count: {
            int count = 0;
            // Count counts non-null values in rows that are shown, not all rows.
            for (int row = 0; row < ds->rowCount(); ++row)
                if (!isRowHidden(row) && !ds->valueAt(row, col).isNull()) ++count;
            footerTexts_.insert(it.key(), QString::number(count));
            break;
        }
        case FooterKind::None:
            break;
        }
    }
    // Columns are widened to fit the new texts only while the grid is shown.
    if (isVisible()) fitFooterWidths();
    if (footer_) footer_->update();
}

void TDBGridehEx::setFooterColors(const QColor &background, const QColor &text)
{
    footerBackground_ = background;
    footerTextColor_ = text;
    footer_->update();
}

void TDBGridehEx::setTitleColor(const QColor &color)
{
    titleColor_ = color;
    // An invalid colour clears the header's style sheet and returns to the style's look.
    horizontalHeader()->setStyleSheet(
        color.isValid() ? QStringLiteral("QHeaderView::section { background-color: %1; }").arg(color.name())
                        : QString());
}

void TDBGridehEx::setRowColors(const QColor &odd, const QColor &even)
{
    oddColor_ = odd;
    evenColor_ = even;
    QPalette p = palette();
    // An invalid colour leaves its palette entry alone; rows alternate only when both colours are
    // valid.
    if (odd.isValid()) p.setColor(QPalette::Base, odd);
    if (even.isValid()) p.setColor(QPalette::AlternateBase, even);
    setPalette(p);
    setAlternatingRowColors(odd.isValid() && even.isValid());
}

void TDBGridehEx::setCurrentLineColor(const QColor &color)
{
    currentLineColor_ = color;
    viewport()->update();
}

void TDBGridehEx::setGridLines(bool shown, const QColor &color)
{
    setShowGrid(shown);
    // This sets the grid's whole style sheet; an invalid colour leaves the style sheet as it was.
    if (color.isValid())
        setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(color.name()));
}

QColor TDBGridehEx::rowColor(int row) const
{
    // The current line wins, then the alternate colour for odd indices (the second, fourth, ...
    // line), then the base colour.
    if (currentLineColor_.isValid() && row == currentIndex().row()) return currentLineColor_;
    if (alternatingRowColors() && row % 2 == 1) return palette().color(QPalette::AlternateBase);
    return palette().color(QPalette::Base);
}

void TDBGridehEx::setColumnReadOnly(const QString &field, bool readOnly)
{
    // Stored by name so the flag also applies to models created later.
    readOnlyFields_.insert(field.toLower(), readOnly);
    const int col = columnOfField(field);
    if (col >= 0) model_->setColumnReadOnly(col, readOnly);
}

bool TDBGridehEx::isColumnReadOnly(const QString &field) const
{
    const int col = columnOfField(field);
    if (col < 0) return readOnlyFields_.value(field.toLower(), false);
    // With a column, the field is read-only when row 0 is not editable or the column flag is set.
    return !model_->isEditable(model_->index(0, col)) || model_->isColumnReadOnly(col);
}

void TDBGridehEx::setColumnCaption(const QString &field, const QString &caption)
{
    // An empty caption drops the stored one, yet the empty text still reaches the model.
    if (caption.isEmpty()) captions_.remove(field.toLower());
    else captions_.insert(field.toLower(), caption);
    const int col = columnOfField(field);
    if (col >= 0) model_->setColumnCaption(col, caption);
}

QList<ColumnLayout> TDBGridehEx::columnLayout() const
{
    QList<ColumnLayout> out;
    const DataSet *ds = dataSet();
    if (!ds) return out;
    const QHeaderView *h = horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int col = h->logicalIndex(visual);
        ColumnLayout c;
        c.fieldName = ds->field(col).name;
        // Hidden columns report the default section size rather than their collapsed width.
        c.width = isColumnHidden(col) ? h->defaultSectionSize() : columnWidth(col);
        c.visible = !isColumnHidden(col);
        c.caption = model_->headerData(col, Qt::Horizontal).toString();
        out << c;
    }
    return out;
}

QStringList TDBGridehEx::visibleFields() const
{
    QStringList out;
    for (const ColumnLayout &c : columnLayout())
        if (c.visible) out << c.fieldName;
    return out;
}

void TDBGridehEx::applyColumnLayout(const QList<ColumnLayout> &layout, bool hideUnlisted)
{
    const DataSet *ds = dataSet();
    if (!ds) return;
    QHeaderView *h = horizontalHeader();
    QSet<int> listed;
    int position = 0;
    for (const ColumnLayout &c : layout) {
        const int col = ds->fieldIndex(c.fieldName);
        // Unknown names and repeats are skipped, so the first listing of a field wins.
        if (col < 0 || listed.contains(col)) continue;
        listed.insert(col);
        setColumnHidden(col, !c.visible);
        // Goes through setColumnCaption so the caption is also stored for later resets.
        if (!c.caption.isEmpty()) setColumnCaption(ds->field(col).name, c.caption);
        if (!c.visible) continue;
        if (c.width > 0) {
            setColumnWidth(col, c.width);
            // A column given a width is marked fixed, so settleColumnWidths never resizes it.
            fixedWidths_.insert(col);
        }
        // Each visible listed column moves to the next position in turn: a layout listing c then a
        // puts c at visual 0 and a at 1.
        h->moveSection(h->visualIndex(col), position++);
    }
    if (hideUnlisted)
        for (int col = 0; col < ds->fieldCount(); ++col)
            if (!listed.contains(col)) setColumnHidden(col, true);
    footer_->update();
}

QModelIndex TDBGridehEx::nextEditableIndex(const QModelIndex &from) const
{
    if (!model_ || !from.isValid()) return {};
    const QHeaderView *h = horizontalHeader();
    int row = from.row();
    // The search runs row-major in display order from the cell after from; visual restarts at 0 on
    // each following row. Hidden and non-editable cells are skipped.
    int visual = h->visualIndex(from.column()) + 1;
    for (; row < model_->rowCount(); ++row, visual = 0) {
        for (; visual < h->count(); ++visual) {
            const int col = h->logicalIndex(visual);
            if (isColumnHidden(col)) continue;
            const QModelIndex i = model_->index(row, col);
            if (model_->isEditable(i)) return i;
        }
    }
    return {};
}

void TDBGridehEx::setDropDown(const QString &field, DropDown open)
{
    // An empty function removes the column's drop-down.
    if (open) dropDowns_.insert(field.toLower(), std::move(open));
    else dropDowns_.remove(field.toLower());
}

bool TDBGridehEx::hasDropDown(int column) const
{
    const DataSet *ds = dataSet();
    return ds && column >= 0 && column < ds->fieldCount() && dropDowns_.contains(ds->field(column).name.toLower());
}

bool TDBGridehEx::openDropDown()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !hasDropDown(index.column())) return false;
    // A copy of the function is called, so it stays valid if the callback changes dropDowns_.
    const DropDown open = dropDowns_.value(dataSet()->field(index.column()).name.toLower());
    open(index);
    return true;
}

void TDBGridehEx::dropDownFromEditor(QWidget *editor, const QModelIndex &index)
{
    // The base closeEditor is called with RevertModelCache, so the typed text is dropped and this
    // class's closeEditor does not move to the next cell.
    QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    if (index.isValid()) setCurrentIndex(index);
    // Opened after the editor is gone, so its text cannot overwrite the choice.
    QMetaObject::invokeMethod(this, [this] { openDropDown(); }, Qt::QueuedConnection);
}

bool TDBGridehEx::event(QEvent *event)
{
    // F4 on a cell with a drop-down belongs to the cell, not to a shortcut.
    if (event->type() == QEvent::ShortcutOverride && state() != QAbstractItemView::EditingState
        && isDropDownKey(static_cast<QKeyEvent *>(event)) && hasDropDown(currentIndex().column())) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void TDBGridehEx::keyPressEvent(QKeyEvent *event)
{
    const bool editing = state() == QAbstractItemView::EditingState;
    // Outside an editor only; inside one the delegate's filter handles the key. Without a
    // drop-down the key falls through to the view.
    if (isDropDownKey(event) && !editing && openDropDown()) {
        event->accept();
        return;
    }
    // Enter while editing is left to the delegate, which closes with SubmitModelCache; closeEditor
    // then moves on.
    if (isPlainEnter(event) && !editing) {
        moveToNextCell();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && model_ && currentIndex().isValid()
        && currentIndex().row() == model_->rowCount() - 1 && appendLine_) {
        // Down on the last line: a new line only after a filled one.
        if (editing) {
            // The open editor is the focus widget inside the grid. It is committed, then closed
            // through the base with NoHint so no extra move to the next cell happens.
            if (QWidget *editor = focusWidget(); editor && editor != this && isAncestorOf(editor)) {
                commitData(editor);
                QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
        }
        // The key is accepted even when the line is unfilled, so Down on an empty last line does
        // nothing.
        if (lineFilled(currentIndex().row())) appendFromKeyboard();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool TDBGridehEx::moveToNextCell()
{
    const QModelIndex next = nextEditableIndex(currentIndex());
    if (next.isValid()) {
        setCurrentIndex(next);
        return true;
    }
    // The last editable cell of the last line: a new line when this one is filled.
    if (appendLine_ && model_ && currentIndex().isValid() && currentIndex().row() == model_->rowCount() - 1
        && lineFilled(currentIndex().row()))
        return appendFromKeyboard();
    // With no editable cell after this one and the line unfilled, focus returns to the line's
    // entry cell.
    if (currentIndex().isValid() && !entryField_.isEmpty() && !lineFilled(currentIndex().row())) {
        focusEntry(currentIndex().row());
        return true;
    }
    return false;
}

bool TDBGridehEx::appendFromKeyboard()
{
    // A missing callback, or one that returns false, leaves the grid where it was.
    if (!appendLine_ || !appendLine_()) return false;
    // The callback is expected to make the new row current; focus goes to that row's entry cell.
    if (DataSet *ds = dataSet()) focusEntry(ds->currentRow());
    return true;
}

void TDBGridehEx::setLineEntry(const QString &entryField, AppendLine append)
{
    entryField_ = entryField;
    appendLine_ = std::move(append);
}

bool TDBGridehEx::lineFilled(int row) const
{
    const DataSet *ds = dataSet();
    if (!ds || row < 0 || row >= ds->rowCount()) return false;
    // Without an entry field every existing row counts as filled; so does an entry field the data
    // set lacks.
    if (entryField_.isEmpty()) return true;
    const int col = ds->fieldIndex(entryField_);
    // Text that is only blanks counts as empty.
    return col < 0 || !ds->valueAt(row, col).toString().trimmed().isEmpty();
}

QModelIndex TDBGridehEx::entryIndex(int row) const
{
    if (!model_ || row < 0 || row >= model_->rowCount()) return {};
    const int col = entryField_.isEmpty() ? -1 : columnOfField(entryField_);
    // The entry field's cell when it is shown and editable; otherwise the first shown editable
    // cell in display order.
    if (col >= 0 && !isColumnHidden(col) && model_->isEditable(model_->index(row, col))) return model_->index(row, col);
    const QHeaderView *h = horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int c = h->logicalIndex(visual);
        if (!isColumnHidden(c) && model_->isEditable(model_->index(row, c))) return model_->index(row, c);
    }
    return {};
}

void TDBGridehEx::focusEntry(int row)
{
    const QModelIndex index = entryIndex(row);
    if (index.isValid()) setCurrentIndex(index);
    // The grid takes focus even when the row has no editable cell.
    setFocus(Qt::OtherFocusReason);
}

void TDBGridehEx::mousePressEvent(QMouseEvent *event)
{
    // Recorded before the base class handles the press, because that may change the current cell.
    clickOnCurrent_ = currentIndex().isValid() && indexAt(event->position().toPoint()) == currentIndex()
        && state() != QAbstractItemView::EditingState;
    QTableView::mousePressEvent(event);
}

void TDBGridehEx::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    // Only a left-button release still on the current cell counts; the flag is cleared after every
    // release.
    const bool onCurrent = clickOnCurrent_ && event->button() == Qt::LeftButton
        && indexAt(event->position().toPoint()) == currentIndex();
    clickOnCurrent_ = false;
    // A click on the current cell edits it now, so a key typed right after goes into the cell.
    if (onCurrent && editTriggers().testFlag(QAbstractItemView::AnyKeyPressed) && state() != QAbstractItemView::EditingState
        && model_ && model_->isEditable(currentIndex())
        && (model_->flags(currentIndex()) & Qt::ItemIsEditable))
        edit(currentIndex());
}

void TDBGridehEx::commitData(QWidget *editor)
{
    QTableView::commitData(editor);
    // Whether the model refused the write is remembered for closeEditor, which runs next.
    lastCommitRefused_ = model_ && model_->lastWriteRefused();
}

void TDBGridehEx::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The editor was the window's focus (also while a message box had the
    // keyboard): the grid takes it over, so the next key is not lost.
    const bool hadFocus = editor && (editor->hasFocus() || editor == window()->focusWidget());
    // Reset at once so a refusal affects only the editor being closed.
    const bool refused = lastCommitRefused_;
    lastCommitRefused_ = false;
    QTableView::closeEditor(editor, hint);
    if (hadFocus && !hasFocus()) setFocus(Qt::OtherFocusReason);
    // The delegates close an editor with SubmitModelCache on Enter; a refused
    // value keeps the cell, so it can be typed again.
    if (hint == QAbstractItemDelegate::SubmitModelCache && !refused) moveToNextCell();
}

void TDBGridehEx::updateGeometries()
{
    QTableView::updateGeometries();
    placeFooter();
}

void TDBGridehEx::placeFooter()
{
    if (!footer_) return;
    const bool shown = !footers_.isEmpty();
    // The footer is one default row high plus 2 pixels, or 0 without footers. The margin is set
    // only when it differs, so repeated geometry updates leave it alone.
    const int height = shown ? verticalHeader()->defaultSectionSize() + 2 : 0;
    const QMargins m = viewportMargins();
    if (m.bottom() != height) setViewportMargins(m.left(), m.top(), m.right(), height);
    footer_->setVisible(shown);
    if (!shown) return;
    const QRect vp = viewport()->geometry();
    // The footer sits just below the viewport with the viewport's left edge and width.
    footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), height);
    footer_->raise();
    footer_->update();
}

void TDBGridehEx::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling shifts columns under the footer, so only then is it repainted.
    if (dx != 0) footer_->update();
}

} // namespace storeroom
