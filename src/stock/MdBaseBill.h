#pragma once

#include "BaseForm.h"
#include "BillHeadLookups.h"
#include "DataSet.h"
#include "FormServices.h"
#include "StockEngine.h"

#include <QDateTime>
#include <functional>

class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QVBoxLayout;

namespace storeroom {

class FieldBinder;

// What a bill is, declared once in its constructor; the frame does the rest
// (statements, update tables, store-room filter and check, grids, field
// properties, number display, the head's controls).
struct BillRegistration {
    QString masterSql;            // the heads, newest first
    QString detailSql;            // a head's lines: takes the parameter named like linkField
    QStringList masterTypeTables; // tables whose column types joined columns take
    QStringList detailTypeTables = {QStringLiteral("Goods")};
    QString linkField = QStringLiteral("BillNo");
    QString masterTable;          // field properties; also the table saved into unless masterSaveTable
    QString masterDesc;
    QString detailTable;
    QString detailDesc;
    QString masterSaveTable;      // empty: masterTable
    QString detailSaveTable;      // empty: detailTable
    QString storeField;           // the store-room of the access check and filter (empty: none)
    QString storeFieldSql;        // that column as the master statement qualifies it
    TDBGridehEx *grid = nullptr;  // the lines' grid
    QStringList readOnlyHeadFields; // head fields never typed (the link field always)
    QList<QPair<QWidget *, QString>> headControls; // head controls and their fields
};

// The frame of every bill window: one bill head (AdsMaster) with its lines
// (AdsDetail), browsed one bill at a time. It owns the life cycle: new, edit,
// save (head, lines and an optional third data set in one transaction),
// cancel, delete, navigation, audit and un-audit through the stock engine,
// the closed-period and system-start checks, the store-room access check and
// the audit-state display.
//
// A bill, in its constructor: builds its head and grid, hands the frame one
// BillRegistration (declareBill), installs its own handlers, calls
// registerBill() and overrides Audit/UnAudit (calling runAudit/runUnAudit
// with the engine call) and Displayinfo. When shown it sets FbCheck to honour
// closed periods; before the audit commands it sets FMasterDate (the frame
// takes FDate when the bill does not).
//
// Every way of closing a window with an unsaved bill asks first; the keyboard
// alone fills a bill (Enter through the head and the lines, Alt+letter of the
// tool bar, F4 for the goods list, F9 audit, F1 the list of keys).
class TMdFmBaseBill : public TfmBillBasefm, public IViewDetailBill {
    Q_OBJECT
public:
    explicit TMdFmBaseBill(QWidget *parent = nullptr);

    DataSet *AdsMaster = nullptr;
    DataSet *AdsDetail = nullptr;
    QToolBar *MdToolBar = nullptr;
    QWidget *PanelMaster = nullptr;
    QWidget *PanelDetail = nullptr;
    QWidget *PanelFoot = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *MdStatuePanel1 = nullptr; // edit state
    QLabel *MdStatuePanel2 = nullptr; // the bill's own information
    QLabel *lblstatus = nullptr;      // audit state
    QMenu *MdPopMenuOther = nullptr;
    QMenu *MdPopMenuPrint = nullptr;

    QAction *ActSave = nullptr;
    QAction *ActCancel = nullptr;
    QAction *ActFirst = nullptr;
    QAction *ActPri = nullptr;
    QAction *ActNext = nullptr;
    QAction *ActLast = nullptr;
    QAction *ActInsertSub = nullptr;
    QAction *ActDeleteSub = nullptr;
    TxAction *ActAudit = nullptr;
    TxAction *ActUnAudit = nullptr;

    TEditModes FEditModes = EmBrowse;
    bool bCheck = false;
    bool FbCheck = false;
    bool FBStock = true;
    bool bCancelTip = false;
    QString FSDeptid;
    // The store-room column as the master statement qualifies it (for the
    // filter of a limited operator); empty: FSDeptid.
    QString FSDeptidSql;
    QDateTime FMasterDate;
    QString sAuditMsg;

