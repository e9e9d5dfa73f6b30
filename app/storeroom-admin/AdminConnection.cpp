/*
 * Resolves the target of the storeroom-admin tool: a named entry of Account.sys in the app home,
 * or a bare SQLite file. It opens that target through AccountUpgrade::openForTool, with progress
 * written to a text stream. runWithExitStatus wraps each command, turning thrown errors into
 * messages and exit statuses, and databaseMessage explains the driver errors it catches.
 */
#include "AdminConnection.h"

#include "AccountFile.h"
#include "AccountUpgrade.h"
#include "AppHome.h"
#include "Errors.h"

#include <QFileInfo>
#include <QTextStream>

namespace storeroom {

ConnectionSettings adminConnection(const QString &account, const QString &file)
{
    ConnectionSettings settings;
    // --db wins over an account name and supplies only the database path; the other settings stay
    // at their defaults.
    if (!file.isEmpty()) {
        settings.database = file;
    } else {
        AccountFile accounts(AppHome::file(QStringLiteral("Account.sys")));
        if (!accounts.contains(account)) throw Refusal(QStringLiteral("帐套[%1]不存在!").arg(account));
        settings = accounts.read(account).connection();
    }
    if (settings.backend() == Backend::SQLite) {
        const QFileInfo info(settings.database);
        // An empty or blank path, a path that does not exist and a directory are all refused
        // before anything opens the file.
        if (settings.database.trimmed().isEmpty() || !info.exists() || !info.isFile())
            throw Refusal(QStringLiteral("数据库文件[%1]不存在!").arg(settings.database));
    }
    return settings;
}

std::unique_ptr<Database> openAdminAccount(const QString &account, const QString &file, bool upgrade, QTextStream &err)
{
    // For --db the display name is the file name without its last suffix: "/x/shop.main.db" gives
    // "shop.main".
    const QString name = account.isEmpty() ? QFileInfo(file).completeBaseName() : account;
    // Each progress text is flushed at once, so it appears while a long upgrade is still running.
    return AccountUpgrade::openForTool(adminConnection(account, file), name, upgrade, [&err](const QString &text) {
        err << text << "\n";
        err.flush();
    });
}

// The driver's own text stays after a Chinese explanation.
QString databaseMessage(const QString &driverText)
{
    // The connection layer already explains some failures in Chinese.
    const QString trimmed = driverText.trimmed();
    // A first character at U+2E80 or above, the start of the CJK radicals block, is taken as
    // Chinese text and returned unchanged.
    if (!trimmed.isEmpty() && trimmed.front().unicode() >= 0x2E80) return trimmed;
    const QString lower = driverText.toLower();
    QString what = QStringLiteral("数据库操作失败");
    // The checks run in order, so the first matching keyword picks the explanation. For example,
    // "database is locked, connection busy" gets the busy text, not the connection one.
    if (lower.contains(QLatin1String("readonly")) || lower.contains(QLatin1String("read-only")))
        what = QStringLiteral("数据库是只读的,不能写入");
    else if (lower.contains(QLatin1String("disk is full")) || lower.contains(QLatin1String("no space")))
        what = QStringLiteral("磁盘已满,数据没有保存");
    else if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
        what = QStringLiteral("数据库正被其他程序占用");
    else if (lower.contains(QLatin1String("not a database")) || lower.contains(QLatin1String("malformed")))
        what = QStringLiteral("数据库文件已损坏或不是帐套数据库");
    else if (lower.contains(QLatin1String("connect")) || lower.contains(QLatin1String("connection")))
        what = QStringLiteral("无法连接数据库");
    return QStringLiteral("%1: %2").arg(what, driverText.trimmed());
}

// Handlers are tried in order, so Refusal and DbError must stay ahead of StoreroomError if they
// derive from it.
int runWithExitStatus(QTextStream &err, const std::function<int()> &command)
{
    try {
        // When nothing is thrown, the command's own return value passes through unchanged.
        return command();
    } catch (const Refusal &e) {
        err << e.message() << "\n";
        return 1;
    } catch (const DbError &e) {
        err << databaseMessage(e.message()) << "\n";
        return 3;
    } catch (const StoreroomError &e) {
        err << e.message() << "\n";
        return 3;
    }
}

} // namespace storeroom
