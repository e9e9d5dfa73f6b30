/*
 * Exercises the shell's main window on each database backend. It covers logging in, the status
 * panes, the account period and closing date, number formats, the operation log with reconnection,
 * module windows and their tab bar, logging in again, closing, the error handler and launching
 * modules. Each fixture test registers a fresh account set, scripts the login dialog through a
 * ScopedScriptedInteraction and builds the window with enter(), so messages, questions and wait
 * windows are recorded instead of shown, and queued answers reply to the questions the window
 * asks. Sub-windows and resize notices travel through the event queue, so processPosted() must run
 * before tabs or sizes are checked. The reconnect and wait-window tests stand alone because they
 * need an SQLite file they can hide, or real widgets.
 */
#include "AppHome.h"
#include "ErrorLog.h"
#include "IniFile.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MainWindow.h"
#include "ShellTestSupport.h"
#include "WaitWindow.h"
#include "WidgetInteraction.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QUuid>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// The fixture owns the scripted interaction, and its members are destroyed after the window each
// test holds locally, so the script outlives that window.
class MainWindowTest : public BackendTest {
protected:
    // A main window logged in as admin (empty password) on the test database.
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        // The account name is kept so tests can compare it with the logon pane and the error log
        // suffix.
        account = registerAccountSet(t);
        // A single attempt with user admin and an empty password answers the login dialog that
        // formShow opens.
        scriptLogin(scripted.get(), {account, {QStringLiteral("admin")}, {QString()}});
        auto w = std::make_unique<TfmMain>();
        // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions returning void.
        EXPECT_TRUE(w->formShow());
        return w;
    }
    static void processPosted()
    {
        // Deferred deletes go first so closed sub-windows are gone before tabs are counted; other
        // posted events, such as the resize notice, follow, and then whatever else is pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    static int logRows(TestDb &t, const QString &descs)
    {
        // The description is bound as a parameter, so texts with quotes still match.
        return t->scalar(QStringLiteral("select count(*) from LogFile where Descs = ?"), {descs}).toInt();
    }

    ScopedScriptedInteraction scripted;
    QString account;
};

} // namespace

TEST_P(MainWindowTest, LoginEntersTheSystem)
{
    TestDb t(backend());
    // The period pane shows the month after YearMth, so 202005 appears as 2020年06月.
    t->exec(QStringLiteral("update sysSetting set cCmpName = ?, YearMth = ?, ChkoutDay = 0"), {QStringLiteral("测试酒店"), QStringLiteral("202005")});
    auto w = enter(t);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("岚帆仓库管理系统 v2020.5.0"));
    EXPECT_EQ(w->logonText(), QStringLiteral("[登录用户:系统管理员   账套:") + account + QStringLiteral("]"));
    EXPECT_EQ(w->companyText(), QStringLiteral("企业名称:测试酒店 帐期: (2020年06月)"));
    EXPECT_TRUE(w->dateText().contains(QStringLiteral("月")));
    // Both wait texts were shown, and every beginWait was matched by an end, which leaves the
    // depth at zero.
    EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在进入系统...")));
    EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在创建菜单...")));
    EXPECT_EQ(scripted->waitDepth, 0);
    // A login writes exactly one row with flag 0 under the main window's class.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from LogFile where Descs = '登录系统' and ModuleClass = 'TfmMain' "
                                       "and Operator = 'admin' and iFlag = 0")).toInt(), 1);
    EXPECT_FALSE(w->programEnded());
    // After a successful formShow the window is the global main form.
    EXPECT_EQ(mainForm(), w.get());
}

TEST_P(MainWindowTest, CancelledLoginEndsTheProgram)
{
    // Its handler rejects the login dialog, so this test needs no account.
    ScopedScriptedInteraction local;
    local->dialogs.insert(QStringLiteral("TfmUserLogon"), [](QObject *) { return int(QDialog::Rejected); });
    TfmMain w;
    // A cancelled login makes formShow fail and marks the program as ended, without asking to
    // confirm the exit.
    EXPECT_FALSE(w.formShow());
    EXPECT_TRUE(w.programEnded());
    EXPECT_TRUE(local->messages.isEmpty()) << "no exit question";
}

