// The installed-or-built asset folder, the first-run offer and F1 help.
#include "AppHome.h"
#include "FirstRun.h"
#include "FormRegistry.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "QueryLogForm.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

QString canonical(const QString &path)
{
    // canonicalFilePath resolves symbolic links and is empty for a path that does not exist, so
    // both sides compare in resolved form.
    return QFileInfo(path).canonicalFilePath();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns from the helper only; the calling test carries on with
    // a failure already recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Points the app home at a fresh folder for one test.
class ScopedHome {
public:
    // The previous home is read before the new one is set and is restored in the destructor, so
    // one test's folder never serves the next.
    ScopedHome() : previous_(AppHome::path()) { AppHome::setPath(dir_.path()); }
    ~ScopedHome() { AppHome::setPath(previous_); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    // Every entry except "." and "..", so the test can search for a renamed account file.
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

} // namespace

TEST(DataDir, BuildTreeReadsTheSourcesAndAnInstallReadsBesideItsBin)
{
    // This test program lives in the build tree.
    EXPECT_EQ(AppHome::dataDirFor(QCoreApplication::applicationDirPath()), canonical(STOREROOM_TEST_SOURCE_DATA));

    // dataDirFor takes a bin folder and finds the assets in the share folder beside it.
    QTemporaryDir root; // an unpacked package: <root>/usr/bin and <root>/usr/share/storeroom
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("usr/bin"))));
    // Without the share folder the result is empty, not a guess.
    EXPECT_EQ(AppHome::dataDirFor(root.filePath(QStringLiteral("usr/bin"))), QString()) << "no assets installed";
    // Once usr/share/storeroom and its help folder exist, the result is that folder in canonical
    // form.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("usr/share/storeroom/help"))));
    EXPECT_EQ(AppHome::dataDirFor(root.filePath(QStringLiteral("usr/bin"))),
              canonical(root.filePath(QStringLiteral("usr/share/storeroom"))));
}

TEST(HelpPages, EachModuleFamilyHasItsPageAndEveryPageIsShipped)
{
    struct Case {
        int heading;
        const char *className;
        const char *page;
    };
    // The same heading can map to different pages by class name: under 200, TFmStockIn gives
    // bills.html but TFmMonthFoot gives month-closing.html. Heading 0 falls back to index.html.
    const Case cases[] = {
        {200, "TFmStockIn", "bills.html"},
        {300, "TFmPurchase", "bills.html"},
        {200, "TFmMonthFoot", "month-closing.html"},
        {200, "TfmGoodsStock", "month-closing.html"}, // class names match without regard to case
        {200, "TFmRepairDb", "month-closing.html"},
        {100, "TFmGoods", "masterdata.html"},
        {600, "TFmMenuList", "masterdata.html"},
        {400, "TFmQryStockIn", "queries.html"},
        {500, "TFmStatGdsInoutSum", "queries.html"},
        {700, "TFmQueryLog", "admin.html"},
        {0, "TFmQumKinds", "index.html"},
    };
    const QDir help(QStringLiteral(STOREROOM_TEST_SOURCE_DATA) + QStringLiteral("/help"));
    for (const Case &c : cases) {
        const QString page = HelpPages::pageForModule(c.heading, QString::fromLatin1(c.className));
        EXPECT_EQ(page, QString::fromLatin1(c.page)) << c.className;
        // The page must also exist in the sources' help folder, so a mapping never points at a
        // page that is not shipped.
        EXPECT_TRUE(help.exists(page)) << page.toStdString() << " is not in data/help";
    }
}

TEST(FirstRun, StateOfTheAccountFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.sys"));
    const QString folder = dir.filePath(QStringLiteral("folder.sys"));
    const QString empty = dir.filePath(QStringLiteral("empty.sys"));
    const QString garbage = dir.filePath(QStringLiteral("garbage.sys"));
    const QString ready = dir.filePath(QStringLiteral("ready.sys"));
    // A folder under the account file's name stands for a file that exists but cannot be read.
    QDir().mkdir(folder);
    writeFile(empty, {});
    // Bytes that are not an ini file read as having no account set, the same as an empty file.
    writeFile(garbage, QByteArray("\x89PNG\r\n\x1a\n\0\0 not an ini file", 28));
    writeFile(ready, "[总店]\nDriver=QSQLITE\nDBName=a.db\nShowAcc=1\n");
    const struct {
        QString path;
        AccountFileState state;
    } cases[] = {
        {missing, AccountFileState::Missing},
        {folder, AccountFileState::Unreadable},
        {empty, AccountFileState::NoAccountSet},
        {garbage, AccountFileState::NoAccountSet},
        {ready, AccountFileState::Ready},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(accountFileState(c.path), c.state) << c.path.toStdString();
        // A problem text is produced for every state except Ready, where it is empty.
        EXPECT_EQ(accountFileProblem(c.state, c.path).isEmpty(), c.state == AccountFileState::Ready);
    }
}

TEST(FirstRun, LeavingCreatesNothing)
{
    ScopedHome home;
    ScopedScriptedInteraction scripted;
    QString problem;
    // The handler stands in for the first-run dialog: it records the text of its Problem label and
    // picks Leave.
    scripted->dialogs[QStringLiteral("FirstRunDialog")] = [&problem](QObject *d) {
        problem = d->findChild<QLabel *>(QStringLiteral("Problem"))->text();
        return int(FirstRunDialog::Leave);
    };
    EXPECT_FALSE(ensureAccountSet(QStringLiteral(STOREROOM_TEST_ACCOUNT_TOOL)));
    EXPECT_TRUE(problem.contains(QStringLiteral("还没有建立账套"))) << problem.toStdString();
    // Leaving must not create Account.sys in the home folder.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Account.sys"))));
}

