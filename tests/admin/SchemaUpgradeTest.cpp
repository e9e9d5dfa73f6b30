/*
 * Tests that a set made by the first shipped schema upgrades to the current one with every row
 * kept and its books still balanced. The set is copied from a fixture into an SQLite file or
 * loaded into a new PostgreSQL database with psql. Each test builds an OldSet, which creates the
 * copy, registers it in the account file and reopens it through the settings read back from that
 * file. The command-line tools run as child processes on the same home through startTool and
 * finish. The tests also cover refusal while the set is old or newer, upgrade at login, a child
 * killed mid-upgrade and two upgrades racing, each on every backend.
 */
#include "AccountFile.h"
#include "AccountUpgrade.h"
#include "AppHome.h"
#include "Errors.h"
#include "Interaction.h"
#include "LogonService.h"
#include "PasswordHash.h"
#include "SchemaUpgrade.h"
#include "ShellTestSupport.h"
#include "StockEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// The first shipped schema with the demo data, made once by the program as it
// was before sets carried a version: an SQLite file and a PostgreSQL plain dump.
const QString kFixtureDir = QStringLiteral(STOREROOM_UPGRADE_FIXTURES);

// Ten characters of a random UUID keep set names, files and databases apart across repeated or
// parallel runs; Id128 gives bare hex digits with no braces or dashes.
QString uniqueSuffix()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// Names are lowercased and sorted so that schema comparisons ignore the case and order in which a
// backend reports them.
QStringList lowerTables(Database &db)
{
    QStringList tables;
    for (const QString &t : db.tables()) tables << t.toLower();
    tables.sort();
    return tables;
}

QStringList lowerColumns(Database &db, const QString &table)
{
    QStringList columns;
    for (const QString &c : db.columns(table)) columns << c.toLower();
    columns.sort();
    return columns;
}

// A copy of the first shipped demo set, registered in "Account.sys".
class OldSet {
public:
    // Builds the old set on the chosen backend, registers it under a unique name and then takes
    // its connection settings back from the account file, so the tests connect exactly as the
    // tools do from the registered entry.
    explicit OldSet(Backend backend)
    {
        name_ = QStringLiteral("旧账套") + uniqueSuffix();
        AccountSet set;
        set.name = name_;
        set.showAcc = true;
        if (backend == Backend::SQLite) {
            settings_.database = QDir(temporaryHome()).filePath(QStringLiteral("old-%1.db").arg(uniqueSuffix()));
            EXPECT_TRUE(QFile::copy(kFixtureDir + QStringLiteral("/schema-v1-demo.db"), settings_.database));
            // The copy may carry the fixture's own mode, so it is made writable for the upgrade
            // that follows.
            QFile::setPermissions(settings_.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            set.dbName = settings_.database;
        } else {
            settings_ = postgresAdminSettings();
            // Lowercased because the create and drop statements use the name unquoted, and
            // PostgreSQL folds unquoted identifiers to lower case.
            settings_.database = QStringLiteral("old_") + uniqueSuffix().toLower();
            auto admin = Database::open(postgresAdminSettings());
            admin->exec(QStringLiteral("create database %1").arg(settings_.database));
            QProcess psql;
            // psql takes the server, port and user from the environment, and the port and user are
            // set only when the admin settings give them.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGHOST"), settings_.host);
            if (settings_.port > 0) env.insert(QStringLiteral("PGPORT"), QString::number(settings_.port));
            if (!settings_.user.isEmpty()) env.insert(QStringLiteral("PGUSER"), settings_.user);
            psql.setProcessEnvironment(env);
            // -X skips any psqlrc and -q quiets output; ON_ERROR_STOP=1 makes the first failing
            // statement end psql with a non-zero exit code, which the check below reports together
            // with stderr.
            psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), settings_.database,
                                                QStringLiteral("-f"), kFixtureDir + QStringLiteral("/schema-v1-demo.sql")});
            EXPECT_TRUE(psql.waitForFinished(120000));
            EXPECT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();
            set.driver = settings_.driver;
            set.dbName = settings_.database;
            // The server is written as host:port only when a positive port is set; otherwise it is
            // the bare host.
            set.server = settings_.port > 0 ? QStringLiteral("%1:%2").arg(settings_.host).arg(settings_.port) : settings_.host;
            set.logonName = settings_.user;
        }
        AccountFile().write(set);
        settings_ = AccountFile().read(name_).connection();
    }
    // Only PostgreSQL sets need dropping, since the SQLite copy sits in the temporary home. "with
    // (force)" ends sessions still attached, such as those of a killed child. Errors are swallowed
    // so the destructor never throws.
    ~OldSet()
    {
        if (settings_.backend() != Backend::PostgreSQL) return;
        try {
            Database::open(postgresAdminSettings())->exec(QStringLiteral("drop database if exists %1 with (force)").arg(settings_.database));
        } catch (...) {
        }
    }
    const QString &name() const { return name_; }
    const ConnectionSettings &settings() const { return settings_; }
    std::unique_ptr<Database> open() const { return Database::open(settings_); }

