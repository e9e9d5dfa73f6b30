#include "AccountBackup.h"
#include "AccountSets.h"
#include "ShellTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>
#include <random>
#include <sys/inotify.h>
#include <unistd.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

QStringList connectionArgs(const ConnectionSettings &s)
{
    const auto value = [](const QString &v) { return v.isEmpty() ? QStringLiteral("-") : v; };
    return {s.driver, value(s.host), QString::number(s.port), value(s.user), s.database};
}

// A second program that has the set open and writes into it.
class Holder {
public:
    explicit Holder(const ConnectionSettings &s)
    {
        p_.start(QStringLiteral(ACCOUNT_SET_HOLDER_PATH), QStringList{QStringLiteral("hold")} + connectionArgs(s));
    }
    ~Holder()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    bool waitFor(const QByteArray &line)
    {
        for (;;) {
            while (p_.canReadLine())
                if (p_.readLine().trimmed() == line) return true;
            if (!p_.waitForReadyRead(60000)) return false;
        }
    }
    bool write(int n)
    {
        p_.write(QByteArray("write ") + QByteArray::number(n) + '\n');
        return waitFor(QByteArray("wrote ") + QByteArray::number(n));
    }
    int finish()
    {
        p_.closeWriteChannel();
        p_.waitForFinished(60000);
        return p_.exitCode();
    }
    QString errors() { return QString::fromUtf8(p_.readAllStandardError()); }

private:
    QProcess p_;
};

struct ToolRun {
    int status;
    QString err;
};

ToolRun runAccountTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(STOREROOM_ACCOUNT_PATH), QStringList{QStringLiteral("--home"), temporaryHome()} + args);
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

QStringList kinds(const ConnectionSettings &s)
{
    auto db = Database::open(s);
    QStringList ids;
    for (const Row &r : db->select(QStringLiteral("select KindId from Mainkinds order by KindId")))
        ids << r.text(QStringLiteral("KindId"));
    return ids;
}

// Files of a restore or backup in progress (or killed): each a copy of the books.
QFileInfoList temporariesOf(const QString &file)
{
    QFileInfoList found;
    const QFileInfo target(file);
    for (const QFileInfo &f : target.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = f.fileName();
        if (name.startsWith(target.fileName())
            && (name.contains(QLatin1String(".part-")) || name.contains(QLatin1String(".restore-"))
                || name.endsWith(QLatin1String("-journal"))))
            found << f;
    }
    return found;
}

QStringList readableByOthers(const QFileInfoList &files)
{
    QStringList names;
    for (const QFileInfo &f : files)
        if (f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))
            names << f.fileName();
    return names;
}

// Databases that a restore of `name` puts beside it for a while.
QStringList sideDatabases(const QString &name)
{
    const QRegularExpression side(QStringLiteral("^%1_r[so]_[0-9a-f]{12}$").arg(name.left(40)));
    auto admin = Database::open(postgresAdminSettings());
    QStringList names;
    for (const Row &r : admin->select(QStringLiteral("select datname from pg_database order by datname")))
        if (side.match(r.text(QStringLiteral("datname"))).hasMatch()) names << r.text(QStringLiteral("datname"));
    return names;
}

// Leftovers of a killed restore of the set: side databases or temporary files.
QStringList leftoversOf(const ConnectionSettings &s)
{
    if (s.backend() == Backend::PostgreSQL) return sideDatabases(s.database);
    QStringList names;
    for (const QFileInfo &f : temporariesOf(s.database)) names << f.fileName();
    return names;
}

class AccountSetSafetyTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped()) return;
        t = std::make_unique<TestDb>(backend(), TestDb::Content::Demo);
        name = registerAccountSet(*t);
        where = t->settings();
        backupFile = QDir(temporaryHome()).filePath(QStringLiteral("safety-%1.bak").arg(QUuid::createUuid().toString(QUuid::Id128).left(10)));
        AccountSets::backup(AccountFile(), name, backupFile);
        // A change after the backup tells the two states apart; then this
        // process lets go of the set.
        t->db().exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values ('AFTER', 'after the backup')"));
        t->db().close();
    }
    void TearDown() override
    {
        AccountBackup::setStepHook({});
        QFile::remove(backupFile);
    }
    bool changedSinceBackup() { return kinds(where).contains(QStringLiteral("AFTER")); }

    std::unique_ptr<TestDb> t;
    QString name;
    ConnectionSettings where;
    QString backupFile;
};

} // namespace

