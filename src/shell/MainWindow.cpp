/*
 * The main window: a tab bar above a stack that shows either the home area (navigation tabs or a
 * picture) or an MDI area of module forms, with a quick-button toolbar and a status bar around
 * them. formShow runs the login, EnterSystem opens the main connection and rebuilds the menus and
 * home area, and ShowUseCompany then loads the company settings into the shared LogonInfo. Tab 0
 * is the home page with data 0; every other tab carries the formHandle of its form, and tabOf,
 * removeTab and the event handlers keep tabs and subwindows paired, with bOnChange_ stopping tab
 * changes made in code from switching the stack. Button actions run through guarded, which sends a
 * StoreroomError or std::exception to the error box and ErrLog.Log.
 */
#include "MainWindow.h"
#include "OperatorPasswords.h"

#include "HomePicture.h"
#include "HelpWindow.h"

#include "AppHome.h"
#include "BaseForm.h"
#include "CommFunction.h"
#include "Database.h"
#include "AccountingPeriod.h"
#include "ErrorLog.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MessageBoxes.h"
#include "OperationLog.h"
#include "UserLogonDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

const QString kClassName = QStringLiteral("TfmMain");

// A small square icon with one character, so the buttons need no image files.
QIcon badgeIcon(const QString &glyph, const QColor &colour, int size = 32)
{
    // Draws a rounded square inset by one pixel with a corner radius of a fifth of the size, and
    // the glyph in bold white at six tenths of the size: for size 32 the radius is 6.4 and the
    // font 19 pixels (32*6/10 in integers).
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    QFont f = QApplication::font();
    f.setPixelSize(size * 6 / 10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

QString shortClassName(const QObject *object)
{
    // section(-1) keeps what follows the last "::", so a class name inside a namespace compares
    // against plain form class names, as ExistsForm needs.
    return QString::fromLatin1(object->metaObject()->className()).section(QLatin1String("::"), -1);
}

// The wait message while the main connection renews a lost session; the
// windows keep painting, clicks wait. Giving up goes into the error log.
class ReconnectWait : public ConnectionWatcher {
public:
    explicit ReconnectWait(const LogonInfo &logon) : logon_(logon) {}
    void reconnecting(int attempt) override
    {
        IInteraction::instance().beginWait(QStringLiteral("正在第") + QString::number(attempt)
                                           + QStringLiteral("次尝试连接数据库服务器,请稍候..."));
    }
    void pause(int milliseconds) override
    {
        // Waits in 20 ms sleeps, each time handling pending events other than user input for up to
        // 50 ms, so windows repaint while clicks and keys wait until the pause is over; the total
        // can run one step past the requested time.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
            QThread::msleep(20);
        }
    }
    void reconnected() override { IInteraction::instance().endWait(); }
    void unreachable(const QString &message) override
    {
        // The wait is ended before the log write so the wait message does not stay up once the
        // connection is given up.
        IInteraction::instance().endWait();
        ErrorLog::write(message + QStringLiteral(" 登录用户:") + logon_.UserID + QStringLiteral(" 登录帐套:") + logon_.AcctName,
                        IInteraction::instance().now());
    }

private:
    const LogonInfo &logon_;
};

// One quick button: caption, the key handed to runbpl, the force flag handed with it, an optional
// tool tip, and the badge colour.
struct QuickButton {
    const char *caption;
    const char *key;
    bool force;
    const char *hint;
    QColor colour;
};

} // namespace