TEST(MainWindowTexts, DatePaneAndFormats)
{
    // 1 May 2020 was a Friday; the caption is the month, the day with 号, two spaces and then the
    // weekday.
    EXPECT_EQ(TfmMain::dateCaption(QDate(2020, 5, 1)), QStringLiteral("5月1号  星期五"));
    EXPECT_EQ(TfmMain::dateCaption(QDate(2021, 12, 26)), QStringLiteral("12月26号  星期日"));
    // numberFormat(i) appends i decimals to the grouped integer part, and 0 gives no decimal part.
    const char *formats[] = {"###,###,###", "###,###,###0.0", "###,###,###0.00", "###,###,###0.000", "###,###,###0.0000"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TfmMain::numberFormat(i), QLatin1String(formats[i]));
}

TEST_P(MainWindowTest, AccountPeriodAndClosingDate)
{
    TestDb t(backend());
    auto w = enter(t);
    // Each case sets the settings row and states the expected period text, closing date and start
    // date.
    struct Case {
        QVariant yearMth;
        QDate start;
        int chkoutday;
        QDateTime chkoutDate;
        QString text;
        QDateTime ckDate;
    };
    const QDateTime march31 = QDate(2020, 3, 31).startOfDay();
    // 202012 with ChkoutDay 0 rolls the period into January 2021 and closes at the end of the
    // month's last day. ChkoutDay 25 closes at the start of day 25 of YearMth. A null YearMth
    // falls back to ChkOutDate, which then gives both the period month and the closing date.
    const Case cases[] = {
        {QStringLiteral("202012"), QDate(2020, 1, 1), 0, {}, QStringLiteral(" (2021年01月)"), QDate(2020, 12, 31).endOfDay()},
        {QStringLiteral("202005"), QDate(2020, 1, 1), 25, {}, QStringLiteral(" (2020年06月)"), QDate(2020, 5, 25).startOfDay()},
        {QStringLiteral("202005"), QDate(2020, 1, 1), 0, {}, QStringLiteral(" (2020年06月)"), QDate(2020, 5, 31).endOfDay()},
        {QVariant(QMetaType::fromType<QString>()), QDate(2020, 3, 15), 0, march31, QStringLiteral(" (2020年03月)"), march31},
    };
    for (const Case &c : cases) {
        // StartDate is stored with a 09:30 time, yet startDate must come back at midnight; a
        // missing ChkOutDate is bound as a typed null QDateTime.
        t->exec(QStringLiteral("update sysSetting set YearMth = ?, StartDate = ?, ChkoutDay = ?, ChkOutDate = ?"),
                {c.yearMth, QDateTime(c.start, QTime(9, 30)), c.chkoutday,
                 c.chkoutDate.isValid() ? QVariant(c.chkoutDate) : QVariant(QMetaType::fromType<QDateTime>())});
        // GetAccountPeriod runs first because the checks on GetLogonInfo below expect it to have
        // refreshed ckDate and startDate from the updated row.
        EXPECT_EQ(w->GetAccountPeriod(), c.text) << c.yearMth.toString().toStdString();
        EXPECT_EQ(w->GetLogonInfo()->ckDate.date(), c.ckDate.date());
        // Only the hour is compared, which tells the end of a day from its start without depending
        // on the end-of-day milliseconds.
        EXPECT_EQ(w->GetLogonInfo()->ckDate.time().hour(), c.ckDate.time().hour());
        EXPECT_EQ(w->GetLogonInfo()->startDate, c.start.startOfDay());
    }
}

