#pragma once

#include "TreeListForm.h"

class QAction;

namespace storeroom {

// A tree list over codes that nest two characters per level (goods
// categories, dish types): the grid follows the node clicked, "新增子分类"
// numbers under the selected node, and a code with sub-codes cannot be
// deleted. Each window supplies its edit dialog.
class TCodeTreeListFm : public TTreeListFm {
    Q_OBJECT
public:
    TCodeTreeListFm(const QString &table, const QString &codeField, const QString &nameField, QWidget *parent = nullptr);

    QAction *Menu1 = nullptr; // "新增分类"
    QAction *Menu2 = nullptr; // "新增子分类"
    bool bNewSub = false;

    void FillDataToTree();
    // Opening the tree's menu: "新增子分类" only where a sub-code may go.
    void treeMenuAboutToShow();
    void newSub();

protected:
    // Opens the table's rows and gives new rows the next code of `numbering`
    // (under the selected node for "新增子分类"); `initNew` fills the rest.
    void openTable(const QString &numbering, std::function<void(DataSet &)> initNew = {});
    virtual bool mayHaveSub(QTreeWidgetItem *node) const;
    // Extra condition on the rows the tree shows ("bUse = 1"); none by default.
    QString treeCondition_;
    // Runs the window's edit dialog on AdsMain.
    virtual void editRecord() = 0;

    void FormShow() override;
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    void ActRefreshExecute() override;
    void treeClicked() override;

private:
    QString allRows() const;
    const QString table_, codeField_, nameField_;
};

} // namespace storeroom