namespace {
// F1 for every window of the program (one filter, gone with the main
// window), and the 帮助 menu.
void createHelpMenu(QMainWindow *main)
{
    // The filter is parented to the main window, so it is removed from the application when that
    // window is deleted.
    qApp->installEventFilter(new HelpKeyFilter(main));
    // The help menu stays beside the menus built from the module list, in
    // the menu bar's corner, whatever the operator's rights.
    QMenuBar *menuBar = main->menuBar();
    auto *button = new QToolButton(menuBar);
    button->setObjectName(QStringLiteral("HelpMenuButton"));
    button->setText(QStringLiteral("帮助"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    auto *menu = new QMenu(button);
    QAction *manual = menu->addAction(QStringLiteral("使用说明"));
    manual->setObjectName(QStringLiteral("ActHelpIndex"));
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    // A widget-scoped shortcut on a menu action only displays "F1" in the menu; the key itself is
    // handled by the application filter, so one press does not reach two handlers.
    manual->setShortcutContext(Qt::WidgetShortcut); // shown only: the F1 key goes through the filter
    QObject::connect(manual, &QAction::triggered, main, [] { HelpWindow::showPage(QString::fromLatin1(HelpPages::index)); });
    button->setMenu(menu);
    // As a corner widget the button sits outside the menu bar's actions, so rebuilding the menus
    // for another operator leaves it in place.
    menuBar->setCornerWidget(button, Qt::TopRightCorner);
}
} // namespace

TfmMain::TfmMain(QWidget *parent) : QMainWindow(parent), logon_(std::make_unique<LogonInfo>()), theme_(defaultTheme())
{
    setObjectName(kClassName);
    setWindowTitle(QStringLiteral("岚帆仓库管理系统 v2020.5.0"));
    setMinimumWidth(minimumWidth);
    menuBar()->setNativeMenuBar(false);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabBar_ = new QTabBar(central);
    tabBar_->setDocumentMode(true);
    tabBar_->setExpanding(false);
    tabBar_->setContextMenuPolicy(Qt::CustomContextMenu);
    tabBar_->setTabsClosable(true);
    tabBar_->addTab(QStringLiteral("首页"));
    // Data 0 marks the home tab; onTabChanged matches only nonzero handles, so selecting this tab
    // always falls back to the home area.
    tabBar_->setTabData(0, QVariant::fromValue<quintptr>(0));
    // The home page stays: no close button on its tab.
    tabBar_->setTabButton(0, QTabBar::RightSide, nullptr);
    tabBar_->setTabButton(0, QTabBar::LeftSide, nullptr);
    stack_ = new QStackedWidget(central);
    // The home area holds two pages, the navigation tabs and the picture label; setupHomeArea
    // chooses which one is shown.
    homeArea_ = new QStackedWidget(stack_);
    navPages_ = new QTabWidget(homeArea_);
    picture_ = new QLabel(homeArea_);
    picture_->setAlignment(Qt::AlignCenter);
    homeArea_->addWidget(navPages_);
    homeArea_->addWidget(picture_);
    mdiArea_ = new QMdiArea(stack_);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stack_->addWidget(homeArea_);
    stack_->addWidget(mdiArea_);
    layout->addWidget(tabBar_);
    layout->addWidget(stack_, 1);
    setCentralWidget(central);

    createQuickButtons();
    createStatusBar();
    setupHomeArea();
    createHelpMenu(this);

    connect(tabBar_, &QTabBar::currentChanged, this, &TfmMain::onTabChanged);
    connect(tabBar_, &QTabBar::customContextMenuRequested, this, &TfmMain::tabContextMenu);
    connect(tabBar_, &QTabBar::tabCloseRequested, this, &TfmMain::closeTab);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &TfmMain::onSubWindowActivated);
    // Registers this window as the main form; the destructor clears the registration only if it
    // still points here, so a later main window's registration is not wiped.
    setMainForm(this);
}

TfmMain::~TfmMain()
{
    if (mainForm() == this) setMainForm(nullptr);
}


void TfmMain::createQuickButtons()
{
    static const QuickButton buttons[] = {
        {"入库", "stockmgr.bpl;TFmStockIn", false, nullptr, QColor(0x2E, 0x7D, 0x32)},
        {"直拨", "stockmgr.bpl;TFmStockQum", false, nullptr, QColor(0x00, 0x83, 0x8F)},
        {"出库", "stockmgr.bpl;TFmStockOut", false, nullptr, QColor(0xC6, 0x28, 0x28)},
        {"调拨", "stockmgr.bpl;TFmStockMove", false, nullptr, QColor(0x6A, 0x1B, 0x9A)},
        {"盘点", "stockmgr.bpl;TFmStockcheck", false, nullptr, QColor(0xEF, 0x6C, 0x00)},
        {"退货", "stockmgr.bpl;TFmStockRtn", false, nullptr, QColor(0xAD, 0x14, 0x57)},
        {"库存", "stockmgr.bpl;TFmGoodsStock", false, nullptr, QColor(0x15, 0x65, 0xC0)},
        {"月结", "stockmgr.bpl;TFmMonthFoot", false, nullptr, QColor(0x45, 0x5A, 0x64)},
        {"帮助", "TFmFlowChar", true, "使用流程,数据清理!", QColor(0x5D, 0x40, 0x37)},
    };
    quickBar_ = addToolBar(QStringLiteral("快捷按钮"));
    quickBar_->setObjectName(QStringLiteral("QuickButtons"));
    quickBar_->setMovable(false);
    quickBar_->setFloatable(false);
    quickBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    quickBar_->setIconSize(QSize(32, 32));
    for (const QuickButton &b : buttons) {
        const QString caption = QString::fromUtf8(b.caption);
        QAction *action = quickBar_->addAction(badgeIcon(caption.left(1), b.colour), caption);
        if (b.hint) action->setToolTip(QString::fromUtf8(b.hint));
        const QString key = QString::fromUtf8(b.key);
        const bool force = b.force;
        // Each action calls runbpl with its copied key and flag inside guarded, so an exception
        // while opening the module is shown and logged instead of leaving the slot.
        connect(action, &QAction::triggered, this, [this, key, force] { guarded([&] { runbpl(key, force); }); });
    }
    auto *spacer = new QWidget(quickBar_);
    // The expanding spacer pushes the exit action to the far end of the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    quickBar_->addWidget(spacer);
    QAction *exit = quickBar_->addAction(badgeIcon(QStringLiteral("退"), QColor(0x75, 0x75, 0x75)), QStringLiteral("退出"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void TfmMain::createStatusBar()
{
    // The slot parameter takes any callable; each click runs it through guarded, like the quick
    // buttons.
    auto addButton = [this](const QString &glyph, const QColor &colour, const QString &hint, auto slot) {
        auto *button = new QToolButton(statusBar());
        button->setAutoRaise(true);
        button->setIcon(badgeIcon(glyph, colour, 20));
        button->setIconSize(QSize(20, 20));
        button->setToolTip(hint);
        connect(button, &QToolButton::clicked, this, [this, slot] { guarded(slot); });
        statusBar()->addWidget(button);
    };
    addButton(QStringLiteral("锁"), QColor(0x61, 0x61, 0x61), QStringLiteral("锁定程序"), [this] {
        // The operation log gets an entry only when the action reports that it actually happened.
        if (lockSystem()) WriteLog(QStringLiteral("锁定系统"), kClassName, 0);
    });
    addButton(QStringLiteral("密"), QColor(0xF9, 0xA8, 0x25), QStringLiteral("更改密码"), [this] {
        if (changePassword()) WriteLog(QStringLiteral("更改密码"), kClassName, 0);
    });
    addButton(QStringLiteral("登"), QColor(0x15, 0x65, 0xC0), QStringLiteral("重新登录"), [this] { BtnLogonClick(); });
    logonLabel_ = new QLabel(statusBar());
    companyPane_ = new QLabel(statusBar());
    datePane_ = new QLabel(statusBar());
    datePane_->setMouseTracking(true);
    // With mouse tracking and this filter, the date is refreshed whenever the pointer enters or
    // moves over the pane.
    datePane_->installEventFilter(this);
    statusBar()->addWidget(logonLabel_);
    statusBar()->addWidget(companyPane_, 1);
    statusBar()->addPermanentWidget(datePane_);
}

bool TfmMain::lockSystem()
{
    ICommonFunction *f = GetFunction();
    // Without a registered lock form, LockFrm is still called so the function shows its own lookup
    // failure, and false keeps the lock out of the log.
    if (!f || !DialogRegistry::instance().has(DtlLockForm)) {
        if (f) f->LockFrm(); // shows the lookup failure
        return false;
    }
    f->LockFrm();
    return true;
}

bool TfmMain::changePassword()
{
    ICommonFunction *f = GetFunction();
    return f && f->ChangePasswd();
}

void TfmMain::setAdoConnectionEx(std::unique_ptr<Database> connection)
{
    adoConEx_ = std::move(connection);
}

// ---- login and entry ------------------------------------------------------

bool TfmMain::runLogon()
{
    // The dialog has no parent while the window is hidden, which is the case at the first login
    // and after BtnLogonClick hides it.
    return TfmUserLogon::Logon(*logon_, isVisible() ? this : nullptr);
}

bool TfmMain::formShow()
{
    setWindowTitle(QStringLiteral("岚帆仓库管理系统 v2020.5.0"));
    // A new session starts with the log failure counter at zero, so WriteLog tries and reports
    // again.
    iConnectCount_ = 0;
    if (!runLogon()) {
        // A failed login ends the program through endProgram, which skips the exit question in
        // closeEvent.
        endProgram();
        return false;
    }
    setMessageLanguage(logon_->OsKind);
    try {
        // An error while entering the system is reported and logged, but the login goes on to the
        // password and company steps.
        EnterSystem();
    } catch (const StoreroomError &e) {
        ApplicationEventsException(e.message());
    }
    // An operator of a new set who does not choose a password ends the program instead of using
    // the set.
    if (!choosePasswordOfNewSet()) {
        endProgram();
        return false;
    }
    // The window is hidden on every login, at the first start and when BtnLogonClick hides it, so
    // it is shown maximised again after each one.
    if (!isVisible()) {
        // Without a window manager a maximise request is ignored, so the
        // window is sized to the screen first.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            // A screen at most 800 pixels wide only moves the window to the corner; a wider one
            // sets it to the available area before the maximise.
            if (screen->geometry().width() <= 800) move(0, 0);
            else setGeometry(screen->availableGeometry());
        }
        showMaximized();
    }
    logonLabel_->setText(logonText());
    refreshDatePane();
    // The company query may throw; guarded reports it and the login still completes and is logged.
    guarded([this] { ShowUseCompany(); });
    WriteLog(QStringLiteral("登录系统"), kClassName, 0);
    return true;
}

bool TfmMain::choosePasswordOfNewSet()
{
    // With no main connection, or when mustChoosePassword says no, nothing is asked and the login
    // goes on.
    if (!adoConn_ || !mustChoosePassword(*adoConn_, logon_->UserID)) return true;
    QVariantList args{QStringLiteral("first")};
    // The "first" argument goes to the change-password dialog, and its result read as bool decides
    // whether the program continues.
    return DialogRegistry::instance().open(DtlChangePasswd, args).toBool();
}

QString TfmMain::logonText() const
{
    return QStringLiteral("[登录用户:") + logon_->UserName + QStringLiteral("   账套:") + logon_->AcctName + QStringLiteral("]");
}

QString TfmMain::companyText() const { return companyPane_->text(); }
QString TfmMain::dateText() const { return datePane_->text(); }

QString TfmMain::weekdayName(const QDate &date)
{
    static const char *names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus one; an invalid date gives
    // an empty name.
    return date.isValid() ? QString::fromUtf8(names[date.dayOfWeek() - 1]) : QString();
}

QString TfmMain::dateCaption(const QDate &date)
{
    // Month and day are written without leading zeros, followed by two spaces and the weekday
    // name.
    return QString::number(date.month()) + QStringLiteral("月") + QString::number(date.day()) + QStringLiteral("号  ")
        + weekdayName(date);
}

void TfmMain::refreshDatePane()
{
    datePane_->setText(dateCaption(IInteraction::instance().now().date()));
}

void TfmMain::EnterSystem()
{
    ScopedWait wait(QStringLiteral("正在进入系统..."));
    LoadTheme(frame_);
    // Old navigation pages are removed and deleted so a login starts from none; setupHomeArea
    // later shows navigation only if the menu build added pages.
    while (navPages_->count() > 0) {
        QWidget *page = navPages_->widget(0);
        navPages_->removeTab(0);
        delete page;
    }
    ownFunction_.reset();
    ownFunctionDb_ = nullptr;
    adoConn_.reset();
    // Database::open may throw; formShow catches that, so a failed open leaves the window without
    // menus but still logged in.
    adoConn_ = Database::open(logon_->connection);
    // The watcher keeps a reference to *logon_, which lives as long as the window, so its messages
    // name the current user and set.
    adoConn_->setWatcher(std::make_unique<ReconnectWait>(*logon_));
    wait.update(QStringLiteral("正在创建菜单..."));
    // Lets the new wait text paint before the menu build blocks the event loop.
    QApplication::processEvents();
    BuildMenus();
    applyWindowColours();
    setupHomeArea();
}

void TfmMain::LoadTheme(FrameController &frame)
{
    // Only a theme file that loads sets themeLoaded_ and the form colour; applyWindowColours then
    // replaces the window colour with the menu colours once the menus exist.
    if (loadThemeFile(AppHome::file(QStringLiteral("ThemeConfig.ini")), frame, theme_)) {
        themeLoaded_ = true;
        QPalette p = palette();
        p.setColor(QPalette::Window, themeColor(theme_.FormColor));
        setPalette(p);
    }
}

void TfmMain::applyWindowColours()
{
    if (!themeLoaded_) return;
    QPalette p = palette();
    p.setColor(QPalette::Window, themeColor(theme_.MenuColor));
    p.setColor(QPalette::WindowText, themeColor(theme_.MenuFontcolor));
    setPalette(p);
}

void TfmMain::ChangeTheme()
{
    for (QMdiSubWindow *w : mdiArea_->subWindowList())
        if (w->widget()) postMainEvent(w->widget(), WM_CHANGETHEME);
    // In modal-form mode the active top-level window also gets the theme event, since it is not
    // among the MDI subwindows.
    if (theme_.BModalForm) postMainEvent(QApplication::activeWindow(), WM_CHANGETHEME);
}

void TfmMain::setupHomeArea()
{
    // Navigation is shown only when the theme asks for it and at least one page exists; otherwise
    // the picture, or the built-in title text when no picture is named.
    const bool nav = theme_.bShowNav && navPages_->count() > 0;
    if (!nav) {
        const QString name = theme_.PictureName;
        const QImage image = name.isEmpty() ? QImage() : loadHomePicture(AppHome::file(name));
        if (!image.isNull()) {
            picture_->setPixmap(QPixmap::fromImage(image));
            // bPictureExpland decides whether the picture is stretched to the label or shown at
            // its own size.
            picture_->setScaledContents(theme_.bPictureExpland);
        } else if (!name.isEmpty()) {
            // A picture that cannot be loaded leaves the home area empty.
            picture_->clear();
        } else {
            picture_->setScaledContents(false);
            picture_->setText(QStringLiteral("<div style='color:#9aa5b1'><p style='font-size:34pt;font-weight:bold'>岚帆仓库管理系统</p>"
                                             "<p style='font-size:14pt'>入库 · 出库 · 调拨 · 盘点 · 月结</p></div>"));
        }
    }
    homeArea_->setCurrentWidget(nav ? static_cast<QWidget *>(navPages_) : picture_);
    if (nav) navPages_->setCurrentIndex(0);
    // In modal-form mode the tab bar is hidden, since no module window gets a tab there.
    tabBar_->setVisible(!theme_.BModalForm);
    // With only the home tab left, the stack goes back to the home area.
    if (tabBar_->count() <= 1) showHomeArea();
}

void TfmMain::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const StoreroomError &e) {
        ApplicationEventsException(e.message());
    } catch (const std::exception &e) {
        ApplicationEventsException(QString::fromLocal8Bit(e.what()));
    }
}

// ---- company and period ---------------------------------------------------

QString TfmMain::numberFormat(int decimals)
{
    static const char *formats[] = {"###,###,###", "###,###,###0.0", "###,###,###0.00", "###,###,###0.000",
                                    "###,###,###0.0000"};
    // The decimal count is clamped to 0..4: 6 gives "###,###,###0.0000" and -1 gives
    // "###,###,###".
    return QString::fromLatin1(formats[qBound(0, decimals, 4)]);
}

void TfmMain::ShowUseCompany()
{
    if (!adoConn_ || !adoConn_->isOpen()) return;
    LogonInfo &l = *logon_;
    // These defaults stay in force when sysSetting has no row.
    l.pointlen = 2;
    l.pointlenprc = 4;
    const std::optional<Row> row = adoConn_->selectOne(QStringLiteral("select * from sysSetting order by SysId limit 1"));
    if (!row) return;
    l.CodeNo = row->text(QStringLiteral("CodeNo"));
    l.CmpName = row->text(QStringLiteral("cCmpName"));
    l.AreaName = row->text(QStringLiteral("AreaName"));
    l.Address = row->text(QStringLiteral("Address"));
    l.PostCode = row->text(QStringLiteral("PostCode"));
    l.Tel = row->text(QStringLiteral("Tel"));
    l.Fax = row->text(QStringLiteral("Fax"));
    l.Web = row->text(QStringLiteral("Web"));
    l.LinkMan = row->text(QStringLiteral("LinkMan"));
    l.EMail = row->text(QStringLiteral("EMail"));
    l.SysDate = row->dateTime(QStringLiteral("SysDate"));
    l.bAutoCheck = row->flag(QStringLiteral("bAutoCheck"));
    l.AutoCheck = row->text(QStringLiteral("AutoCheck"));
    l.iCardType = int(row->integer(QStringLiteral("CardType")));
    l.iIntScale = row->value(QStringLiteral("IntScale")).toDouble();
    l.bCardCanUse = row->flag(QStringLiteral("CardCanUse"));
    l.pointlen = int(row->integer(QStringLiteral("pointlen")));
    l.pointlenprc = int(row->integer(QStringLiteral("pointlen2")));
    l.bAlin = row->flag(QStringLiteral("bAlin"));
    l.bStart = row->flag(QStringLiteral("bStart"));
    l.priceMode = int(row->integer(QStringLiteral("PriceMode")));
    // Number formats are set only when bAlin is on; otherwise they are left empty.
    l.sFormat = l.bAlin ? numberFormat(l.pointlen) : QString();
    l.sFormatPrc = l.bAlin ? numberFormat(l.pointlenprc) : QString();
    // GetAccountPeriod also sets ckDate and startDate in the logon record while building the
    // period text.
    companyPane_->setText(QStringLiteral("企业名称:") + l.CmpName + QStringLiteral(" 帐期:") + GetAccountPeriod());
}

QString TfmMain::GetAccountPeriod()
{
    if (!adoConn_) return {};
    const std::optional<Row> row = adoConn_->selectOne(
        QStringLiteral("select StartDate, YearMth, chkoutDate, chkoutday from sysSetting order by SysId limit 1"));
    if (!row) return {};
    const QString yearMth = row->text(QStringLiteral("YearMth")).trimmed();
    const QDateTime start = row->dateTime(QStringLiteral("StartDate"));
    // An empty YearMth falls back to the stored chkoutDate; otherwise the closing date is derived
    // from YearMth and the chkoutday column.
    if (yearMth.isEmpty())
        logon_->ckDate = row->dateTime(QStringLiteral("chkoutDate"));
    else
        logon_->ckDate = AccountingPeriod::closingDate(yearMth, int(row->integer(QStringLiteral("chkoutday"))));
    // The start date is cut to midnight; an invalid one stays invalid.
    logon_->startDate = start.isValid() ? QDateTime(start.date(), QTime(0, 0)) : QDateTime();
    return AccountingPeriod::periodText(yearMth, start);
}

// ---- operation log and error log ------------------------------------------

void TfmMain::WriteLog(const QString &text, const QString &className, int flag)
{
    // A lost connection is renewed by the statement itself. While the server
    // stays away the log reports four failed writes in a row, then falls
    // silent until the connection is back.
    if (className.isEmpty() || !adoConn_) return;
    // Each failed write while the connection is down counts and shows an error box; after the
    // fourth, calls return at once until the connection is back, and any successful write resets
    // the count to zero.
    if (iConnectCount_ >= 4 && !adoConn_->isConnected()) return;
    try {
        writeOperationLog(*adoConn_, logon_->UserID, text, flag, className);
        iConnectCount_ = 0;
    } catch (const StoreroomError &e) {
        if (!adoConn_->isConnected()) ++iConnectCount_;
        MsgErrBox(QStringLiteral("写入日志文件失败,原因如下：\r") + e.message());
    }
}

void TfmMain::ApplicationEventsException(const QString &message)
{
    // The wait is ended first so the error box is not covered by the wait message.
    EndWait();
    // A message containing this text skips the box but is still written to the error log below.
    if (!message.contains(QLatin1String("You must be in ShowCheckbox mode to set to this date")))
        MsgErrBox(QStringLiteral("很抱歉的告诉您,发现一个错误!\r在系统运行目录下，已经记录到日志文件,\r文件名为：ErrLog.Log\r"
                                 "需要的话，把该日志文件发给供应商!原始信息如下：\r")
                  + message);
    ErrorLog::write(message + QStringLiteral(" 登录用户:") + logon_->UserID + QStringLiteral(" 登录帐套:") + logon_->AcctName,
                    IInteraction::instance().now());
}

void TfmMain::BeginWait(const QString &message)
{
    IInteraction::instance().beginWait(localizedText(message));
}

void TfmMain::EndWait()
{
    IInteraction::instance().endWait();
}

// ---- launcher hooks -------------------------------------------------------

bool TfmMain::ExistsForm(const QString &formClass, QWidget *&form)
{
    // Searches in creation order for a form of the class, comparing names without case; the first
    // match gets its tab selected, is restored if minimised and activated, and is handed back
    // through form.
    for (QMdiSubWindow *w : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        QWidget *child = w->widget();
        if (!child || shortClassName(child).compare(formClass, Qt::CaseInsensitive) != 0) continue;
        form = child;
        AddWindowTab(child);
        if (w->isMinimized()) w->showNormal();
        mdiArea_->setActiveSubWindow(w);
        return true;
    }
    return false;
}

// ---- module windows and tabs ----------------------------------------------

QMdiSubWindow *TfmMain::addModuleWindow(QWidget *form)
{
    // Delete-on-close makes closing the window destroy the form, whose destroyed signal then posts
    // WM_CHILDDESTROY with the handle captured beforehand, and event removes the tab.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *window = mdiArea_->addSubWindow(form);
    const quintptr handle = formHandle(form);
    connect(form, &QObject::destroyed, this, [this, handle] { postMainEvent(this, WM_CHILDDESTROY, handle); });
    AddWindowTab(form);
    if (theme_.BMaxForm) {
        window->showMaximized();
    } else {
        window->show();
        // Sized once shown: sized before, it came out a little taller than
        // the area, whose scroll bars then covered its totals row. The area
        // may still be the hidden page of the stack, so size by the stack.
        const int frame = mdiArea_->frameWidth();
        const QSize area = stack_->size() - QSize(2 * frame, 2 * frame);
        // The window fills the stack's size less the area frame, but is never smaller than 200 by
        // 150 pixels.
        window->setGeometry(0, 0, qMax(200, area.width()), qMax(150, area.height()));
    }
    return window;
}

int TfmMain::tabOf(quintptr handle) const
{
    // Starts at 1 so the home tab, whose data is 0, never matches; -1 when no tab carries the
    // handle.
    for (int i = 1; i < tabBar_->count(); ++i)
        if (tabBar_->tabData(i).value<quintptr>() == handle) return i;
    return -1;
}

void TfmMain::AddWindowTab(QWidget *form)
{
    const quintptr handle = formHandle(form);
    int index = tabOf(handle);
    if (index < 0) {
        // The tab takes the form's window title at the moment it is added; an existing tab is only
        // selected.
        index = tabBar_->addTab(form->windowTitle());
        tabBar_->setTabData(index, QVariant::fromValue(handle));
    }
    tabBar_->setCurrentIndex(index);
}

void TfmMain::removeTab(quintptr handle)
{
    const int index = tabOf(handle);
    if (index > 0) {
        // bOnChange_ keeps onTabChanged from activating some other window when removal moves the
        // current tab.
        bOnChange_ = true;
        tabBar_->removeTab(index);
        bOnChange_ = false;
    }
    // When the last module tab is gone, the home tab is selected without side effects and the home
    // area shown.
    if (tabBar_->count() <= 1) {
        bOnChange_ = true;
        tabBar_->setCurrentIndex(0);
        bOnChange_ = false;
        showHomeArea();
    }
}

void TfmMain::showHomeArea()
{
    stack_->setCurrentWidget(homeArea_);
}

bool TfmMain::homeAreaVisible() const
{
    return stack_->currentWidget() == homeArea_;
}

void TfmMain::onTabChanged(int index)
{
    if (bOnChange_ || index < 0) return;
    const quintptr handle = tabBar_->tabData(index).value<quintptr>();
    const QList<QMdiSubWindow *> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    // Searches newest first, so the most recent window with the handle wins; no match, or the home
    // tab's 0, shows the home area.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (handle != 0 && formHandle((*it)->widget()) == handle) {
            stack_->setCurrentWidget(mdiArea_);
            (*it)->show();
            mdiArea_->setActiveSubWindow(*it);
            return;
        }
    }
    showHomeArea();
}

