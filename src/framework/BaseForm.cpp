/*
 * TBaseFm is the common base of the program's windows: it builds their standard commands, applies
 * rights and theme, routes keys, runs modal use and offers database helpers. Each command runs
 * through guarded(), which shows a StoreroomError as a message instead of letting it escape a Qt
 * slot. The main form talks to a window through posted events: a module id leads to applyRights(),
 * a theme change to applyTheme(), a resize to a new frame size. On first show, a pending module id
 * is delivered before the fallback applyRights(0) and before FormShow(). Closing asks about
 * unsaved changes once, and showModal() runs its own event loop until the window closes, hides or
 * is destroyed.
 */
#include "BaseForm.h"
#include "HelpWindow.h"

#include "DataSet.h"
#include "Database.h"
#include "FormRegistry.h"
#include "FormServices.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MessageBoxes.h"
#include "ModalFocus.h"
#include "NumberRules.h"
#include "PinyinSearch.h"
#include "StockEngine.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QSqlRecord>
#include <QTextEdit>

namespace storeroom {
namespace {

// One static LogonInfo shared by every window that has no main form; anything written through
// logon() lands here, such as the price format default that InitVarList() stores.
LogonInfo &emptyLogon()
{
    static LogonInfo logon;
    return logon;
}

// The credit line of printed reports.
const QString kSystemDesign = QStringLiteral("岚帆科技 酒店仓库管理系统");

// The enabled command of a window whose key the event is, if any.
QAction *ownCommandFor(const QWidget *form, const QKeyEvent *event)
{
    // The keypad flag is removed so that a key pressed on the keypad matches a shortcut declared
    // without it.
    const QKeySequence key(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    // The first enabled and visible action in the window's action order whose shortcuts contain
    // the key wins.
    for (QAction *a : form->actions())
        if (a->isEnabled() && a->isVisible() && a->shortcuts().contains(key)) return a;
    return nullptr;
}

// Returns the catalogue's own spelling of a trimmed, case-insensitive match, or an empty string
// when there is none; DeleteTable() puts only such returned names into SQL text.
QString catalogueName(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (n.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return n;
    return {};
}

} // namespace

// FIMainForm is set before InitVarList() because logon() reads it. The goods data set is made here
// only when a connection exists; SearchGoods() creates it later otherwise.
TBaseFm::TBaseFm(QWidget *parent) : QWidget(parent)
{
    // Closing deletes the window, which is why showModal() holds it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    FIMainForm = mainForm();
    if (FIMainForm && FIMainForm->GetADOConnection()) AdsQryGoods = new DataSet(*FIMainForm->GetADOConnection(), this);
    InitVarList();
    if (FIMainForm) {
        FIMainForm->SetEditModes(EmBrowse);
        FsckPrivLst = FIMainForm->GetLogonInfo()->sCkAcclst;
    }
    createActions();
    // The filter is installed on the whole application, so eventFilter() sees every key event and
    // must discard those meant for other windows.
    qApp->installEventFilter(this);
    installModalFocusGuard();
}

// The main form is told of the destruction only if it is still the main form this window was built
// with.
TBaseFm::~TBaseFm()
{
    if (qApp) qApp->removeEventFilter(this);
    if (IMainForm *main = mainForm())
        if (main == FIMainForm) postMainEvent(main->GetHandle(), WM_CHILDDESTROY, formHandle(this));
}

QString TBaseFm::GetClassNameEx() const
{
    // Drops any namespace, so "storeroom::TFmX" gives "TFmX"; moduleOfClass(), HasRight() and
    // writeLog() use this as the module or class name.
    return QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1);
}

LogonInfo &TBaseFm::logon() const
{
    return FIMainForm ? *FIMainForm->GetLogonInfo() : emptyLogon();
}

ICommonFunction *TBaseFm::function() const
{
    return FIMainForm ? FIMainForm->GetFunction() : nullptr;
}

Database &TBaseFm::db() const
{
    Database *d = FIMainForm ? FIMainForm->GetADOConnection() : nullptr;
    // With no main form or no connection, every database helper fails here with a DbError.
    if (!d) throw DbError(QStringLiteral("数据库没有连接"));
    return *d;
}

void TBaseFm::createActions()
{
    // A window's keys act only inside it: MDI windows side by side do not
    // share (and so do not block) each other's shortcuts.
    auto tx = [this](const QString &name, const QString &caption, int bits) {
        // The rights bits given here are what applyRights() later checks for each TxAction.
        auto *a = new TxAction(caption, bits, this);
        a->setObjectName(name);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    auto plain = [this](const QString &name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    ActNew = tx(QStringLiteral("ActNew"), QStringLiteral("&N新增"), Priv::New);
    ActEdit = tx(QStringLiteral("ActEdit"), QStringLiteral("&E修改"), Priv::Edit);
    ActDelete = tx(QStringLiteral("ActDelete"), QStringLiteral("&D删除"), Priv::Delete);
    ActSearch = tx(QStringLiteral("ActSearch"), QStringLiteral("&Q查询"), Priv::Search);
    ActPrintFromFile = tx(QStringLiteral("ActPrintFromFile"), QStringLiteral("&P打印"), Priv::Print);
    ActPrintDgrid = tx(QStringLiteral("ActPrintDgrid"), QStringLiteral("打印表格"), Priv::Print);
    ActPrintDataSet = tx(QStringLiteral("ActPrintDataSet"), QStringLiteral("打印数据集"), Priv::Print);
    ActReportDesign = tx(QStringLiteral("ActReportDesign"), QStringLiteral("&D报表设计"), Priv::ReportDesign);
    ActExportData = tx(QStringLiteral("ActExportData"), QStringLiteral("&T数据导出"), Priv::DataExport);
    ActLayout = tx(QStringLiteral("ActLayout"), QStringLiteral("&L字段排列"), Priv::FieldLayout);
    ActViewDetail = tx(QStringLiteral("ActViewDetail"), QStringLiteral("&D详细资料"), Priv::Run);
    ActRefresh = plain(QStringLiteral("ActRefresh"), QStringLiteral("&R刷新"));
    ActOther = plain(QStringLiteral("ActOther"), QStringLiteral("&O配置"));
    ActExit = plain(QStringLiteral("ActExit"), QStringLiteral("&X退出"));
    actActHelp = plain(QStringLiteral("actActHelp"), QStringLiteral("&H帮助"));
    // Help stays hidden until a window shows it.
    actActHelp->setVisible(false);
    // The window's help command: the page of its module family (a window
    // with more to say connects its own instead).
    connect(actActHelp, &QAction::triggered, this, [this] { guarded([this] { HelpWindow::showPage(HelpPages::pageFor(this)); }); });
    // Ctrl+F4 closes the window the keyboard is in (asking about unsaved changes).
    QAction *closeWindow = plain(QStringLiteral("ActCloseWindow"), QStringLiteral("关闭窗口"));
    closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(closeWindow, &QAction::triggered, this, [this] { closeForm(); });

    // Every bound handler runs inside guarded(), so a StoreroomError thrown by a command becomes a
    // message box.
    auto bind = [this](QAction *a, void (TBaseFm::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    bind(ActNew, &TBaseFm::ActNewExecute);
    bind(ActEdit, &TBaseFm::ActEditExecute);
    bind(ActDelete, &TBaseFm::ActDeleteExecute);
    bind(ActSearch, &TBaseFm::ActSearchExecute);
    bind(ActPrintFromFile, &TBaseFm::ActPrintFromFileExecute);
    bind(ActReportDesign, &TBaseFm::ActReportDesignExecute);
    bind(ActExportData, &TBaseFm::ActExportDataExecute);
    bind(ActLayout, &TBaseFm::ActLayoutExecute);
    bind(ActViewDetail, &TBaseFm::ActViewDetailExecute);
    bind(ActRefresh, &TBaseFm::ActRefreshExecute);
    bind(ActOther, &TBaseFm::ActOtherExecute);
    bind(ActExit, &TBaseFm::ActExitExecute);
}

// Only StoreroomError is caught; any other exception passes on to the caller. The message goes to
// the main form's exception handler when there is one, else to a plain error box.
void TBaseFm::guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const StoreroomError &e) {
        if (FIMainForm) FIMainForm->ApplicationEventsException(e.message());
        else MsgErrBox(e.message());
    }
}

// Builds a right-aligned pair of buttons: the first runs the command through guarded(), Cancel
// closes the window with ModalCancel. The caller owns the returned layout.
QHBoxLayout *TBaseFm::commandRow(const QString &text, const QString &name, const std::function<void()> &command)
{
    auto *row = new QHBoxLayout;
    auto *run = new QPushButton(text, this);
    run->setObjectName(name);
    auto *cancel = new QPushButton(QStringLiteral("&C取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(run, &QPushButton::clicked, this, [this, command] { guarded(command); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithResult(ModalCancel); });
    row->addStretch(1);
    row->addWidget(run);
    row->addWidget(cancel);
    return row;
}

// ---- commands ----------------------------------------------------------------

void TBaseFm::writeLog(const QString &text, int kind, const QString &className)
{
    // With no main form nothing is logged; an empty class name means this window's own class name.
    if (FIMainForm) FIMainForm->WriteLog(text, className.isEmpty() ? GetClassNameEx() : className, kind);
}

void TBaseFm::ActNewExecute()
{
    // The base handler only writes the log line, with kind 2.
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]新增单据"), 2);
}

void TBaseFm::ActEditExecute()
{
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]编辑单据"), 3);
}

void TBaseFm::ActSearchExecute()
{
    // The search command opens the module file named by the action; an empty key does nothing. The
    // log line is filed under that key instead of this class.
    const QString key = ActSearch->ModuleFile();
    if (key.isEmpty()) return;
    writeLog(QStringLiteral("模块名: [") + windowTitle() + QStringLiteral(" ]查询"), 10, key);
    // OpenModule() checks that the module exists and that the user may run it.
    OpenModule(key);
}

void TBaseFm::ActPrintFromFileExecute()
{
    writeLog(QStringLiteral("模块名:[") + windowTitle() + QStringLiteral(" ]打印报表"), 5);
}

void TBaseFm::ActReportDesignExecute()
{
    writeLog(QStringLiteral("模块名: [") + windowTitle() + QStringLiteral(" ]设计报表"), 6);
}

void TBaseFm::ActExportDataExecute()
{
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]导出数据"), 8);
}

void TBaseFm::ActLayoutExecute()
{
    writeLog(QStringLiteral("模块名: [") + windowTitle() + QStringLiteral(" ]查询"), 7);
    // After the log line, the grid layout editor opens for all registered grids.
    EditGridLayout();
}

void TBaseFm::ActRefreshExecute()
{
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral(" ]刷新数据"), 9);
}

void TBaseFm::ActExitExecute()
{
    // The log write is guarded on its own, so a logging failure cannot stop the close that
    // follows.
    try {
        writeLog(QStringLiteral("退出[") + windowTitle() + QStringLiteral("]"), 1);
    } catch (const StoreroomError &) {
        // A failed log line never keeps the window open.
    }
    closeForm();
}

void TBaseFm::closeForm()
{
    // An MDI child closes with its frame, so no empty frame stays behind.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) frame->close();
    else close();
}

// ---- rights, theme, activation -----------------------------------------------

void TBaseFm::applyRights(int moduleId)
{
    // Set first, so that ensureFormShown() does not apply rights a second time.
    rightsApplied_ = true;
    FActionId = moduleId;
    ICommonFunction *f = function();
    // Opened without a module id (a picker, the movements of a bill line):
    // the rights of the class's own module where it has one, else as designed.
    const int rightsModule = moduleId > 0 ? moduleId : moduleOfClass();
    // Each TxAction gets the module id, but only visible ones are switched. Module 0 (a class with
    // no ModuleList row) enables them all. Module -1 (no connection) fails the ">0" test and
    // disables them all. A positive module asks CheckUserPriv for the action's own bits.
    for (TxAction *a : findChildren<TxAction *>()) {
        a->setActionID(moduleId);
        if (!a->isVisible()) continue;
        a->applyRight(rightsModule == 0 || (f && rightsModule > 0 && f->CheckUserPriv(rightsModule, a->popedom())));
    }
    // Subclass hooks run after the rights, so they can override the state of any action.
    AfterRightsApplied();
    AfterActivated();
}

int TBaseFm::moduleOfClass()
{
    // -1 means no connection, 0 means no row for this class; with several rows the lowest ModuleId
    // is used.
    if (!FIMainForm || !FIMainForm->GetADOConnection()) return -1;
    const auto row = db().selectOne(
        QStringLiteral("select ModuleId from ModuleList where lower(ModuleName) = lower(?) order by ModuleId limit 1"),
        {GetClassNameEx()});
    return row ? int(row->integer(QStringLiteral("ModuleId"))) : 0;
}

void TBaseFm::applyTheme()
{
    if (!FIMainForm) return;
    // The theme is loaded first, since the palette and grid colours below read the loaded theme.
    FIMainForm->LoadTheme(frame_);
    const Theme *theme = FIMainForm->GetThemePro();
    if (!theme) return;
    QPalette p = palette();
    p.setColor(QPalette::Window, themeColor(theme->FormColor));
    setPalette(p);
    setAutoFillBackground(true);
    for (TDBGridehEx *g : Fdbgrids) styleGrid(g);
}

void TBaseFm::notifyActivated()
{
    AfterActivated();
    if (FIMainForm) postMainEvent(FIMainForm->GetHandle(), WM_CHILDACTIVATE, formHandle(this));
}

bool TBaseFm::event(QEvent *event)
{
    switch (int(event->type())) {
    // The module id comes in the event's lParam; the event is consumed, and failures to read
    // rights are shown as messages.
    case int(WM_SETMODULEID):
        guarded([&] { applyRights(int(static_cast<MainEvent *>(event)->lParam())); });
        return true;
    case int(WM_CHANGETHEME):
        applyTheme();
        return true;
    case int(WM_MAINRESIZE):
        if (FIMainForm) {
            if (auto *main = qobject_cast<QWidget *>(FIMainForm->GetHandle())) {
                QWidget *frame = parentWidget() ? parentWidget() : this;
                // The frame (the MDI sub-window, if any) fills the main window less fixed margins,
                // with a floor of 200×150. For example, a 1024×768 main window gives a 1020×669
                // frame.
                frame->setGeometry(0, 0, qMax(200, main->width() - 4), qMax(150, main->height() - 99));
            }
        }
        return true;
    case int(QEvent::WindowActivate):
        // Only a top-level window (a modal dialog) reports its activation from here.
        if (isWindow()) notifyActivated();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TBaseFm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureFormShown();
}

void TBaseFm::ensureFormShown()
{
    // Runs once per window, however many times it is shown.
    if (shownOnce_) return;
    shownOnce_ = true;
    // The launcher's module id goes first; a window opened any other way gets none.
    QCoreApplication::sendPostedEvents(this, int(WM_SETMODULEID));
    // No module id arrived, so rights fall back to the class's own module (see applyRights).
    if (!rightsApplied_) guarded([this] { applyRights(0); });
    FormShow();
}

void TBaseFm::FormShow()
{
    if (FIMainForm) {
        // The captions are saved before they are set, in that order.
        FIMainForm->SaveCtrlCaption(this);
        FIMainForm->SetCtrlCaption(this);
    }
    applyTheme();
}

bool TBaseFm::queryClose()
{
    // A close already confirmed or a window with no unsaved changes closes without asking.
    if (closeConfirmed_ || !hasUnsavedChanges()) return true;
    return MsgYesnoBox(QStringLiteral("正在编辑资料中,是否要退出?")) == MrYes;
}

void TBaseFm::closeEvent(QCloseEvent *event)
{
    // The frame's ×, Ctrl+F4, the tab and the program's exit all come here.
    if (!queryClose()) {
        event->ignore();
        return;
    }
    // Marks the close as confirmed, so the frame's close and the widget's own close do not ask
    // twice.
    closeConfirmed_ = true;
    QWidget::closeEvent(event);
    // A close with no explicit result counts as Cancel.
    if (event->isAccepted() && modalResult_ == MrNone) modalResult_ = ModalCancel;
}

void TBaseFm::closeWithResult(int result)
{
    modalResult_ = result;
    closeForm();
}

int TBaseFm::showModal()
{
    // The window deletes itself on close, so every later use checks this pointer.
    QPointer<TBaseFm> self(this);
    modalResult_ = MrNone;
    setWindowModality(Qt::ApplicationModal);
    // The window is centred on the main window when there is one.
    if (auto *main = FIMainForm ? qobject_cast<QWidget *>(FIMainForm->GetHandle()) : nullptr)
        move(main->geometry().center() - rect().center());
    // Rights and other posted notices arrive before the window is used.
    QCoreApplication::sendPostedEvents(this);
    // Rights and the first-show steps are done before the dialog loop starts.
    ensureFormShown();
    // The keyboard goes back where it was once the window is gone.
    const std::function<void()> restoreFocus = rememberFocus();
    // The destructor restores the keyboard focus on every way out, including an exception.
    const struct Restore {
        const std::function<void()> &f;
        ~Restore()
        {
            if (f) f();
        }
    } restore{restoreFocus};
    // The interaction layer runs the dialog; its return value is only a fallback when the window
    // gives no result of its own.
    const int shown = IInteraction::instance().execDialog(this, [self]() -> int {
        if (!self) return MrNone;
        QEventLoop loop;
        // Destruction also ends the loop, so a window deleted without a Close or Hide event cannot
        // leave it hanging.
        QObject::connect(self, &QObject::destroyed, &loop, &QEventLoop::quit);
        self->show();
        self->activateWindow();
        int result = MrNone;
        // Event filters see an event before the window's own handlers, so a Close caught here
        // comes before closeEvent() sets ModalCancel. The result is therefore read again after the
        // loop.
        struct Watch : QObject {
            QEventLoop *loop;
            int *result;
            TBaseFm *form;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Close || e->type() == QEvent::Hide) {
                    *result = form->modalResult();
                    loop->quit();
                }
                return false;
            }
        } watch;
        watch.loop = &loop;
        watch.result = &result;
        watch.form = self;
        self->installEventFilter(&watch);
        // DialogExec marks this as a dialog loop for Qt's event handling.
        loop.exec(QEventLoop::DialogExec);
        if (self) {
            self->removeEventFilter(&watch);
            result = self->modalResult();
        }
        return result;
    });
    // The window's own result is preferred while it still exists; MrNone falls back to the
    // dialog's return value.
    int result = self ? modalResult_ : shown;
    if (result == MrNone) result = shown;
    return result;
}

// ---- keyboard ----------------------------------------------------------------

bool TBaseFm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only key presses and shortcut overrides are handled; every other event goes on as usual.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return QWidget::eventFilter(watched, event);
    QWidget *focus = QApplication::focusWidget();
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys aimed at widgets outside this window belong to other windows and are left alone.
    if (!widget || (widget != this && !isAncestorOf(widget))) return false;
    // A key is handled once, at the focus widget, and not again as it travels up to the parents.
    if (focus && widget != focus) return false; // the same key reaches the parents later
    // The window's own commands win over the program's keys (the main menu's
    // F1, F9, Alt+X, an MDI frame's Ctrl+F4): the key is kept from the
    // shortcut map and runs the window's command here.
    if (QAction *own = ownCommandFor(this, static_cast<QKeyEvent *>(event))) {
        event->accept();
        // The command runs only on the key press, so the override and the press of one key trigger
        // it once.
        if (type == QEvent::KeyPress) own->trigger();
        return true;
    }
    // Other overrides go on, so the program's own shortcuts still work in this window.
    if (type == QEvent::ShortcutOverride) return false;
    return handleKey(focus ? focus : this, static_cast<QKeyEvent *>(event));
}