// A set that another program has open is neither restored over nor deleted:
// both are refused with the reason, and what that program writes lands.
TEST_P(AccountSetSafetyTest, SetInUseIsNeitherRestoredNorDeleted)
{
    Holder holder(where);
    ASSERT_TRUE(holder.waitFor("open")) << holder.errors().toStdString();

    const struct {
        const char *what;
        std::function<void()> run;
    } attempts[] = {
        {"restore over it",
         [&] {
             AccountFile file;
             AccountSet same;
             same.name = name;
             AccountSets::restore(file, backupFile, same, true);
         }},
        {"delete with its database",
         [&] {
             AccountFile file;
             AccountSets::remove(file, name, true);
         }},
    };
    for (const auto &a : attempts) {
        SCOPED_TRACE(a.what);
        try {
            a.run();
            ADD_FAILURE() << "not refused";
        } catch (const Refusal &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("正在使用中"))) << e.message().toStdString();
        }
        EXPECT_TRUE(AccountFile().contains(name));
        EXPECT_TRUE(changedSinceBackup());
    }

    ASSERT_TRUE(holder.write(2)) << holder.errors().toStdString();
    EXPECT_EQ(holder.finish(), 0) << holder.errors().toStdString();
    const QStringList ids = kinds(where);
    EXPECT_TRUE(ids.contains(QStringLiteral("H1")) && ids.contains(QStringLiteral("H2"))) << ids.join(u' ').toStdString();
    EXPECT_TRUE(ids.contains(QStringLiteral("AFTER")));

    // Once it is free, the deletion goes through.
    AccountFile file;
    AccountSets::remove(file, name, true);
    EXPECT_FALSE(AccountFile().contains(name));
    if (backend() == Backend::SQLite) {
        EXPECT_FALSE(QFile::exists(where.database));
    } else {
        auto admin = Database::open(postgresAdminSettings());
        EXPECT_EQ(admin->scalar(QStringLiteral("select count(*) from pg_database where datname = ?"), {where.database}).toInt(), 0);
    }
}

// The client's own connection counts as "in use" too.
TEST_P(AccountSetSafetyTest, OwnOpenConnectionAlsoRefusesTheRestore)
{
    auto own = Database::open(where);
    EXPECT_THROW(AccountBackup::restore(backupFile, where, true), Refusal);
    own.reset();
    EXPECT_TRUE(changedSinceBackup());
}

// Restoring over a free set swaps the restored database in: at no moment is
// there nothing under the set's name.
TEST_P(AccountSetSafetyTest, OverwriteOfAFreeSetSwapsWithoutAGap)
{
    if (backend() == Backend::SQLite) {
        const QFileInfo target(where.database);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(target.absolutePath()).constData(), IN_DELETE | IN_MOVED_FROM), 0);
        AccountBackup::restore(backupFile, where, true);
        QStringList gone;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len > 0) gone << QFile::decodeName(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        ::close(watch);
        EXPECT_FALSE(gone.contains(target.fileName())) << gone.join(u' ').toStdString();
    } else {
        // Seen from another session while the old database is renamed aside.
        auto admin = Database::open(postgresAdminSettings());
        int seenAside = -1;
        AccountBackup::setStepHook([&](const QString &step) {
            if (step == QLatin1String("aside"))
                seenAside = admin->scalar(QStringLiteral("select count(*) from pg_database where datname = ?"), {where.database}).toInt();
        });
        AccountBackup::restore(backupFile, where, true);
        EXPECT_EQ(seenAside, 1);
        EXPECT_EQ(sideDatabases(where.database), QStringList());
    }
    EXPECT_FALSE(changedSinceBackup());
    EXPECT_EQ(leftoversOf(where), QStringList());
}