private:
    QString name_;
    ConnectionSettings settings_;
};

// status stays -1 when the process did not exit normally (see finish).
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

// Each tool gets --home with the test's app home ahead of its own arguments, so it reads the same
// Account.sys. The process is started but not awaited; the caller must hand it to finish, which
// deletes it.
QProcess *startTool(const QString &program, const QStringList &args)
{
    auto *p = new QProcess;
    p->setProgram(program);
    p->setArguments(QStringList{QStringLiteral("--home"), AppHome::path()} + args);
    p->start();
    return p;
}

// Takes ownership, waits up to three minutes, and reports the exit code only for a normal exit,
// otherwise -1. Both output streams are read only once the process has ended.
ToolRun finish(QProcess *p)
{
    std::unique_ptr<QProcess> owned(p);
    EXPECT_TRUE(p->waitForFinished(180000));
    return {p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1, QString::fromLocal8Bit(p->readAllStandardOutput()),
            QString::fromLocal8Bit(p->readAllStandardError())};
}

// Runs the account tool to completion with the given arguments.
ToolRun account(const QStringList &args)
{
    return finish(startTool(QStringLiteral(STOREROOM_ACCOUNT_PATH), args));
}

class SchemaUpgradeTest : public BackendTest {};

} // namespace

TEST_P(SchemaUpgradeTest, FirstShippedSetComesAlongWhole)
{
    OldSet old(backend());
    auto db = old.open();
    // The fixture is expected to report version 1 before anything is run.
    ASSERT_EQ(SchemaUpgrade::versionOf(*db), 1);
    // Every step tells the administrator what it changes, in his language.
    for (const QString &change : SchemaUpgrade::pendingChanges(1)) EXPECT_FALSE(change.contains(QStringLiteral("内部调整"))) << change.toStdString();
    // Every old table's rows are taken before the upgrade, so each can be compared with its state
    // after it.
    const QStringList oldTables = lowerTables(*db);
    QMap<QString, QStringList> before = tableRows(*db, oldTables);

    // The in-process upgrade runs as admin and returns the versions it went between and the backup
    // it made.
    const AccountUpgrade::Result result = AccountUpgrade::run(*db, old.name(), QStringLiteral("admin"));
    EXPECT_EQ(result.from, 1);
    EXPECT_EQ(result.to, SchemaUpgrade::currentVersion());
    EXPECT_EQ(SchemaUpgrade::versionOf(*db), SchemaUpgrade::currentVersion());
    ASSERT_TRUE(QFile::exists(result.backupFile));
    EXPECT_TRUE(result.backupFile.startsWith(AppHome::file(QStringLiteral("Backup"))));
    EXPECT_EQ(db->scalar(QStringLiteral("select ProgramVersion from SchemaVersion")).toString(), QStringLiteral("1.0.0"));

    // The shape of a set made today.
    TestDb fresh(backend(), TestDb::Content::Empty);
    // The upgraded set must have the same tables, and each table the same columns, as an empty set
    // made today.
    EXPECT_EQ(lowerTables(*db), lowerTables(fresh.db()));
    for (const QString &table : lowerTables(fresh.db()))
        EXPECT_EQ(lowerColumns(*db, table), lowerColumns(fresh.db(), table)) << table.toStdString();

    // Every row kept; the old version marker and the log line are the only changes.
    QMap<QString, QStringList> after = tableRows(*db, oldTables);
    // The old version marker lives as a SchemaVersion row of dbinfo; it is dropped from the
    // snapshot taken before, so the comparison expects the upgrade to have removed it.
    before[QStringLiteral("dbinfo")].removeIf([](const QString &l) { return l.startsWith(QLatin1String("SchemaVersion\t")); });
    after.remove(QStringLiteral("sqlite_sequence")); // counts the log line
    const QStringList logLines = after.take(QStringLiteral("logfile"));
    const QStringList oldLog = before.take(QStringLiteral("logfile"));
    // Removing sqlite_sequence does nothing on PostgreSQL, where the table does not exist.
    before.remove(QStringLiteral("sqlite_sequence"));
    // Only tables present before are compared; tables the upgrade added are covered by the schema
    // comparison above.
    for (const QString &table : before.keys()) EXPECT_EQ(after.value(table), before.value(table)) << table.toStdString();
    EXPECT_EQ(logLines.size(), oldLog.size() + 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from LogFile where Descs like '%账套升级%'")).toInt(), 1);

    // The books still balance, and the demo's waiting bills still audit.
    StockEngine engine(*db);
    engine.setOperator(QStringLiteral("admin"));
    EXPECT_EQ(engine.invariantViolations(), QStringList());
    // bTrans = 0 picks the bills not yet audited; the assert keeps the audit loop from passing on
    // an empty set.
    const RowSet waiting = db->select(QStringLiteral("select BillNo from StockOut where bTrans = 0 order by BillNo"));
    ASSERT_FALSE(waiting.isEmpty());
    for (const Row &bill : waiting) engine.auditStockOutBill(bill.text(QStringLiteral("BillNo")), QStringLiteral("admin"));
    EXPECT_EQ(engine.invariantViolations(), QStringList());

    // Opening it again finds nothing to do and makes no second backup.
    EXPECT_TRUE(AccountUpgrade::run(*db, old.name(), QStringLiteral("admin")).backupFile.isEmpty());
}

TEST_P(SchemaUpgradeTest, DemoBillOfAnUpgradedSetPrints)
{
    OldSet old(backend());
    const QString pdf = QDir(temporaryHome()).filePath(QStringLiteral("upgraded-%1.pdf").arg(uniqueSuffix()));
    // A bill with bTrans = 1 is one already audited in the demo data.
    const QString bill = old.open()->scalar(QStringLiteral("select min(BillNo) from StockIn where bTrans = 1")).toString();
    ASSERT_FALSE(bill.isEmpty());
    const QStringList print{QStringLiteral("--account"), old.name(), QStringLiteral("print"), QStringLiteral("StockIn"), bill,
                            QStringLiteral("--pdf"), pdf};
    // Refused while old, printed once upgraded.
    ToolRun refused = finish(startTool(QStringLiteral(STOREROOM_ADMIN_PATH), print));
    // On the old set the tool exits with 1, and its error says the set's version is lower than the
    // program's.
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("低于程序版本"))) << refused.err.toStdString();
    EXPECT_EQ(account({QStringLiteral("upgrade"), old.name()}).status, 0);
    ToolRun printed = finish(startTool(QStringLiteral(STOREROOM_ADMIN_PATH), print));
    EXPECT_EQ(printed.status, 0) << printed.err.toStdString();
    // A non-empty PDF shows the print really ran after the upgrade.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_P(SchemaUpgradeTest, HeadlessToolsRefuseAnOldSetUnlessToldToUpgrade)
{
    OldSet old(backend());
    const QStringList check{QStringLiteral("--account"), old.name(), QStringLiteral("--operator"), QStringLiteral("admin"),
                            QStringLiteral("Proc_CheckStock")};
    ToolRun refused = finish(startTool(QStringLiteral(STOREROOM_ADMIN_PATH), check));
    EXPECT_EQ(refused.status, 1);
    // The refusal names the command that upgrades, and the check below shows it left the set at
    // version 1.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("storeroom-account upgrade"))) << refused.err.toStdString();
    EXPECT_EQ(SchemaUpgrade::versionOf(*old.open()), 1);

    // The version command succeeds on an old set and reports that an upgrade is needed.
    ToolRun version = account({QStringLiteral("version"), old.name()});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.contains(QStringLiteral("需要升级"))) << version.out.toStdString();

    // --upgrade goes ahead of the other arguments and lets the same check run after upgrading.
    ToolRun upgraded = finish(startTool(QStringLiteral(STOREROOM_ADMIN_PATH), QStringList{QStringLiteral("--upgrade")} + check));
    EXPECT_EQ(upgraded.status, 0) << upgraded.err.toStdString();
    EXPECT_EQ(SchemaUpgrade::versionOf(*old.open()), SchemaUpgrade::currentVersion());
    // After the upgrade the version command reports the set as current.
    EXPECT_TRUE(account({QStringLiteral("version"), old.name()}).out.contains(QStringLiteral("已是最新")));
}

