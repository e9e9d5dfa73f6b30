#pragma once

#include "ListFrames.h"

#include <QColor>
#include <functional>

class QMenu;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace storeroom {

// Pinyin initials through the main window's service (the built-in table without one).
QString pinyinHead(const QString &text);

// A list-maintenance window with a code tree on the left and the grid on
// the right (departments, employees, categories, goods).
class TTreeListFm : public TFmBillBaseFmEx {
    Q_OBJECT
public:
    explicit TTreeListFm(QWidget *parent = nullptr);

    QTreeWidget *tree = nullptr;
    TDBGridehEx *grid = nullptr;
    QMenu *treeMenu = nullptr;

    // The selected node when it carries data.
    QTreeWidgetItem *selectedNode() const;
    // Selects a node and runs the node's click.
    void clickNode(QTreeWidgetItem *item);

protected:
    // Reopens AdsMain with a statement and applies unique table, layout,
    // field properties and footers again. A condition set through the data
    // set (the query dialog) belongs to the previous statement and is
    // dropped, unless keepsCondition_.
    void reload(const QString &sql, const QVariantList &params = {});
    // Refreshing starts afresh too: the query dialog's condition is dropped.
    void ActRefreshExecute() override;
    void applyFieldProperties();
    // Double click in the grid: picks in picking mode, else edits.
    virtual void gridDoubleClicked();
    virtual void treeClicked() {}
    void setFooters(const QStringList &fields, const QList<int> &kinds);
    // Text colour of a grid row (invalid: the normal colour).
    void setRowTextColour(std::function<QColor(int row)> colour);

    QString propertyTable_;
    QStringList footerFields_;
    QList<int> footerKinds_;
    QSplitter *splitter_ = nullptr;
    bool keepsCondition_ = false;
};

// Runs a list window's edit dialog: the single instance is created on first
// use and bound to the window's data set; a change left pending is cancelled.
template <class Dialog>
void runEditDialog(QPointer<Dialog> &dialog, DataSet *dataSet, const QString &uniqueTable)
{
    if (!dataSet || !dataSet->isEditing()) return;
    if (!dialog) {
        dialog = new Dialog;
        dialog->setDataSet(dataSet);
        dialog->FsUniqueTable = uniqueTable;
        dialog->bindControls();
    }
    dialog->showModal();
    if (dataSet->isEditing()) dataSet->cancel();
}

} // namespace storeroom
