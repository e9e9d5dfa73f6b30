/*
 * Drives the main window's launcher against each database backend. A fixture logs an operator on
 * through scripted dialogs and opens the main window. Each test then seeds ModuleList and UserPriv
 * rows and rebuilds the menus. Tests compare the menu bar, flattened to indented text, with the
 * rows the operator may run. They also open modules by their "bpl;class" key or by menu command,
 * and check the messages, windows, tabs and LogFile rows each path leaves. Windows open and close
 * through posted events, so each step that changes windows is followed by processPosted before
 * anything is inspected.
 */
#include "BaseForm.h"
#include "CommonDialogs.h"
#include "FormRegistry.h"
#include "ICommonFunction.h"
#include "IHzSpell.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MainWindow.h"
#include "FrameworkForms.h"
#include "ShellTestSupport.h"
#include "TxAction.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

void processPosted()
{
    // Deferred deletions go first, so windows released with deleteLater are destroyed before the
    // other posted events and the event loop are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

// The menu as text: one line per entry, indented by level; "-" separators.
QStringList menuLines(const QList<QAction *> &actions, int depth = 0)
{
    QStringList lines;
    for (QAction *a : actions) {
        // Two spaces per level: a command under a top-level heading reads "  Kinds", and one
        // nested a level deeper reads "    About".
        const QString indent(depth * 2, u' ');
        if (a->isSeparator()) lines << indent + u'-';
        else lines << indent + a->text();
        // Recurses into a submenu right after its heading line, so the list follows the menu's
        // visual order.
        if (a->menu()) lines += menuLines(a->menu()->actions(), depth + 1);
    }
    return lines;
}

class LauncherTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // Registers the framework forms before each test, so classes such as TFmQumKinds can be
        // created by name; TFmStockIn is not registered here, so opening it produces the
        // class-not-found message.
        registerFrameworkForms(FormRegistry::instance());
    }
    // Registers an account set and queues a scripted logon for the user with an empty password. It
    // then shows a new main window, which must succeed, and flushes posted events so the window is
    // fully built before the caller looks at it.
    std::unique_ptr<TfmMain> enter(TestDb &t, const QString &user = QStringLiteral("admin"))
    {
        account = registerAccountSet(t);
        scriptLogin(scripted.get(), {account, {user}, {QString()}});
        auto w = std::make_unique<TfmMain>();
        EXPECT_TRUE(w->formShow());
        processPosted();
        return w;
    }
    // A small menu tree of its own: heading 9000 with commands, a separator,
    // a nested single-character heading, and heading 9100 whose one child the
    // test operator may not run.
    static void addTree(TestDb &t)
    {
        // Clearing ModuleList first makes this tree the only menu source, so the expected menus
        // list exactly these rows.
        t->exec(QStringLiteral("delete from ModuleList"));
        struct Entry {
            int id, parent;
            const char *c, *e, *bpl, *name, *flag, *shortcut;
            int eq;
        };
        // The id and parent columns form the tree, with parent 0 at the top level. c and e are the
        // Chinese and English captions, and bpl and name make up the module key. Shortcut 16455
        // and 112 are the numbers whose keys the first test checks.
        const Entry entries[] = {
            {9000, 0, "仓库", "Stock", "", "", "G", "", 1},
            {9001, 9000, "直拨类别", "Kinds", "PublickMgr.bpl", "TFmQumKinds", "G", "16455", 1},
            {9002, 9000, "-", "-", "", "", "G", "", 2},
            {9003, 9000, "子菜单", "Sub", "x", "", "G", "", 3},
            {9004, 9003, "关于", "About", "System", "$SHOWABOUT", "$", "112", 1},
            {9005, 9003, "没有权限", "Denied", "stockmgr.bpl", "TFmStockIn", "G", "", 2},
            {9100, 0, "空菜单", "Empty", "", "", "G", "", 2},
            {9101, 9100, "入库", "Stock In", "stockmgr.bpl", "TFmStockIn", "G", "", 1},
        };
        // Each row gets the Chinese caption again as MenuTName, plus fixed popedom, bVisable and
        // pflag values; only the per-operator UserPriv rows vary between tests.
        for (const Entry &e : entries)
            t->exec(QStringLiteral("insert into ModuleList (ModuleId, ParentId, MenuCName, MenuEName, MenuTName, ModuleBpl, "
                                   "ModuleName, Flag, ShortCut, popedom, bVisable, pflag, EqNo) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 8191, 1, 4, ?)"),
                    {e.id, e.parent, QString::fromUtf8(e.c), QString::fromUtf8(e.e), QString::fromUtf8(e.c),
                     QString::fromUtf8(e.bpl), QString::fromUtf8(e.name), QString::fromUtf8(e.flag),
                     QString::fromUtf8(e.shortcut), e.eq});
    }
    // Deletes before inserting, so a repeated grant replaces the operator's rights for the module
    // instead of adding a second UserPriv row.
    static void grant(TestDb &t, const QString &user, int moduleId, int bits)
    {
        t->exec(QStringLiteral("delete from UserPriv where Userid = ? and ModuleId = ?"), {user, moduleId});
        t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values (?, ?, ?)"), {user, moduleId, bits});
    }
    // Counts LogFile rows with exactly this description and module class; tests expect 0 or 1 to
    // show whether a step logged once.
    static int logRows(TestDb &t, const QString &descs, const QString &cls)
    {
        return t->scalar(QStringLiteral("select count(*) from LogFile where Descs = ? and ModuleClass = ?"), {descs, cls}).toInt();
    }

    // Scripted dialogs and messages for the whole test: enter queues the logon on it, and tests
    // clear and inspect its recorded messages.
    ScopedScriptedInteraction scripted;
    QString account;
};

} // namespace

