// storeroom-account: creates account sets.
//   storeroom-account [--home DIR] create NAME [--demo] [--driver QPSQL --server HOST --database DB
//                     [--user U] [--password P|-]] [--admin-password P|-]
//   storeroom-account [--home DIR] ensure-demo
//   storeroom-account [--home DIR] backup NAME FILE [--overwrite]
//   storeroom-account [--home DIR] restore FILE NAME [--overwrite] [--driver QPSQL --server HOST --database DB
//                     [--user U] [--password P|-]]
//   storeroom-account [--home DIR] import-legacy NAME [--driver QODBC|QPSQL|QSQLITE] --server HOST --database DB
//                     [--user U] [--password P|-] [--analyse-codes]
//   storeroom-account [--home DIR] upgrade NAME
//   storeroom-account [--home DIR] version NAME
//   storeroom-account [--home DIR]            (dialog)
#include "AccountSets.h"
#include "AccountTool.h"
#include "AccountUpgrade.h"
#include "AppHome.h"
#include "ChineseLocale.h"
#include "CreateAccountDialog.h"
#include "Errors.h"
#include "Interaction.h"
#include "LegacyImport.h"
#include "OutsideDatabase.h"
#include "ProgramVersion.h"
#include "SchemaUpgrade.h"
#include "WidgetInteraction.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace storeroom;