void TfmMain::onSubWindowActivated(QMdiSubWindow *window)
{
    if (!window || !window->widget()) return;
    // A TBaseFm is told it was activated before its tab is selected.
    if (auto *form = qobject_cast<TBaseFm *>(window->widget())) form->notifyActivated();
    const int index = tabOf(formHandle(window->widget()));
    if (index < 0) return;
    bOnChange_ = true;
    tabBar_->setCurrentIndex(index);
    bOnChange_ = false;
    stack_->setCurrentWidget(mdiArea_);
}

void TfmMain::tabContextMenu(const QPoint &pos)
{
    const int index = tabBar_->tabAt(pos);
    // The home tab and empty space (tabAt gives -1) get no menu.
    if (index <= 0) return;
    // The tab is selected before the menu opens so the user sees which window "close" means.
    tabBar_->setCurrentIndex(index);
    QMenu menu(this);
    QAction *closeOne = menu.addAction(QStringLiteral("&C.关闭"));
    QAction *closeAll = menu.addAction(QStringLiteral("&A关闭所有窗口"));
    QAction *chosen = menu.exec(tabBar_->mapToGlobal(pos));
    if (chosen == closeOne) {
        closeTab(index);
    } else if (chosen == closeAll) {
        if (MsgYesnoBox(QStringLiteral("是否关闭所有打开的窗口?继续吗?")) == MrYes) closeAllModuleWindows();
    }
}