TEST_P(SchemaUpgradeTest, NewerSetIsRefusedAndUntouched)
{
    // A set made at the current schema gets a SchemaVersion row for version 99, so it is newer
    // than the program.
    TestDb t(backend());
    t->exec(QStringLiteral("insert into SchemaVersion (Version, ProgramVersion, Applied) values (99, '9.0.0', ?)"),
            {QDateTime::currentDateTime()});
    const QString name = registerAccountSet(t);
    const auto before = tableRows(t.db(), lowerTables(t.db()));
    // The same message is expected from the in-process upgrade, from both account commands and
    // from logon; it carries both versions.
    const QString expected = QStringLiteral("账套版本(99)高于程序版本(%1),请升级程序").arg(SchemaUpgrade::currentVersion());

    EXPECT_THROW(AccountUpgrade::run(t.db(), name, QStringLiteral("admin")), Refusal);
    // Both upgrade and version exit with 1 on a newer set.
    for (const QStringList &args : {QStringList{QStringLiteral("upgrade"), name}, QStringList{QStringLiteral("version"), name}}) {
        ToolRun run = account(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(expected)) << run.err.toStdString();
    }
    // Logon shows its refusal through the scripted interaction, which records the text.
    ScopedScriptedInteraction scripted;
    LogonInfo logon;
    LogonService service(logon);
    EXPECT_NE(service.logon(name, QStringLiteral("admin"), QString()), LogonService::Outcome::LoggedOn);
    ASSERT_FALSE(scripted->messages.isEmpty());
    EXPECT_EQ(scripted->messages.last().text, expected);
    // A new connection reads the tables back, and every row must match the snapshot, so nothing
    // was written.
    EXPECT_EQ(tableRows(*t.connect(), lowerTables(t.db())), before);
}