bool TBaseFm::handleKey(QWidget *focus, QKeyEvent *event)
{
    const int key = event->key();
    // Escape cancels only windows marked as dialogs.
    if (key == Qt::Key_Escape && FisDialog) {
        closeWithResult(ModalCancel);
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // Grids and multi-line editors keep Enter for their own use.
    for (QWidget *w = focus; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<TDBGridehEx *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
            return false;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+Enter is swallowed; plain Enter moves focus forward like Tab and Shift+Enter moves it
    // backward.
    if (mods & Qt::ControlModifier) return true;
    focusNextPrevChild(!(mods & Qt::ShiftModifier));
    return true;
}

// ---- report variables --------------------------------------------------------

void TBaseFm::AddVar(const QString &name, const QString &value)
{
    // Normalises report values. An empty value becomes "--" and then "<全部>", as do "|" and "~". An
    // empty DISPLAYFORMAT becomes a single space instead. Entries are appended, never replaced.
    const bool isFormat = name.compare(QLatin1String("DISPLAYFORMAT"), Qt::CaseInsensitive) == 0;
    QString v = value;
    if (v.isEmpty() && !isFormat) v = QStringLiteral("--");
    if (v == QLatin1String("|") || v == QLatin1String("--") || v == QLatin1String("~")) v = QStringLiteral("<全部>");
    if (v.isEmpty() && isFormat) v = QStringLiteral(" ");
    FVarList << name + u'=' + v;
}

QString TBaseFm::varValue(const QString &name) const
{
    // Searches from the end, so the latest entry for a name wins. The name is compared
    // case-insensitively, and everything after the first '=' is the value.
    for (auto it = FVarList.crbegin(); it != FVarList.crend(); ++it)
        if (it->section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0) return it->section(u'=', 1);
    return {};
}

void TBaseFm::InitVarList()
{
    LogonInfo &l = logon();
    auto orUnknown = [](const QString &v) { return v.isEmpty() ? QStringLiteral("未知") : v; };
    AddVar(QStringLiteral("软件公司"), QStringLiteral("澄川软件"));
    AddVar(QStringLiteral("系统设计"), kSystemDesign);
    for (const char *n : {"公司电话", "公司EMail", "公司地址", "公司网址"}) AddVar(QString::fromUtf8(n), QStringLiteral("-"));
    AddVar(QStringLiteral("USERID"), l.UserID);
    AddVar(QStringLiteral("USERNAME"), l.UserName);
    AddVar(QStringLiteral("DISPLAYFORMAT"), l.sFormat);
    // The default price format is written back into the logon data itself, so later readers of
    // sFormatPrc see it too.
    if (l.sFormatPrc.isEmpty()) l.sFormatPrc = QStringLiteral("0.00");
    AddVar(QStringLiteral("DISPLAYFORMATPRC"), l.sFormatPrc);
    const std::pair<const char *, const QString *> company[] = {
        {"DEPTID", &l.Departid}, {"DEPTNAME", &l.DeptName}, {"CODE", &l.CodeNo},     {"CMPNAME", &l.CmpName},
        {"AREANAME", &l.AreaName}, {"ADDRESS", &l.Address}, {"POSTCODE", &l.PostCode}, {"TEL", &l.Tel},
        {"FAX", &l.Fax},           {"WEB", &l.Web},         {"LINKMAN", &l.LinkMan},   {"EMAIL", &l.EMail},
    };
    // Empty company fields appear in reports as "未知".
    for (const auto &[name, value] : company) AddVar(QString::fromLatin1(name), orUnknown(*value));
}

// ---- grids -------------------------------------------------------------------

void TBaseFm::styleGrid(TDBGridehEx *grid)
{
    // Font size and header height apply even with no theme; the colours only with one.
    QFont f = grid->font();
    f.setPointSize(10);
    grid->setFont(f);
    grid->horizontalHeader()->setMinimumHeight(35);
    const Theme *theme = FIMainForm ? FIMainForm->GetThemePro() : nullptr;
    if (!theme) return;
    grid->setRowColors(themeColor(theme->GridColor1), themeColor(theme->GridColor2));
    grid->setTitleColor(themeColor(theme->GridTitleColor));
    grid->setGridLines(theme->bLineShow, themeColor(theme->lineShowColor));
}

void TBaseFm::setDbgrid(const QList<TDBGridehEx *> &grids, const QStringList &names)
{
    // The names line up by index with the grids and become the tab captions in EditGridLayout().
    Fdbgrids = grids;
    FNames = names;
    for (TDBGridehEx *g : Fdbgrids)
        if (g) styleGrid(g);
}

void TBaseFm::SetGridFooter(TDBGridehEx *grid, const QStringList &fields, const QList<int> &kinds)
{
    // Fields and footer kinds are parallel lists; a size mismatch is reported before the grid is
    // checked for null.
    if (fields.size() != kinds.size()) {
        MsginfoBox(QStringLiteral("合计函数失败,字段数与字段类型描述数不符!"));
        return;
    }
    if (!grid) return;
    QList<FooterKind> footerKinds;
    for (int k : kinds) footerKinds << FooterKind(k);
    grid->setFooterColors(themeColor(clSystemBtnFace), QColor(Qt::blue));
    grid->setFooters(fields, footerKinds);
    grid->recalculateFooters();
}

void TBaseFm::LoadGridLayout(const QString &suffix)
{
    ICommonFunction *f = function();
    if (Fdbgrids.isEmpty() || !f) return;
    // Each grid's layout is copied, the loader fills the copies through pointers under this
    // window's object name plus the suffix, and each result goes back to the grid at the same
    // index.
    QVector<QVector<GridColumn>> columns;
    QStringList componentNames;
    QString names;
    for (TDBGridehEx *g : Fdbgrids) {
        columns << g->columnLayout();
        componentNames << g->objectName();
        names += g->objectName() + u';';
    }
    QVector<QVector<GridColumn> *> pointers;
    for (auto &c : columns) pointers << &c;
    f->LoadLayout(f->GetAppPath() + QStringLiteral("LayoutCfg.ini"), objectName() + suffix, pointers, componentNames,
                  names);
    for (int i = 0; i < Fdbgrids.size(); ++i) Fdbgrids[i]->applyColumnLayout(columns[i]);
}

void TBaseFm::EditGridLayout(const QString &suffix)
{
    ICommonFunction *f = function();
    if (!f) return;
    QStringList componentNames;
    QString names;
    // Tabs show the descriptions the grids were registered with.
    for (int i = 0; i < Fdbgrids.size(); ++i) {
        TDBGridehEx *g = Fdbgrids[i];
        componentNames << g->objectName();
        const QString description = FNames.value(i);
        names += (description.isEmpty() ? g->objectName() : description) + u';';
    }
    // Layouts are reloaded only when the editor reports a saved change.
    if (FormServices::SetLayout(f->GetAppPath() + QStringLiteral("LayoutCfg.ini"), objectName() + suffix, Fdbgrids,
                                componentNames, names))
        LoadGridLayout(suffix);
}

// ---- statements --------------------------------------------------------------

bool TBaseFm::ExecMySql(const QString &sql, const QVariantList &params, QString &retMsg)
{
    // The message is cleared first, so an empty retMsg goes with success. The statement runs in
    // its own transaction; a StoreroomError yields false and its message.
    retMsg.clear();
    try {
        Database &d = db();
        Transaction tx(d);
        d.exec(sql, params);
        tx.commit();
        return true;
    } catch (const StoreroomError &e) {
        retMsg = e.message();
        return false;
    }
}

bool TBaseFm::DeleteTable(const QString &table, const QString &keyField, const QVariant &keyValue)
{
    auto fail = [&](const QString &reason) {
        MsginfoBox(QStringLiteral("函数名:[DeleteTable(sTableName,sPrimaryKey,sPrimaryVal :string]\r删除记录失败!,表名[%1],"
                                  "主键[%2],键值[%3]\r原始信息:\r%4")
                       .arg(table, keyField, keyValue.toString(), reason));
        return false;
    };
    try {
        Database &d = db();
        // Table and key names are formatted into the SQL text only in the catalogue's spelling;
        // the key value is always bound as a parameter.
        const QString t = catalogueName(d.tables(), table);
        if (t.isEmpty()) return fail(QStringLiteral("表[%1]不存在").arg(table));
        const QString k = catalogueName(d.columns(t), keyField);
        if (k.isEmpty()) return fail(QStringLiteral("字段[%1]不存在").arg(keyField));
        Transaction tx(d);
        d.exec(QStringLiteral("delete from %1 where %2 = ?").arg(t, k), {keyValue});
        tx.commit();
        return true;
    } catch (const StoreroomError &e) {
        return fail(e.message());
    }
}

// ---- look-ups ----------------------------------------------------------------

void TBaseFm::GetGoodsStock(const QString &goodsId, const QString &deptId, Decimal &qty, Decimal &price)
{
    // 0 oldest lot first, 1 newest first, 2 any lot with a price; other values as 0.
    QString order = QStringLiteral(" order by FDate asc, stkno asc");
    QString extra;
    if (logon().priceMode == 1) order = QStringLiteral(" order by FDate desc, stkno desc");
    if (logon().priceMode == 2) {
        extra = QStringLiteral(" and Price is not null and Price <> 0");
        order = QStringLiteral(" order by stkno");
    }
    // Takes one GoodsStock lot with a positive quantity and an amount. With no lot, quantity and
    // price are default Decimals.
    const auto row = db().selectOne(QStringLiteral("select Qty, Price from GoodsStock where Amount is not null and Qty > 0")
                                        + extra
                                        + QStringLiteral(" and lower(Goodsid) = lower(?) and lower(Deptid) = lower(?)")
                                        + order + QStringLiteral(" limit 1"),
                                    {goodsId, deptId});
    qty = row ? row->decimal(QStringLiteral("Qty")) : Decimal();
    price = row ? row->decimal(QStringLiteral("Price")) : Decimal();
}

Decimal TBaseFm::GetStockPrice(const QString &goodsId, int kind, const QString &deptId)
{
    StockEngine engine(db());
    // The engine's price is rounded to the logon's price precision.
    return RoundValue(logon().pointlenprc, engine.goodsPrice(goodsId, kind, deptId));
}

Decimal TBaseFm::GetQuotePrice(const QString &goodsId, const QString &provNo)
{
    // Only a quote valid now (start ≤ now ≤ end) counts; among several, the highest recno wins,
    // and a null price reads as 0.
    const QVariant v = db().scalar(QStringLiteral("select coalesce(price, 0) from providerQuo where lower(provno) = lower(?) "
                                                  "and lower(goodsid) = lower(?) and stdate <= ? and etdate >= ? "
                                                  "order by recno desc limit 1"),
                                   {provNo, goodsId, IInteraction::instance().now(), IInteraction::instance().now()});
    return Decimal::fromVariant(v);
}

bool TBaseFm::CheckDetail(TBillType billType, const QString &billNo, const QString &deptId, DataSet *detail,
                          int &notUpdated, int &updated)
{
    updated = 0;
    notUpdated = 0;
    // Works only on an open, non-empty detail set of a stock-out or stock-move bill; otherwise it
    // returns false without touching anything.
    if (!detail || !detail->isOpen() || detail->isEmpty()) return false;
    if (billType != tbStockout && billType != tbStockMove) return false;
    const bool out = billType == tbStockout;
    const QString lines = out ? QStringLiteral("StockOutDtl") : QStringLiteral("StockMoveDtl");
    const QString head = out ? QStringLiteral("StockOut") : QStringLiteral("StockMove");
    const int places = logon().pointlenprc;
    const int current = detail->currentRow();
    for (int row = 0; row < detail->rowCount(); ++row) {
        detail->moveTo(row);
        const QString goods = detail->text(QStringLiteral("Goodsid"));
        const Decimal oldPrice = detail->decimal(QStringLiteral("Price"));
        // Stock-out lines are priced with kind 2, move lines with kind 1, by GetStockPrice().
        const Decimal newPrice = GetStockPrice(goods, out ? 2 : 1, deptId);
        if (newPrice == oldPrice) continue;
        const qlonglong item = detail->integer(QStringLiteral("ItemNo"));
        const Decimal qty = detail->decimal(QStringLiteral("Qty"));
        QString msg;
        // Each changed line is written in its own transaction. For example, Qty 3 at a new price
        // of 2.50 gives an amount of 7.50 under the amount rule at the logon's amount precision.
        const bool ok = ExecMySql(QStringLiteral("update %1 set Price = ?, Amount = ? where BillNo = ? and lower(Goodsid) = "
                                                 "lower(?) and ItemNo = ?").arg(lines),
                                  {newPrice.toVariant(), NumberRules::amount(qty * newPrice, logon().pointlen).toVariant(),
                                   billNo, goods, item},
                                  msg);
        // A failed line is reported and skipped; the remaining lines are still checked.
        if (!ok) {
            MsgErrBox(msg);
            continue;
        }
        ++updated;
        MsginfoBox(QStringLiteral("第%1项,%2-%3的单价[%4]由系统改为[%5] .")
                       .arg(item)
                       .arg(goods, detail->text(QStringLiteral("goodsname")), oldPrice.toString(places),
                            newPrice.toString(places)));
    }
    // Restores the row that was current before the scan.
    detail->moveTo(current);
    if (updated > 0) {
        // Line amounts and the bill's totals again, by the amount rule.
        try {
            Database &d = db();
            Transaction tx(d);
            Decimal totalQty, totalAmount;
            // Every line of the bill is recalculated, not only the changed ones, and the totals go
            // to the bill head within the same transaction.
            for (const Row &r : d.select(QStringLiteral("select ItemNo, Qty, Price from %1 where BillNo = ?").arg(lines), {billNo})) {
                const Decimal amount =
                    NumberRules::amount(r.decimal(QStringLiteral("Qty")) * r.decimal(QStringLiteral("Price")), logon().pointlen);
                d.exec(QStringLiteral("update %1 set Amount = ? where BillNo = ? and ItemNo = ?").arg(lines),
                       {amount.toVariant(), billNo, r.value(QStringLiteral("ItemNo"))});
                totalQty += r.decimal(QStringLiteral("Qty"));
                totalAmount += amount;
            }
            d.exec(QStringLiteral("update %1 set GoodsAmt = ?, GoodsQty = ? where BillNo = ?").arg(head),
                   {totalAmount.toVariant(), totalQty.toVariant(), billNo});
            tx.commit();
        } catch (const StoreroomError &e) {
            MsgErrBox(e.message());
        }
    }
    return true;
}

bool TBaseFm::SearchGoods(const QString &text, QString &goodsId)
{
    if (!AdsQryGoods) AdsQryGoods = new DataSet(db(), this);
    const QString like = db().dialect().likeNoCase();
    // Wildcards in the typed text are escaped, so they match literally under the backslash escape.
    const QString esc = SqlDialect::escapeLike(text);
    const QueryClause byInitials = pinyinCondition(db(), QStringLiteral("G.Pym"), QStringLiteral("G.Goodsid"), text);
    AdsQryGoods->close();
    // Matches a code prefix, a substring of either name or of the second barcode, the first
    // barcode exactly (ignoring case), or the pinyin-initials clause.
    AdsQryGoods->setSql(
        QStringLiteral("select G.Goodsid, G.GoodsKind, M.kindName, G.CName, G.EName, G.Pym, G.BarCode1, G.Barcode2, G.Specs, "
                       "G.Pdcaddr, G.Unit, G.MaxPchPrice, G.MinSalePrice, G.Price, G.Price1, G.Price2, G.Price3, G.MaxStock, "
                       "G.MinStock, G.bPasuePur, G.bPasueSale, G.bRebate, G.bCoverCharge, G.MakeName, G.Remark, G.bUse, "
                       "G.CreateTime, G.Creater from Goods G left join Mainkinds M on G.Goodskind = M.Kindid "
                       "where G.Goodsid %1 ? escape '\\' or G.CName %1 ? escape '\\' or G.EName %1 ? escape '\\' "
                       "or lower(G.BarCode1) = lower(?) or G.BarCode2 %1 ? escape '\\' or %2 "
                       "order by G.Goodsid")
            .arg(like, byInitials.condition),
        QVariantList{esc + u'%', u'%' + esc + u'%', u'%' + esc + u'%', text, u'%' + esc + u'%'} + byInitials.params);
    AdsQryGoods->open();
    if (AdsQryGoods->rowCount() == 1) {
        goodsId = AdsQryGoods->text(QStringLiteral("Goodsid"));
    } else if (AdsQryGoods->rowCount() > 1) {
        // The goods picker over the found rows: their codes are handed on.
        QStringList codes;
        for (int r = 0; r < AdsQryGoods->rowCount(); ++r) codes << AdsQryGoods->valueAt(r, 0).toString();
        // The caller's goodsId is the picker's first argument, and the picker writes its choice
        // back there when it returns true.
        QVariantList args{goodsId, QString(), QString(), QString(), QString(), QString(), codes};
        ICommonFunction *f = function();
        const QVariant picked = f ? f->OpenDialog(DtlGetGoods, args) : QVariant();
        if (picked.toBool()) goodsId = args.value(0).toString();
    }
    // With no rows found, goodsId keeps the value it came in with, and that value alone decides
    // the result.
    return !goodsId.isEmpty();
}

bool TBaseFm::HasRight(int bits, const QString &moduleName)
{
    const QString module = moduleName.isEmpty() ? GetClassNameEx() : moduleName;
    // Every requested bit must be set, and bit 1 as well. For example, bits 6 needs (PopeDom & 6)
    // = 6 and an odd PopeDom.
    return db().selectOne(QStringLiteral("select 1 from ModuleList m join UserPriv u on m.ModuleId = u.ModuleId "
                                         "where lower(u.Userid) = lower(?) and lower(m.ModuleName) = lower(?) "
                                         "and (u.PopeDom & ?) = ? and (u.PopeDom & 1) = 1 limit 1"),
                          {logon().UserID, module, bits, bits})
        .has_value();
}

// ---- numbers and small helpers -----------------------------------------------

Decimal TBaseFm::RoundValue(int n, Decimal x) { return NumberRules::roundValue(n, x); }
Decimal TBaseFm::TruncValue(int n, Decimal x) { return NumberRules::truncValue(n, x); }
// The double overloads go through Decimal, so they round and truncate by the same rules as the
// Decimal ones.
double TBaseFm::RoundValue(int n, double x) { return NumberRules::roundValue(n, Decimal::fromDouble(x)).toDouble(); }
double TBaseFm::TruncValue(int n, double x) { return NumberRules::truncValue(n, Decimal::fromDouble(x)).toDouble(); }

void TBaseFm::TrimCommas(const QString &text, QString &result)
{
    // Only leading and trailing commas go: ",,a,b," gives "a,b", and all commas give an empty
    // string.
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == u',') ++from;
    while (to > from && text[to - 1] == u',') --to;
    result = text.mid(from, to - from);
}

QueryClause TBaseFm::BuildStoreFilter(const QString &fieldName) const
{
    QueryClause clause;
    QStringList parts;
    // Store-room codes come from the logon's list, separated by ';'. For example, "01;02;" gives
    // "(lower(f) = lower(?) or lower(f) = lower(?))" with the parameters 01 and 02. The field name
    // itself is inserted as text.
    for (const QString &code : FsckPrivLst.split(u';', Qt::SkipEmptyParts)) {
        parts << QStringLiteral("lower(%1) = lower(?)").arg(fieldName);
        clause.params << code;
    }
    // An empty list matches no rows, rather than all of them.
    clause.condition = parts.isEmpty() ? QStringLiteral("1=0") : u'(' + parts.join(QStringLiteral(" or ")) + u')';
    return clause;
}

void TBaseFm::OpenModule(const QString &moduleKey)
{
    if (moduleKey.isEmpty() || !FIMainForm) return;
    const ModuleKey key = ModuleKey::parse(moduleKey);
    const int moduleId = FormServices::moduleIdOf(db(), key.package, key.moduleName);
    // A key with no ModuleList entry is reported and nothing is opened.
    if (moduleId < 1) {
        MsginfoBox(QStringLiteral("模块列表[ModuleList]里不存在") + key.moduleName + QStringLiteral("包的") + key.package
                   + QStringLiteral("文件!,请联系开发商"));
        return;
    }
    ICommonFunction *f = function();
    if (!f || !f->CheckUserPriv(moduleId, Priv::Run)) {
        MsgErrBox(QStringLiteral("[") + logon().UserID + QStringLiteral("]没有被授权运行功能,请联系系统管理员!"));
        return;
    }
    // The window opens with its module id, which later arrives as WM_SETMODULEID.
    FIMainForm->NewPackage(key.package, key.moduleName, moduleId, false);
}

void TBaseFm::OpenModuleByKey(const QString &moduleKey)
{
    if (moduleKey.isEmpty() || !FIMainForm) return;
    const ModuleKey key = ModuleKey::parse(moduleKey);
    // Opens without the ModuleList lookup or the run-right check, passing module id 0; an id of 0
    // reaching applyRights() means the class's own module rights.
    FIMainForm->NewPackage(key.package, key.moduleName, 0, false);
}

} // namespace storeroom
