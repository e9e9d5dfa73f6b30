#pragma once

#include "ListFrames.h"

class QTreeWidget;

namespace storeroom {

// A picker over a code tree (departments, categories): double click or
// Enter selects; the chosen code is remembered for the next time.
class TSelectCodeTreeFm : public TSelectFmBillBaseFm {
    Q_OBJECT
public:
    explicit TSelectCodeTreeFm(QWidget *parent = nullptr);
    QTreeWidget *tree = nullptr;
    // True with the selected node's code and name after OK.
    bool pick(QString &code, QString &name);

protected:
    // Fills the tree from rows (code length order) and selects the remembered code.
    void fillFrom(const RowSet &rows, const QString &codeColumn, const QString &nameColumn);
    bool eventFilter(QObject *watched, QEvent *event) override;
    QString rememberKey_;

private:
    void choose();
};

// The department picker (dialog kind DtlGetDepart), limited to the
// operator's store-rooms unless all are allowed.
class TFmSelectDepartInfo : public TSelectCodeTreeFm {
    Q_OBJECT
public:
    explicit TFmSelectDepartInfo(QWidget *parent = nullptr);
    void FillDepartInfo();
};

// The category picker (dialog kind DtlGetMainKindsInfo).
class TFmSelectMainkindsInfo : public TSelectCodeTreeFm {
    Q_OBJECT
public:
    explicit TFmSelectMainkindsInfo(QWidget *parent = nullptr);
    void FillMainkindsInfo();
};

} // namespace storeroom
