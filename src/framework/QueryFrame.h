#pragma once

#include <functional>

#include "BaseForm.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace storeroom {

class DataSet;

// The frame of query and statistics screens: a condition area with the
// Query, Exit and Details buttons, the result data set the screen fills,
// and print, design, export and layout on a small drop-down menu.
class TBaseQueryFrm : public TBaseFm {
    Q_OBJECT
public:
    explicit TBaseQueryFrm(QWidget *parent = nullptr);

    DataSet *AdsQueryData = nullptr;
    TxAction *ActQueryData = nullptr;
    QMenu *PopMenuQuery = nullptr;
    QToolButton *TbToolOther = nullptr;
    QWidget *PanelSizeTitleQuery = nullptr;
    QWidget *PanelBDS = nullptr; // the screen's condition controls
    QPushButton *BtnQuery = nullptr;
    QPushButton *BtnExit = nullptr;
    QPushButton *BtnViewDetail = nullptr;

    // Where the screen puts its result grid (under the condition area).
    QVBoxLayout *resultLayout() const { return result_; }
    // Clears the name box when the code box is emptied.
    static void DoClearEdBtn(QLineEdit *codeBox, QLineEdit *nameBox);
    // Connects DoClearEdBtn to the code box's changes.
    static void clearNameWithCode(QLineEdit *codeBox, QLineEdit *nameBox);
    // A condition row of the panel: a code box, a "..." button running pick
    // (when given) and a read-only name box cleared with the code (when name
    // is given). Returns the row; *code gets the code box.
    QWidget *codeRow(const QString &objectName, QLineEdit **code, QLineEdit **name, const std::function<void()> &pick);

    // True when details may be shown (an open, non-empty result); else the
    // error box and false. Screens call it first in their details handler.
    bool checkViewDetail();

protected:
    // The screen's query.
    virtual void ActQueryDataExecute() {}
    void ActViewDetailExecute() override;
    void ActPrintFromFileExecute() override;
    void ActReportDesignExecute() override;
    void ActExportDataExecute() override;

private:
    QVBoxLayout *result_ = nullptr;
};

} // namespace storeroom