TEST_P(SchemaUpgradeTest, LoginUpgradesForTheAdministratorOnly)
{
    OldSet old(backend());
    {
        auto db = old.open();
        // Adds a clerk c9 with password pw who may log on to the set but is not the administrator.
        db->exec(QStringLiteral("insert into Employees (EmpNo, EmpCName, DeptId) values ('c9', '王五', '00')"));
        db->exec(QStringLiteral("insert into Operator (Userid, passwd, bCkAcc) values ('c9', ?, 1)"), {hashPassword(QStringLiteral("pw"))});
    }
    ScopedScriptedInteraction scripted;
    LogonInfo logon;
    LogonService service(logon);
    // A clerk is told to ask an administrator; nothing changes.
    EXPECT_NE(service.logon(old.name(), QStringLiteral("c9"), QStringLiteral("pw")), LogonService::Outcome::LoggedOn);
    EXPECT_TRUE(scripted->messages.last().text.contains(QStringLiteral("请让有系统设置权限的管理员登录升级账套")));
    EXPECT_EQ(SchemaUpgrade::versionOf(*old.open()), 1);
    // The administrator who declines is not logged on either.
    scripted->answers << MrNo;
    EXPECT_NE(service.logon(old.name(), QStringLiteral("admin"), QString()), LogonService::Outcome::LoggedOn);
    EXPECT_EQ(SchemaUpgrade::versionOf(*old.open()), 1);
    // Agreeing backs up, upgrades and logs on.
    scripted->answers << MrYes;
    // With MrYes the same logon goes through and the set reaches the current version.
    EXPECT_EQ(service.logon(old.name(), QStringLiteral("admin"), QString()), LogonService::Outcome::LoggedOn);
    EXPECT_EQ(SchemaUpgrade::versionOf(*old.open()), SchemaUpgrade::currentVersion());
    EXPECT_TRUE(scripted->messages.last().text.contains(QStringLiteral("账套已升级")));
    // No count of failed checks came from the refusals above.
    EXPECT_EQ(service.logon(old.name(), QStringLiteral("c9"), QStringLiteral("pw")), LogonService::Outcome::LoggedOn);
}