TEST_P(MainWindowTest, CompanySettingsAndNumberFormats)
{
    TestDb t(backend());
    auto w = enter(t);
    struct Case { int bAlin, pointlen, pointlen2; const char *sFormat; const char *sFormatPrc; };
    // bAlin 0 leaves both format strings empty; bAlin 1 builds them from pointlen and pointlen2,
    // so a pointlen of 0 gives no decimal part.
    const Case cases[] = {
        {0, 2, 4, "", ""},
        {0, 0, 3, "", ""},
        {1, 2, 4, "###,###,###0.00", "###,###,###0.0000"},
        {1, 0, 3, "###,###,###", "###,###,###0.000"},
    };
    for (const Case &c : cases) {
        t->exec(QStringLiteral("update sysSetting set bAlin = ?, pointlen = ?, pointlen2 = ?, cCmpName = ?, CardType = 3, bStart = 0"),
                {c.bAlin, c.pointlen, c.pointlen2, QStringLiteral("岚帆酒店")});
        // ShowUseCompany rereads the settings into the logon info and the company pane.
        w->ShowUseCompany();
        const LogonInfo &l = *w->GetLogonInfo();
        EXPECT_EQ(l.sFormat, QLatin1String(c.sFormat));
        EXPECT_EQ(l.sFormatPrc, QLatin1String(c.sFormatPrc));
        EXPECT_EQ(l.pointlen, c.pointlen);
        EXPECT_EQ(l.pointlenprc, c.pointlen2);
        EXPECT_EQ(l.CmpName, QStringLiteral("岚帆酒店"));
        EXPECT_EQ(w->GetCardType(), 3);
        EXPECT_FALSE(l.bStart);
        EXPECT_TRUE(w->companyText().startsWith(QStringLiteral("企业名称:岚帆酒店 帐期: (")));
    }
    // Without a settings row the defaults stay and the pane keeps its text.
    const QString pane = w->companyText();
    t->exec(QStringLiteral("delete from sysSetting"));
    w->ShowUseCompany();
    // Not the last case's 0 and 3: without a row the precisions return to 2 and 4.
    EXPECT_EQ(w->GetLogonInfo()->pointlen, 2);
    EXPECT_EQ(w->GetLogonInfo()->pointlenprc, 4);
    EXPECT_EQ(w->companyText(), pane);
}

TEST_P(MainWindowTest, WriteLogStoresTextsAsTyped)
{
    TestDb t(backend());
    // Two menu entries share one module class; the entry with the lower id, 甲菜单, is the name the
    // log is expected to carry.
    t->exec(QStringLiteral("insert into ModuleList (ModuleId, ParentId, MenuCName, ModuleBpl, ModuleName, Flag) values "
                           "(9101, 0, '甲菜单', 'x.bpl', 'TFmLogProbe', 'G')"));
    t->exec(QStringLiteral("insert into ModuleList (ModuleId, ParentId, MenuCName, ModuleBpl, ModuleName, Flag) values "
                           "(9102, 0, '乙菜单', 'x.bpl', 'TFmLogProbe', 'G')"));
    auto w = enter(t);
    // Single and double quotes check that the description is stored exactly as passed.
    const QString text = QStringLiteral("模块名：[O'Neil's \"单据\"]新增单据");
    // The class is passed in lower case and stored that way, yet it still finds the menu name
    // registered under the mixed-case class.
    w->WriteLog(text, QStringLiteral("tfmlogprobe"), 2);
    const auto row = t->selectOne(QStringLiteral("select Operator, iFlag, ModuleClass, ModuleName from LogFile where Descs = ?"), {text});
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->text(QStringLiteral("Operator")), QStringLiteral("admin"));
    EXPECT_EQ(row->integer(QStringLiteral("iFlag")), 2);
    EXPECT_EQ(row->text(QStringLiteral("ModuleClass")), QStringLiteral("tfmlogprobe"));
    EXPECT_EQ(row->text(QStringLiteral("ModuleName")), QStringLiteral("甲菜单"));

    // A call with an empty module class and flag 0 is expected to write no row.
    w->WriteLog(QStringLiteral("不写入"), QString(), 0);
    EXPECT_EQ(logRows(t, QStringLiteral("不写入")), 0);

    // A lost connection is reopened before writing.
    w->GetADOConnection()->close();
    // Clearing the recorded waits leaves only the reconnect wait to compare.
    scripted->waits.clear();
    w->WriteLog(QStringLiteral("重连后写入"), QStringLiteral("TfmMain"), 0);
    EXPECT_EQ(scripted->waits, QStringList{QStringLiteral("正在第1次尝试连接数据库服务器,请稍候...")});
    EXPECT_EQ(logRows(t, QStringLiteral("重连后写入")), 1);
    // A successful write sets the attempt counter back to zero.
    EXPECT_EQ(w->reconnectAttempts(), 0);
}