    // Registration.
    QString LinkMainField;
    QString MasterTableName;
    QString MasterDesc;
    QString DetailUniqueTable;
    QStringList DetailTableName;
    QStringList DetailDesc;
    QList<DataSet *> AdsDetailTable;
    QList<TDBGridehEx *> Dbgrids;
    DataSet *OtherDataSet = nullptr;
    QString OtherUniqueName;

    // Takes what the bill is (before its own handlers are installed).
    void declareBill(const BillRegistration &registration);
    // Applies the registration: update tables, opens the master (with the
    // store-room filter of a limited operator) and the lines, grids, the
    // number display of quantities, prices and amounts, and binds the head.
    void registerBill();
    // The head's controls bound to the master (after registerBill).
    FieldBinder *headBinder() const { return headBinder_; }
    // A code field of the head (its caption names it in messages): a save
    // is refused while it holds a code that names nothing.
    void addHeadCode(const QString &field, HeadCodeKind kind, const QString &caption);

    // The closed-period test: false when today (and, while bCheck, the
    // bill's date) lies before the end of the last closed period.
    bool FCanDo();
    // The bill is audited.
    bool CheckStatus() const;
    // The operator may use the bill's store-room.
    virtual bool CheckCkPriv();
    void UpdateActions();
    QString editStateText() const;
    void RememberKey();
    void ReloadAndLocate();

    // A bill being entered or edited is unsaved work.
    bool hasUnsavedChanges() const override { return editing(); }
    // The help page (F1): the keys of this window, its commands included.
    QString helpText() const;
    void showHelp();

    void ViewDetailData(const QString &moduleFile, const QString &primaryKey, const QString &primaryVal,
                        const QString &goodsId) override;
    void AfterRightsApplied() override;

    // The commands, callable directly (tests, other windows).
    void ActSaveExecute();
    void ActCancelExecute();
    // A bill with its own audit command (the quote's) replaces it.
    virtual void ActAuditExecute();
    void ActUnAuditExecute();
    void ActInsertSubExecute();
    void ActDeleteSubExecute();
    void navigate(int where); // 0 first, 1 prior, 2 next, 3 last
    // Writes head, lines and the third data set; false with the message.
    bool SaveBill(QString &msg);

protected:
    void ActNewExecute() override;
    void ActEditExecute() override;
    void ActDeleteExecute() override;
    void ActRefreshExecute() override;
    void ActPrintFromFileExecute() override;
    void ActReportDesignExecute() override;
    void ActExportDataExecute() override;
    void ActLayoutExecute() override;
    void ActOtherExecute() override;
    void ActExitExecute() override;
    void FormShow() override;
    // Enter in the head visits the fields users may type, in reading order,
    // and from the last one goes to the first line's goods cell.
    bool handleKey(QWidget *focus, QKeyEvent *event) override;
    // The head fields Enter visits, in reading order.
    QList<QWidget *> headEntryFields() const;
    // Focus on the first line's entry cell (a new line when the bill has none).
    void goToLines();
    // The tool-bar captions' letters ("&S保存") become Alt+letter keys; a
    // letter taken by an earlier command stays with it.
    void assignShortcuts();
    // A line added from the keyboard (Enter or Down past the last line).
    bool appendLineFromKeyboard();
    // A new bill or an edit starts typing in the first head field.
    void focusFirstHeadField();
    // Saving leaves out a new last line that never got its goods.
    void dropEmptyNewLine();
    // A cell still being typed in is written before a command moves the lines
    // (Alt+I or Alt+M straight from the cell), never dropped or put on another line.
    void commitLineEdit();

