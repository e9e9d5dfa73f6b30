/*
 * A tree list over a code table whose codes nest two characters per level. openTable opens AdsMain
 * and installs the numbering of new rows. FillDataToTree rebuilds the tree, treeClicked filters
 * the grid by the selected code as a prefix, and the new, edit, delete and refresh actions rebuild
 * the tree and keep the selection. bNewSub is true only while newSub triggers ActNew, which makes
 * the new-record hook number the row under the selected node.
 */
#include "CodeTreeListForm.h"

#include "CodeTree.h"
#include "DataSet.h"
#include "ICommonFunction.h"
#include "MessageBoxes.h"
#include "SqlDialect.h"

#include <QMenu>
#include <QTreeWidget>

namespace storeroom {

// Table and field names below are the windows' own constants, never input.
TCodeTreeListFm::TCodeTreeListFm(const QString &table, const QString &codeField, const QString &nameField, QWidget *parent)
    : TTreeListFm(parent), table_(table), codeField_(codeField), nameField_(nameField)
{
    propertyTable_ = table;
    Menu1 = treeMenu->addAction(QStringLiteral("新增分类"));
    Menu2 = treeMenu->addAction(QStringLiteral("新增子分类"));
    Menu2->setEnabled(false);
    connect(treeMenu, &QMenu::aboutToShow, this, [this] { treeMenuAboutToShow(); });
    connect(Menu1, &QAction::triggered, this, [this] { ActNew->trigger(); });
    connect(Menu2, &QAction::triggered, this, [this] { newSub(); });
}

QString TCodeTreeListFm::allRows() const
{
    // Both names come from the constructor, so the default grid query is every row ordered by
    // code.
    return QStringLiteral("select * from %1 order by %2").arg(table_, codeField_);
}

void TCodeTreeListFm::openTable(const QString &numbering, std::function<void(DataSet &)> initNew)
{
    if (!AdsMain) return;
    AdsMain->setSql(allRows());
    SetUniqueTable(table_);
    AdsMain->open();
    // The hook reads bNewSub when a row is added, so a plain "新增分类" passes an empty parent and
    // GetBillNo numbers at the top level. Without a common-function service, the code is left
    // empty.
    AdsMain->addOnNewRecord([this, numbering, initNew](DataSet &ds) {
        QTreeWidgetItem *node = selectedNode();
        const QString parent = bNewSub && node ? CodeTree::code(node) : QString();
        ICommonFunction *f = function();
        ds.setValue(codeField_, f ? f->GetBillNo(numbering, parent) : QString(), DataSet::Notify::No);
        if (initNew) initNew(ds);
    });
    FillDataToTree();
}

bool TCodeTreeListFm::mayHaveSub(QTreeWidgetItem *node) const
{
    // Depth 0 or 1 may take sub-codes, so codes reach at most three levels (for example "010101").
    // A null node has depth 0.
    return CodeTree::depth(node) < 2;
}

void TCodeTreeListFm::FormShow()
{
    TTreeListFm::FormShow();
    applyFieldProperties();
}

void TCodeTreeListFm::FillDataToTree()
{
    tree->clear();
    // The condition is inserted into the SQL text exactly as the window sets it.
    const QString where = treeCondition_.isEmpty() ? QString() : QStringLiteral(" where ") + treeCondition_;
    // Ordering by code length and then by code puts every parent before its children, which
    // CodeTree::fill needs.
    CodeTree::fill(tree, db().select(QStringLiteral("select * from %1%2 order by length(%3), %3").arg(table_, where, codeField_)),
                   codeField_, nameField_);
    if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
}

void TCodeTreeListFm::treeMenuAboutToShow()
{
    QTreeWidgetItem *node = selectedNode();
    // The menu item is disabled when no node is selected.
    Menu2->setEnabled(node && mayHaveSub(node));
}

void TCodeTreeListFm::newSub()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || !mayHaveSub(node)) return;
    bNewSub = true;
    ActNew->trigger();
    // The flag is cleared as soon as the trigger returns, so a later "新增分类" numbers at the top
    // level again.
    bNewSub = false;
}

void TCodeTreeListFm::treeClicked()
{
    if (QTreeWidgetItem *node = selectedNode())
        reload(QStringLiteral("select * from %1 where lower(%2) like lower(?) escape '\\' order by %2").arg(table_, codeField_),
               {SqlDialect::escapeLike(CodeTree::code(node)) + u'%'});
    else
        reload(allRows());
}

void TCodeTreeListFm::ActNewExecute()
{
    TTreeListFm::ActNewExecute();
    editRecord();
    ActRefreshExecute();
    bNewSub = false;
}

void TCodeTreeListFm::ActEditExecute()
{
    TTreeListFm::ActEditExecute();
    editRecord();
    ActRefreshExecute();
}

void TCodeTreeListFm::ActDeleteExecute()
{
    if (!AdsMain || AdsMain->isEmpty()) return;
    const QString code = AdsMain->text(codeField_);
    // Counts rows whose code starts with this code without being equal to it; deleting "01" while
    // "0102" exists gives 1 and is refused.
    const int children =
        db().scalar(QStringLiteral("select count(*) from %1 where lower(%2) like lower(?) escape '\\' and lower(%2) <> lower(?)")
                        .arg(table_, codeField_),
                    {SqlDialect::escapeLike(code) + u'%', code})
            .toInt();
    if (children > 0) {
        MsgErrBox(QStringLiteral("有子分类存在,不能删除当前分类!"));
        return;
    }
    TTreeListFm::ActDeleteExecute();
    ActRefreshExecute();
}

void TCodeTreeListFm::ActRefreshExecute()
{
    // The code is read before the tree is cleared, because clearing deletes the items; afterwards
    // the node with the same code is selected again if it still exists.
    const QString current = CodeTree::code(selectedNode());
    TTreeListFm::ActRefreshExecute();
    FillDataToTree();
    if (QTreeWidgetItem *node = CodeTree::find(tree, current)) tree->setCurrentItem(node);
    applyFieldProperties();
}

} // namespace storeroom