// A child upgrading the set is killed at random points, and once while its
// steps run: the set is at its old version and unchanged, or upgraded whole.
TEST_P(SchemaUpgradeTest, KilledUpgradeLeavesTheOldSetOrTheNewOne)
{
    OldSet old(backend());
    const QStringList oldTables = lowerTables(*old.open());
    const auto before = tableRows(*old.open(), oldTables);
    // First one stalled run, then six runs killed after a random 50 to 1499 ms; bounded excludes
    // its upper limit.
    QStringList delays{QStringLiteral("stalled")};
    for (int i = 0; i < 6; ++i) delays << QString::number(QRandomGenerator::global()->bounded(50, 1500));
    for (const QString &delay : delays) {
        // Labels any failure in this pass with its delay.
        SCOPED_TRACE(delay.toStdString());
        auto *child = new QProcess;
        child->setProgram(QStringLiteral(STOREROOM_ACCOUNT_PATH));
        child->setArguments({QStringLiteral("--home"), AppHome::path(), QStringLiteral("upgrade"), old.name()});
        if (delay == QLatin1String("stalled")) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The pause makes the child wait a minute inside its transaction, so the kill lands
            // while the changes are uncommitted.
            env.insert(QStringLiteral("STOREROOM_UPGRADE_STEP_PAUSE_MS"), QStringLiteral("60000"));
            child->setProcessEnvironment(env);
        }
        child->start();
        ASSERT_TRUE(child->waitForStarted());
        if (delay == QLatin1String("stalled")) {
            // Its steps have run when it says so on stderr; it then waits inside the transaction.
            QElapsedTimer waited;
            waited.start();
            QByteArray said;
            // Collects stderr in 200 ms waits until the marker shows or two minutes pass.
            while (!said.contains("STEPS DONE") && waited.elapsed() < 120000) {
                child->waitForReadyRead(200);
                said += child->readAllStandardError();
            }
            ASSERT_TRUE(said.contains("STEPS DONE")) << said.toStdString();
        } else {
            // The delay serves as the timeout, so the child is killed after that many milliseconds
            // unless it has finished sooner.
            child->waitForFinished(delay.toInt());
        }
        child->kill();
        // Waits for the killed child to be reaped before the set is opened again.
        child->waitForFinished();
        delete child;
        // A killed PostgreSQL client's session may linger a moment; its lock ends with it.
        auto db = old.open();
        const int version = SchemaUpgrade::versionOf(*db);
        // Version 1 means the upgrade rolled back: every row matches the snapshot and no
        // SchemaVersion table exists.
        if (version == 1) {
            EXPECT_EQ(tableRows(*db, oldTables), before);
            EXPECT_FALSE(db->hasTable(QStringLiteral("SchemaVersion")));
        } else {
            EXPECT_EQ(version, SchemaUpgrade::currentVersion());
            EXPECT_TRUE(db->hasTable(QStringLiteral("SchemaVersion")));
            break; // the rest would find nothing to do
        }
    }
    // Runs a final upgrade in-process: it completes the set if every kill left it old, and does
    // nothing otherwise. A single SchemaVersion row shows no pass wrote its version twice.
    auto db = old.open();
    AccountUpgrade::run(*db, old.name(), QStringLiteral("admin"));
    EXPECT_EQ(SchemaUpgrade::versionOf(*db), SchemaUpgrade::currentVersion());
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from SchemaVersion")).toInt(), 1);
}

// Two workstations open the old set at once: one upgrades, the other waits
// for it and finds nothing left to do; neither fails.
TEST_P(SchemaUpgradeTest, TwoWorkstationsUpgradingAtOnceUpgradeOnce)
{
    OldSet old(backend());
    // Both children start before either is awaited, so their upgrades overlap.
    QProcess *a = startTool(QStringLiteral(STOREROOM_ACCOUNT_PATH), {QStringLiteral("upgrade"), old.name()});
    QProcess *b = startTool(QStringLiteral(STOREROOM_ACCOUNT_PATH), {QStringLiteral("upgrade"), old.name()});
    const ToolRun ra = finish(a);
    const ToolRun rb = finish(b);
    EXPECT_EQ(ra.status, 0) << ra.err.toStdString();
    EXPECT_EQ(rb.status, 0) << rb.err.toStdString();
    auto db = old.open();
    EXPECT_EQ(SchemaUpgrade::versionOf(*db), SchemaUpgrade::currentVersion());
    // One version row and one upgrade log line show the upgrade happened once.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from SchemaVersion")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from LogFile where Descs like '%账套升级%'")).toInt(), 1);
}

STOREROOM_ALL_BACKENDS(SchemaUpgradeTest);
