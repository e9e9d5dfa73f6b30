/*
 * Checks how an ini-style account file is read and written, and how the account list, the login
 * dialog and the set builder use it. The fixture writes one file that every test reads: a $system
 * section naming the default set, then sets whose section names and keys differ only in case, one
 * with an empty DbName and one hidden by ShowAcc=0. AccountFile reads a set by name, lists names
 * and stores the default. TFmAccountList and TfmUserLogon both take the file's path, and choosing
 * in the list writes the default back to it. AccountSetBuilder::create adds a set and its
 * database, or throws and leaves neither behind.
 */
#include "AccountFile.h"
#include "AccountListDialog.h"
#include "AccountSetBuilder.h"
#include "Errors.h"
#include "Interaction.h"
#include "UserLogonDialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storeroom;

namespace {

class AccountFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A fresh temporary folder per test, so setDefaultAccount and create never touch another
        // test's file.
        path = dir.filePath(QStringLiteral("Account.sys"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Section "b" uses lower-case keys and "A" sets no CheckMode; the tests rely on both
        // spellings being read the same way.
        f.write(QStringLiteral("[$system]\n$defaultaccname=b\n"
                               "[A]\nShowAcc=1\nLastUser=clerk\n"
                               "[b]\nshowacc=1\ncheckmode=0\n"
                               "[Hidden]\nDbName=\n"
                               "[Off]\nShowAcc=0\n").toUtf8());
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(AccountFileTest, MissingKeysTakeTheirDefaults)
{
    const AccountFile file(path);
    // CheckMode missing from "A" reads as 1, while "b" holds 0 under a lower-case key; "a" and "B"
    // find their sections regardless of case.
    EXPECT_EQ(file.read(QStringLiteral("a")).checkMode, 1);
    EXPECT_EQ(file.read(QStringLiteral("B")).checkMode, 0);
    EXPECT_TRUE(file.read(QStringLiteral("A")).showAcc);
    EXPECT_FALSE(file.read(QStringLiteral("hidden")).showAcc);
    // An empty or missing ShowAcc reads as false, and a missing Driver reads as QSQLITE.
    EXPECT_EQ(file.read(QStringLiteral("hidden")).driver, QStringLiteral("QSQLITE"));
    EXPECT_EQ(file.defaultAccount(), QStringLiteral("b"));
    EXPECT_TRUE(file.contains(QStringLiteral("HIDDEN")));
    // $system holds settings, not a set, so contains() does not count it.
    EXPECT_FALSE(file.contains(QStringLiteral("$SYSTEM")));
}

TEST_F(AccountFileTest, OnlyShownSetsAreOfferedInFileOrder)
{
    // names(true) keeps only sets with ShowAcc set, in the order they appear in the file;
    // names(false) gives all four sets.
    EXPECT_EQ(AccountFile(path).names(true), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_EQ(AccountFile(path).names(false).size(), 4);
    ScopedScriptedInteraction scripted;
    TFmAccountList chooser(path);
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("账套列表："));
    EXPECT_EQ(chooser.names(), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
    // The manage button shows exactly one message through the scripted interaction.
    chooser.manageButton()->click();
    EXPECT_EQ(scripted->messages.size(), 1);
}

TEST_F(AccountFileTest, LoginDialogPresetsAndChoosingMakesTheDefault)
{
    ScopedScriptedInteraction scripted;
    LogonInfo logon;
    // The default is written before the dialog is built, because the dialog presets its fields
    // from the file when it is constructed.
    AccountFile(path).setDefaultAccount(QStringLiteral("A"));
    TfmUserLogon dialog(logon, path);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("用户登录"));
    EXPECT_EQ(dialog.accountEdit()->text(), QStringLiteral("A"));
    // The user name comes from LastUser in the chosen set's section.
    EXPECT_EQ(dialog.userEdit()->text(), QStringLiteral("clerk"));
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);

    scripted->dialogs.insert(QStringLiteral("TFmAccountList"), [](QObject *object) {
        auto *chooser = static_cast<TFmAccountList *>(object);
        // selectName matches "B" to "b" regardless of case; the edit then shows the stored
        // spelling and the file takes it as its default.
        EXPECT_TRUE(chooser->selectName(QStringLiteral("B")));
        return int(QDialog::Accepted);
    });
    dialog.chooseButton()->click();
    EXPECT_EQ(dialog.accountEdit()->text(), QStringLiteral("b"));
    EXPECT_EQ(AccountFile(path).defaultAccount(), QStringLiteral("b"));

    // Cancelling the chooser changes nothing.
    scripted->dialogs.insert(QStringLiteral("TFmAccountList"), [](QObject *) { return int(QDialog::Rejected); });
    dialog.chooseButton()->click();
    EXPECT_EQ(dialog.accountEdit()->text(), QStringLiteral("b"));
}

TEST_F(AccountFileTest, EmptyAccountIsRefusedBeforeAnyCheck)
{
    ScopedScriptedInteraction scripted;
    LogonInfo logon;
    // An empty default leaves the account edit empty.
    AccountFile(path).setDefaultAccount(QString());
    TfmUserLogon dialog(logon, path);
    dialog.okButton()->click();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请选择帐套!"));
    // checks() counts the logon checks the dialog ran; zero means it stopped at the empty account.
    EXPECT_EQ(dialog.service().checks(), 0);
}

// A set named and stored in Chinese is created, reads back exactly and opens;
// one whose entry cannot be read back as given is refused and left nowhere.
TEST_F(AccountFileTest, CreatedSetReadsBackExactlyOrIsRefused)
{
    // The database path sits inside this folder, which the builder expects to exist already.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("数据")));
    AccountFile file(path);
    AccountSet set;
    set.name = QStringLiteral("总店");
    set.dbName = dir.filePath(QStringLiteral("数据/总店.db"));
    set.showAcc = true;
    AccountSetBuilder::create(file, set, {});
    const AccountSet back = AccountFile(path).read(QStringLiteral("总店"));
    EXPECT_EQ(back.dbName, set.dbName);
    // An empty difference means every connection field read back equals the one given.
    EXPECT_EQ(back.firstConnectionDifference(set), QString());
    auto db = Database::open(back.connection());
    EXPECT_TRUE(db->hasTable(QStringLiteral("sysSetting")));
    // Closes the connection before the second create.
    db.reset();

    AccountSet broken;
    broken.name = QStringLiteral("分店");
    broken.dbName = dir.filePath(QStringLiteral("数据/分店.db"));
    broken.server = QString(QChar(0xD800)); // a lone surrogate has no UTF-8 form
    try {
        // Storing the set must fail because the entry cannot be read back; the thrown
        // StoreroomError names the DbServer key.
        AccountSetBuilder::create(file, broken, {});
        ADD_FAILURE() << "an entry that does not read back was reported as created";
    } catch (const StoreroomError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("DbServer"))) << e.message().toStdString();
    }
    EXPECT_FALSE(AccountFile(path).contains(QStringLiteral("分店")));
    // Neither the entry nor the database file is left behind after the refusal.
    EXPECT_FALSE(QFile::exists(broken.dbName));
}
