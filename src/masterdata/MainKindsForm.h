#pragma once

#include "CodeTreeListForm.h"

class QCheckBox;
class QLineEdit;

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
class TFmMainKinds : public TCodeTreeListFm {
    Q_OBJECT
public:
    explicit TFmMainKinds(QWidget *parent = nullptr);

protected:
    void editRecord() override;

private:
    QPointer<TFmMainKindsEd> dialog_;
};

} // namespace storeroom
