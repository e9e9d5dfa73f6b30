/*
 * Applies the administrator's changes to operators, to their per-module right bits in UserPriv and
 * to their store-room access in Operator. Each changing method checks its input first, throwing
 * Refusal before any write where it can, then opens a Transaction, writes, adds a log row prefixed
 * by the screen name and commits, so a Refusal thrown inside the transaction always comes before
 * its commit. Operator codes are matched ignoring case everywhere. changeOwnPassword is a separate
 * free function for an operator's own password and logs under its own class.
 */
#include "OperatorRights.h"

#include "Interaction.h"
#include "OperationLog.h"
#include "OperatorPasswords.h"
#include "PasswordHash.h"

namespace storeroom {

namespace {
const QString kLogPrefix = QStringLiteral("模块名：[权限设置]");
} // namespace

OperatorRights::OperatorRights(Database &db, const QString &actingUser) : db_(db), actingUser_(actingUser) {}

const QString &OperatorRights::className()
{
    static const QString name = QStringLiteral("TFmOperatorEd");
    return name;
}

RowSet OperatorRights::operators()
{
    return db_.select(QStringLiteral("select o.Userid as EmpNo, e.EmpCName as EmpName, e.posid "
                                     "from Operator o join Employees e on lower(o.Userid) = lower(e.EmpNo) "
                                     "where coalesce(e.bSys, 0) = 0 order by o.Userid"));
}

bool OperatorRights::exists(const QString &code)
{
    return db_.selectOne(QStringLiteral("select 1 from Operator where lower(Userid) = lower(?)"), {code}).has_value();
}

void OperatorRights::log(const QString &text, int flag)
{
    writeOperationLog(db_, actingUser_, kLogPrefix + text, flag, className());
}

void OperatorRights::addOperator(const QString &code, const QString &password, const QString &confirm)
{
    // Leading and trailing spaces are dropped before every check, so " a01 " is checked and logged
    // as "a01".
    const QString id = code.trimmed();
    if (id.isEmpty()) throw Refusal(QStringLiteral("用户编号为空!"));
    // The employee lookup ignores case, and this row supplies the spelling that is stored as the
    // operator code.
    const auto employee = db_.selectOne(QStringLiteral("select EmpNo from Employees where lower(EmpNo) = lower(?)"), {id});
    if (!employee) throw Refusal(QStringLiteral("[%1]员工不存在,请在员工资料管理增加!").arg(id));
    if (password != confirm) throw Refusal(QStringLiteral("两次密码不相同!"));
    // The duplicate check also ignores case, so "A01" is refused when "a01" already exists.
    if (exists(id)) throw Refusal(id + QStringLiteral("用户已经存在!"));
    const QString hash = hashPassword(password);
    Transaction tx(db_);
    // The operator code is stored as the employee's code is spelt.
    db_.exec(QStringLiteral("insert into Operator (Userid, passwd, bCkAcc, ckAcclst, bWx, bGJ, bReadZw, Creater) "
                            "values (?, ?, 0, '', 0, 0, 0, ?)"),
             {employee->text(QStringLiteral("EmpNo")), hash, actingUser_.left(10)});
    // The log text uses the trimmed input as typed, which may differ in case from the stored code.
    log(QStringLiteral("新增操作员[%1]").arg(id), 2);
    tx.commit();
}

void OperatorRights::deleteOperator(const QString &code)
{
    // The acting user cannot delete himself, and the comparison ignores case.
    if (code.compare(actingUser_, Qt::CaseInsensitive) == 0)
        throw Refusal(QStringLiteral("当前用户正在使用中，不能删除!"));
    Transaction tx(db_);
    // UserPriv rows are deleted first; when no Operator row matches, the Refusal comes before
    // commit, so these deletions are not committed either.
    db_.exec(QStringLiteral("delete from UserPriv where lower(Userid) = lower(?)"), {code});
    if (db_.exec(QStringLiteral("delete from Operator where lower(Userid) = lower(?)"), {code}) == 0)
        throw Refusal(QStringLiteral("[%1]操作员不存在!").arg(code));
    log(QStringLiteral("删除操作员[%1]").arg(code), 4);
    tx.commit();
}

void OperatorRights::resetPassword(const QString &code, const QString &password)
{
    const QString hash = hashPassword(password);
    Transaction tx(db_);
    if (db_.exec(QStringLiteral("update Operator set passwd = ? where lower(Userid) = lower(?)"), {hash, code}) == 0)
        throw Refusal(QStringLiteral("[%1]操作员不存在!").arg(code));
    // clearPasswordToChoose runs inside the same transaction, so it commits only together with the
    // new hash and the log row.
    clearPasswordToChoose(db_, code);
    log(QStringLiteral("重设操作员[%1]的密码").arg(code), 3);
    tx.commit();
}

int OperatorRights::rights(const QString &code, int moduleId)
{
    // Without a UserPriv row the scalar is a null QVariant, and toInt turns that into 0.
    return db_.scalar(QStringLiteral("select PopeDom from UserPriv where lower(Userid) = lower(?) and ModuleId = ?"),
                      {code, moduleId}).toInt();
}

int OperatorRights::grant(const QString &code, const QMap<int, int> &bitsByModule)
{
    if (!exists(code)) throw Refusal(QStringLiteral("[%1]操作员不存在!").arg(code));
    Transaction tx(db_);
    int changed = 0;
    QStringList described;
    for (auto it = bitsByModule.cbegin(); it != bitsByModule.cend(); ++it) {
        const int moduleId = it.key();
        const int bits = it.value();
        const auto row = db_.selectOne(
            QStringLiteral("select PopeDom from UserPriv where lower(Userid) = lower(?) and ModuleId = ?"), {code, moduleId});
        // A module is skipped when nothing would change: the row already holds these bits, or
        // there is no row and the bits are 0. So {5: 0} with no row writes nothing, while {5: 0}
        // over a stored 3 updates the row to 0 and does not delete it.
        if (row ? row->integer(QStringLiteral("PopeDom")) == bits : bits == 0) continue;
        if (row)
            db_.exec(QStringLiteral("update UserPriv set PopeDom = ? where lower(Userid) = lower(?) and ModuleId = ?"),
                     {bits, code, moduleId});
        else
            db_.exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom, CreateTime) values (?, ?, ?, ?)"),
                     {code, moduleId, bits, IInteraction::instance().now()});
        ++changed;
        // Changes are listed as module=bits, for example "5=3,7=0". The log row is written only
        // when something changed, but the transaction commits either way.
        described << QStringLiteral("%1=%2").arg(moduleId).arg(bits);
    }
    if (changed > 0) log(QStringLiteral("授权[%1]:%2").arg(code, described.join(u',')), 3);
    tx.commit();
    return changed;
}

