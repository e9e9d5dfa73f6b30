#pragma once

#include "TreeListForm.h"

class QCheckBox;
class QLineEdit;
class QAction;

namespace storeroom {

// Edit dialog of a goods category.
class TFmMainKindsEd : public TFmBillBaseEd {
    Q_OBJECT
public:
    explicit TFmMainKindsEd(QWidget *parent = nullptr);
    QLineEdit *EdKindId = nullptr;
    QLineEdit *EdKindName = nullptr;
    QLineEdit *EdRemark = nullptr;
    QCheckBox *CkbUse = nullptr;
    QLineEdit *EdCreater = nullptr;
    QLineEdit *EdCreateTime = nullptr;
    void bindControls();
};

// Goods categories (table Mainkinds): a code tree of up to three levels,
// codes two characters per level from the numbering rule "bMainKinds".
class TFmMainKinds : public TTreeListFm {
    Q_OBJECT
public:
    explicit TFmMainKinds(QWidget *parent = nullptr);

    QAction *Menu1 = nullptr; // "新增分类"
    QAction *Menu2 = nullptr; // "新增子分类"
    bool bNewSub = false;

    void FillDataToTree();
    // Opening the tree's menu: sub-categories only under depth 0 and 1.
    void pmPmMainKindsPopup();
    void newSub();

protected:
    void FormShow() override;
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    void ActRefreshExecute() override;
    void treeClicked() override;

private:
    QPointer<TFmMainKindsEd> dialog_;
};

} // namespace storeroom
