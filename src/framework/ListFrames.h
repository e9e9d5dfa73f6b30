#pragma once

#include "BaseForm.h"
#include "DataSet.h"
#include "FormServices.h"

#include <QPointer>

class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace storeroom {

class DataSet;
class FieldBinder;

// Shared set-up of the list and selection windows: the main data set on the
// main connection with the edit-mode gate and new-row defaults, the pop-up
// menus, the tool bar and the client area the derived window fills.
class TListFrameBase : public TfmBillBasefm {
    Q_OBJECT
public:
    explicit TListFrameBase(QWidget *parent = nullptr);

    DataSet *AdsMain = nullptr;
    QMenu *MenuOther = nullptr;
    QMenu *MenuPrint = nullptr;
    QToolBar *ToolBar1 = nullptr;

    // The table rows are saved into and deleted from (a join's own table).
    void SetUniqueTable(const QString &table);
    // Where the derived window puts its grid and controls.
    QVBoxLayout *clientLayout() const { return client_; }

protected:
    void ActOtherExecute() override;
    void ActPrintFromFileExecute() override;
    void ActReportDesignExecute() override;
    void ActExportDataExecute() override;
    // The export without the log line.
    void ActExportExecute();
    // Deletes the current row after the question, with the edit-mode dance
    // of the frame; the two frames differ in their messages and logging.
    virtual bool confirmDelete();
    // Reopens AdsMain and restyles and lays out the grids.
    void reopenMain();
    void applyUniqueTable();
    void colourBars();

    QVBoxLayout *frameLayout_ = nullptr;
    QVBoxLayout *client_ = nullptr;
};

// The list-maintenance window: rows of one table in a grid with commands to
// add, change, delete, query, refresh, print, export and arrange columns. In
// picking mode (bSelect) it serves as a modal picker.
class TFmBillBaseFmEx : public TListFrameBase, public IViewDetailBill {
    Q_OBJECT
public:
    explicit TFmBillBaseFmEx(QWidget *parent = nullptr);

    QLabel *LabDisp = nullptr;

    bool Query(DataSet *dataSet) override;
    void AfterActivated() override;
    void ViewDetailData(const QString &moduleFile, const QString &primaryKey, const QString &primaryVal,
                        const QString &goodsId) override;

protected:
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    void ActSearchExecute() override;
    void ActRefreshExecute() override;
    void ActLayoutExecute() override;
    void ActExitExecute() override;
    void FormShow() override;
};

// The selection dialog: rows to pick from, shown modally by its picker
// entry point; ActExit ("&X选择") closes it with OK.
class TSelectFmBillBaseFm : public TListFrameBase {
    Q_OBJECT
public:
    explicit TSelectFmBillBaseFm(QWidget *parent = nullptr);

    bool Query(DataSet *dataSet) override;

protected:
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    void ActSearchExecute() override;
    void ActRefreshExecute() override;
    void ActExitExecute() override;
    void FormShow() override;
};

// The edit dialog: data-bound controls on the list window's data set, with
// save, save-and-new, cancel and stepping through the rows.
class TFmBillBaseEd : public TfmBillBasefm {
    Q_OBJECT
public:
    explicit TFmBillBaseEd(QWidget *parent = nullptr);
    ~TFmBillBaseEd() override;

    QAction *ActPre = nullptr;
    QAction *ActNext = nullptr;
    QAction *ActOk = nullptr;
    QAction *ActCancel = nullptr;
    QAction *ActSaveAndInsert = nullptr;
    QStatusBar *RzStatusEd = nullptr;
    QLabel *RzStatusPanel = nullptr;
    QLabel *RzStatusPane1 = nullptr;
    QToolBar *RzToolbar1 = nullptr;

    // Attaches the list window's data set (DsBillBaseEd.DataSet).
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return dataSet_; }
    // Binder for the derived dialog's edit controls.
    FieldBinder *binder() const { return binder_; }
    TEditModes editModes() const { return FEditModes; }
    // Where the derived dialog puts its controls.
    QVBoxLayout *clientLayout() const { return client_; }

    // Puts the attached data set into edit state when it is browsing.
    void EnsureEditing();
    bool SaveRecord(QString &msg);
    void ShowEditState();
    QString statusText() const;

protected:
    virtual void DisplayInfo() {}
    virtual bool DoSave(QString &msg);
    virtual bool RefuseSave(QString &msg) { (void)msg; return false; }

    void ActOkExecute();
    void ActSaveAndInsertExecute();
    void ActCancelExecute();
    void step(bool forward);
    void ActExitExecute() override;
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool handleKey(QWidget *focus, QKeyEvent *event) override;

    TEditModes FEditModes = EmBrowse;

private:
    QPointer<DataSet> dataSet_;
    FieldBinder *binder_ = nullptr;
    QVBoxLayout *client_ = nullptr;
    QString stateWord_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace storeroom
