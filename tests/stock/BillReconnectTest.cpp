#include "BillReconnect.h"

using namespace storeroom;
using namespace storeroom::test;

namespace {

const QString kFirstAttempt = QStringLiteral("正在第1次尝试连接数据库服务器,请稍候...");

// Cuts the main window's session from the test's own connection, as a server
// restart cuts it ("terminating connection", 57P01), and waits until it is gone.
void cutSession(TfmMain &w)
{
    const QVariant pid = w.GetADOConnection()->scalar(QStringLiteral("select pg_backend_pid()"));
    ASSERT_TRUE(Database::open(postgresAdminSettings())
                    ->scalar(QStringLiteral("select pg_terminate_backend(?, 10000)"), {pid})
                    .toBool());
}

// Whether the account set's database takes new sessions; asked on the maintenance database.
void allowConnections(TestDb &t, bool allow)
{
    Database::open(postgresAdminSettings())
        ->exec(QStringLiteral("alter database %1 with allow_connections %2")
                   .arg(t.settings().database, allow ? QStringLiteral("true") : QStringLiteral("false")));
}

class SessionCutTest : public BillReconnectTest {
protected:
    void TearDown() override { Database::setReconnectWindow(30000); }
};

TEST_P(SessionCutTest, AnOpenBillIsSavedOnceAfterTheSessionIsCut)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = openWindow<TFmStockIn>(kStockInModule);
    const QString billNo = typeBill(form);
    cutSession(*w);
    scripted->clear();
    form->ActSave->trigger();
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_TRUE(scripted->waits.contains(kFirstAttempt));
    EXPECT_EQ(form->FEditModes, EmBrowse);
    expectSavedOnce(t, billNo);
    delete form;
}

TEST_P(SessionCutTest, ASaveCutOffMidwayRunsOnceMoreAndIsNotDoubled)
{
    TestDb t(backend());
    auto w = enter(t);
    // The server ends the session while the first line is written, once.
    t->exec(QStringLiteral("create sequence line_writes"));
    t->exec(QStringLiteral("create function cut_first_line() returns trigger language plpgsql as $$ begin "
                           "if nextval('line_writes') = 1 then perform pg_terminate_backend(pg_backend_pid()); end if; "
                           "return new; end $$"));
    t->exec(QStringLiteral("create trigger cut_first_line after insert on StockInDtl for each row execute function cut_first_line()"));
    QPointer<TFmStockIn> form = openWindow<TFmStockIn>(kStockInModule);
    const QString billNo = typeBill(form);
    scripted->clear();
    form->ActSave->trigger();
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_EQ(form->FEditModes, EmBrowse);
    expectSavedOnce(t, billNo);
    // One cut line, then both lines of the second run: run again exactly once.
    EXPECT_EQ(t->scalar(QStringLiteral("select last_value from line_writes")).toInt(), 3);
    delete form;
}

TEST_P(SessionCutTest, AServerThatStaysAwayKeepsTheBillAndSaysSoInChinese)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = openWindow<TFmStockIn>(kStockInModule);
    const QString billNo = typeBill(form);
    Database::setReconnectWindow(300);
    const QString database = t.settings().database;
    allowConnections(t, false);
    cutSession(*w);
    scripted->clear();
    form->ActSave->trigger();
    ASSERT_EQ(scripted->messages.size(), 1);
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("无法连接数据库服务器"))) << scripted->lastMessage().toStdString();
    EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("原因: "))) << "the driver's text follows";
    EXPECT_TRUE(noEnglishOnlyMessage());
    EXPECT_TRUE(scripted->waits.contains(kFirstAttempt));
    EXPECT_TRUE(errorLogMentions(database)) << "the failure is in ErrLog.Log";
    // Nothing typed is lost: the bill is still being entered.
    EXPECT_EQ(form->FEditModes, EmInsert);
    EXPECT_EQ(form->AdsDetail->rowCount(), 2);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn where BillNo = ?"), {billNo}).toInt(), 0);

    // The server is back: the same bill saves, once.
    allowConnections(t, true);
    scripted->clear();
    form->ActSave->trigger();
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_EQ(form->FEditModes, EmBrowse);
    expectSavedOnce(t, billNo);
    delete form;
}

TEST_P(SessionCutTest, AnIdleClientsFirstActionRunsWithoutAMessage)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmStockIn> form = openWindow<TFmStockIn>(kStockInModule);
    cutSession(*w);
    scripted->clear();
    form->ActNew->trigger(); // writes the operation log first
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
    EXPECT_EQ(form->FEditModes, EmInsert);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from LogFile where Descs like '%新增单据'")).toInt(), 1);
    delete form;
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, SessionCutTest, ::testing::Values(Backend::PostgreSQL), backendName);

} // namespace
