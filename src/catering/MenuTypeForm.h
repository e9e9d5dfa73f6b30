#pragma once

#include "CodeTreeListForm.h"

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
class TFmMenuType : public TCodeTreeListFm {
    Q_OBJECT
public:
    explicit TFmMenuType(QWidget *parent = nullptr);

    // The picker: "选择菜单分类...", double click confirms.
    bool pick(QString &menuId, QString &menuName);

protected:
    bool mayHaveSub(QTreeWidgetItem *node) const override;
    void editRecord() override;

private:
    QPointer<TFMenuTypeEd> dialog_;
};

} // namespace storeroom