    // Overridables.
    virtual bool canDo();
    // Checks and work of the bill before its save (totals, line checks).
    virtual bool BeforeSaveBill(QString &msg);
    virtual bool DoSave(QString &msg, SaveTransaction &tx, DataSet *dataSet, const QString &table);
    virtual bool DoSaveOther(QString &msg, SaveTransaction &tx);
    virtual void Displayinfo() {}
    virtual void LoadDbgridProperty();
    virtual bool Audit(QString &sMsg) { (void)sMsg; return false; }
    virtual bool UnAudit(QString &sMsg) { (void)sMsg; return false; }
    // Called after the master moved to another bill (lines reloaded).
    virtual void MasterScrolled() {}
    // The goods list under the goods-code cell of the lines: a bill refuses it
    // (with its message) while the head lacks what the lines need.
    virtual bool GoodsDropDownAllowed();
    // Opens the list for a cell; the choice goes into the line as if typed.
    bool openGoodsDropDown(TDBGridehEx *grid, const QModelIndex &index);
    void installGoodsDropDown();
    // Runs as the audit command starts, before any question: a bill may
    // check its lines here but writes nothing (the clerk has not confirmed yet).
    virtual void BeforeAudit() {}

    // Runs the bill's engine call in a transaction of the main connection;
    // a refusal or error gives sMsg = prefix + its text and false.
    bool runProcedure(const std::function<void(Database &)> &work, const QString &prefix, QString &sMsg);
    bool runAudit(const std::function<void(Database &)> &work, QString &sMsg)
    {
        return runProcedure(work, QStringLiteral("审核出错!\r"), sMsg);
    }
    bool runUnAudit(const std::function<void(Database &)> &work, QString &sMsg)
    {
        return runProcedure(work, QStringLiteral("反审核出错!\r"), sMsg);
    }

    void setEditModes(TEditModes mode);
    // Double-clicking a line with goods opens the goods' movements in the
    // store-room the bill names (by head field, or as computed).
    void showMovementsOnDoubleClick(TDBGridehEx *grid, const QString &storeField);
    void showMovementsOnDoubleClick(TDBGridehEx *grid, const std::function<QString()> &storeRoom);
    // The bill's date lies outside the logon's current accounting month.
    bool outsideCurrentPeriod() const;
    // The common end of audit and un-audit: closed-period check, the bill's
    // work, reload and the success message.
    void runAuditCommand(bool (TMdFmBaseBill::*work)(QString &), const QString &closedMessage, const QString &doneMessage);
    void reloadDetail();
    void SaveActionRights();
    QVBoxLayout *masterLayout() const { return masterLayout_; }
    QVBoxLayout *detailLayout() const { return detailLayout_; }
    QVBoxLayout *footLayout() const { return footLayout_; }

    // Inside the save: refuses when another workstation audited the bill.
    void lockUnaudited(Database &d);
    // The stored head and lines of a bill as one text, to notice a change
    // made by another workstation since this window loaded the bill.
    QString storedBill(Database &d, const QVariant &key) const;
    // storedBill() as this window loaded the current bill (null: none).
    const QString &loadedBill() const { return loadedBill_; }

    bool OldNew = false, OldDelete = false, oldEdit = false, OldExportData = false, OldLayout = false,
         OldSearch = false, OldAudit = false, OldUnAudit = false, OldPrintDgrid = false, OldPrintDataSet = false,
         OldReportDesign = false, OldPrintFromFile = false;
    QString sLocateFld;
    QStringList KeyFields;
    QVariantList LocateVals;
    QVariant LocateVal;

private:
    void createBillActions();
    // A bill of a closed period is read-only: true after the message.
    bool refusedAsClosed(StockEngine::BillChange change);
    // The message for the first head code that names nothing (empty: none).
    QString unknownHeadCode();
    struct HeadCodeField {
        QString field;
        HeadCodeKind kind;
        QString caption;
    };
    QList<HeadCodeField> headCodes_;
    // A bill is being edited: also after a failed save posted its head.
    bool editing() const
    {
        return FEditModes == EmInsert || FEditModes == EmModify || (AdsMaster && AdsMaster->isEditing());
    }
    void rememberLoadedBill();
    QString loadedBill_;
    void refreshMaster();

    QStringList readOnlyHeadFields_;
    QList<QPair<QWidget *, QString>> headControls_;
    FieldBinder *headBinder_ = nullptr;
    void applyNumberDisplay();
    QVBoxLayout *masterLayout_ = nullptr;
    QVBoxLayout *detailLayout_ = nullptr;
    QVBoxLayout *footLayout_ = nullptr;
    bool detailLoading_ = false;
};

} // namespace storeroom