TEST_P(LauncherTest, MenusShowWhatTheOperatorMayRun)
{
    TestDb t(backend());
    auto w = enter(t);
    addTree(t);
    // Operator "m1": everything of the tree except TFmStockIn.
    for (int id : {9000, 9001, 9003, 9004, 9100}) grant(t, QStringLiteral("m1"), id, 1);
    // In these grants the lowest bit is the run right. Grants of 1, and the 8191 used later,
    // include it; 0 and 30 do not, so 9005 and 9101 stay out of the menu.
    grant(t, QStringLiteral("m1"), 9005, 0);
    grant(t, QStringLiteral("m1"), 9101, 30); // no RUN bit
    // Operator "m2": the nested heading and its about command, not the top-level heading.
    grant(t, QStringLiteral("m2"), 9003, 1);
    grant(t, QStringLiteral("m2"), 9004, 1);

    struct Case {
        const char *user;
        quint32 osKind;
        QStringList menu;
    };
    // An osKind of 0 gives the Chinese captions and 1033 the English ones. Each expected list is
    // the whole flattened menu bar.
    const Case cases[] = {
        {"m1", 0, {QStringLiteral("仓库"), QStringLiteral("  直拨类别"), QStringLiteral("  -"), QStringLiteral("  子菜单"),
                   QStringLiteral("    关于")}},
        {"m1", 1033, {QStringLiteral("Stock"), QStringLiteral("  Kinds"), QStringLiteral("  -"), QStringLiteral("  Sub"),
                      QStringLiteral("    About")}},
        // The top-level heading comes with a runnable child; the heading
        // without one (空菜单) is not shown.
        {"m2", 0, {QStringLiteral("仓库"), QStringLiteral("  -"), QStringLiteral("  子菜单"), QStringLiteral("    关于")}},
        {"nobody", 0, {}},
    };
    for (const Case &c : cases) {
        // The same window is rebuilt for each case by changing its logon record in place, and
        // BuildMenus follows the new UserID and OsKind.
        w->GetLogonInfo()->UserID = QString::fromLatin1(c.user);
        w->GetLogonInfo()->OsKind = c.osKind;
        w->BuildMenus();
        EXPECT_EQ(menuLines(w->menuBar()->actions()), c.menu) << c.user << " " << c.osKind;
        // One navigation page per shown top-level heading.
        EXPECT_EQ(w->navPages()->count(), c.menu.isEmpty() ? 0 : 1) << c.user;
    }

    // Back to m1 in Chinese. Only runnable commands become TxActions, so the list holds Kinds and
    // About, not the separator, the headings or the denied entries.
    w->GetLogonInfo()->UserID = QStringLiteral("m1");
    w->GetLogonInfo()->OsKind = 0;
    w->BuildMenus();
    ASSERT_EQ(w->menuActions().size(), 2);
    TxAction *kinds = w->menuActions()[0];
    // ModuleFile joins the module id, bpl and class with semicolons.
    EXPECT_EQ(kinds->ModuleFile(), QStringLiteral("9001;PublickMgr.bpl;TFmQumKinds"));
    EXPECT_EQ(kinds->ActionID(), 9001);
    EXPECT_EQ(kinds->cFlag(), QStringLiteral("G"));
    // Shortcut 16455 is 16384 plus 71 and decodes to Ctrl+G; About's 112 decodes to F1.
    EXPECT_EQ(kinds->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    EXPECT_EQ(w->menuActions()[1]->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(w->menuActions()[1]->cFlag(), QStringLiteral("$"));
}

TEST(LauncherShortcuts, VirtualKeysAndModifiers)
{
    struct Case {
        int number;
        QKeySequence keys;
    };
    // Traced from the cases: the low part is the key, and 8192, 16384 and 32768 add Shift, Ctrl
    // and Alt. So 32856 = 32768 + 88 gives Alt+X, while 0 and 0x07 map to no key.
    const Case cases[] = {
        {113, QKeySequence(Qt::Key_F2)},
        {16455, QKeySequence(QStringLiteral("Ctrl+G"))},
        {32856, QKeySequence(QStringLiteral("Alt+X"))},
        {8192 + 16384 + 0x2E, QKeySequence(QStringLiteral("Ctrl+Shift+Del"))},
        {0, QKeySequence()},
        {0x07, QKeySequence()},
    };
    for (const Case &c : cases) EXPECT_EQ(TfmMain::shortcutOf(c.number), c.keys) << c.number;
}

TEST_P(LauncherTest, DemoOperatorsGetTheirOwnMenus)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto admin = enter(t);
    // Keeping only lines that start with a non-space leaves the top-level headings. The admin sees
    // all eight of the demo data, with one navigation page each.
    const QStringList adminMenus = menuLines(admin->menuBar()->actions(), 0).filter(QRegularExpression(QStringLiteral("^\\S")));
    EXPECT_EQ(adminMenus, (QStringList{QStringLiteral("基础资料"), QStringLiteral("仓库管理"), QStringLiteral("采购管理"),
                                       QStringLiteral("查询统计"), QStringLiteral("统计分析"), QStringLiteral("餐饮接口"),
                                       QStringLiteral("系统管理"), QStringLiteral("系统")}));
    EXPECT_EQ(admin->navPages()->count(), 8);

    // Rebuilding as demo operator 1002 narrows the headings and, within them, drops commands that
    // operator lacks while keeping the granted ones.
    admin->GetLogonInfo()->UserID = QStringLiteral("1002");
    admin->BuildMenus();
    const QStringList lines = menuLines(admin->menuBar()->actions());
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\S"))),
              (QStringList{QStringLiteral("基础资料"), QStringLiteral("仓库管理"), QStringLiteral("查询统计"),
                           QStringLiteral("统计分析"), QStringLiteral("系统")}));
    EXPECT_FALSE(lines.contains(QStringLiteral("  月结")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  物品入库")));
    EXPECT_FALSE(lines.contains(QStringLiteral("  账套管理")));
}

TEST_P(LauncherTest, OpeningModules)
{
    TestDb t(backend());
    // Module 9301 sits under parent 200 with full rights for admin, so the unforced open passes
    // both the module-list check and the rights check.
    t->exec(QStringLiteral("insert into ModuleList (ModuleId, ParentId, MenuCName, ModuleBpl, ModuleName, Flag, popedom, pflag) "
                           "values (9301, 200, '直拨类别', 'PublickMgr.bpl', 'TFmQumKinds', 'G', 511, 4)"));
    t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('admin', 9301, 511)"));
    auto w = enter(t);

    // Any letter case of the key; a second opening brings up the same window.
    w->runbpl(QStringLiteral("publickmgr.bpl;tfmqumkinds"), false);
    processPosted();
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
    auto *form = qobject_cast<TBaseFm *>(w->mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->actionId(), 9301);
    // Opening adds a second tab, captioned with the module's Chinese menu name; closing the window
    // drops back to one tab.
    EXPECT_EQ(w->tabBar()->count(), 2);
    EXPECT_EQ(w->tabBar()->tabText(1), QStringLiteral("直拨类别"));
    // NewPackage with no bpl and an upper-case class finds the open form and returns it, rather
    // than creating another.
    EXPECT_EQ(w->NewPackage(QString(), QStringLiteral("TFMQUMKINDS"), 9301, false), form);
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
    // The exit command closes the window with its frame and tab, and logs.
    form->ActExit->trigger();
    processPosted();
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(w->tabBar()->count(), 1);
    EXPECT_EQ(logRows(t, QStringLiteral("退出[直拨类别]"), QStringLiteral("TFmQumKinds")), 1);

    struct Case {
        const char *key;
        bool force;
        const char *message; // null: no message
    };
    const Case cases[] = {
        {"nothing.bpl;TFmNothing", false, "模块列表[ModuleList]里不存在TFmNothing包的nothing.bpl文件!,请联系开发商"},
        // Forced: no module-list or right check, so the class lookup reports.
        {"nothing.bpl;TFmNothing", true, "Load TFmNothing Error,Please Check!\rClass TFmNothing not found"},
        // In the module list, not registered as a class.
        {"stockmgr.bpl;TFmStockIn", false, "Load TFmStockIn Error,Please Check!\rClass TFmStockIn not found"},
        {"", false, nullptr},
    };
    // Each case starts from cleared messages, so lastMessage belongs to this call. An empty key
    // opens nothing and reports nothing.
    for (const Case &c : cases) {
        scripted->clear();
        w->runbpl(QString::fromUtf8(c.key), c.force);
        if (c.message) EXPECT_EQ(scripted->lastMessage(), QString::fromUtf8(c.message)) << c.key;
        else EXPECT_TRUE(scripted->messages.isEmpty());
    }

    // Without RUN the module does not open unless forced.
    w->mdiArea()->closeAllSubWindows();
    processPosted();
    // 510 is 511 without the lowest bit, which removes the run right while keeping the rest.
    t->exec(QStringLiteral("update UserPriv set PopeDom = 510 where Userid = 'admin' and ModuleId = 9301"));
    scripted->clear();
    w->runbpl(QStringLiteral("PublickMgr.bpl;TFmQumKinds"), false);
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("[admin]没有被授权运行功能,请联系系统管理员!"));
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    // Forcing skips the rights check, so the same key now opens.
    w->runbpl(QStringLiteral("PublickMgr.bpl;TFmQumKinds"), true);
    processPosted();
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
}

TEST_P(LauncherTest, ModalThemeOpensEveryModuleModally)
{
    TestDb t(backend());
    auto w = enter(t);
    // With the modal theme on, NewPackage shows the form through the scripted dialog handler and
    // returns nullptr instead of a window. No tab or sub-window is left behind.
    w->GetThemePro()->BModalForm = true;
    int shown = 0;
    int moduleId = -1;
    // The handler stands in for the modal run: it counts the showings, records the id the form
    // received, and cancels.
    scripted->dialogs.insert(QStringLiteral("TFmQumKinds"), [&](QObject *dialog) {
        ++shown;
        moduleId = static_cast<TBaseFm *>(dialog)->actionId();
        return int(ModalCancel);
    });
    EXPECT_EQ(w->NewPackage(QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmQumKinds"), 77, false), nullptr);
    EXPECT_EQ(w->NewPackage(QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmQumKinds"), 77, false), nullptr);
    processPosted();
    EXPECT_EQ(shown, 2) << "a modal module is created anew each time";
    EXPECT_EQ(moduleId, 77) << "rights are applied before the window is used";
    EXPECT_EQ(w->tabBar()->count(), 1);
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
}

TEST_P(LauncherTest, DialogKindsAndServices)
{
    TestDb t(backend());
    auto w = enter(t);
    EXPECT_EQ(w->GetFormClass(DtlQumKinds), QStringLiteral("TFmQumKinds"));
    EXPECT_EQ(w->GetFormClass(DtlSetLayout), QStringLiteral("TfmSetLayout"));
    // 999 lies outside the dialog kinds, so each lookup with it throws StoreroomError.
    const auto outside = TCommonDlgType(999);
    // Returns the thrown message, or an empty string when the call does not throw, so a missing
    // throw fails the comparison.
    auto message = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const StoreroomError &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { w->GetFormClass(outside); }), QStringLiteral("对话框为空"));
    EXPECT_EQ(message([&] { w->NewPackage(outside, false); }), QStringLiteral("对话框为空"));
    EXPECT_EQ(message([&] { w->RequestCommponent(outside, false); }), QStringLiteral("选择框为空"));
    EXPECT_EQ(w->RequestCommponent(DtlQumKinds, false)->className, QStringLiteral("TFmQumKinds"));
    // Given a bpl but no class, RequestCommponent returns nullptr without throwing.
    EXPECT_EQ(w->RequestCommponent(QStringLiteral("any.bpl"), QString(), false), nullptr);

    // One service object behind both faces.
    ICommonFunction *f = w->GetFunction();
    ASSERT_NE(f, nullptr);
    // A dynamic_cast to void* yields the address of the whole object, so equal results mean both
    // getters expose one object. The repeated GetFunction shows that object is kept, not
    // recreated.
    EXPECT_EQ(dynamic_cast<void *>(f), dynamic_cast<void *>(w->GetHzSpell()));
    EXPECT_EQ(w->GetFunction(), f);
}

TEST_P(LauncherTest, MenuExecutorChecksRunAndLogs)
{
    TestDb t(backend());
    auto w = enter(t);
    addTree(t);
    // 8191 includes the run bit for every row, so all runnable entries get actions; the first two
    // are Kinds and About, as in the first test.
    for (int id : {9000, 9001, 9003, 9004, 9005, 9100, 9101}) grant(t, QStringLiteral("admin"), id, 8191);
    w->BuildMenus();
    ASSERT_GE(w->menuActions().size(), 3);
    TxAction *kinds = w->menuActions()[0];
    TxAction *about = w->menuActions()[1];

    // Triggering a menu command goes through the executor: it opens the window and writes one
    // entry row to LogFile.
    kinds->trigger();
    processPosted();
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(logRows(t, QStringLiteral("进入[TFmQumKinds]模块"), QStringLiteral("TFmQumKinds")), 1);

    // The about dialog: shown through its dialog kind and logged; missing, the lookup failure.
    scripted->clear();
    about->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("Load TFmAbout Error,Please Check!\rClass TFmAbout not found"));
    EXPECT_EQ(logRows(t, QStringLiteral("进入关于"), QStringLiteral("$SHOWABOUT")), 0);
    int aboutShown = 0;
    // Registering a handler for DtlShowAbout lets the about command succeed. The handler is
    // removed right after the trigger, so the global registry does not carry it into other tests.
    DialogRegistry::instance().add(DtlShowAbout, std::function<QVariant(QVariantList &)>([&](QVariantList &) {
        ++aboutShown;
        return QVariant(true);
    }));
    about->trigger();
    DialogRegistry::instance().remove(DtlShowAbout);
    EXPECT_EQ(aboutShown, 1);
    EXPECT_EQ(logRows(t, QStringLiteral("进入关于"), QStringLiteral("$SHOWABOUT")), 1);

    // Rights taken away after the menus were built.
    t->exec(QStringLiteral("update UserPriv set PopeDom = 0 where Userid = 'admin' and ModuleId = 9004"));
    scripted->clear();
    about->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("你没有权限运行当前模块,请联系系统管理员!"));

    // Exit: the question decides; a yes closes and logs the command.
    scripted->answers.enqueue(MrNo);
    w->runSystemCommand(QStringLiteral("$EXITSYSTEM"));
    EXPECT_TRUE(w->isVisible());
    scripted->answers.enqueue(MrYes);
    w->runSystemCommand(QStringLiteral("$EXITSYSTEM"));
    EXPECT_EQ(logRows(t, QStringLiteral("退出系统"), QStringLiteral("$EXITSYSTEM")), 1);
}

STOREROOM_ALL_BACKENDS(LauncherTest);