void TfmMain::closeTab(int index)
{
    if (index <= 0) return;
    const quintptr handle = tabBar_->tabData(index).value<quintptr>();
    // The window's own close asks about unsaved changes.
    for (QMdiSubWindow *w : mdiArea_->subWindowList())
        if (formHandle(w->widget()) == handle) w->close();
}

bool TfmMain::confirmCloseModuleWindows()
{
    const QList<QMdiSubWindow *> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    QList<TBaseFm *> asked;
    for (QMdiSubWindow *w : windows) {
        // Forms are asked in creation order; a "no" resets the confirmations already given, so
        // those forms ask again next time, and nothing is closed.
        auto *form = qobject_cast<TBaseFm *>(w->widget());
        if (!form || !form->hasUnsavedChanges()) continue;
        // The user sees which bill the question is about.
        AddWindowTab(form);
        mdiArea_->setActiveSubWindow(w);
        if (!form->queryClose()) {
            for (TBaseFm *f : std::as_const(asked)) f->setCloseConfirmed(false);
            return false;
        }
        // A confirmed form is marked so its later close does not ask the same question again.
        form->setCloseConfirmed(true);
        asked << form;
    }
    return true;
}

bool TfmMain::closeAllModuleWindows()
{
    if (!confirmCloseModuleWindows()) return false;
    const QList<QMdiSubWindow *> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    // Windows are closed newest first once every unsaved form has agreed.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) (*it)->close();
    return true;
}