QString OperatorRights::storeList(const QStringList &codes)
{
    QString list;
    // Each code gets its own leading ';', so {"01","02"} gives ";01;02" and an empty list gives an
    // empty string.
    for (const QString &c : codes) list += u';' + c;
    return list;
}

void OperatorRights::setStoreRooms(const QString &code, bool all, const QStringList &storeCodes)
{
    // With all set, bCkAcc is 1 and the list is stored empty. Otherwise bCkAcc is 0, and an empty
    // list grants no store-room.
    const QString list = all ? QString() : storeList(storeCodes);
    Transaction tx(db_);
    if (db_.exec(QStringLiteral("update Operator set bCkAcc = ?, ckAcclst = ? where lower(Userid) = lower(?)"),
                 {all ? 1 : 0, list, code}) == 0)
        throw Refusal(QStringLiteral("[%1]操作员不存在!").arg(code));
    log(QStringLiteral("设置操作员[%1]的仓库权限:%2").arg(code, all ? QStringLiteral("所有仓库") : list), 3);
    tx.commit();
}

void OperatorRights::copyRights(const QString &from, const QString &to)
{
    if (from.isEmpty()) throw Refusal(QStringLiteral("请选择操作员!"));
    if (to.isEmpty()) throw Refusal(QStringLiteral("请选择被授权的操作员!"));
    // The same-operator check ignores case, like the existence checks that follow.
    if (from.compare(to, Qt::CaseInsensitive) == 0) throw Refusal(QStringLiteral("复制与授权不能是同一个操作员!"));
    if (!exists(from)) throw Refusal(QStringLiteral("[%1]操作员不存在!").arg(from));
    if (!exists(to)) throw Refusal(QStringLiteral("[%1]操作员不存在!").arg(to));
    Transaction tx(db_);
    // The target's rows are removed first, then only the source's non-zero rows are copied with
    // the current time; rights() reads a missing row as 0, so skipping zero rows changes no
    // result.
    db_.exec(QStringLiteral("delete from UserPriv where lower(Userid) = lower(?)"), {to});
    db_.exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom, CreateTime) "
                            "select ?, ModuleId, PopeDom, ? from UserPriv where lower(Userid) = lower(?) and PopeDom <> 0"),
             {to, IInteraction::instance().now(), from});
    log(QStringLiteral("复制操作员[%1]的权限给[%2]").arg(from, to), 2);
    tx.commit();
}

QString changeOwnPassword(Database &db, const QString &user, const QString &storedHash, const QString &oldPassword,
                          const QString &newPassword)
{
    if (user.isEmpty()) throw Refusal(QStringLiteral("取得用户ID失败!"));
    // The old password is checked against the hash the caller passes in, not against one read from
    // Operator.
    if (!passwordAccepted(storedHash, oldPassword)) throw Refusal(QStringLiteral("旧密码不对!"));
    const QString hash = hashPassword(newPassword);
    Transaction tx(db);
    if (db.exec(QStringLiteral("update Operator set passwd = ? where lower(Userid) = lower(?)"), {hash, user}) == 0)
        throw Refusal(QStringLiteral("[%1]操作员不存在!").arg(user));
    clearPasswordToChoose(db, user);
    // The row is logged under the fixed class "$CHANGEPASSWD", not the screen's class, with the
    // user himself as author.
    writeOperationLog(db, user, QStringLiteral("更新密码"), 3, QStringLiteral("$CHANGEPASSWD"));
    tx.commit();
    return hash;
}

} // namespace storeroom
