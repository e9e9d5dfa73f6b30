/*
 * Checks account-set backup and restore on every database backend, then the manager password
 * store. Each backup test registers a demo set, backs it up to a uniquely named file in the
 * temporary home, and compares whole-table snapshots from tableRows around each restore. newSet
 * gives every restore-as-new target a fresh name and, for PostgreSQL, a fresh database on the same
 * server that TearDown drops again. The password test uses its own file and needs no backend.
 */
#include "AccountBackup.h"
#include "AccountSets.h"
#include "AppHome.h"
#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

QString uniqueFile(const QString &suffix)
{
    // Ten characters of a random UUID keep repeated runs from reusing a file name.
    return QDir(temporaryHome()).filePath(QStringLiteral("backup-%1%2").arg(QUuid::createUuid().toString(QUuid::Id128).left(10), suffix));
}

class AccountBackupTest : public BackendTest {
protected:
    void TearDown() override
    {
        // Drops each database recorded by newSet, and errors are swallowed, so a cleanup failure
        // neither masks the test result nor stops the remaining drops.
        for (const QString &name : dropAfter) {
            try {
                auto admin = Database::open(postgresAdminSettings());
                admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
            } catch (...) {
            }
        }
    }
    // Restored as a new set: for PostgreSQL a new database on the same server.
    AccountSet newSet(const TestDb &t)
    {
        AccountSet set;
        set.name = QStringLiteral("恢复账套") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        if (t.backend() == Backend::PostgreSQL) {
            const ConnectionSettings &s = t.settings();
            set.driver = QStringLiteral("QPSQL");
            // With a port the server reads host:port, e.g. host db and port 5433 give db:5433; a
            // port of 0 leaves the bare host.
            set.server = s.port > 0 ? QStringLiteral("%1:%2").arg(s.host).arg(s.port) : s.host;
            set.logonName = s.user;
            set.dbName = QStringLiteral("r_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
            // Recorded before any restore, so the database is dropped even when the test fails
            // midway.
            dropAfter << set.dbName;
        }
        return set;
    }
    QStringList dropAfter;
};

} // namespace

TEST_P(AccountBackupTest, RestoredSetEqualsTheBackupRowForRow)
{
    TestDb t(backend(), TestDb::Content::Demo);
    const QString name = registerAccountSet(t);
    const auto before = tableRows(t.db());
    const QString file = uniqueFile(QStringLiteral(".bak"));
    AccountSets::backup(AccountFile(), name, file);
    // The backup file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // A change after the backup.
    t->exec(QStringLiteral("delete from GoodsStock"));
    t->exec(QStringLiteral("update Goods set CName = 'changed'"));
    const auto changed = tableRows(t.db());
    // Guards the later comparisons, since a restore that did nothing would otherwise still match
    // before.
    ASSERT_NE(changed, before);

    // An existing backup file or set is not overwritten without being told.
    EXPECT_THROW(AccountSets::backup(AccountFile(), name, file), Refusal);
    AccountSet same;
    same.name = name;
    AccountFile accounts;
    try {
        AccountSets::restore(accounts, file, same);
        ADD_FAILURE() << "restored over an existing set";
    } catch (const Refusal &e) {
        // The refusal must name the missing overwrite instruction, and the data must stay as
        // changed.
        EXPECT_TRUE(e.message().contains(QStringLiteral("没有指定覆盖"))) << e.message().toStdString();
    }
    EXPECT_EQ(tableRows(*t.connect()), changed);

    // Replaced only once nobody has it open.
    t->close();
    AccountSets::restore(accounts, file, same, true);
    EXPECT_EQ(tableRows(*t.connect()), before);

    // Installed as a new set beside the old one.
    const AccountSet fresh = newSet(t);
    AccountSets::restore(accounts, file, fresh);
    ASSERT_TRUE(AccountFile().contains(fresh.name));
    auto restored = Database::open(AccountFile().read(fresh.name).connection());
    EXPECT_EQ(tableRows(*restored), before);
}

TEST_P(AccountBackupTest, CorruptBackupIsRefusedAndNothingIsOverwritten)
{
    TestDb t(backend(), TestDb::Content::Demo);
    const QString name = registerAccountSet(t);
    const QString good = uniqueFile(QStringLiteral(".bak"));
    AccountSets::backup(AccountFile(), name, good);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    t->exec(QStringLiteral("update Goods set CName = 'after backup'"));
    const auto current = tableRows(t.db());

    struct Case {
        const char *what;
        QByteArray content;
    };
    QByteArray scrambled = bytes;
    // Overwrites up to 4096 bytes from one third of the file with a fixed byte, stopping at the
    // end of a small file.
    for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 4096 && i < bytes.size(); ++i) scrambled[i] = char(0x5A);
    const Case cases[] = {
        {"text", QByteArray("这不是备份文件\n")},
        {"truncated", bytes.left(bytes.size() / 2)},
        {"scrambled", scrambled},
        {"empty", QByteArray()},
    };
    AccountFile accounts;
    AccountSet same;
    same.name = name;
    for (const Case &c : cases) {
        const QString bad = uniqueFile(QStringLiteral(".bak"));
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        try {
            // Each bad file must be refused as damaged even with overwrite allowed, and the live
            // set must keep its post-backup rows.
            AccountSets::restore(accounts, bad, same, true);
            ADD_FAILURE() << c.what << " accepted";
        } catch (const Refusal &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("已损坏"))) << c.what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(tableRows(*t.connect()), current) << c.what;
        // Nor is a new set created from it.
        AccountSet fresh = newSet(t);
        // A corrupt file must not register a new set in the account file either.
        EXPECT_THROW(AccountSets::restore(accounts, bad, fresh), Refusal) << c.what;
        EXPECT_FALSE(AccountFile().contains(fresh.name)) << c.what;
    }
    EXPECT_THROW(AccountSets::restore(accounts, uniqueFile(QStringLiteral(".missing")), same, true), Refusal);
}

TEST_P(AccountBackupTest, BackupOfAnUnknownSetIsRefused)
{
    EXPECT_THROW(AccountSets::backup(AccountFile(), QStringLiteral("没有这个账套"), uniqueFile(QStringLiteral(".bak"))), Refusal);
}

STOREROOM_ALL_BACKENDS(AccountBackupTest);

TEST(ManagerPasswordTest, StoredAsAPrivateHashAndNeverBuiltIn)
{
    const QString path = uniqueFile(QStringLiteral(".ini"));
    AccountSets::ManagerPassword password(path);
    // An empty password is neither accepted before one is set nor allowed as a new one.
    EXPECT_FALSE(password.isSet());
    EXPECT_FALSE(password.accepts(QString()));
    EXPECT_THROW(password.set(QString()), Refusal);
    password.set(QStringLiteral("Geheim-42"));
    EXPECT_TRUE(password.isSet());
    EXPECT_TRUE(password.accepts(QStringLiteral("Geheim-42")));
    // Matching is case-sensitive, and the file must hold an argon2id hash and not the plain text,
    // readable only by its owner.
    EXPECT_FALSE(password.accepts(QStringLiteral("geheim-42")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_FALSE(text.contains("Geheim-42"));
    EXPECT_TRUE(text.contains("$argon2id$"));
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}
