/*
 * Edits the column layout of one or more grids, one tab per grid that has columns. setUp stores
 * the grids and builds the tabs, with tabGrids_ mapping each tab to its grid index. loadGrid
 * splits the current grid's columns into the shown_ and hidden_ entries and records a baseline of
 * names and widths. The buttons, the width box and the sample header change only those two
 * vectors, and refreshViews then rebuilds both lists and the sample table from them. save writes
 * the shown list to the layout file and re-applies it to the grid. rebuilding_ silences the signal
 * handlers while the code itself updates widgets.
 */
#include "SetLayoutDialog.h"

#include "CommonDialogs.h"
#include "DbGridEhEx.h"
#include "Errors.h"
#include "GridLayout.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// The sample table's fixed height is the difference of the two heights (400 - 338 = 62), so
// showing it grows the dialog by exactly that much.
constexpr int kCompactHeight = 338;
constexpr int kFullHeight = 400;

// Each name gets a trailing comma, e.g. {"A","B"} gives "A,B,"; an empty list gives an empty
// string. The result is only used for comparisons.
QString joinedFields(const QStringList &fields)
{
    QString out;
    for (const QString &f : fields) out += f + u',';
    return out;
}

} // namespace

TfmSetLayout::TfmSetLayout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSetLayout"));
    setWindowTitle(QStringLiteral("字段排列"));
    buildUi();
}