TEST(FirstRun, AMissingToolIsReportedNotRun)
{
    ScopedHome home;
    ScopedScriptedInteraction scripted;
    scripted->dialogs[QStringLiteral("FirstRunDialog")] = [](QObject *) { return int(FirstRunDialog::CreateDemo); };
    // The tool path points at a file that does not exist; ensureAccountSet reports this with a
    // message instead of running it.
    EXPECT_FALSE(ensureAccountSet(home.file(QStringLiteral("no-such-tool"))));
    EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("找不到账套建立工具"))) << scripted->lastMessage().toStdString();
}

// An unreadable "Account.sys" (here a folder) gets the offer; the demo set is
// created by the real tool and the old entry is kept under another name.
TEST(FirstRun, UnreadableAccountFileIsKeptAndTheDemoSetCreated)
{
    ScopedHome home;
    ScopedScriptedInteraction scripted;
    const QString accountFile = home.file(QStringLiteral("Account.sys"));
    ASSERT_TRUE(QDir().mkdir(accountFile));
    writeFile(accountFile + QStringLiteral("/keep.txt"), "mine");
    QStringList problems;
    scripted->dialogs[QStringLiteral("FirstRunDialog")] = [&problems](QObject *d) {
        problems << d->findChild<QLabel *>(QStringLiteral("Problem"))->text();
        // Only the first offer creates the demo set; any later offer leaves, so a second offer
        // shows up as a failed count below instead of looping.
        return problems.size() == 1 ? int(FirstRunDialog::CreateDemo) : int(FirstRunDialog::Leave);
    };
    ASSERT_TRUE(ensureAccountSet(QStringLiteral(STOREROOM_TEST_ACCOUNT_TOOL))) << scripted->lastMessage().toStdString();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("无法读取")));
    // The new file holds exactly one set, 演示账套.
    EXPECT_EQ(AccountFile(accountFile).names(false), QStringList{QStringLiteral("演示账套")});
    // The unreadable entry is renamed to Account.sys followed by a dot, eight digits, a dash and
    // six digits.
    const QStringList kept = home.entries().filter(QRegularExpression(QStringLiteral("^Account\\.sys\\.\\d{8}-\\d{6}$")));
    ASSERT_EQ(kept.size(), 1) << home.entries().join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.file(kept[0] + QStringLiteral("/keep.txt"))));
    // The final message names the renamed entry, so the user can find the old content.
    EXPECT_TRUE(scripted->lastMessage().contains(kept[0]));
}

namespace {

class HelpKeyTest : public BackendTest {
protected:
    void TearDown() override
    {
        // Deletes the help window left over from the test, so the next test starts without one.
        if (HelpWindow *help = HelpWindow::current()) delete help;
    }
    static void pressF1(QWidget *target)
    {
        QTest::keyClick(target, Qt::Key_F1);
        // Processes events so the help window the key opened is shown before it is inspected.
        QApplication::processEvents();
    }
    static QString shownPage()
    {
        HelpWindow *help = HelpWindow::current();
        // Empty when no help window exists or it is hidden; otherwise only the file name of the
        // page shown.
        return help && help->isVisible() ? help->browser()->source().fileName() : QString();
    }
    ScopedScriptedInteraction scripted;
};

} // namespace

TEST_P(HelpKeyTest, F1ShowsTheActiveWindowsPageAndTheIndexElsewhere)
{
    TestDb t(backend());
    registerQueryLogForms(FormRegistry::instance());
    const QString account = registerAccountSet(t);
    // Scripts the login as admin with an empty password, so formShow can pass the logon dialog.
    scriptLogin(scripted.get(), {account, {QStringLiteral("admin")}, {QString()}});
    TfmMain w;
    ASSERT_TRUE(w.formShow());
    w.show();
    // F1 goes to the active window, so the main window is made active first.
    QApplication::setActiveWindow(&w);

    pressF1(&w); // the home page: the index
    EXPECT_EQ(shownPage(), QStringLiteral("index.html"));
    EXPECT_TRUE(HelpWindow::current()->windowTitle().contains(QStringLiteral("使用说明")));

    // Opens the query log module by its package and class name, as the menu would.
    w.runbpl(QStringLiteral("UtilityMgr.bpl;TFmQueryLog"), false);
    QWidget *form = nullptr;
    ASSERT_TRUE(w.ExistsForm(QStringLiteral("TFmQueryLog"), form));
    // The key goes to the widget holding focus inside the form; the page must come from the form
    // containing it, matching heading 700 in HelpPages.
    QWidget *inside = form->focusWidget() ? form->focusWidget() : form;
    pressF1(inside);
    EXPECT_EQ(shownPage(), QStringLiteral("admin.html"));

    // Links lead between the pages inside the same window.
    QTextBrowser *browser = HelpWindow::current()->browser();
    // A relative name resolves inside the help folder in the same browser.
    browser->setSource(QUrl(QStringLiteral("index.html")));
    EXPECT_EQ(shownPage(), QStringLiteral("index.html"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("演示账套")));

    // The 帮助 → 使用说明 command.
    delete HelpWindow::current();
    auto *manual = w.findChild<QAction *>(QStringLiteral("ActHelpIndex"));
    ASSERT_TRUE(manual);
    manual->trigger();
    EXPECT_EQ(shownPage(), QStringLiteral("index.html"));
}

STOREROOM_ALL_BACKENDS(HelpKeyTest);
