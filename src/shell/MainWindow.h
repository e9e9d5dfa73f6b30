#pragma once

#include "IMainForm.h"
#include "LogonInfo.h"
#include "Theme.h"

#include <QKeySequence>
#include <QMainWindow>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace storeroom {

class TCommFunction;
class TxAction;

// The main window: login, entry into the account set, the module windows
// with their tab bar, the status bar, the quick buttons and the operation log.
class TfmMain : public QMainWindow, public IMainForm {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 940;

    explicit TfmMain(QWidget *parent = nullptr);
    ~TfmMain() override;

    // ICommon
    QVariant DoAnything(const QVariant &, const QVariant &, const QVariant &) override { return {}; }
    QString GetClassNameEx() const override { return QStringLiteral("TfmMain"); }
    int GetFlag() const override { return 0; }

    // IMainForm
    Database *GetAdoConnectionEx() override { return adoConEx_.get(); }
    Database *GetADOConnection() override { return adoConn_.get(); }
    PLogonInfo GetLogonInfo() override { return logon_.get(); }
    TEditModes GetEditModes() const override { return editModes_; }
    TArrayModes GetEditModesList() const override { return editModesList_; }
    IHzSpell *GetHzSpell() override;
    ICommonFunction *GetFunction() override;
    Database *GetQry() override { return adoConn_.get(); }
    QObject *GetHandle() override { return this; }
    void SetEditModes(TEditModes value) override { editModes_ = value; }
    void SetEditModesList(const TArrayModes &value) override { editModesList_ = value; }
    bool ExistsForm(const QString &formClass, QWidget *&form) override;
    int GetCardType() const override { return logon_->iCardType; }
    QWidget *NewPackage(const QString &packageName, const QString &moduleName, int moduleId, bool bCalch) override;
    QWidget *NewPackage(TCommonDlgType kind, bool bCalch) override;
    const FormClass *RequestCommponent(const QString &packageName, const QString &moduleName, bool bCalch) override;
    const FormClass *RequestCommponent(TCommonDlgType kind, bool bCalch) override;
    QString GetFormClass(TCommonDlgType kind) override;
    void runbpl(const QString &moduleFile, bool force) override;
    void BeginWait(const QString &message) override;
    void EndWait() override;
    bool SaveCtrlCaption(QWidget *) override { return false; }
    bool SetCtrlCaption(QWidget *) override { return false; }
    void ChangeTheme() override;
    void LoadTheme(FrameController &frame) override;
    PTheme GetThemePro() override { return &theme_; }
    void BuildMenus() override;
    void WriteLog(const QString &text, const QString &className, int flag) override;
    void ShowUseCompany() override;

    // The common function service and its pinyin face are one object; the
    // main window creates it on its connection and logon unless another
    // one is handed in here.
    void setServices(ICommonFunction *function, IHzSpell *hzSpell);

    // Runs a menu action or navigation entry: RUN check, log, then the
    // module or the built-in command.
    void executeMenuAction(TxAction *action);
    // A built-in command ("$EXITSYSTEM", ...); other names do nothing.
    void runSystemCommand(const QString &command);
    // The actions and navigation pages of the last menu build.
    const QList<TxAction *> &menuActions() const { return menuActions_; }
    QTabWidget *navPages() const { return navPages_; }
    // Shortcut numbers of ModuleList: virtual key + 8192 Shift, 16384 Ctrl, 32768 Alt.
    static QKeySequence shortcutOf(int number);
    void setAdoConnectionEx(std::unique_ptr<Database> connection);

    // Login and entry; false when the login did not succeed (the program then ends).
    bool formShow();
    void EnterSystem();
    QString GetAccountPeriod();
    void BtnLogonClick();
    // The error handler of every error that reaches the event loop.
    void ApplicationEventsException(const QString &message) override;

    // Shows a module form as an MDI child with its tab.
    QMdiSubWindow *addModuleWindow(QWidget *form);
    void AddWindowTab(QWidget *form);
    // Closes every module window; false (nothing closed) when one holding
    // unsaved changes is kept by its user.
    bool closeAllModuleWindows();
    // Asks every module window with unsaved changes, showing each in turn;
    // false as soon as one is to be kept. The others then close without asking again.
    bool confirmCloseModuleWindows();

    // Ends the program without the exit question (failed login, screenshots).
    void endProgram();
    bool programEnded() const { return programEnded_; }

    // For tests and the status bar.
    QMdiArea *mdiArea() const { return mdiArea_; }
    QTabBar *tabBar() const { return tabBar_; }
    bool homeAreaVisible() const;
    QString logonText() const;
    QString companyText() const;
    QString dateText() const;
    QToolBar *quickBar() const { return quickBar_; }
    int reconnectAttempts() const { return iConnectCount_; }

    static QString weekdayName(const QDate &date);
    static QString numberFormat(int decimals);
    static QString dateCaption(const QDate &date);

protected:
    // The login dialog; the launcher may replace it by the dialog kind's class.
    virtual bool runLogon();
    // Lock and password dialogs; true when they ran (they are logged then).
    virtual bool lockSystem();
    virtual bool changePassword();
    // A new account set's administrator chooses his password before the
    // main window opens; false when he did not.
    bool choosePasswordOfNewSet();

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs a command from a button; an error goes to the error handler
    // instead of unwinding through the event loop.
    void guarded(const std::function<void()> &action);
    void createQuickButtons();
    void createStatusBar();
    void setupHomeArea();
    void showHomeArea();
    void onTabChanged(int index);
    void onSubWindowActivated(QMdiSubWindow *window);
    void removeTab(quintptr handle);
    int tabOf(quintptr handle) const;
    void tabContextMenu(const QPoint &pos);
    void closeTab(int index);
    void applyWindowColours();
    void refreshDatePane();
    void clearMenus();
    // Builds the entries with parent `parent` under menu (the menu bar when
    // null); returns how many commands it added below.
    int buildMenuLevel(const QVector<Row> &rows, int parent, QMenu *menu, int depth);
    QWidget *showModalForm(QWidget *form, const FormClass &cls, int moduleId);

    std::unique_ptr<LogonInfo> logon_;
    Theme theme_;
    bool themeLoaded_ = false;
    FrameController frame_;
    std::unique_ptr<Database> adoConn_;
    std::unique_ptr<Database> adoConEx_;
    ICommonFunction *commonFunction_ = nullptr;
    IHzSpell *hzSpell_ = nullptr;
    std::unique_ptr<TCommFunction> ownFunction_;
    Database *ownFunctionDb_ = nullptr;
    QList<TxAction *> menuActions_;
    QListWidget *currentNav_ = nullptr;
    int iConnectCount_ = 0;
    TEditModes editModes_ = EmModify;
    TArrayModes editModesList_;
    bool bOnChange_ = false;
    bool programEnded_ = false;

    QToolBar *quickBar_ = nullptr;
    QTabBar *tabBar_ = nullptr;
    QStackedWidget *stack_ = nullptr;     // home area or module windows
    QStackedWidget *homeArea_ = nullptr;  // navigation pages or picture
    QTabWidget *navPages_ = nullptr;
    QLabel *picture_ = nullptr;
    QMdiArea *mdiArea_ = nullptr;
    QLabel *logonLabel_ = nullptr;
    QLabel *companyPane_ = nullptr;
    QLabel *datePane_ = nullptr;
};

} // namespace storeroom
