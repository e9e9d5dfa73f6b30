/*
 * Tests the utility forms on every backend: the lock screen, password changes, the password a new
 * set's administrator must choose, and the flow page's rights and help. A separate test without a
 * backend covers the passwords seeded into real and demo sets. Dialogs are scripted by object name
 * in the scripted interaction. When the program shows one modally, its callback fills the fields,
 * confirms and returns the dialog's modal result, and the test then checks the messages recorded
 * and the database.
 */
#include "AccountSetBuilder.h"
#include "AdminTestSupport.h"
#include "HelpWindow.h"
#include "ICommonFunction.h"
#include "Interaction.h"
#include "OperatorPasswords.h"
#include "OperatorRights.h"
#include "PasswordHash.h"
#include "UtilityForms.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextBrowser>
#include <QUuid>

using namespace storeroom;
using namespace storeroom::test;

namespace {

class UtilityFormsTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        registerAllForms();
    }
    // The lock answers each scripted showing with the next typed password;
    // the closes tried before each one must all be refused.
    void scriptLock(const QStringList &typed, QStringList *shownCaptions = nullptr)
    {
        // The counter sits behind a shared pointer because the lambda captures by value yet must
        // count across showings and across copies of itself.
        auto attempts = std::make_shared<int>(0);
        // Each showing records its title, checks that neither closing it nor Escape releases the
        // lock, then types the next password and confirms.
        scripted->dialogs.insert(QStringLiteral("FmLock"), [=](QObject *o) {
            auto *lock = static_cast<TFmLock *>(o);
            // shownCaptions is captured as a pointer, so the list must outlive every showing of
            // the lock.
            if (shownCaptions) *shownCaptions << lock->windowTitle();
            EXPECT_FALSE(lock->close()) << "closed by the title bar";
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(lock->EdPasswd, &esc);
            EXPECT_FALSE(lock->released());
            // A showing beyond the typed list fails the test and types the last entry again, so
            // the lock can still open and the test ends.
            if (*attempts >= typed.size()) {
                ADD_FAILURE() << "the lock asked once more";
                lock->EdPasswd->setText(typed.value(typed.size() - 1));
            } else {
                lock->EdPasswd->setText(typed[(*attempts)++]);
            }
            lock->confirm();
            return lock->modalResult();
        });
    }
    void scriptPasswordChange(const QString &oldPw, const QString &newPw, const QString &confirm)
    {
        // Replaces any earlier script for this dialog, so each call governs the next password
        // change only.
        scripted->dialogs.insert(QStringLiteral("FmChangePasswd"), [=](QObject *o) {
            auto *d = static_cast<TFmChangePasswd *>(o);
            d->EdOldPasswd->setText(oldPw);
            d->EdNewPasswd->setText(newPw);
            d->EdConfirmPasswd->setText(confirm);
            d->confirm();
            return d->modalResult();
        });
    }
    ScopedScriptedInteraction scripted;
};

} // namespace

TEST_P(UtilityFormsTest, LockOpensOnlyWithTheCurrentPassword)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = logIn(scripted.get(), registerAccountSet(t), QStringLiteral("1001"));
    ASSERT_TRUE(w);
    // Empty password: a wrong entry is refused, the empty one releases.
    QStringList captions;
    // The wrong x is refused and the lock shows again; the empty entry then releases it, so
    // exactly two titles are recorded.
    scriptLock({QStringLiteral("x"), QString()}, &captions);
    w->runSystemCommand(QStringLiteral("$LOCKSYSTEM"));
    EXPECT_EQ(captions.value(0), QStringLiteral("程序已锁定,请输入密码解除锁定状态"));
    EXPECT_EQ(captions.size(), 2);
    ASSERT_GE(scripted->messages.size(), 1);
    EXPECT_EQ(scripted->messages[0].text, QStringLiteral("密码不对,请再想一想! \r:)D"));

    // A changed password is at once the one the lock accepts.
    scriptPasswordChange(QStringLiteral("wrong"), QStringLiteral("n1"), QStringLiteral("n1"));
    w->runSystemCommand(QStringLiteral("$CHANGEPASSWD"));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("旧密码不对!"));
    // The new and confirm entries differ, so the change is refused.
    scriptPasswordChange(QString(), QStringLiteral("n1"), QStringLiteral("n2"));
    w->runSystemCommand(QStringLiteral("$CHANGEPASSWD"));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("新密码与确认密码不相同,不能进行密码更改!"));
    scriptPasswordChange(QString(), QStringLiteral("n1"), QStringLiteral("n1"));
    w->runSystemCommand(QStringLiteral("$CHANGEPASSWD"));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("密码更改成功!"));
    // The stored hash must verify against n1.
    EXPECT_TRUE(verifyPassword(t->scalar(QStringLiteral("select passwd from Operator where Userid = '1001'")).toString(),
                               QStringLiteral("n1")));
    scripted->clear();
    // After the messages are cleared, the old empty password is refused and n1 opens the lock,
    // giving exactly one message.
    scriptLock({QString(), QStringLiteral("n1")});
    w->runSystemCommand(QStringLiteral("$LOCKSYSTEM"));
    EXPECT_EQ(scripted->messages.size(), 1);

    // Back to an empty password, confirmed: the next login takes an empty entry.
    scripted->answers.enqueue(MrYes);
    // Clearing the password asks for confirmation, which the MrYes queued above answers.
    scriptPasswordChange(QStringLiteral("n1"), QString(), QString());
    w->runSystemCommand(QStringLiteral("$CHANGEPASSWD"));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("密码更改成功!"));
    w->endProgram();
}

