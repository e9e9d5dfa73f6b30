/*
 * Checks operator logon against each backend, both through LogonService directly and through the
 * TfmUserLogon dialog driven by scripted entries. The service returns an outcome per attempt and
 * counts password checks. The tests show that a connection failure is not counted and that a
 * failed third check ends the program. They also show that a successful logon fills the shared
 * LogonInfo and records the typed user in the account file. Messages and wait notices go to the
 * scripted interaction, where the tests count them by text.
 */
#include "AccountFile.h"
#include "Interaction.h"
#include "LogonService.h"
#include "PasswordHash.h"
#include "ShellTestSupport.h"
#include "UserLogonDialog.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {
class LogonTest : public BackendTest {};

const QString kFailed = QStringLiteral("登录失败!请检查用户名及密码是否正确!");
const QString kNoConnection = QStringLiteral("连接数据库失败,请检查数据连接");

// Counts recorded messages whose text matches exactly, so repeated failure notices can be tallied.
int countMessages(const ScriptedInteraction &s, const QString &text)
{
    int n = 0;
    for (const MessageRequest &m : s.messages) n += m.text == text;
    return n;
}
} // namespace

TEST_P(LogonTest, SuccessFillsTheLogonRecord)
{
    TestDb t(backend());
    t->exec(QStringLiteral("insert into Depart (DepartId, CName) values ('K1', '厨房')"));
    // The department is stored as K1 and the employee's DeptId as k1. The logon still finds the
    // department name, while Departid keeps the employee's spelling.
    t->exec(QStringLiteral("insert into Employees (EmpNo, EmpCName, DeptId) values ('Clerk', '张三', 'k1')"));
    // The password contains a quote and is stored as its hash.
    t->exec(QStringLiteral("insert into Operator (Userid, passwd, bCkAcc, ckAcclst) values ('Clerk', ?, 0, '01;02')"),
            {hashPassword(QStringLiteral("pa'ss"))});
    const QString account = registerAccountSet(t);
    ScopedScriptedInteraction scripted;

    LogonInfo logon;
    LogonService service(logon);
    // The user is typed in capitals. UserID takes the stored spelling, while the account file
    // keeps the typed text as lastUser.
    EXPECT_EQ(service.logon(account, QStringLiteral("CLERK"), QStringLiteral("pa'ss")), LogonService::Outcome::LoggedOn);
    EXPECT_EQ(logon.UserID, QStringLiteral("Clerk"));
    EXPECT_EQ(logon.UserName, QStringLiteral("张三"));
    EXPECT_EQ(logon.Departid, QStringLiteral("k1"));
    EXPECT_EQ(logon.DeptName, QStringLiteral("厨房"));
    EXPECT_FALSE(logon.bckAcc);
    EXPECT_EQ(logon.sCkAcclst, QStringLiteral("01;02"));
    EXPECT_EQ(logon.AcctName, account);
    // The logon record carries the stored hash, not the typed password.
    EXPECT_TRUE(logon.Password.startsWith(QLatin1String("$argon2")));
    EXPECT_EQ(logon.DBConnStr, t.settings().describe());
    EXPECT_EQ(logon.connection.database, t.settings().database);
    EXPECT_EQ(AccountFile().read(account).lastUser, QStringLiteral("CLERK"));
    // A wait notice is shown during logon and closed again, leaving the wait depth at zero.
    EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在登录系统...")));
    EXPECT_EQ(scripted->waitDepth, 0);
    EXPECT_TRUE(scripted->messages.isEmpty());

    // An operator with every store-room keeps the previous store-room list.
    EXPECT_EQ(service.logon(account, QStringLiteral("admin"), QString()), LogonService::Outcome::LoggedOn);
    EXPECT_TRUE(logon.bckAcc);
    EXPECT_EQ(logon.sCkAcclst, QStringLiteral("01;02"));
    EXPECT_EQ(logon.UserName, QStringLiteral("系统管理员"));
}

