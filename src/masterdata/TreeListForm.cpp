/*
 * A list-maintenance window: a splitter with a code tree on the left and the AdsMain grid on the
 * right. Tree clicks and grid double clicks go to the virtual treeClicked and gridDoubleClicked.
 * reload reopens AdsMain and then reapplies the unique table, the grid layout, the field
 * properties and the footers in that order. setFooters stores the footer set so that every reload
 * can restore it. RowColourDelegate and pinyinHead are small helpers used by subclasses.
 */
#include "TreeListForm.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "HzSpell.h"
#include "IHzSpell.h"
#include "IMainForm.h"

#include <QMenu>
#include <QStyledItemDelegate>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

namespace {
// The grid's own look (current line) plus a text colour per row.
class RowColourDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the grid, so it is freed with the grid.
    RowColourDelegate(TDBGridehEx *grid, std::function<QColor(int)> colour)
        : QStyledItemDelegate(grid), grid_(grid), colour_(std::move(colour)) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base styling comes first. The current row then gets the grid's current-line
        // background, if one is set. The callback runs for every painted cell, and an invalid
        // colour keeps the normal text.
        QStyledItemDelegate::initStyleOption(option, index);
        if (grid_->currentLineColor().isValid() && index.row() == grid_->currentIndex().row())
            option->backgroundBrush = grid_->currentLineColor();
        if (const QColor c = colour_(index.row()); c.isValid()) option->palette.setColor(QPalette::Text, c);
    }

private:
    TDBGridehEx *grid_;
    std::function<QColor(int)> colour_;
};
} // namespace

QString pinyinHead(const QString &text)
{
    // The main window's spelling service is used when present, and the built-in initials table
    // otherwise.
    if (IMainForm *main = mainForm(); main && main->GetHzSpell()) return main->GetHzSpell()->PyHeadOfHz(text);
    return pinyinInitialsOf(text);
}

TTreeListFm::TTreeListFm(QWidget *parent) : TFmBillBaseFmEx(parent)
{
    splitter_ = new QSplitter(Qt::Horizontal, this);
    tree = new QTreeWidget(splitter_);
    tree->setObjectName(QStringLiteral("tvInfo"));
    tree->setHeaderHidden(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    grid = new TDBGridehEx(splitter_);
    grid->setObjectName(QStringLiteral("DbgMain"));
    splitter_->addWidget(tree);
    splitter_->addWidget(grid);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({220, 640});
    clientLayout()->addWidget(splitter_);
    treeMenu = new QMenu(this);
    connect(tree, &QTreeWidget::itemClicked, this, [this] { guarded([this] { treeClicked(); }); });
    connect(tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { treeMenu->popup(tree->viewport()->mapToGlobal(at)); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { gridDoubleClicked(); }); });
    // The data set is bound only if AdsMain already exists at this point.
    if (AdsMain) grid->setDataSet(AdsMain);
    resize(900, 560);
}

QTreeWidgetItem *TTreeListFm::selectedNode() const
{
    QTreeWidgetItem *item = tree->currentItem();
    // A node without UserRole data counts as no selection.
    return item && item->data(0, Qt::UserRole).isValid() ? item : nullptr;
}

void TTreeListFm::clickNode(QTreeWidgetItem *item)
{
    tree->setCurrentItem(item);
    // treeClicked is called directly, so a node selected in code runs the same handler as a mouse
    // click.
    treeClicked();
}

void TTreeListFm::reload(const QString &sql, const QVariantList &params)
{
    if (!AdsMain) return;
    AdsMain->close();
    AdsMain->setSql(sql, params);
    // The old query-dialog condition is cleared before open so it does not filter the new
    // statement.
    if (!keepsCondition_) AdsMain->setCondition({});
    AdsMain->open();
    applyUniqueTable();
    LoadGridLayout();
    applyFieldProperties();
}

void TTreeListFm::ActRefreshExecute()
{
    if (AdsMain && !keepsCondition_) AdsMain->setCondition({});
    TFmBillBaseFmEx::ActRefreshExecute();
}

void TTreeListFm::applyFieldProperties()
{
    if (!AdsMain || !AdsMain->isOpen()) return;
    if (!propertyTable_.isEmpty()) {
        try {
            // A load failure is swallowed and the captions keep their previous values.
            // notifyFieldsChanged runs in either case.
            DataSetServices::loadFieldProperty({propertyTable_}, {AdsMain});
        } catch (const StoreroomError &) {
            // captions stay as they were
        }
        AdsMain->notifyFieldsChanged();
    }
    // Footers stored by setFooters are set up again after reopening, and totals are recalculated
    // even when there are none.
    if (!footerFields_.isEmpty()) SetGridFooter(grid, footerFields_, footerKinds_);
    grid->recalculateFooters();
}

void TTreeListFm::setFooters(const QStringList &fields, const QList<int> &kinds)
{
    footerFields_ = fields;
    footerKinds_ = kinds;
    SetGridFooter(grid, fields, kinds);
}

void TTreeListFm::setRowTextColour(std::function<QColor(int)> colour)
{
    // Each call installs a new delegate, and the earlier one stays owned by the grid.
    grid->setItemDelegate(new RowColourDelegate(grid, std::move(colour)));
}

void TTreeListFm::gridDoubleClicked()
{
    // In picking mode a double click accepts the row. Otherwise it edits, but only when ActEdit is
    // enabled.
    if (bSelect) {
        closeWithResult(ModalOk);
        return;
    }
    if (ActEdit->isEnabled()) ActEdit->trigger();
}

} // namespace storeroom
