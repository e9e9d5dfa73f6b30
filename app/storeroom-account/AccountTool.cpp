/*
 * Turns a creation request into an AccountSet entry, checks its driver and its PostgreSQL fields,
 * and hands it to AccountSetBuilder::create with the demo and admin-password options. The set
 * becomes the default when the file held no set before or names no default yet.
 * ensureDemoAccountSet goes through the same path for an empty file.
 */
#include "AccountTool.h"

#include "Errors.h"


namespace storeroom {

QString createAccountSet(const NewAccountSet &request)
{
    AccountFile file;
    // Read before the builder runs, since afterwards the new set is in the list.
    const bool first = file.names(false).isEmpty();
    AccountSet set;
    set.name = request.name.trimmed();
    // An empty driver falls back to SQLite, and any other is upper-cased so "qpsql" is accepted.
    // The error still quotes the text as it was typed.
    set.driver = request.driver.isEmpty() ? QStringLiteral("QSQLITE") : request.driver.toUpper();
    if (set.driver != QLatin1String("QSQLITE") && set.driver != QLatin1String("QPSQL"))
        throw StoreroomError(QStringLiteral("数据库类型[%1]无效,只能是 QSQLITE 或 QPSQL").arg(request.driver));
    set.server = request.server;
    set.dbName = request.database;
    if (set.driver == QLatin1String("QPSQL")) {
        if (set.dbName.isEmpty()) throw StoreroomError(QStringLiteral("请输入数据库名称"));
        // Without a login name the server is reached by peer authentication.
        set.checkMode = request.user.isEmpty() ? 0 : 1;
        set.logonName = request.user;
        set.password = request.password;
    }
    set.showAcc = true;
    AccountSetBuilder::Options options;
    options.demo = request.demo;
    options.adminPassword = request.adminPassword;
    const QString where = AccountSetBuilder::create(file, set, options);
    if (first || file.defaultAccount().isEmpty()) AccountFile().setDefaultAccount(set.name);
    return where;
}

bool ensureDemoAccountSet()
{
    // Returns without creating when the file already lists a set, so repeated calls make the demo
    // set at most once.
    if (!AccountFile().names(false).isEmpty()) return false;
    NewAccountSet demo;
    demo.name = QStringLiteral("演示账套");
    demo.demo = true;
    createAccountSet(demo);
    return true;
}

} // namespace storeroom
