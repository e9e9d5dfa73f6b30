/*
 * Writes operation-log rows on the caller's connection, and empties the log while keeping one row
 * that records the clearing.
 */
#include "OperationLog.h"

#include "Interaction.h"

namespace storeroom {

void writeOperationLog(Database &db, const QString &user, const QString &text, int flag, const QString &className)
{
    // Operator, text and class are cut to 10, 200 and 50 characters; the module name is the
    // lowest-ModuleId case-insensitive match, or null when none matches.
    db.exec(QStringLiteral("insert into LogFile (Date, Operator, Descs, iFlag, ModuleClass, ModuleName) "
                           "values (?, ?, ?, ?, ?, (select MenuCName from ModuleList "
                           "where lower(ModuleName) = lower(?) order by ModuleId limit 1))"),
            {IInteraction::instance().now(), user.left(10), text.left(200), flag, className.left(50), className});
}

void clearOperationLog(Database &db, const QString &user, const QString &className)
{
    Transaction tx(db);
    db.exec(QStringLiteral("delete from LogFile"));
    writeOperationLog(db, user, QStringLiteral("删除日志文件!"), 4, className);
    tx.commit();
}

} // namespace storeroom