// A restore that dies at each step leaves the set whole under its name (as it
// was, or restored); the next restore, or the next start, clears up what it
// left and says so.
TEST_P(AccountSetSafetyTest, RestoreKilledAtAStepIsRecoveredAndReported)
{
    const bool postgres = backend() == Backend::PostgreSQL;
    const struct {
        const char *step;
        bool restored;      // the set holds the backup after the death
        bool byNextRestore; // recovered by the next restore (else by a start)
        const char *note;   // what the recovery says (PostgreSQL)
    } cases[] = {
        {"checked", false, true, ""},
        {"loaded", false, false, "没有改变"},
        {"aside", false, true, "没有改变"},
        {"swapped", true, false, "已完成"},
    };
    for (const auto &c : cases) {
        if (postgres == (QLatin1String(c.step) == QLatin1String("checked"))) continue;
        SCOPED_TRACE(c.step);
        if (!changedSinceBackup()) {
            auto db = Database::open(where);
            db->exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values ('AFTER', 'after the backup')"));
        }
        QProcess p;
        p.start(QStringLiteral(ACCOUNT_SET_HOLDER_PATH),
                QStringList{QStringLiteral("restore-stop"), QLatin1String(c.step), backupFile} + connectionArgs(where));
        ASSERT_TRUE(p.waitForFinished(300000));
        ASSERT_EQ(p.exitCode(), 3) << p.readAllStandardError().toStdString();

        EXPECT_EQ(changedSinceBackup(), !c.restored);
        const QStringList left = leftoversOf(where);
        EXPECT_FALSE(left.isEmpty());
        if (!postgres) {
            const QFileInfoList files = temporariesOf(where.database);
            EXPECT_EQ(readableByOthers(files), QStringList());
        }

        QString said;
        if (c.byNextRestore) {
            const ToolRun r = runAccountTool({QStringLiteral("restore"), backupFile, name, QStringLiteral("--overwrite")});
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            said = r.err;
            EXPECT_FALSE(changedSinceBackup());
        } else {
            said = AccountBackup::recoverInterrupted(where).join(u'\n');
            EXPECT_EQ(changedSinceBackup(), !c.restored);
        }
        if (postgres) {
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.note))) << said.toStdString();
        }
        EXPECT_EQ(leftoversOf(where), QStringList());
    }
}

// Restores and backups killed at random moments: after each kill the set is
// whole under its name, the backup file (when there is one) is a whole
// backup, and no temporary copy can be read by others; the next run clears
// the leftovers away.
TEST_P(AccountSetSafetyTest, KilledRestoresAndBackupsLeaveTheSetWholeAndNothingReadable)
{
    const QString copy = QDir(temporaryHome()).filePath(QStringLiteral("killed-%1.bak").arg(QUuid::createUuid().toString(QUuid::Id128).left(10)));
    const struct {
        const char *what;
        QStringList args;
        QString file; // the file the command writes, beside which its temporaries live
    } commands[] = {
        {"restore", {QStringLiteral("restore"), backupFile, name, QStringLiteral("--overwrite")}, where.database},
        {"backup", {QStringLiteral("backup"), name, copy, QStringLiteral("--overwrite")}, copy},
    };
    std::mt19937 rng(7);
    for (const auto &c : commands) {
        SCOPED_TRACE(c.what);
        // One whole run shows how long a run takes; kills land within it.
        QElapsedTimer clock;
        clock.start();
        const ToolRun whole = runAccountTool(c.args);
        ASSERT_EQ(whole.status, 0) << whole.err.toStdString();
        const int span = int(qMax<qint64>(clock.elapsed(), 20));
        int killed = 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (c.file == where.database) {
                auto db = Database::open(where);
                db->exec(QStringLiteral("delete from Mainkinds where KindId = 'AFTER'"));
                db->exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values ('AFTER', 'after the backup')"));
            }
            QProcess p;
            p.start(QStringLiteral(STOREROOM_ACCOUNT_PATH), QStringList{QStringLiteral("--home"), temporaryHome()} + c.args);
            ASSERT_TRUE(p.waitForStarted());
            if (!p.waitForFinished(int(rng() % unsigned(span)))) {
                p.kill();
                p.waitForFinished();
                ++killed;
            }
            SCOPED_TRACE(attempt);
            // Whole: it opens, passes its check and holds one of the two states.
            {
                auto db = Database::open(where);
                if (backend() == Backend::SQLite) {
                    EXPECT_EQ(db->scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
                }
                EXPECT_GT(db->scalar(QStringLiteral("select count(*) from Goods")).toInt(), 0);
            }
            EXPECT_TRUE(AccountFile().contains(name));
            if (QFileInfo::exists(c.file) && c.file == copy) {
                EXPECT_NO_THROW(AccountBackup::verify(copy));
            }
            EXPECT_EQ(readableByOthers(temporariesOf(c.file)), QStringList());
        }
        EXPECT_GT(killed, 0);
        const ToolRun last = runAccountTool(c.args);
        EXPECT_EQ(last.status, 0) << last.err.toStdString();
        EXPECT_EQ(temporariesOf(c.file), QFileInfoList());
        if (backend() == Backend::PostgreSQL) {
            EXPECT_EQ(sideDatabases(where.database), QStringList());
        }
    }
    EXPECT_NO_THROW(AccountBackup::verify(copy));
    QFile::remove(copy);
}

STOREROOM_ALL_BACKENDS(AccountSetSafetyTest);
