/*
 * Brings an open account set up to the program's schema version. run reads the stored version and
 * returns early unless the set is older. Otherwise it checks the operator's right and takes a
 * backup under a name no other file uses. SchemaUpgrade::upgrade then runs, with a callback that
 * writes the operation-log line. openForTool opens the database for a headless tool and either
 * requires it to be current or calls run with no user. backupPath builds the name from the app
 * home, the clock in IInteraction and the set name with unsafe characters replaced.
 */
#include "AccountUpgrade.h"

#include "AccountBackup.h"
#include "AppHome.h"
#include "Errors.h"
#include "Interaction.h"
#include "OperationLog.h"
#include "ProgramVersion.h"
#include "SchemaUpgrade.h"
#include "StockContext.h"

#include <QDir>
#include <QFile>

namespace storeroom {
namespace {

const QString kSettingsClass = QStringLiteral("TFmSetting");

QString safeFileName(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c == u'/' || c == u'\\' || c == u':' || c.isSpace() || c.unicode() < 32) c = u'_';
    return out;
}

// Two workstations may back up the same set in the same second: the later
// one takes the next free name instead of failing.
QString backupBeforeUpgrade(Database &db, const QString &accountName, int fromVersion)
{
    const QString first = AccountUpgrade::backupPath(accountName, fromVersion, db.backend());
    // The path is split at its last dot, so the second try for "Backup/Shop-v3-<time>.db" is
    // "Backup/Shop-v3-<time>-2.db".
    const QString stem = first.left(first.lastIndexOf(u'.'));
    const QString ext = first.mid(first.lastIndexOf(u'.'));
    for (int n = 1;; ++n) {
        const QString path = n == 1 ? first : QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(ext);
        if (QFile::exists(path)) continue;
        try {
            AccountBackup::backup(db.settings(), path);
            return path;
        } catch (const Refusal &) {
            // If the file now exists, another run created it in the meantime, so the loop moves on
            // to the next name. If it does not, the refusal has some other cause and is rethrown.
            // The hundredth attempt rethrows in either case.
            if (!QFile::exists(path) || n >= 100) throw;
        }
    }
}

} // namespace

bool AccountUpgrade::mayUpgrade(Database &db, const QString &user)
{
    try {
        // The right is checked on the TFmSetting class, and any Refusal from the check is reported
        // as "not allowed".
        StockGuard::requireRight(db, user, kSettingsClass, 0, QStringLiteral("升级账套"));
        return true;
    } catch (const Refusal &) {
        return false;
    }
}

QString AccountUpgrade::question(int fromVersion)
{
    return QStringLiteral("账套版本(%1)低于程序版本(%2),需要升级后才能使用。升级将做以下变动:\n%3\n\n"
                          "升级前会先把账套备份到应用目录的 Backup 文件夹。现在升级吗?")
        .arg(fromVersion).arg(SchemaUpgrade::currentVersion())
        .arg(SchemaUpgrade::pendingChanges(fromVersion).join(u'\n'));
}

QString AccountUpgrade::backupPath(const QString &accountName, int fromVersion, Backend backend)
{
    const QString dir = AppHome::file(QStringLiteral("Backup"));
    QDir().mkpath(dir);
    const QString stamp = IInteraction::instance().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString ext = backend == Backend::PostgreSQL ? QStringLiteral("dump") : QStringLiteral("db");
    return QStringLiteral("%1/%2-v%3-%4.%5").arg(dir, safeFileName(accountName)).arg(fromVersion).arg(stamp, ext);
}

AccountUpgrade::Result AccountUpgrade::run(Database &db, const QString &accountName, const QString &user)
{
    Result result;
    result.from = SchemaUpgrade::versionOf(db);
    result.to = SchemaUpgrade::currentVersion();
    // A set that is current or newer goes to requireCurrent with no upgrade hint. If that returns,
    // the result shows no change and an empty backup file.
    if (SchemaUpgrade::stateOf(result.from) != SchemaUpgrade::State::Older) {
        SchemaUpgrade::requireCurrent(result.from, {});
        result.to = result.from;
        return result;
    }
    // An empty user skips the right check.
    if (!user.isEmpty() && !mayUpgrade(db, user))
        throw Refusal(QStringLiteral("账套版本(%1)低于程序版本(%2),需要升级后才能使用。请让有系统设置权限的管理员登录升级账套")
                          .arg(result.from).arg(result.to));
    result.backupFile = backupBeforeUpgrade(db, accountName, result.from);
    const QString author = user.isEmpty() ? QStringLiteral("admin") : user;
    // The callback reads result.from before this assignment completes, so when upgrade invokes it,
    // the log names the version read above. dirName gives only the backup's file name.
    result.from = SchemaUpgrade::upgrade(db, [&] {
        writeOperationLog(db, author,
                          QStringLiteral("模块名：[系统设置]账套升级:版本%1→%2,程序%3,备份%4")
                              .arg(result.from).arg(result.to).arg(programVersion(), QDir(result.backupFile).dirName()),
                          3, kSettingsClass);
    });
    return result;
}

std::unique_ptr<Database> AccountUpgrade::openForTool(const ConnectionSettings &settings, const QString &accountName,
                                                     bool upgrade, const std::function<void(const QString &)> &say)
{
    auto db = Database::open(settings);
    const int version = SchemaUpgrade::versionOf(*db);
    // A set that is not older, or that the caller did not ask to upgrade, goes to requireCurrent
    // with the command that would upgrade it. The database is returned only if that call does not
    // throw.
    if (SchemaUpgrade::stateOf(version) != SchemaUpgrade::State::Older || !upgrade) {
        SchemaUpgrade::requireCurrent(version, QStringLiteral("storeroom-account upgrade %1").arg(accountName));
        return db;
    }
    say(QStringLiteral("正在备份并升级账套[%1]:\n%2").arg(accountName, SchemaUpgrade::pendingChanges(version).join(u'\n')));
    // run is called with no user, so the right check is skipped.
    const Result result = run(*db, accountName);
    say(QStringLiteral("账套[%1]已从版本%2升级到版本%3,升级前的备份: %4")
            .arg(accountName).arg(result.from).arg(result.to).arg(result.backupFile));
    return db;
}

} // namespace storeroom