TEST_P(LogonTest, EmptyStoredPasswordMatchesOnlyAnEmptyEntry)
{
    TestDb t(backend());
    t->exec(QStringLiteral("insert into Employees (EmpNo, EmpCName, DeptId) values ('e1', '李四', '00')"));
    t->exec(QStringLiteral("insert into Operator (Userid, passwd, bCkAcc) values ('e1', null, 1)"));
    const QString account = registerAccountSet(t);
    ScopedScriptedInteraction scripted;
    LogonInfo logon;
    LogonService service(logon);
    // With a null stored password, a non-empty entry is refused. This is the first counted check,
    // and the successful logon below is the second.
    EXPECT_EQ(service.logon(account, QStringLiteral("e1"), QStringLiteral("x")), LogonService::Outcome::Refused);
    EXPECT_EQ(service.logon(account, QStringLiteral("e1"), QString()), LogonService::Outcome::LoggedOn);
    // A quote in the code is just a character of the code.
    EXPECT_EQ(service.logon(account, QStringLiteral("e1' or '1'='1"), QString()), LogonService::Outcome::EndProgram);
}

TEST_P(LogonTest, ThirdWrongPasswordEndsTheProgram)
{
    TestDb t(backend());
    const QString account = registerAccountSet(t);
    ScopedScriptedInteraction scripted;
    LogonInfo logon;
    // Only the first three entries are used. Each fails, and the third failure ends the logon with
    // false before the fourth entry, admin with an empty password, is read.
    scriptLogin(scripted.get(), {account, {QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("nobody"), QStringLiteral("admin")},
                                 {QStringLiteral("x"), QStringLiteral("y"), QString(), QString()}});
    EXPECT_FALSE(TfmUserLogon::Logon(logon));
    EXPECT_EQ(countMessages(scripted.get(), kFailed), 3);
    EXPECT_EQ(scripted->messages.last().caption, QStringLiteral("系统信息"));
    EXPECT_EQ(scripted->messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(logon.UserID.isEmpty());
}

TEST_P(LogonTest, TwoFailuresThenTheRightPassword)
{
    TestDb t(backend());
    const QString account = registerAccountSet(t);
    ScopedScriptedInteraction scripted;
    LogonInfo logon;
    // Two wrong passwords count against the limit, and the third attempt, with the right password,
    // still logs on.
    scriptLogin(scripted.get(), {account, {QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("admin")},
                                 {QStringLiteral("x"), QStringLiteral("y"), QString()}});
    EXPECT_TRUE(TfmUserLogon::Logon(logon));
    EXPECT_EQ(countMessages(scripted.get(), kFailed), 2);
    EXPECT_EQ(logon.UserID, QStringLiteral("admin"));
}

TEST_P(LogonTest, UnreachableDatabaseDoesNotCount)
{
    TestDb t(backend());
    const QString good = registerAccountSet(t);
    AccountSet bad;
    bad.name = good + QStringLiteral("_bad");
    bad.showAcc = true;
    // The unreachable set points at a socket folder or a database file that does not exist,
    // depending on the backend.
    if (backend() == Backend::PostgreSQL) {
        bad.driver = QStringLiteral("QPSQL");
        bad.server = QStringLiteral("/nonexistent/socket/folder");
        bad.dbName = QStringLiteral("nothing");
        bad.logonName = QStringLiteral("postgres");
    } else {
        bad.dbName = QStringLiteral("/nonexistent/folder/missing.db");
    }
    AccountFile().write(bad);
    ScopedScriptedInteraction scripted;
    LogonInfo logon;
    LogonService service(logon);
    // All four attempts fail to connect and none is counted, so even the fourth does not end the
    // program.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(service.logon(bad.name, QStringLiteral("admin"), QString()), LogonService::Outcome::ConnectionFailed);
    EXPECT_EQ(service.checks(), 0);
    EXPECT_EQ(countMessages(scripted.get(), kNoConnection), 4);
    EXPECT_EQ(scripted->messages.first().caption, QStringLiteral("系统信息"));
    EXPECT_EQ(scripted->messages.first().icon, MsgIcon::Error);
    // Failing to connect must not create the missing database file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/nonexistent/folder/missing.db")));
    // An account set name absent from the account file also reports a connection failure.
    EXPECT_EQ(service.logon(QStringLiteral("没有这个账套"), QStringLiteral("admin"), QString()),
              LogonService::Outcome::ConnectionFailed);
    // Wrong passwords on the reachable set still get their three checks.
    EXPECT_EQ(service.logon(good, QStringLiteral("admin"), QStringLiteral("x")), LogonService::Outcome::Refused);
    EXPECT_EQ(service.logon(good, QStringLiteral("admin"), QString()), LogonService::Outcome::LoggedOn);
    // Only the two attempts on the reachable set were counted.
    EXPECT_EQ(service.checks(), 2);
}

STOREROOM_ALL_BACKENDS(LogonTest);
