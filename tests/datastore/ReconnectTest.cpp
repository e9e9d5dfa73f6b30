/*
 * Runs only on PostgreSQL and cuts the test database's session from an admin connection, as a
 * server restart would. Each test checks how Database recovers. Plain statements run again on a
 * new session, and the session() counter grows. Work passed to transaction() is restarted from its
 * beginning. A Transaction scope that loses its session refuses any further statement and throws
 * ConnectionLost. If the server stays closed past the reconnect window, ServerUnreachable is
 * thrown. A separate reader connection counts only committed rows.
 */
#include "Database.h"
#include "TestDb.h"

#include <QScopedValueRollback>
#include <functional>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// A PostgreSQL account set whose session is cut from a second connection, as
// a server restart cuts it (the same "terminating connection" error).
class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        STOREROOM_REQUIRE_BACKEND(Backend::PostgreSQL);
        t_ = std::make_unique<TestDb>(Backend::PostgreSQL, TestDb::Content::Empty);
        admin_ = Database::open(postgresAdminSettings());
        reader_ = t_->connect();
        // The probe table is created through db(), which is the connection whose session every
        // test cuts.
        db().exec(QStringLiteral("create table probe (name varchar(20) not null)"));
    }
    void TearDown() override
    {
        // A failed test may leave the database closed to new connections. Reopening it here, and
        // restoring the reconnect window, keeps later tests unaffected.
        if (admin_) admin_->exec(QStringLiteral("alter database %1 with allow_connections true").arg(t_->settings().database));
        Database::setReconnectWindow(30000);
    }
    Database &db() { return t_->db(); }
    // Ends the session of db() and waits until it is gone.
    void cutSession()
    {
        const QVariant pid = db().scalar(QStringLiteral("select pg_backend_pid()"));
        // The second argument makes the server wait up to that timeout for the session to end, so
        // the next statement reliably finds it gone.
        ASSERT_TRUE(admin_->scalar(QStringLiteral("select pg_terminate_backend(?, 10000)"), {pid}).toBool());
    }
    int rows(const QString &name)
    {
        // Counts through the separate reader connection, so only committed rows are seen.
        return reader_->scalar(QStringLiteral("select count(*) from probe where name = ?"), {name}).toInt();
    }

    std::unique_ptr<TestDb> t_;
    std::unique_ptr<Database> admin_;  // the maintenance database: ends sessions, closes the door
    std::unique_ptr<Database> reader_; // sees what was committed
};

TEST_F(ReconnectTest, EveryKindOfStatementRunsOnARenewedSession)
{
    struct Case {
        const char *what;
        std::function<void(Database &)> statement;
    };
    const Case cases[] = {
        {"select with values", [](Database &d) { EXPECT_EQ(d.scalar(QStringLiteral("select ? + 1"), {41}).toInt(), 42); }},
        {"select without values", [](Database &d) { EXPECT_EQ(d.scalar(QStringLiteral("select 42")).toInt(), 42); }},
        {"write with values",
         [](Database &d) { EXPECT_EQ(d.exec(QStringLiteral("insert into probe (name) values (?)"), {QStringLiteral("甲")}), 1); }},
        {"write without values", [](Database &d) { EXPECT_EQ(d.exec(QStringLiteral("insert into probe (name) values ('乙')")), 1); }},
        {"catalogue", [](Database &d) { EXPECT_TRUE(d.hasTable(QStringLiteral("probe"))); }},
        {"transaction", [](Database &d) {
             Transaction tx(d);
             d.exec(QStringLiteral("insert into probe (name) values ('丙')"));
             tx.commit();
         }},
    };
    // Every case starts from a freshly cut session, so each kind of statement must trigger the
    // reconnect on its own.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cutSession();
        const quint64 before = db().session();
        c.statement(db());
        // A larger session number shows the statement ran on a new session, not on a connection
        // that somehow survived.
        EXPECT_GT(db().session(), before);
    }
    // Each name appears exactly once, so a statement retried after reconnecting did not write
    // twice.
    EXPECT_EQ(rows(QStringLiteral("甲")), 1);
    EXPECT_EQ(rows(QStringLiteral("乙")), 1);
    EXPECT_EQ(rows(QStringLiteral("丙")), 1);
}

