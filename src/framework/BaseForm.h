#pragma once

#include "DbGridEhEx.h"
#include "Decimal.h"
#include "ICommon.h"
#include "LogonInfo.h"
#include "QueryCondition.h"
#include "Theme.h"
#include "TxAction.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;

namespace storeroom {

class DataSet;
class Database;
class ICommonFunction;
class IMainForm;

// Modal results as the forms have always numbered them.
enum ModalResult { MrNone = 0, ModalOk = 1, ModalCancel = 2 };

// The base of every module window: the logon, the standard commands with
// their rights and log lines, keyboard handling, the theme, registered grids,
// report variables and the look-ups stock bills share. It reaches the main
// window only through IMainForm and the common function service.
class TBaseFm : public QWidget, public ICommon {
    Q_OBJECT
public:
    enum TBillType { tbStockout, tbStockMove, tbStockCheck, tbStockin, tbStockQum };

    explicit TBaseFm(QWidget *parent = nullptr);
    ~TBaseFm() override;

    // ICommon
    QVariant DoAnything(const QVariant &, const QVariant &, const QVariant &) override { return {}; }
    // The class name without namespace ("TFmStockIn").
    QString GetClassNameEx() const override;
    int GetFlag() const override { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    int actionId() const { return FActionId; }
    IMainForm *mainService() const { return FIMainForm; }
    // The logon of the main window (a zero logon without one).
    LogonInfo &logon() const;
    ICommonFunction *function() const;
    // The main connection; throws DbError when there is none.
    Database &db() const;

    // Runs the window modally through the interaction service (tests script
    // it by class name) and returns its modal result; a window that freed
    // itself meanwhile still reports the result it closed with.
    int showModal();
    int modalResult() const { return modalResult_; }
    // Closes the window with a modal result (1 OK, 2 cancel).
    void closeWithResult(int result);
    // Closes the window (with its MDI frame); closing frees it.
    void closeForm();

    // The window holds changes that closing would lose.
    virtual bool hasUnsavedChanges() const { return false; }
    // Every way of closing asks this first: true when the window may close
    // (nothing unsaved, or the user answered yes to "正在编辑资料中,是否要退出?").
    bool queryClose();
    // The user has already agreed to close (the program's exit asked for
    // every window first): the window's own close does not ask again.
    void setCloseConfirmed(bool confirmed) { closeConfirmed_ = confirmed; }

    // The module id arrived: every visible TxAction takes it and is enabled
    // exactly when its design allows and the operator holds its bits. Id 0
    // (opened without the launcher): the rights of the class's module row,
    // or, for a class without one, enabled as designed.
    void applyRights(int moduleId);
    // Loads the theme into the window and its registered grids.
    void applyTheme();
    const FrameController &frameController() const { return frame_; }

    // Report variables: "name=value" lines.
    void AddVar(const QString &name, const QString &value);
    QStringList &GetVarList() { return FVarList; }
    void InitVarList();
    QString varValue(const QString &name) const;

    // Grids: registers and styles them (theme colours, sorting, font).
    virtual void setDbgrid(const QList<TDBGridehEx *> &grids, const QStringList &names);
    const QList<TDBGridehEx *> &dbgrids() const { return Fdbgrids; }
    const QStringList &gridNames() const { return FNames; }
    // Footer kinds 5 "合计:", 1 sum, 3 count; the two lists pair by position.
    void SetGridFooter(TDBGridehEx *grid, const QStringList &fields, const QList<int> &kinds);
    // Saved layouts from "LayoutCfg.ini" (collection = object name + suffix).
    void LoadGridLayout(const QString &suffix = {});
    void EditGridLayout(const QString &suffix = {});

    // One statement in a transaction of its own level (a savepoint inside
    // the caller's, never committing the caller's); false with the reason.
    bool ExecMySql(const QString &sql, const QVariantList &params, QString &retMsg);
    // Deletes the rows whose key field equals the value; names are checked
    // against the catalogue. False after an information box.
    bool DeleteTable(const QString &table, const QString &keyField, const QVariant &keyValue);
    // Quantity and price of the lot the costing method would use next (both 0 without one).
    void GetGoodsStock(const QString &goodsId, const QString &deptId, Decimal &qty, Decimal &price);
    // Cost price of goods in a store-room (kind 2 issue, 1 transfer), to the price places.
    Decimal GetStockPrice(const QString &goodsId, int kind, const QString &deptId);
    // Newest supplier quote valid now, 0 without one.
    Decimal GetQuotePrice(const QString &goodsId, const QString &provNo);
    // Corrects line prices of a stock-out or transfer bill to the current cost price.
    bool CheckDetail(TBillType billType, const QString &billNo, const QString &deptId, DataSet *detail,
                     int &notUpdated, int &updated);
    // Goods by code, name, bar code or pinyin; a picker when several match.
    bool SearchGoods(const QString &text, QString &goodsId);
    DataSet *goodsSearchResult() const { return AdsQryGoods; }
    // Right test by module class name (this window's class when empty).
    bool HasRight(int bits, const QString &moduleName = {});
    bool HasSpecialRight(const QString &moduleName = {}) { return HasRight(Priv::Tequn, moduleName); }

    // Number rules (see NumberRules).
    static double RoundValue(int n, double x);
    static double TruncValue(int n, double x);
    static Decimal RoundValue(int n, Decimal x);
    static Decimal TruncValue(int n, Decimal x);

    static void TrimCommas(const QString &text, QString &result);
    // Condition on a store-room field for the operator's store-room list,
    // with bound codes ("1=0" for an empty list).
    QueryClause BuildStoreFilter(const QString &fieldName) const;

    // Opens another module after the module-list and RUN checks; by key
    // without any check.
    void OpenModule(const QString &moduleKey);
    void OpenModuleByKey(const QString &moduleKey);

    // Overridables.
    virtual void AfterRightsApplied() {}
    virtual void AfterActivated() {}
    virtual bool Query(DataSet *dataSet) { (void)dataSet; return false; }

    // Runs when the window becomes the active one (the main window calls it
    // for MDI children): AfterActivated, then WM_CHILDACTIVATE to the main window.
    void notifyActivated();

    // Standard commands.
    TxAction *ActNew = nullptr;
    TxAction *ActEdit = nullptr;
    TxAction *ActDelete = nullptr;
    TxAction *ActSearch = nullptr;
    TxAction *ActPrintFromFile = nullptr;
    TxAction *ActPrintDgrid = nullptr;
    TxAction *ActPrintDataSet = nullptr;
    TxAction *ActReportDesign = nullptr;
    TxAction *ActExportData = nullptr;
    TxAction *ActLayout = nullptr;
    TxAction *ActViewDetail = nullptr;
    QAction *ActRefresh = nullptr;
    QAction *ActOther = nullptr;
    QAction *ActExit = nullptr;
    QAction *actActHelp = nullptr;

    bool bSelect = false;
    bool FisDialog = false;
    QString FsUniqueTable;
    QString FsckPrivLst;
    QString FQuerySql;

protected:
    // Base handlers of the standard commands: log lines (and the module
    // opening of the search command); derived frames add their work.
    virtual void ActNewExecute();
    virtual void ActEditExecute();
    virtual void ActDeleteExecute() {}
    virtual void ActSearchExecute();
    virtual void ActPrintFromFileExecute();
    virtual void ActReportDesignExecute();
    virtual void ActExportDataExecute();
    virtual void ActLayoutExecute();
    virtual void ActViewDetailExecute() {}
    virtual void ActRefreshExecute();
    virtual void ActOtherExecute() {}
    virtual void ActExitExecute();

    // Log line through the main window: text, this class (or className), kind.
    void writeLog(const QString &text, int kind, const QString &className = {});
    // Runs a command; errors go to the application's error handler.
    void guarded(const std::function<void()> &command);
    // A dialog's closing row, right-aligned: the command (run guarded) and
    // "取消" (closes with ModalCancel). Buttons named "BtnCancel" and `name`.
    QHBoxLayout *commandRow(const QString &text, const QString &name, const std::function<void()> &command);

    // The window's own showing work (theme, layouts, picking mode); runs
    // once, when first shown or before a scripted modal run.
    virtual void FormShow();
    void ensureFormShown();

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Enter / Shift+Enter / Esc handling; true when the key was used.
    virtual bool handleKey(QWidget *focus, QKeyEvent *event);

    int FActionId = 0;
    IMainForm *FIMainForm = nullptr;
    QStringList FVarList;
    QList<TDBGridehEx *> Fdbgrids;
    QStringList FNames;
    DataSet *AdsQryGoods = nullptr;

private:
    // The ModuleList row of this class; 0 none, -1 unknown (no connection).
    int moduleOfClass();
    bool rightsApplied_ = false;
    void createActions();
    void styleGrid(TDBGridehEx *grid);

    int tag_ = 0;
    bool closeConfirmed_ = false;
    int modalResult_ = MrNone;
    bool shownOnce_ = false;
    FrameController frame_;
};

// The intermediate class of the list, edit, selection and bill frames.
class TfmBillBasefm : public TBaseFm {
    Q_OBJECT
public:
    explicit TfmBillBasefm(QWidget *parent = nullptr) : TBaseFm(parent) {}
};

} // namespace storeroom