TEST_P(MainWindowTest, WidthNeverBelowMinimum)
{
    TestDb t(backend());
    auto w = enter(t);
    // The window is put in normal state so the resize request applies.
    w->showNormal();
    auto *child = new QWidget;
    w->addModuleWindow(child);
    processPosted();
    // Counts WM_MAINRESIZE events reaching the module window; returning false lets each event
    // through.
    struct Counter : QObject {
        int resizes = 0;
        bool eventFilter(QObject *, QEvent *e) override { resizes += e->type() == WM_MAINRESIZE; return false; }
    } counter;
    child->installEventFilter(&counter);
    // 600 is below the minimum width, so the window is expected to end up 940 wide.
    w->resize(600, 500);
    processPosted();
    EXPECT_EQ(w->width(), 940);
    EXPECT_GE(counter.resizes, 1) << "module windows hear of the resize";
    // Removed before counter leaves scope, since the child lives on inside the window.
    child->removeEventFilter(&counter);
}

TEST_P(MainWindowTest, ModuleWindowsAndTheHomeArea)
{
    TestDb t(backend());
    auto w = enter(t);
    EXPECT_TRUE(w->homeAreaVisible());
    // Tab 0 is the home page, and module windows take the tabs after it.
    EXPECT_EQ(w->tabBar()->tabText(0), QStringLiteral("首页"));

    auto *first = new QWidget;
    first->setWindowTitle(QStringLiteral("入库单"));
    w->addModuleWindow(first);
    auto *second = new QWidget;
    second->setWindowTitle(QStringLiteral("出库单"));
    w->addModuleWindow(second);
    processPosted();
    // The home tab plus two module tabs; adding a module hides the home area.
    EXPECT_EQ(w->tabBar()->count(), 3);
    EXPECT_EQ(w->tabBar()->tabText(2), QStringLiteral("出库单"));
    EXPECT_FALSE(w->homeAreaVisible());

    // Selecting tab 0 shows the home area again, and selecting a module tab hides it.
    w->tabBar()->setCurrentIndex(0);
    EXPECT_TRUE(w->homeAreaVisible());
    w->tabBar()->setCurrentIndex(1);
    EXPECT_FALSE(w->homeAreaVisible());

    QWidget *found = nullptr;
    // The lower-case class name still matches, and the window found is the first one added.
    EXPECT_TRUE(w->ExistsForm(QStringLiteral("qwidget"), found));
    EXPECT_EQ(found, first);

    // The tab count drops only after the deferred delete of the closed sub-window is flushed.
    w->mdiArea()->subWindowList().first()->close();
    processPosted();
    EXPECT_EQ(w->tabBar()->count(), 2);
    EXPECT_FALSE(w->homeAreaVisible());
    w->mdiArea()->subWindowList().first()->close();
    processPosted();
    EXPECT_EQ(w->tabBar()->count(), 1);
    // Closing the last module window brings the home area back.
    EXPECT_TRUE(w->homeAreaVisible());
}

