#include "BillReconnect.h"

#include <QDir>
#include <QProcess>
#include <unistd.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// This program's account sets live in a cluster of its own, so that stopping
// the server disturbs no other test.
class PrivateCluster {
public:
    PrivateCluster()
    {
        QProcess p;
        p.start(QStringLiteral(STOREROOM_TEST_PG_CLUSTER), {QStringLiteral("start")});
        if (!p.waitForFinished(180000) || p.exitCode() != 0)
            throw StoreroomError(QStringLiteral("私有测试数据库集群没有启动: ") + QString::fromLocal8Bit(p.readAllStandardError()));
        dir_ = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        shared_ = qEnvironmentVariable("STOREROOM_TEST_PGHOST");
        qputenv("STOREROOM_TEST_PGHOST", dir_.toLocal8Bit());
        QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(bins.begin(), bins.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        pgCtl_ = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(bins.value(bins.size() - 1));
    }
    ~PrivateCluster()
    {
        qputenv("STOREROOM_TEST_PGHOST", shared_.toLocal8Bit());
        QProcess::execute(QStringLiteral(STOREROOM_TEST_PG_CLUSTER), {QStringLiteral("stop"), dir_});
    }
    void stop() { EXPECT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), asPostgres(QStringLiteral("-m fast -w stop"))}), 0); }
    // Starts the server again a moment from now, while the test goes on.
    void startSoon()
    {
        const QString start = QStringLiteral("-l %1/server.log -w -t 60 -o \"-k %1 -c listen_addresses=''\" start").arg(dir_);
        EXPECT_TRUE(QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 1; ") + asPostgres(start)}));
    }

private:
    QString asPostgres(const QString &args) const
    {
        const QString command = pgCtl_ + QStringLiteral(" -D ") + dir_ + QStringLiteral("/data ") + args + QStringLiteral(" >/dev/null 2>&1");
        return ::getuid() == 0 ? QStringLiteral("runuser -u postgres -- ") + command : command;
    }

    QString dir_, shared_, pgCtl_;
};

class ServerRestartTest : public BillReconnectTest {};

TEST_P(ServerRestartTest, AnOpenBillIsSavedOnceWhenTheServerComesBack)
{
    PrivateCluster cluster;
    {
        TestDb t(backend());
        auto w = enter(t);
        QPointer<TFmStockIn> form = openWindow<TFmStockIn>(kStockInModule);
        const QString billNo = typeBill(form);

        // Down while the bill is typed; the save waits for it to come back.
        cluster.stop();
        cluster.startSoon();
        scripted->clear();
        form->ActSave->trigger();
        EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
        EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在第1次尝试连接数据库服务器,请稍候...")));
        EXPECT_EQ(form->FEditModes, EmBrowse);
        // The test's own connection was cut by the restart too.
        expectSavedOnce(t, billNo);
        delete form;
    }
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, ServerRestartTest, ::testing::Values(Backend::PostgreSQL), backendName);

} // namespace