TEST_F(ReconnectTest, AnInterruptedTransactionRunsOnceMoreFromItsStart)
{
    int runs = 0;
    // The body runs twice: the first run loses its session after the first insert, and the second
    // run starts over on the new session.
    db().transaction([&] {
        ++runs;
        db().exec(QStringLiteral("insert into probe (name) values (?)"), {QStringLiteral("头")});
        if (runs == 1) cutSession();
        Transaction inner(db()); // a helper's own scope inside
        db().exec(QStringLiteral("insert into probe (name) values (?)"), {QStringLiteral("行")});
        inner.commit();
    });
    EXPECT_EQ(runs, 2);
    // The first run's row vanished with the cut session, so a full rerun still leaves one row of
    // each name.
    EXPECT_EQ(rows(QStringLiteral("头")), 1);
    EXPECT_EQ(rows(QStringLiteral("行")), 1);
    // After the retry, no transaction is left open on the renewed session.
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(ReconnectTest, TheRestOfALostTransactionNeverRunsAlone)
{
    // Work that swallows the failure and goes on must not write its second
    // half outside the transaction on the new session.
    bool secondHalfRan = false;
    try {
        Transaction tx(db());
        db().exec(QStringLiteral("insert into probe (name) values ('前')"));
        cutSession();
        try {
            // This failure is swallowed on purpose, to see whether the next statement would slip
            // through.
            db().exec(QStringLiteral("insert into probe (name) values ('中')"));
        } catch (const DbError &) {
        }
        // A statement in a Transaction whose session was lost throws ConnectionLost, even after
        // the earlier error was caught, so it never runs in autocommit on the new session.
        db().exec(QStringLiteral("insert into probe (name) values ('后')"));
        secondHalfRan = true;
        tx.commit();
        FAIL() << "the lost transaction went on";
    } catch (const ConnectionLost &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("与数据库服务器的连接中断过"))) << e.message().toStdString();
    }
    EXPECT_FALSE(secondHalfRan);
    EXPECT_FALSE(db().inTransaction());
    // The first insert was lost with the session, and nothing after the cut was written.
    EXPECT_EQ(reader_->scalar(QStringLiteral("select count(*) from probe")).toInt(), 0);
    // The renewed session takes the next transaction as usual.
    db().transaction([&] { db().exec(QStringLiteral("insert into probe (name) values ('后')")); });
    EXPECT_EQ(rows(QStringLiteral("后")), 1);
}

TEST_F(ReconnectTest, AServerThatStaysAwayIsReportedInChinese)
{
    // A short window makes the reconnect attempt give up quickly while the database refuses
    // connections.
    Database::setReconnectWindow(300);
    admin_->exec(QStringLiteral("alter database %1 with allow_connections false").arg(t_->settings().database));
    cutSession();
    try {
        db().exec(QStringLiteral("insert into probe (name) values ('丢')"));
        FAIL() << "the statement ran without a server";
    } catch (const ServerUnreachable &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法连接数据库服务器"))) << e.message().toStdString();
        // The message is followed by the driver's own reason after a fixed label.
        EXPECT_TRUE(e.message().contains(QStringLiteral("原因: "))) << "the driver's text follows";
    }
    EXPECT_FALSE(db().isConnected());
    // Once the server takes connections again the next statement goes through.
    admin_->exec(QStringLiteral("alter database %1 with allow_connections true").arg(t_->settings().database));
    // With connections allowed again, the next statement reconnects by itself, and no explicit
    // reopen is called.
    EXPECT_EQ(db().exec(QStringLiteral("insert into probe (name) values ('回')")), 1);
    EXPECT_TRUE(db().isConnected());
    EXPECT_EQ(rows(QStringLiteral("回")), 1);
}

} // namespace
