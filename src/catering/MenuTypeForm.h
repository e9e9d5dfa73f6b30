#pragma once

#include "TreeListForm.h"

class QAction;
class QLineEdit;

namespace storeroom {

// Edit dialog of a dish type ("菜单分类编辑").
class TFMenuTypeEd : public TFmBillBaseEd {
    Q_OBJECT
public:
    explicit TFMenuTypeEd(QWidget *parent = nullptr);
    QLineEdit *EdFMenuId = nullptr;
    QLineEdit *EdFTypeName = nullptr;
    void bindControls();
};

// Dish types ("菜单分类", table FMenuType): a code tree of at most three
// levels, two characters per level, numbered by the rule "FMenuType".
// Opened as a picker (selectMenuType) it returns the chosen type.
class TFmMenuType : public TTreeListFm {
    Q_OBJECT
public:
    explicit TFmMenuType(QWidget *parent = nullptr);

    QAction *Menu1 = nullptr; // "新增分类"
    QAction *Menu2 = nullptr; // "新增子分类"
    bool bNewSub = false;

    void FillDataToTree();
    // Opening the tree's menu: sub-types only under the first two levels.
    void treeMenuAboutToShow();
    void newSub();
    // The picker: "选择菜单分类...", double click confirms.
    bool pick(QString &menuId, QString &menuName);

protected:
    void FormShow() override;
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    void ActRefreshExecute() override;
    void treeClicked() override;

private:
    QPointer<TFMenuTypeEd> dialog_;
};

} // namespace storeroom
