/*
 * Links the login dialog's choice of account set to that set's database and checks the typed
 * operator against the set's Operator table, filling the shared LogonInfo on success. logon reuses
 * the open connection when the same set is chosen again (names compared without case) and
 * otherwise calls connect. It counts checks in checks_, and after a correct password schemaReady
 * refuses a newer schema or offers to upgrade an older one. The LogonInfo is held by reference, so
 * it must outlive the service.
 */
#include "LogonService.h"

#include "AccountBackup.h"
#include "AccountUpgrade.h"
#include "IMainForm.h"
#include "MessageBoxes.h"
#include "PasswordHash.h"
#include "SchemaUpgrade.h"

#include <QFileInfo>

namespace storeroom {

LogonService::LogonService(LogonInfo &logon, const QString &accountFilePath)
    : logon_(logon), accountFilePath_(accountFilePath)
{
}

LogonService::~LogonService() = default;

bool LogonService::passwordMatches(const QString &stored, const QString &typed)
{
    // With an empty stored value only an empty entry matches: stored "" and typed "x" fails, and
    // typed "" passes without any hash check.
    if (stored.isEmpty()) return typed.isEmpty();
    return verifyPassword(stored, typed);
}

bool LogonService::connect(const QString &account)
{
    const AccountFile file(accountFilePath_);
    // A name missing from the account file fails the same way as an unreachable database; logon
    // reports both as ConnectionFailed.
    if (!file.contains(account)) return false;
    const AccountSet set = file.read(account);
    const ConnectionSettings settings = set.connection();
    // Opening a missing SQLite file would create an empty database instead of failing.
    if (settings.backend() == Backend::SQLite && !QFileInfo(settings.database).isFile()) return false;
    // A restore killed halfway left databases beside the set: finish or undo it first.
    if (settings.backend() == Backend::PostgreSQL)
        for (const QString &note : AccountBackup::recoverInterrupted(settings)) MsginfoBox(note);
    // db_ is assigned only after a successful open, so a failed attempt leaves connected() false
    // and no logon field changed.
    try {
        auto db = Database::open(settings);
        if (!db->isOpen()) return false;
        db_ = std::move(db);
    } catch (const StoreroomError &) {
        return false;
    }
    connectedAccount_ = account;
    logon_.DBConnStr = settings.describe();
    logon_.DBServer = set.server;
    logon_.DBUser = set.logonName;
    logon_.DBPassWd = set.password;
    logon_.AcctName = account;
    logon_.connection = settings;
    return true;
}

LogonService::Outcome LogonService::logon(const QString &account, const QString &user, const QString &password)
{
    ScopedWait wait(QStringLiteral("正在登录系统..."));
    // The old connection is dropped before connect, so a failed switch leaves no connection and
    // the next call tries to connect again.
    if (!db_ || connectedAccount_.compare(account, Qt::CaseInsensitive) != 0) {
        db_.reset();
        connectedAccount_.clear();
        if (!connect(account)) {
            wait.end();
            Msgbox(QStringLiteral("连接数据库失败,请检查数据连接"), QStringLiteral("系统信息"), MsgButtons::Ok, MsgIcon::Error);
            return Outcome::ConnectionFailed;
        }
    }
    // Tested before counting: after the third counted failure any further call ends at once, even
    // with the right password. With maxChecks 3, wrong passwords at checks_ 1 and 2 return
    // Refused, and the third returns EndProgram.
    if (checks_ >= maxChecks) return Outcome::EndProgram;
    ++checks_;

    std::optional<Row> row;
    try {
        row = db_->selectOne(QStringLiteral(
            "select o.userid, o.passwd, o.bCkAcc, o.ckAcclst, e.DeptId, e.EmpcName, d.cName as DeptName "
            "from Operator o join Employees e on lower(o.Userid) = lower(e.EmpNo) "
            "left join Depart d on lower(e.Deptid) = lower(d.Departid) "
            "where lower(o.userid) = lower(?)"), {user});
    } catch (const StoreroomError &e) {
        // The database is reachable but holds no usable operator table.
        --checks_;
        wait.end();
        MsgErrBox(QStringLiteral("读取操作员失败,原因如下:\r") + e.message());
        // The check was given back above, so an unreadable operator table does not use up one of
        // the three tries.
        return Outcome::ConnectionFailed;
    }

    // A missing operator row and a wrong password take the same path, so the message does not say
    // which one was wrong.
    if (row && passwordMatches(row->text(QStringLiteral("passwd")), password)) {
        wait.end();
        // schemaReady runs before any LogonInfo field is filled, so a refused or failed upgrade
        // leaves the logon record as it was.
        if (!schemaReady(row->text(QStringLiteral("userid")))) {
            --checks_; // the password was right: this is not a failed check
            return Outcome::ConnectionFailed;
        }
        logon_.UserID = row->text(QStringLiteral("userid"));
        logon_.Password = row->text(QStringLiteral("passwd"));
        logon_.Departid = row->text(QStringLiteral("DeptId"));
        logon_.DeptName = row->text(QStringLiteral("DeptName"));
        logon_.UserName = row->text(QStringLiteral("EmpcName"));
        logon_.bckAcc = row->flag(QStringLiteral("bCkAcc"));
        // The store list is read only for an operator without the all-stores flag; otherwise
        // sCkAcclst keeps whatever value it already had.
        if (!logon_.bckAcc) logon_.sCkAcclst = row->text(QStringLiteral("ckAcclst"));
        try {
            // A failure to record the last user is shown but does not undo the logon.
            AccountFile(accountFilePath_).setLastUser(account, user);
        } catch (const StoreroomError &e) {
            MsgErrBox(e.message());
        }
        return Outcome::LoggedOn;
    }

    wait.end();
    Msgbox(QStringLiteral("登录失败!请检查用户名及密码是否正确!"), QStringLiteral("系统信息"), MsgButtons::Ok, MsgIcon::Error);
    return checks_ >= maxChecks ? Outcome::EndProgram : Outcome::Refused;
}

bool LogonService::schemaReady(const QString &user)
{
    // Any StoreroomError from reading the version, checking the operator's right or running the
    // upgrade ends up in the catch below and returns false.
    try {
        const int version = SchemaUpgrade::versionOf(*db_);
        switch (SchemaUpgrade::stateOf(version)) {
        case SchemaUpgrade::State::Current: return true;
        case SchemaUpgrade::State::Newer:
            MsgErrBox(SchemaUpgrade::newerText(version));
            return false;
        case SchemaUpgrade::State::Older: break;
        }
        if (!AccountUpgrade::mayUpgrade(*db_, user)) {
            Msgbox(QStringLiteral("账套版本(%1)低于程序版本(%2),需要升级后才能使用。\n请让有系统设置权限的管理员登录升级账套。")
                       .arg(version).arg(SchemaUpgrade::currentVersion()),
                   QStringLiteral("系统信息"), MsgButtons::Ok, MsgIcon::Warning);
            return false;
        }
        // Declining the upgrade question returns false like a refusal, and the caller gives the
        // check back, so it does not count as a failed try.
        if (MsgYesnoBox(AccountUpgrade::question(version)) != MrYes) return false;
        ScopedWait wait(QStringLiteral("正在备份并升级账套..."));
        const AccountUpgrade::Result result = AccountUpgrade::run(*db_, connectedAccount_, user);
        wait.end();
        MsginfoBox(QStringLiteral("账套已升级到版本%1。升级前的备份: %2").arg(result.to).arg(result.backupFile));
        return true;
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("账套升级失败,账套没有改变:\r") + e.message());
        return false;
    }
}

} // namespace storeroom
