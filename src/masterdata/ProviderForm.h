#pragma once

#include "ListFrames.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace storeroom {

// Edit dialog of a supplier.
class TFmProviderEd : public TFmBillBaseEd {
    Q_OBJECT
public:
    explicit TFmProviderEd(QWidget *parent = nullptr);
    void bindControls();
    void edAreaNoButtonClick();
    QLineEdit *EdAccept = nullptr;
    QLineEdit *EdPay = nullptr;

protected:
    void DisplayInfo() override;
};

// Suppliers (table Provider with the area name); as a picker (dialog kind
// DtlGetProv) it offers a search box.
class TFmProvider : public TFmBillBaseFmEx {
    Q_OBJECT
public:
    explicit TFmProvider(QWidget *parent = nullptr);
    TDBGridehEx *DbgProvider = nullptr;
    QLineEdit *edSearch = nullptr;
    QLabel *labSearch = nullptr;

    void setPicking();
    bool SelectProvInfo(QString &provNo, QString &provName);
    void edSearchChange();
    // Enter in the search box: picks a single row, else narrows the list.
    void edSearchReturn();

protected:
    void FormShow() override;
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openWith(const QString &filter);
    QPointer<TFmProviderEd> dialog_;
};

// The area picker (dialog kind DtlGetArea): the tree of table Area.
class TFmSelectAreaInfo : public TSelectFmBillBaseFm {
    Q_OBJECT
public:
    explicit TFmSelectAreaInfo(QWidget *parent = nullptr);
    QTreeWidget *tvAreaNo = nullptr;
    void FillTreeInfo();
    bool SelectAreaInfo(int &areaNo, QString &name);
};

} // namespace storeroom