void TfmSetLayout::buildUi()
{
    auto *root = new QVBoxLayout(this);
    TabCtrl1 = new QTabBar(this);
    TabCtrl1->setObjectName(QStringLiteral("TabCtrl1"));
    root->addWidget(TabCtrl1);

    auto *lists = new QHBoxLayout;
    auto *showColumn = new QVBoxLayout;
    showColumn->addWidget(new QLabel(QStringLiteral("显示字段列表："), this));
    ListShowFields = new QListWidget(this);
    ListShowFields->setObjectName(QStringLiteral("ListShowFields"));
    // Multiple selection lets show, hide and move act on several fields at once.
    ListShowFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    showColumn->addWidget(ListShowFields);
    auto *widthRow = new QHBoxLayout;
    widthRow->addWidget(new QLabel(QStringLiteral("宽度："), this));
    EdWidth = new QSpinBox(this);
    EdWidth->setObjectName(QStringLiteral("EdWidth"));
    // A width below 1 is refused here, and setFieldWidth clamps to at least 1 as well.
    EdWidth->setRange(1, 2000);
    widthRow->addWidget(EdWidth, 1);
    showColumn->addLayout(widthRow);
    lists->addLayout(showColumn, 1);

    auto *moveColumn = new QVBoxLayout;
    BtnMoveUp = new QPushButton(QStringLiteral("上移"), this);
    BtnMoveDown = new QPushButton(QStringLiteral("下移"), this);
    moveColumn->addStretch();
    moveColumn->addWidget(BtnMoveUp);
    moveColumn->addWidget(BtnMoveDown);
    moveColumn->addStretch();
    lists->addLayout(moveColumn);

    auto *middle = new QVBoxLayout;
    BtnShowAll = new QPushButton(QStringLiteral("<<"), this);
    BtnShowAll->setToolTip(QStringLiteral("显示所有字段"));
    BtnShow = new QPushButton(QStringLiteral("<"), this);
    BtnShow->setToolTip(QStringLiteral("显示右框中选定的字段"));
    BtnHide = new QPushButton(QStringLiteral(">"), this);
    BtnHide->setToolTip(QStringLiteral("隐藏左框中选定的字段"));
    BtnHideAll = new QPushButton(QStringLiteral(">>"), this);
    BtnHideAll->setToolTip(QStringLiteral("隐藏所有字段"));
    middle->addStretch();
    for (QPushButton *b : {BtnShowAll, BtnShow, BtnHide, BtnHideAll}) middle->addWidget(b);
    middle->addStretch();
    lists->addLayout(middle);

    auto *hideColumn = new QVBoxLayout;
    hideColumn->addWidget(new QLabel(QStringLiteral("隐藏字段列表："), this));
    ListHideFields = new QListWidget(this);
    ListHideFields->setObjectName(QStringLiteral("ListHideFields"));
    ListHideFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    hideColumn->addWidget(ListHideFields);
    lists->addLayout(hideColumn, 1);
    root->addLayout(lists, 1);

    // Only the header is used; rows are never added, so the table previews column captions, order
    // and widths.
    dbgSample = new QTableWidget(0, 0, this);
    dbgSample->setObjectName(QStringLiteral("dbgSample"));
    // Movable sections let the operator reorder fields by dragging, which reaches
    // sampleSectionMoved.
    dbgSample->horizontalHeader()->setSectionsMovable(true);
    dbgSample->setFixedHeight(kFullHeight - kCompactHeight);
    dbgSample->hide();
    root->addWidget(dbgSample);

    auto *buttons = new QHBoxLayout;
    BtnSample = new QPushButton(QStringLiteral("&S样例"), this);
    BtnReDo = new QPushButton(QStringLiteral("&R还原"), this);
    BtnSave = new QPushButton(QStringLiteral("&S保存"), this);
    BtnExit = new QPushButton(QStringLiteral("&C关闭"), this);
    buttons->addWidget(BtnSample);
    buttons->addWidget(BtnReDo);
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnExit);
    root->addLayout(buttons);
    resize(560, kCompactHeight);

    connect(BtnShowAll, &QPushButton::clicked, this, &TfmSetLayout::showAll);
    connect(BtnShow, &QPushButton::clicked, this, &TfmSetLayout::showSelected);
    connect(BtnHide, &QPushButton::clicked, this, &TfmSetLayout::hideSelected);
    connect(BtnHideAll, &QPushButton::clicked, this, &TfmSetLayout::hideAll);
    connect(BtnMoveUp, &QPushButton::clicked, this, &TfmSetLayout::moveUp);
    connect(BtnMoveDown, &QPushButton::clicked, this, &TfmSetLayout::moveDown);
    connect(BtnSave, &QPushButton::clicked, this, [this] { save(); });
    // reject ends in the overridden done, so closing still asks about unsaved changes.
    connect(BtnExit, &QPushButton::clicked, this, &TfmSetLayout::reject);
    connect(BtnSample, &QPushButton::clicked, this, &TfmSetLayout::toggleSample);
    connect(BtnReDo, &QPushButton::clicked, this, &TfmSetLayout::restore);
    connect(ListShowFields, &QListWidget::itemSelectionChanged, this, &TfmSetLayout::updateWidthBox);
    // A typed width is applied only with exactly one shown field selected; when updateWidthBox
    // sets the value itself, rebuilding_ is true and nothing is written back.
    connect(EdWidth, &QSpinBox::valueChanged, this, [this](int width) {
        if (rebuilding_) return;
        const QList<int> rows = selectedRows(ListShowFields);
        if (rows.size() == 1) setFieldWidth(shown_[rows.first()].field, width);
    });
    connect(dbgSample->horizontalHeader(), &QHeaderView::sectionResized, this, &TfmSetLayout::sampleSectionResized);
    connect(dbgSample->horizontalHeader(), &QHeaderView::sectionMoved, this, &TfmSetLayout::sampleSectionMoved);
    connect(TabCtrl1, &QTabBar::tabBarClicked, this, [this](int index) {
        // The bar switches after this signal; undo that when the operator cancels.
        if (index < 0 || index == current_) return;
        // Queued so it runs after the bar has made its own switch, putting the old tab back.
        if (!selectTab(index)) QMetaObject::invokeMethod(this, [this] { TabCtrl1->setCurrentIndex(current_); },
                                                         Qt::QueuedConnection);
    });
}