namespace {

// Errors and usage go to standard error, converted to the local 8-bit encoding so a console shows
// the Chinese text.
void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// "-" reads the value from the first line of standard input, so a password
// need not appear in the process list.
QString secretValue(const QString &value)
{
    if (value != QLatin1String("-")) return value;
    std::string line;
    // Only one line is read, without its newline; at end of input the value is empty.
    std::getline(std::cin, line);
    return QString::fromLocal8Bit(line.c_str());
}

// Every runner returns usage() for malformed arguments, so exit status 2 always means bad usage.
int usage()
{
    printError(QStringLiteral(
        "用法:\n"
        "  storeroom-account [--home 目录] create 账套名称 [--demo] [--driver QPSQL --server 主机 --database 数据库 "
        "[--user 登录名] [--password 密码|-]] [--admin-password 密码|-]\n"
        "  storeroom-account [--home 目录] ensure-demo\n"
        "  storeroom-account [--home 目录] backup 账套名称 备份文件 [--overwrite]\n"
        "  storeroom-account [--home 目录] restore 备份文件 账套名称 [--overwrite] [--driver QPSQL --server 主机 "
        "--database 数据库 [--user 登录名] [--password 密码|-]]\n"
        "  storeroom-account [--home 目录] import-legacy 账套名称 [--driver QODBC|QPSQL|QSQLITE] --server 服务器 "
        "--database 旧系统数据库 [--user 登录名] [--password 密码|-] [--analyse-codes]\n"
        "  storeroom-account [--home 目录] upgrade 账套名称\n"
        "  storeroom-account [--home 目录] version 账套名称\n"
        "  storeroom-account [--home 目录]   (对话框)"));
    return 2;
}

// The options a command takes after its positional arguments: flags, plain
// values, and secrets ("-" reads the secret from standard input).
struct CommandOptions {
    // Each entry pairs an option name with where its result goes. Flags take no value; values and
    // secrets consume the next argument.
    std::vector<std::pair<const char *, bool *>> flags;
    std::vector<std::pair<const char *, QString *>> values;
    std::vector<std::pair<const char *, QString *>> secrets;
};

// Linear lookup by exact name; nullptr when the argument is not in this list.
template <class Target>
Target *named(const std::vector<std::pair<const char *, Target *>> &options, const QString &arg)
{
    for (const auto &[name, target] : options)
        if (arg == QLatin1String(name)) return target;
    return nullptr;
}

// Reads args[from..] into `options`; says what is wrong and returns false
// for an unknown option or a missing value.
bool readOptions(const QStringList &args, int from, const CommandOptions &options)
{
    for (int i = from; i < args.size(); ++i) {
        const QString &a = args[i];
        // Flags are checked first, then plain values, then secrets.
        if (bool *flag = named(options.flags, a)) {
            *flag = true;
            continue;
        }
        QString *value = named(options.values, a);
        // A name listed both as a value and as a secret is treated as a plain value.
        QString *secret = value ? nullptr : named(options.secrets, a);
        if (!value && !secret) {
            printError(QStringLiteral("未知的参数: ") + a);
            return false;
        }
        // An option in the last position has no value to take.
        if (i + 1 >= args.size()) {
            printError(QStringLiteral("参数 %1 缺少值").arg(a));
            return false;
        }
        // ++i consumes the value so it is not read as the next option. For example, with "create X
        // --server h --database d", i = 2 takes "h" at 3, and i = 4 takes "d" at 5. A repeated
        // option keeps its last value.
        if (value) *value = args[++i];
        else *secret = secretValue(args[++i]);
    }
    return true;
}

// Resolves a set name to its connection before any database is opened. The upgrade, version and
// import-legacy commands all use it.
ConnectionSettings accountConnection(const QString &name)
{
    AccountFile accounts;
    if (!accounts.contains(name)) throw Refusal(QStringLiteral("帐套[%1]不存在!").arg(name));
    const ConnectionSettings target = accounts.read(name).connection();
    // Like the client, never an empty database in place of a missing file.
    if (target.backend() == Backend::SQLite && !QFileInfo(target.database).isFile())
        throw Refusal(QStringLiteral("数据库文件[%1]不存在!").arg(target.database));
    return target;
}

// Progress and results go to standard output, unlike printError.
void printLine(const QString &text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
}

// Backs up an older set into Backup/ and brings it to the program's version.
int runUpgrade(const QStringList &args)
{
    if (args.size() != 2) return usage();
    // With true, openForTool upgrades while opening and prints its progress through printLine. The
    // version printed afterwards is the one the set has now.
    auto db = AccountUpgrade::openForTool(accountConnection(args[1]), args[1], true, printLine);
    printLine(QStringLiteral("账套[%1]版本: %2").arg(args[1]).arg(SchemaUpgrade::versionOf(*db)));
    return 0;
}

// The set's schema version, the program's, and whether an upgrade is due.
int runVersion(const QStringList &args)
{
    if (args.size() != 2) return usage();
    // Opened directly rather than through openForTool, so this command never backs up or upgrades.
    auto db = Database::open(accountConnection(args[1]));
    const int version = SchemaUpgrade::versionOf(*db);
    printLine(QStringLiteral("账套版本\t%1").arg(version));
    printLine(QStringLiteral("程序版本\t%1 (%2)").arg(SchemaUpgrade::currentVersion()).arg(programVersion()));
    // Current and Older both exit 0. Newer is not printed as a state but refused by throwing.
    switch (SchemaUpgrade::stateOf(version)) {
    case SchemaUpgrade::State::Current: printLine(QStringLiteral("状态\t已是最新")); return 0;
    case SchemaUpgrade::State::Older:
        printLine(QStringLiteral("状态\t需要升级: storeroom-account upgrade %1").arg(args[1]));
        for (const QString &change : SchemaUpgrade::pendingChanges(version)) printLine(QStringLiteral("\t") + change);
        return 0;
    case SchemaUpgrade::State::Newer: throw Refusal(SchemaUpgrade::newerText(version));
    }
    // Reached only for a State value outside the three cases.
    return 0;
}

int runCreate(const QStringList &args)
{
    // The name must come before any option, so "create --demo" is a usage error rather than a set
    // called "--demo".
    if (args.size() < 2 || args[1].startsWith(QLatin1String("--"))) return usage();
    NewAccountSet r;
    r.name = args[1];
    // The initializer lists follow CommandOptions: flags, then values, then secrets. --password
    // and --admin-password accept "-" to read from standard input.
    if (!readOptions(args, 2,
                     {{{"--demo", &r.demo}},
                      {{"--driver", &r.driver}, {"--server", &r.server}, {"--database", &r.database}, {"--user", &r.user}},
                      {{"--password", &r.password}, {"--admin-password", &r.adminPassword}}}))
        return usage();
    // Driver and database checks happen inside createAccountSet and arrive here as a thrown
    // StoreroomError.
    const QString where = createAccountSet(r);
    std::printf("%s\n", QStringLiteral("账套[%1]已建立: %2").arg(r.name, where).toLocal8Bit().constData());
    return 0;
}

int runBackup(const QStringList &args)
{
    // args[1] is the set and args[2] the backup file; only --overwrite may follow.
    if (args.size() < 3) return usage();
    bool overwrite = false;
    if (!readOptions(args, 3, {{{"--overwrite", &overwrite}}, {}, {}})) return usage();
    AccountSets::backup(AccountFile(), args[1], args[2], overwrite);
    std::printf("%s\n", QStringLiteral("账套[%1]已备份到: %2").arg(args[1], args[2]).toLocal8Bit().constData());
    return 0;
}

int runRestore(const QStringList &args)
{
    if (args.size() < 3) return usage();
    AccountSet target;
    // For restore the file comes first and the set name second, the reverse order of backup.
    target.name = args[2];
    bool overwrite = false;
    if (!readOptions(args, 3,
                     {{{"--overwrite", &overwrite}},
                      {{"--driver", &target.driver}, {"--server", &target.server}, {"--database", &target.dbName},
                       {"--user", &target.logonName}},
                      {{"--password", &target.password}}}))
        return usage();
    // Upper-casing lets "--driver qpsql" through. Only the two drivers an account set can use are
    // accepted, unlike import-legacy, which also takes QODBC.
    target.driver = target.driver.toUpper();
    if (target.driver != QLatin1String("QSQLITE") && target.driver != QLatin1String("QPSQL")) {
        printError(QStringLiteral("不支持的数据库驱动: ") + target.driver);
        return usage();
    }
    // Without a login name the server is reached by peer authentication.
    target.checkMode = target.logonName.isEmpty() ? 0 : 1;
    AccountFile file;
    QStringList notes;
    // notes collects remarks from the restore; they are printed to standard error before the
    // result line.
    const QString where = AccountSets::restore(file, args[1], target, overwrite, &notes);
    for (const QString &note : std::as_const(notes)) printError(note);
    std::printf("%s\n", QStringLiteral("账套[%1]已从备份恢复: %2").arg(target.name, where).toLocal8Bit().constData());
    return 0;
}

// Takes over the previous store-room system's data into an account set
// (all or nothing); prints the rows taken over per part.
int runImportLegacy(const QStringList &args)
{
    if (args.size() < 2 || args[1].startsWith(QLatin1String("--"))) return usage();
    OutsideConnection source;
    LegacyImportOptions options;
    if (!readOptions(args, 2,
                     {{{"--analyse-codes", &options.analyseStoreCodes}},
                      {{"--driver", &source.driver}, {"--server", &source.server}, {"--database", &source.database},
                       {"--user", &source.user}},
                      {{"--password", &source.password}}}))
        return usage();
    // Without --user the source connection uses integrated login.
    source.integratedLogin = source.user.isEmpty();
    // A non-empty result from missingValue is the reason the connection is incomplete, and it is
    // printed before the usage text.
    if (const QString missing = source.missingValue(); !missing.isEmpty()) {
        printError(missing);
        return usage();
    }
    // The target is resolved and both databases are opened before any row is read, so a missing
    // set or an unreachable source fails before importing.
    const ConnectionSettings target = accountConnection(args[1]);
    auto old = OutsideDatabase::open(source);
    auto db = Database::open(target);
    // The import writes only into a current schema. An older set is refused, and the upgrade
    // command line is passed in for the message.
    SchemaUpgrade::requireCurrent(SchemaUpgrade::versionOf(*db), QStringLiteral("storeroom-account upgrade %1").arg(args[1]));
    LegacyImportProgress progress;
    // Progress goes to standard error, so standard output holds only the per-step counts and the
    // final line.
    progress.stepStarted = [](LegacyStep step, int rows) {
        printError(QStringLiteral("正在导入%1,共%2行...").arg(legacyStepCaption(step)).arg(rows));
    };
    const LegacyImportCounts counts =
        LegacyImport(*db, [&old](const QString &sql) { return old->select(sql); }).run(options, progress);
    // One line per step, with its caption and row count, in step order from 0 to kLegacyStepCount
    // - 1.
    for (int step = 0; step < kLegacyStepCount; ++step)
        std::printf("%s\t%d\n", legacyStepCaption(LegacyStep(step)).toLocal8Bit().constData(), counts.rows[size_t(step)]);
    std::printf("%s\n", QStringLiteral("导入数据成功").toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Any argument other than --home and its value selects the command line; with none, the dialog
    // is shown. For example, "--home D" keeps dialog true, while "--home D version X" clears it.
    bool dialog = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The word after --home is skipped as its value, whatever it is.
        if (a == "--home") { ++i; continue; }
        if (a.rfind("--home=", 0) == 0) continue;
        dialog = false;
    }
    std::unique_ptr<QCoreApplication> app;
    if (dialog) {
        // QApplication is created only for the dialog; commands run on QCoreApplication and need
        // no display.
        app = std::make_unique<QApplication>(argc, argv);
        installChineseLocale(); // the dialog's standard buttons and file dialogs
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/storeroom.svg")));
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // applyArguments takes care of the --home options, and mid(1) drops the program name, so
    // args[0] is the command.
    const QStringList args = AppHome::applyArguments(QCoreApplication::arguments()).mid(1);

    try {
        if (dialog) {
            IInteraction::install(std::make_shared<WidgetInteraction>());
            CreateAccountDialog d;
            // Exits 0 when a set was created and 1 when the dialog was cancelled.
            return d.exec() == QDialog::Accepted ? 0 : 1;
        }
        if (args.first() == QLatin1String("create")) return runCreate(args);
        if (args.first() == QLatin1String("ensure-demo")) {
            // The result is ignored: finding a set already present is not an error.
            ensureDemoAccountSet();
            return 0;
        }
        if (args.first() == QLatin1String("backup")) return runBackup(args);
        if (args.first() == QLatin1String("restore")) return runRestore(args);
        if (args.first() == QLatin1String("import-legacy")) return runImportLegacy(args);
        if (args.first() == QLatin1String("upgrade")) return runUpgrade(args);
        if (args.first() == QLatin1String("version")) return runVersion(args);
        printError(QStringLiteral("未知的命令: ") + args.first());
        return usage();
    } catch (const StoreroomError &e) {
        const QString &command = args.first();
        // The prefix depends on the command. create and ensure-demo fall through to the creation
        // prefix, and every caught failure exits with status 1.
        const QString prefix = command == QLatin1String("backup")    ? QStringLiteral("备份账套失败: ")
                               : command == QLatin1String("restore") ? QStringLiteral("恢复账套失败: ")
                               : command == QLatin1String("import-legacy") ? QStringLiteral("导入数据失败,没有导入任何数据: ")
                               : command == QLatin1String("upgrade") ? QStringLiteral("升级账套失败,账套没有改变: ")
                               : command == QLatin1String("version") ? QStringLiteral("读取账套版本失败: ")
                                                                      : QStringLiteral("建立账套失败: ");
        printError(prefix + e.message());
        return 1;
    }
}