TEST_P(MainWindowTest, ReloginClosesModuleWindows)
{
    TestDb t(backend());
    auto w = enter(t);
    w->addModuleWindow(new QWidget);
    processPosted();

    // Answering No to the confirmation keeps the module window open.
    scripted->answers.enqueue(MrNo);
    w->BtnLogonClick();
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);

    // The first script's single attempt was used up by enter, so a new script is installed for the
    // second login.
    scriptLogin(scripted.get(), {account, {QStringLiteral("admin")}, {QString()}});
    scripted->answers.enqueue(MrYes);
    w->BtnLogonClick();
    processPosted();
    EXPECT_EQ(scripted->messages.last().text, QStringLiteral("请确保数据已保存再重新登录!,确定重新登录吗?"));
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(w->tabBar()->count(), 1);
    // Logging in again writes one 重新登录 row and a second 登录系统 row; the first came from enter.
    EXPECT_EQ(logRows(t, QStringLiteral("重新登录")), 1);
    EXPECT_EQ(logRows(t, QStringLiteral("登录系统")), 2);
    EXPECT_TRUE(w->isVisible());
}

TEST_P(MainWindowTest, ClosingAsksRollsBackAndLogs)
{
    TestDb t(backend());
    auto w = enter(t);
    scripted->answers.enqueue(MrNo);
    // close returns false when the exit question is answered No.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("您确定退出系统吗?"));

    // A transaction holding an uncommitted row, which closing must roll back.
    auto tx = std::make_unique<Transaction>(*w->GetADOConnection());
    w->GetADOConnection()->exec(QStringLiteral("insert into Qumkinds (Qid, Qname) values (99, '未提交')"));
    scripted->answers.enqueue(MrYes);
    EXPECT_TRUE(w->close());
    // The guard is released only after close, so the count below shows the rollback done by close
    // itself.
    tx.reset();
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Qumkinds where Qid = 99")).toInt(), 0);
    EXPECT_EQ(logRows(t, QStringLiteral("退出系统")), 1);
}

TEST_P(MainWindowTest, ErrorHandlerShowsAndLogsEveryError)
{
    TestDb t(backend());
    auto w = enter(t);
    // Starting without an error log makes the keys below the first ones of the day.
    QFile::remove(ErrorLog::defaultPath());
    // A fixed clock puts all three errors in one second, so the later keys get the -2 and -3
    // suffixes.
    scripted->fixedNow = QDateTime(QDate(2031, 1, 2), QTime(10, 11, 12));
    scripted->messages.clear();
    w->ApplicationEventsException(QStringLiteral("第一个错误"));
    w->ApplicationEventsException(QStringLiteral("第二个错误\r第二行"));
    // This third error is logged but not shown, so only two message boxes are expected.
    w->ApplicationEventsException(QStringLiteral("You must be in ShowCheckbox mode to set to this date"));
    ASSERT_EQ(scripted->messages.size(), 2);
    EXPECT_TRUE(scripted->messages[0].text.startsWith(QStringLiteral("很抱歉的告诉您,发现一个错误!\r")));
    EXPECT_TRUE(scripted->messages[0].text.endsWith(QStringLiteral("原始信息如下：\r第一个错误")));
    EXPECT_EQ(scripted->messages[0].icon, MsgIcon::Error);

    const IniFile log(ErrorLog::defaultPath());
    const QString day = ErrorLog::sectionOf(scripted->fixedNow);
    const QString suffix = QStringLiteral(" 登录用户:admin 登录帐套:") + account;
    EXPECT_EQ(log.value(day, QStringLiteral("10:11:12")), QStringLiteral("第一个错误") + suffix);
    // The carriage return is stored as a space, which keeps the entry on one line.
    EXPECT_EQ(log.value(day, QStringLiteral("10:11:12-2")), QStringLiteral("第二个错误 第二行") + suffix);
    EXPECT_TRUE(log.value(day, QStringLiteral("10:11:12-3")).startsWith(QStringLiteral("You must be in ShowCheckbox")));
    // Private like the other files of the app home.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(ErrorLog::defaultPath()).constData(), &info), 0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_P(MainWindowTest, UnknownModuleKeyIsReported)
{
    TestDb t(backend());
    auto w = enter(t);
    // The key is the file and the class separated by a semicolon; a pair absent from ModuleList is
    // reported with both names.
    w->runbpl(QStringLiteral("nothing.bpl;TFmNoSuchModule"), false);
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("模块列表[ModuleList]里不存在TFmNoSuchModule包的nothing.bpl文件!,请联系开发商"));
    const int shown = int(scripted->messages.size());
    // An empty key is ignored without any message.
    w->runbpl(QString(), false);
    EXPECT_EQ(scripted->messages.size(), shown);
}