TEST_P(UtilityFormsTest, NewSetAsksTheAdministratorForAPasswordFirst)
{
    TestDb t(backend(), TestDb::Content::Seeded);
    // The administrator is flagged as having to choose a password at the next logon.
    markPasswordToChoose(t.db(), QStringLiteral("admin"));
    const QString account = registerAccountSet(t);

    // Declined: the program ends without the main window.
    scripted->dialogs.insert(QStringLiteral("FmChangePasswd"), [](QObject *) { return int(ModalCancel); });
    EXPECT_FALSE(logIn(scripted.get(), account, QStringLiteral("admin")));
    // An empty password is not accepted here.
    scripted->dialogs.insert(QStringLiteral("FmChangePasswd"), [](QObject *o) {
        auto *d = static_cast<TFmChangePasswd *>(o);
        EXPECT_FALSE(d->EdOldPasswd->isVisibleTo(d));
        d->confirm();
        EXPECT_EQ(IInteraction::instance().now().isValid(), true);
        d->EdNewPasswd->setText(QStringLiteral("Start-1"));
        d->EdConfirmPasswd->setText(QStringLiteral("Start-1"));
        d->confirm();
        return d->modalResult();
    });
    auto w = logIn(scripted.get(), account, QStringLiteral("admin"));
    ASSERT_TRUE(w);
    // Choosing the password clears the flag.
    EXPECT_FALSE(mustChoosePassword(t.db(), QStringLiteral("admin")));
    w->endProgram();
    w.reset();
    scripted->dialogs.remove(QStringLiteral("FmChangePasswd"));
    // Asked only once: an unscripted dialog would refuse and end the login.
    w = logIn(scripted.get(), account, QStringLiteral("admin"), QStringLiteral("Start-1"));
    ASSERT_TRUE(w);
    w->endProgram();
}

TEST_P(UtilityFormsTest, FlowPageChecksTheRunRight)
{
    TestDb t(backend(), TestDb::Content::Demo);
    // Operator 1002 lacks the settings right but may run the receipts.
    auto w = logIn(scripted.get(), registerAccountSet(t), QStringLiteral("1002"));
    ASSERT_TRUE(w);
    w->runbpl(QStringLiteral("UtilityMgr.bpl;TFmFlowChar"), true);
    // Lets posted events run so the flow page is in place before it is looked up.
    processPosted();
    auto *flow = w->findChild<TFmFlowChar *>();
    ASSERT_TRUE(flow);
    // The window count shows whether a step opened a form.
    const int windows = w->mdiArea()->subWindowList().size();
    flow->runStep(1); // no right on TFmSetting
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("无权限,请联系管理员."));
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), windows);
    flow->runStep(11); // 1002 may run the receipts
    // The receipts form opens through posted events, so these are processed before counting.
    processPosted();
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), windows + 1);
    // No document of the hotel's own in the app folder: 帮助文档 shows the help pages we ship.
    flow->findChild<QPushButton *>(QStringLiteral("BtnHelp"))->click();
    ASSERT_TRUE(HelpWindow::current());
    // The help window must be showing the shipped index page.
    EXPECT_TRUE(HelpWindow::current()->browser()->source().toString().endsWith(QLatin1String("index.html")));
    HelpWindow::current()->close();
    w->endProgram();
}

STOREROOM_ALL_BACKENDS(UtilityFormsTest);

TEST(AccountSetSeedTest, RealSetAsksForAPasswordDemoOperatorsEachGetTheirOwnSalt)
{
    // A unique folder with its own Account.sys keeps both sets away from those of other tests.
    const QString dir = QDir(temporaryHome()).filePath(QStringLiteral("seed-") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    QDir().mkpath(dir);
    AccountFile file(QDir(dir).filePath(QStringLiteral("Account.sys")));
    for (bool demo : {false, true}) {
        AccountSet set;
        set.name = demo ? QStringLiteral("demo") : QStringLiteral("real");
        set.dbName = QDir(dir).filePath(set.name + QStringLiteral(".db"));
        // The same builder makes a real set and a demo set; only the flag differs.
        AccountSetBuilder::create(file, set, {demo, {}});
        auto db = Database::open(file.read(set.name).connection());
        // Only the real set makes the administrator choose a password.
        EXPECT_EQ(mustChoosePassword(*db, QStringLiteral("admin")), !demo) << demo;
        if (!demo) continue;
        QStringList hashes;
        for (const Row &r : db->select(QStringLiteral("select passwd from Operator"))) hashes << r.text(QStringLiteral("passwd"));
        ASSERT_GE(hashes.size(), 3);
        // Every seeded demo operator has the empty password, yet all their hashes differ, so each
        // carries its own salt.
        for (const QString &h : hashes) EXPECT_TRUE(verifyPassword(h, QString()));
        QStringList unique = hashes;
        unique.removeDuplicates();
        EXPECT_EQ(unique.size(), hashes.size());
    }
}
