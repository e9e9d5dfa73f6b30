#pragma once

#include "TreeListForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace storeroom {

// Edit dialog of a goods item: automatic codes under sub-categories, the
// similar-name warning, the duplicate check, and code and unit changes that
// rewrite every table holding them in one transaction.
class TFmGoodsEd : public TFmBillBaseEd {
    Q_OBJECT
public:
    explicit TFmGoodsEd(QWidget *parent = nullptr);
    void bindControls();

    QCheckBox *ckAuto = nullptr;
    QLineEdit *EdGoodsid = nullptr;
    QLineEdit *EdKindid = nullptr;
    QLineEdit *EdKindName = nullptr;
    QToolButton *BtnKind = nullptr;
    QLineEdit *EdCName = nullptr;
    QLineEdit *EdPym = nullptr;
    QComboBox *EdUnit = nullptr;
    QLineEdit *EdDeptid = nullptr;
    QToolButton *BtnDept = nullptr;

    void EdKindidButtonClick();
    void EdDeptidButtonClick();
    // Leaving the name box: the similar-name question; false when the
    // operator chose to correct the name.
    bool EdCNameExit();
    void EdunitExit();
    void ckAutoClick();
    // The data set entered insert state: the automatic code.
    void DsBillBaseEdStateChange();

protected:
    bool DoSave(QString &msg) override;
    void DisplayInfo() override;

private:
    QWidget *codeBox_ = nullptr;
    QList<QMetaObject::Connection> links_;
};

// Goods (table Goods joined with its category name), with the category tree.
class TFmGoods : public TTreeListFm {
    Q_OBJECT
public:
    explicit TFmGoods(QWidget *parent = nullptr);
    QAction *ActGenPY = nullptr;

    void FillDataToTree();
    TFmGoodsEd *editDialog();
    // "生成拼音码": the pinyin initials of every listed goods item.
    void ActGenPYExecute();

protected:
    void FormShow() override;
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    void ActRefreshExecute() override;
    void treeClicked() override;

private:
    QPointer<TFmGoodsEd> dialog_;
};

} // namespace storeroom
