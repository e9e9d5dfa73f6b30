/*
 * Drives the account-manager window and the settings form through scripted dialogs and checks what
 * is kept when an operation is refused or succeeds. Each test queues yes/no answers, file names
 * and typed inputs on the scripted interaction, which hands them out in queue order as the window
 * asks. The first two tests run once per backend through the shared fixture. The restore test runs
 * only when PostgreSQL is available and needs an SQLite set as well.
 */
#include "AccountBackup.h"
#include "AccountForms.h"
#include "AccountSets.h"
#include "AdminTestSupport.h"
#include "AppHome.h"
#include "Interaction.h"
#include "SettingsForms.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUuid>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Keeps only the first 8 of the 32 hex digits of a random UUID, which is enough to keep names from
// clashing between runs and backends that share the temporary home.
QString uniqueText(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// Only changes the current row when the name is listed, so a missing name leaves the earlier
// selection shown; if the name appears twice, the last match wins.
void selectSet(TFmAccountMgr &mgr, const QString &name)
{
    for (int i = 0; i < mgr.LstAccounts->count(); ++i)
        if (mgr.LstAccounts->item(i)->text() == name) mgr.LstAccounts->setCurrentRow(i);
}

// Each test gets its own scripted interaction that lives as long as the fixture, so queued answers
// never leak into the next test.
class AccountWindowSafetyTest : public BackendTest {
protected:
    ScopedScriptedInteraction scripted;
};

} // namespace

// "删除帐套" with its database while the set is open: refused with the
// reason, the set stays listed and whole.
TEST_P(AccountWindowSafetyTest, DeletingAnOpenSetIsRefusedAndKeepsIt)
{
    // t keeps its own connection to the set open for the whole test; that open connection is what
    // the deletion has to see as "in use".
    TestDb t(backend(), TestDb::Content::Seeded);
    const QString name = registerAccountSet(t);
    TFmAccountMgr mgr;
    selectSet(mgr, name);
    // Two Yes answers, one for each confirmation the delete asks for. A refusal must still come
    // after both are given.
    scripted->answers << MrYes << MrYes;
    mgr.BtnDelete->click();
    EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("正在使用中"))) << scripted->lastMessage().toStdString();
    EXPECT_TRUE(AccountFile().contains(name));
    // The Operator rows are still readable through t, so the database itself was not dropped.
    EXPECT_GT(t->scalar(QStringLiteral("select count(*) from Operator")).toInt(), 0);
}

// "清空数据" before any account-management password exists says where to set one.
TEST_P(AccountWindowSafetyTest, ClearingDataWithoutAManagerPasswordSaysWhereToSetOne)
{
    TestDb t(backend(), TestDb::Content::Demo);
    registerAllForms();
    auto admin = logIn(scripted.get(), registerAccountSet(t), QStringLiteral("admin"));
    ASSERT_TRUE(admin);
    // The login happens first, and then the manager password file is removed, so the form opens
    // with a logged-in admin but no password set.
    QFile::remove(AccountSets::ManagerPassword::defaultPath());
    const int goods = t->scalar(QStringLiteral("select count(*) from Goods")).toInt();
    auto *form = new TFmSetting;
    // The test deletes the form itself at the end, so it must not delete itself when it closes.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->clearBoxes[2]->setChecked(true);
    form->EdSuperPasswd->setText(QStringLiteral("anything"));
    scripted->clear();
    form->findChild<QPushButton *>(QStringLiteral("BtnClear"))->click();
    // The refusal must be the only message; nothing else may be tried or reported after it.
    ASSERT_EQ(scripted->messages.size(), 1);
    EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("还没有设置帐套管理密码"))) << scripted->lastMessage().toStdString();
    EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("账套管理"))) << scripted->lastMessage().toStdString();
    EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("更改密码"))) << scripted->lastMessage().toStdString();

    // With one set, a wrong one is still just wrong.
    AccountSets::ManagerPassword().set(QStringLiteral("Acc-9"));
    // The same typed text "anything" is submitted again, now that a different password exists, so
    // the form must fall through to the ordinary wrong-password message.
    form->findChild<QPushButton *>(QStringLiteral("BtnClear"))->click();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("超级密码不对,不能清空数据!"));
    // An unchanged Goods count shows that the refused clear wrote nothing.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Goods")).toInt(), goods);
    delete form;
    admin->endProgram();
    // The password file is removed again so later tests start with no manager password.
    QFile::remove(AccountSets::ManagerPassword::defaultPath());
}

STOREROOM_ALL_BACKENDS(AccountWindowSafetyTest);

// "从备份安装" of a PostgreSQL backup as a new set: a new database on the
// server of the shown PostgreSQL set, or of another one when an SQLite set
// is shown.
TEST(AccountWindowRestoreTest, PostgresBackupIsInstalledUnderANewName)
{
    STOREROOM_REQUIRE_BACKEND(Backend::PostgreSQL);
    ScopedScriptedInteraction scripted;
    TestDb server(Backend::PostgreSQL, TestDb::Content::Demo);
    TestDb local(Backend::SQLite, TestDb::Content::Seeded);
    const QString serverSet = registerAccountSet(server);
    const QString localSet = registerAccountSet(local);
    const QString backup = QDir(temporaryHome()).filePath(uniqueText(QStringLiteral("pg-")) + QStringLiteral(".bak"));
    AccountSets::backup(AccountFile(), serverSet, backup);
    // The Goods count of the source, compared with each installed copy.
    const int goods = server->scalar(QStringLiteral("select count(*) from Goods")).toInt();

    const struct {
        const char *what;
        QString shown;
    } cases[] = {{"PostgreSQL set shown", serverSet}, {"SQLite set shown", localSet}};
    // Both cases install the same PostgreSQL backup; only the set shown in the window differs, and
    // the result must be a PostgreSQL set either way.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFmAccountMgr mgr;
        selectSet(mgr, c.shown);
        const QString name = uniqueText(QStringLiteral("装入"));
        // The name is lowercased so it stays valid as an unquoted PostgreSQL name, which
        // PostgreSQL folds to lowercase; it is then compared with the stored dbName as it stands.
        const QString database = uniqueText(QStringLiteral("inst_")).toLower();
        scripted->files << backup;
        // The chosen file is consumed first, then the two inputs, in this order: the set name,
        // then the database name.
        scripted->inputs << name << database;
        mgr.BtnRestore->click();
        EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("安装数据库成功"))) << scripted->lastMessage().toStdString();
        ASSERT_TRUE(AccountFile().contains(name));
        const AccountSet set = AccountFile().read(name);
        EXPECT_EQ(set.driver, QStringLiteral("QPSQL"));
        EXPECT_EQ(set.dbName, database);
        {
            // The block closes this connection before the set is removed below; removing a set
            // while it is open is refused.
            auto db = Database::open(set.connection());
            EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from Goods")).toInt(), goods);
        }
        AccountFile file;
        // The set is removed together with its database so the server does not keep piling up
        // installed copies.
        AccountSets::remove(file, name, true);
    }
    QFile::remove(backup);
}