// An empty or blank file path shows a warning and returns false without opening the dialog. The
// exec result is ignored: the return is true when any tab was saved, even if the dialog was then
// closed.
bool TfmSetLayout::SetLayout(const QString &cfgFile, const QString &collection, const QList<TDBGridehEx *> &grids,
                             const QStringList &componentNames, const QString &names, QWidget *parent)
{
    if (cfgFile.trimmed().isEmpty()) {
        Msgbox(QStringLiteral("找不到字段布局配置文件！"), QStringLiteral("消息"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    TfmSetLayout dialog(parent);
    dialog.setUp(cfgFile, collection, grids, componentNames, names);
    IInteraction::instance().execDialog(&dialog, [&] { return dialog.exec(); });
    return dialog.savedAny();
}

// Starts from the grid's own columns so that file.load can fill in what the file holds for this
// grid name.
bool TfmSetLayout::loadLayout(TDBGridehEx &grid, const QString &cfgFile, const QString &collection,
                              const QString &gridName)
{
    const GridLayoutFile file(cfgFile);
    const QList<ColumnLayout> current = grid.columnLayout();
    QVector<GridColumn> columns(current.begin(), current.end());
    if (!file.load(collection, gridName, columns)) return false;
    // Captions stay with the grid; the file holds order, visibility and widths only.
    for (GridColumn &c : columns) c.caption.clear();
    grid.applyColumnLayout(QList<ColumnLayout>(columns.begin(), columns.end()), true);
    return true;
}

void TfmSetLayout::setUp(const QString &cfgFile, const QString &collection, const QList<TDBGridehEx *> &grids,
                         const QStringList &componentNames, const QString &names)
{
    CfgFileName = cfgFile;
    FCollect = collection;
    FGridEhs.clear();
    FComponentNames.clear();
    for (int i = 0; i < grids.size(); ++i) {
        FGridEhs << grids[i];
        // A missing or empty component name falls back to the grid's object name; a null grid gets
        // an empty name.
        FComponentNames << (i < componentNames.size() && !componentNames[i].isEmpty()
                                ? componentNames[i]
                                : (grids[i] ? grids[i]->objectName() : QString()));
    }
    FsNames = GridLayoutFile::gridNames(names, FComponentNames);
    tabGrids_.clear();
    while (TabCtrl1->count() > 0) TabCtrl1->removeTab(0);
    for (int i = 0; i < FGridEhs.size(); ++i) {
        // Null grids and grids without columns get no tab, so tab indexes and grid indexes differ.
        // Captions are taken by grid index.
        if (!FGridEhs[i] || FGridEhs[i]->columnLayout().isEmpty()) continue;
        tabGrids_ << i;
        TabCtrl1->addTab(FsNames.value(i));
    }
    // With no tabs current_ stays -1, and save and confirmLeave then do nothing.
    current_ = -1;
    if (!tabGrids_.isEmpty()) {
        current_ = 0;
        TabCtrl1->setCurrentIndex(0);
        loadGrid(0);
    }
}

int TfmSetLayout::tabCount() const
{
    return tabGrids_.size();
}

int TfmSetLayout::currentTab() const
{
    return current_;
}

QString TfmSetLayout::tabCaption(int index) const
{
    return TabCtrl1->tabText(index);
}

bool TfmSetLayout::selectTab(int index)
{
    if (index < 0 || index >= tabGrids_.size()) return false;
    // Staying on the same tab never asks about changes.
    if (index == current_) return true;
    if (!confirmLeave()) return false;
    current_ = index;
    TabCtrl1->setCurrentIndex(index);
    loadGrid(index);
    return true;
}

void TfmSetLayout::loadGrid(int index)
{
    shown_.clear();
    hidden_.clear();
    QList<int> widths;
    // An index out of range, or a grid that has since been destroyed, gives two empty lists.
    TDBGridehEx *grid = index >= 0 && index < tabGrids_.size() ? FGridEhs.value(tabGrids_[index]) : nullptr;
    if (grid) {
        // Lets the sample show columns as narrow as the width box allows.
        dbgSample->horizontalHeader()->setMinimumSectionSize(1);
        for (const ColumnLayout &c : grid->columnLayout()) {
            // Columns without a field name cannot be stored, so they are left out; a missing
            // caption falls back to the field name.
            if (c.fieldName.isEmpty()) continue;
            const Entry e{c.fieldName, c.caption.isEmpty() ? c.fieldName : c.caption, c.width};
            if (c.visible) {
                shown_ << e;
                widths << c.width;
            } else {
                hidden_ << e;
            }
        }
    }
    // The baseline for showListChanged and save. Only the widths of visible columns are part of
    // it.
    sOldWidths = widthsText(widths);
    sOldShowFlds = shownFields();
    refreshViews();
}

bool TfmSetLayout::confirmLeave()
{
    // Only the names and order of shown fields count; a change to widths alone is not asked about.
    // "No" leaves the edits unsaved, and even a failed save lets the tab switch or close.
    if (current_ < 0 || !showListChanged()) return true;
    const int answer = Msgbox(QStringLiteral("当前设置已改变，要保存当前设置吗？"), QStringLiteral("设置更改"),
                              MsgButtons::YesNoCancel, MsgIcon::Question);
    if (answer == MrCancel) return false;
    if (answer == MrYes) save();
    return true;
}

bool TfmSetLayout::showListChanged() const
{
    // Compared case-insensitively but in order: "Qid,Qname," equals "qid,qname,", while swapping
    // the two counts as a change.
    return joinedFields(shownFields()).compare(joinedFields(sOldShowFlds), Qt::CaseInsensitive) != 0;
}

void TfmSetLayout::done(int result)
{
    // Cancel in confirmLeave keeps the dialog open.
    if (!confirmLeave()) return;
    QDialog::done(result);
}

QStringList TfmSetLayout::shownFields() const
{
    QStringList out;
    for (const Entry &e : shown_) out << e.field;
    return out;
}

QStringList TfmSetLayout::hiddenFields() const
{
    QStringList out;
    for (const Entry &e : hidden_) out << e.field;
    return out;
}

QList<int> TfmSetLayout::shownWidths() const
{
    QList<int> out;
    for (const Entry &e : shown_) out << e.width;
    return out;
}

void TfmSetLayout::selectShown(const QStringList &fields)
{
    // Row i of the list is shown_[i], which refreshViews keeps true.
    for (int i = 0; i < ListShowFields->count(); ++i)
        ListShowFields->item(i)->setSelected(fields.contains(shown_[i].field, Qt::CaseInsensitive));
}

void TfmSetLayout::selectHidden(const QStringList &fields)
{
    for (int i = 0; i < ListHideFields->count(); ++i)
        ListHideFields->item(i)->setSelected(fields.contains(hidden_[i].field, Qt::CaseInsensitive));
}

// Rows come back in ascending order, which the show, hide and move steps rely on.
QList<int> TfmSetLayout::selectedRows(QListWidget *list) const
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows << i;
    return rows;
}

void TfmSetLayout::showSelected()
{
    const QList<int> rows = selectedRows(ListHideFields);
    QStringList moved;
    // Working from the last selected row backwards keeps the takeAt indexes valid. The insert
    // position places each field in front of the ones already appended, so they keep their order.
    // Example: hidden [A,B,C] with rows {0,2} and shown [X]: C goes to index 1 giving [X,C], then
    // A goes to 2-1 = 1 giving [X,A,C].
    for (int i = rows.size() - 1; i >= 0; --i) {
        Entry e = hidden_.takeAt(rows[i]);
        // A field that is shown again starts at the default width.
        e.width = GridLayoutFile::kDefaultWidth;
        shown_.insert(shown_.size() - (rows.size() - 1 - i), e);
        moved << e.field;
    }
    refreshViews();
    selectShown(moved);
}

void TfmSetLayout::showAll()
{
    selectHidden(hiddenFields());
    showSelected();
}

void TfmSetLayout::hideSelected()
{
    const QList<int> rows = selectedRows(ListShowFields);
    QStringList moved;
    for (int i = rows.size() - 1; i >= 0; --i) {
        const Entry e = shown_.takeAt(rows[i]);
        // Same ordering scheme as showSelected; widths stay with the entries.
        hidden_.insert(hidden_.size() - (rows.size() - 1 - i), e);
        moved << e.field;
    }
    refreshViews();
    selectHidden(moved);
}

void TfmSetLayout::hideAll()
{
    selectShown(shownFields());
    hideSelected();
}

void TfmSetLayout::moveUp()
{
    moveSelected(-1);
}

void TfmSetLayout::moveDown()
{
    moveSelected(1);
}

void TfmSetLayout::moveSelected(int step)
{
    const QList<int> rows = selectedRows(ListShowFields);
    if (rows.isEmpty()) return;
    // If any selected row already sits at the edge, the whole block stays put.
    if (step < 0 && rows.first() == 0) return;
    if (step > 0 && rows.last() == shown_.size() - 1) return;
    QStringList selected;
    for (int r : rows) selected << shown_[r].field;
    if (step < 0) {
        // Upward swaps go in ascending order, so each selected row passes the unselected one above
        // it.
        for (int r : rows) shown_.swapItemsAt(r, r - 1);
    } else {
        // Downward swaps go in descending order, so neighbouring selected rows do not swap with
        // each other. Example: rows {1,2} of [A,B,C,D] give [A,B,D,C] and then [A,D,B,C].
        for (int i = rows.size() - 1; i >= 0; --i) shown_.swapItemsAt(rows[i], rows[i] + 1);
    }
    refreshViews();
    selectShown(selected);
}

void TfmSetLayout::setFieldWidth(const QString &field, int width)
{
    for (int i = 0; i < shown_.size(); ++i) {
        // The first case-insensitive match is changed; an unknown field changes nothing.
        if (shown_[i].field.compare(field, Qt::CaseInsensitive) != 0) continue;
        shown_[i].width = qMax(1, width);
        // Saved and restored so that the resize signal from setColumnWidth does not come back
        // here, even during a rebuild.
        const bool was = rebuilding_;
        rebuilding_ = true;
        dbgSample->setColumnWidth(i, shown_[i].width);
        rebuilding_ = was;
        // The default width is shown as "自动" in the title instead of its number.
        const QString shownWidth = shown_[i].width == GridLayoutFile::kDefaultWidth ? QStringLiteral("自动")
                                                                                    : QString::number(shown_[i].width);
        setWindowTitle(QStringLiteral("设置字段显示 -- [") + shown_[i].caption + u'(' + shownWidth
                       + QStringLiteral(")]"));
        return;
    }
}

void TfmSetLayout::sampleSectionResized(int logical, int, int newSize)
{
    // A drag on the sample header selects that field and takes its new width; updateWidthBox then
    // brings the width box in line.
    if (rebuilding_ || logical < 0 || logical >= shown_.size()) return;
    selectShown({shown_[logical].field});
    setFieldWidth(shown_[logical].field, newSize);
    updateWidthBox();
}

void TfmSetLayout::sampleSectionMoved(int logical, int oldVisual, int newVisual)
{
    // fillSample keeps logical order equal to shown_ order, so logical is the field's index in
    // shown_.
    if (rebuilding_ || logical < 0 || logical >= shown_.size()) return;
    (void)oldVisual;
    const QString field = shown_[logical].field;
    const Entry e = shown_.takeAt(logical);
    // newVisual is clamped to the shortened vector.
    shown_.insert(qBound(0, newVisual, int(shown_.size())), e);
    // Rebuild after the header has finished its own move.
    QMetaObject::invokeMethod(this, [this, field] {
        refreshViews();
        selectShown({field});
    }, Qt::QueuedConnection);
}

void TfmSetLayout::refreshViews()
{
    // Clearing and refilling the lists and the sample emit selection and header signals that must
    // not be taken as operator edits.
    rebuilding_ = true;
    ListShowFields->clear();
    for (const Entry &e : shown_) {
        auto *item = new QListWidgetItem(e.caption, ListShowFields);
        item->setData(Qt::UserRole, e.field);
    }
    ListHideFields->clear();
    for (const Entry &e : hidden_) {
        auto *item = new QListWidgetItem(e.caption, ListHideFields);
        item->setData(Qt::UserRole, e.field);
    }
    fillSample();
    rebuilding_ = false;
    // Runs after the flag is reset so that the width box and title match the new selection.
    updateWidthBox();
}

void TfmSetLayout::fillSample()
{
    QHeaderView *header = dbgSample->horizontalHeader();
    // Dropping all columns first discards any earlier sizes and captions.
    dbgSample->setColumnCount(0);
    dbgSample->setColumnCount(shown_.size());
    QStringList captions;
    for (const Entry &e : shown_) captions << e.caption;
    dbgSample->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < shown_.size(); ++i) {
        // Undoes earlier drags so that each visual position equals its logical index and shown_
        // index again.
        header->moveSection(header->visualIndex(i), i);
        dbgSample->setColumnWidth(i, shown_[i].width);
    }
}

void TfmSetLayout::updateWidthBox()
{
    const QList<int> rows = selectedRows(ListShowFields);
    const bool was = rebuilding_;
    rebuilding_ = true;
    // The box works only with exactly one field selected. With several selected the title keeps
    // its last text.
    EdWidth->setEnabled(rows.size() == 1);
    if (rows.size() == 1) EdWidth->setValue(shown_[rows.first()].width);
    rebuilding_ = was;
    if (rows.isEmpty()) setWindowTitle(QStringLiteral("设置字段显示"));
}

QString TfmSetLayout::widthsText(const QList<int> &widths)
{
    QString out;
    // Same trailing-comma format as joinedFields, e.g. widths {80,120} give "80,120,".
    for (int w : widths) out += QString::number(w) + u',';
    return out;
}

bool TfmSetLayout::save()
{
    // Nothing is written without a tab, or for a grid with no named fields.
    if (current_ < 0 || (shown_.isEmpty() && hidden_.isEmpty())) return false;
    SavedLayout layout;
    // Only shown fields are written, in order, with their widths as text; hidden fields are left
    // out.
    for (const Entry &e : shown_) {
        layout.showFields << e.field;
        layout.widths << QString::number(e.width);
    }
    const int gridIndex = tabGrids_[current_];
    const QString gridName = FComponentNames.value(gridIndex);
    const GridLayoutFile file(CfgFileName);
    try {
        file.write(FCollect, gridName, layout);
    } catch (const StoreroomError &e) {
        // On a write error the baseline stays as it was and savedAny_ is not set.
        MsgErrBox(QStringLiteral("保存字段布局失败,原因如下:\r") + e.message());
        return false;
    }
    const QString widths = widthsText(shownWidths());
    // Computed before the baseline is moved forward, so the grid is only re-applied when widths or
    // the shown list differ from what was loaded or last saved.
    const bool changed = widths.compare(sOldWidths, Qt::CaseInsensitive) != 0 || showListChanged();
    sOldShowFlds = shownFields();
    sOldWidths = widths;
    savedAny_ = true;
    if (changed && FGridEhs.value(gridIndex)) loadLayout(*FGridEhs[gridIndex], CfgFileName, FCollect, gridName);
    return true;
}

void TfmSetLayout::restore()
{
    // Discards the edits and resets the baseline from the grid's current columns.
    loadGrid(current_);
}

void TfmSetLayout::toggleSample()
{
    // Expands only when the height is exactly the compact one; any other height, for example after
    // the operator resized the dialog, hides the sample and returns to compact.
    const bool expand = height() == kCompactHeight;
    dbgSample->setVisible(expand);
    resize(width(), expand ? kFullHeight : kCompactHeight);
}

void registerLayoutDialogs(DialogRegistry &registry)
{
    registry.add(DtlSetLayout, std::function<QVariant(QVariantList &)>([](QVariantList &args) -> QVariant {
        QList<TDBGridehEx *> grids;
        // Arguments are read by position. Objects that are not grids become null entries, and
        // setUp gives those no tab.
        for (QObject *o : args.value(2).value<QList<QObject *>>()) grids << qobject_cast<TDBGridehEx *>(o);
        return TfmSetLayout::SetLayout(args.value(0).toString(), args.value(1).toString(), grids,
                                       args.value(3).toStringList(), args.value(4).toString(),
                                       QApplication::activeWindow());
    }));
}

} // namespace storeroom