// Instantiates every fixture test above once for each backend.
STOREROOM_ALL_BACKENDS(MainWindowTest);

TEST(MainWindowReconnect, FourFailedReconnectionsThenSilence)
{
    // SQLite only, because its database is a file that can be hidden by renaming its folder.
    TestDb t(Backend::SQLite);
    QDir home(temporaryHome());
    const QString folder = QStringLiteral("lost-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    ASSERT_TRUE(home.mkdir(folder));
    const QString path = home.filePath(folder + QStringLiteral("/set.db"));
    // The WAL is truncated first, so the copied file holds everything written so far.
    t->exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
    ASSERT_TRUE(QFile::copy(t.settings().database, path));
    AccountSet set;
    set.name = folder;
    set.dbName = path;
    set.showAcc = true;
    // A new account set pointing at the copy, which is the only database this window uses.
    AccountFile().write(set);

    ScopedScriptedInteraction scripted;
    scriptLogin(scripted.get(), {folder, {QStringLiteral("admin")}, {QString()}});
    TfmMain w;
    ASSERT_TRUE(w.formShow());
    w.GetADOConnection()->close();
    // With the folder renamed, reopening cannot find the database file.
    ASSERT_TRUE(home.rename(folder, folder + QStringLiteral("-gone")));
    scripted->clear();
    // Five writes but only four attempts: after the fourth failure, further writes neither try
    // again nor show anything.
    for (int i = 1; i <= 5; ++i) w.WriteLog(QStringLiteral("第%1次").arg(i), QStringLiteral("TfmMain"), 0);
    QStringList expected;
    for (int i = 1; i <= 4; ++i) expected << QStringLiteral("正在第%1次尝试连接数据库服务器,请稍候...").arg(i);
    EXPECT_EQ(scripted->waits, expected);
    ASSERT_EQ(scripted->messages.size(), 4) << "each failed attempt reports the write failure and why, in Chinese";
    for (const MessageRequest &m : scripted->messages)
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("写入日志文件失败,原因如下：\r无法打开帐套数据库"))) << m.text.toStdString();
    EXPECT_EQ(w.reconnectAttempts(), 4);

    // Once the connection is open again, writing resumes and the counter returns to 0.
    ASSERT_TRUE(home.rename(folder + QStringLiteral("-gone"), folder));
    // The connection is reopened directly before the next write.
    w.GetADOConnection()->reopen();
    w.WriteLog(QStringLiteral("恢复"), QStringLiteral("TfmMain"), 0);
    EXPECT_EQ(w.reconnectAttempts(), 0);
    EXPECT_EQ(w.GetADOConnection()->scalar(QStringLiteral("select count(*) from LogFile where Descs = '恢复'")).toInt(), 1);
    // Yes answers the exit question that close asks.
    scripted->answers.enqueue(MrYes);
    w.close();
}

TEST(WaitWindowTest, AtMostOneWindowAndOneEndClosesIt)
{
    WidgetInteraction widgets;
    // Nested waits share one window, which shows the latest text with a >>> prefix.
    widgets.beginWait(QStringLiteral("正在进入系统..."));
    widgets.beginWait(QStringLiteral("正在创建菜单..."));
    EXPECT_TRUE(WaitWindow::isShown());
    EXPECT_EQ(WaitWindow::text(), QStringLiteral(">>>正在创建菜单..."));
    // A single endWait closes the window even though two waits began.
    widgets.endWait();
    EXPECT_FALSE(WaitWindow::isShown());
    widgets.endWait(); // nothing to close
    EXPECT_FALSE(WaitWindow::isShown());
}