// ---- events -----------------------------------------------------------------

bool TfmMain::event(QEvent *event)
{
    if (event->type() == WM_CHILDDESTROY) {
        // lParam is the handle captured in addModuleWindow when the form was added.
        removeTab(static_cast<MainEvent *>(event)->lParam());
        return true;
    }
    if (event->type() == WM_CHILDACTIVATE) {
        // Selects the form's tab without switching the stack; an unknown handle or the home tab
        // does nothing.
        const int index = tabOf(static_cast<MainEvent *>(event)->lParam());
        if (index > 0) {
            bOnChange_ = true;
            tabBar_->setCurrentIndex(index);
            bOnChange_ = false;
        }
        return true;
    }
    return QMainWindow::event(event);
}

void TfmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Enforces the minimum width again after a resize, then posts WM_MAINRESIZE to each form so
    // they can adjust.
    if (width() < minimumWidth) resize(minimumWidth, height());
    for (QMdiSubWindow *w : mdiArea_->subWindowList())
        if (w->widget()) postMainEvent(w->widget(), WM_MAINRESIZE);
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == datePane_ && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter))
        refreshDatePane();
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::BtnLogonClick()
{
    if (MsgYesnoBox(QStringLiteral("请确保数据已保存再重新登录!,确定重新登录吗?")) != MrYes) return;
    // closeAllModuleWindows returns false when any form refuses to close, and the re-login stops
    // there.
    if (!closeAllModuleWindows()) return; // a bill being entered is kept
    WriteLog(QStringLiteral("重新登录"), kClassName, 0);
    // Runs pending deferred deletions now, so the closed forms are deleted before the window is
    // hidden and the login starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    hide();
    // formShow runs the whole login again; a failed login ends the program.
    formShow();
}

void TfmMain::endProgram()
{
    // programEnded_ makes closeEvent skip both the exit question and the unsaved-bill questions.
    programEnded_ = true;
    close();
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    if (!programEnded_ && MsgYesnoBox(QStringLiteral("您确定退出系统吗?")) != MrYes) {
        event->ignore();
        return;
    }
    // Each window holding an unsaved bill asks; a "no" keeps everything open.
    if (!programEnded_ && !confirmCloseModuleWindows()) {
        event->ignore();
        return;
    }
    // Errors from reopen are ignored, since the program is ending either way.
    if (adoConn_ && adoConn_->inTransaction()) {
        try {
            adoConn_->reopen(); // a new session: the open transaction is rolled back
        } catch (const StoreroomError &) {
        }
    }
    // The exit is logged only when an operator had logged in.
    if (!logon_->UserID.isEmpty()) WriteLog(QStringLiteral("退出系统"), kClassName, 0);
    event->accept();
    // quit ends the event loop once the close is accepted, even while other top-level windows are
    // still open.
    QCoreApplication::quit();
}

} // namespace storeroom
