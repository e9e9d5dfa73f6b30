/*
 * Covers the link to an outside database: building the ODBC string and checking settings, the SQL
 * Server spellings of the dialect helpers, failures on open, the catalogue and bound values on a
 * live outside database, and storing the link settings in the account set. Plain tests need no
 * database. The parameterised ones run on each backend, with the outside database from
 * OutsideFixture and the account set from TestDb.
 */
#include "OutsideFixture.h"
#include "PosInterface.h"
#include "Scrambler.h"
#include "TestDb.h"

#include <QFileInfo>
#include <QSqlDatabase>

using namespace storeroom;
using namespace storeroom::test;

namespace {

TEST(OutsideConnectionTest, OdbcStringNeedsNoDsnAndKeepsValuesWhole)
{
    const struct {
        const char *name;
        // Fields in order: driver, server, database, user, password, integrated login.
        OutsideConnection c;
        const char *expected;
    } cases[] = {
        {"plain host", {"", "pos-server", "rsdb", "sa", "secret", false},
         "DRIVER={FreeTDS};SERVER={pos-server};DATABASE={rsdb};UID={sa};PWD={secret};ClientCharset=UTF-8"},
        {"SQL Server's host,port", {"QODBC", "10.0.0.5,1533", "rsdb", "sa", "x", false},
         "DRIVER={FreeTDS};SERVER={10.0.0.5};PORT=1533;DATABASE={rsdb};UID={sa};PWD={x};ClientCharset=UTF-8"},
        {"host:port", {"qodbc", "pos:1433", "rsdb", "sa", "x", false},
         "DRIVER={FreeTDS};SERVER={pos};PORT=1433;DATABASE={rsdb};UID={sa};PWD={x};ClientCharset=UTF-8"},
        {"named instance kept", {"QODBC", "pos\\SQLEXPRESS", "rsdb", "sa", "x", false},
         "DRIVER={FreeTDS};SERVER={pos\\SQLEXPRESS};DATABASE={rsdb};UID={sa};PWD={x};ClientCharset=UTF-8"},
        {"password cannot add attributes", {"QODBC", "pos", "rsdb", "sa", "a;DATABASE=master}x", false},
         "DRIVER={FreeTDS};SERVER={pos};DATABASE={rsdb};UID={sa};PWD={a;DATABASE=master}}x};ClientCharset=UTF-8"},
        {"integrated login has no user", {"QODBC", "pos", "rsdb", "sa", "x", true},
         "DRIVER={FreeTDS};SERVER={pos};DATABASE={rsdb};Trusted_Connection=Yes;ClientCharset=UTF-8"},
    };
    // An empty or lower-case driver still reads as SQL Server, so every case builds the FreeTDS
    // string; "host,port" and "host:port" both split into SERVER and PORT, and a backslash
    // instance stays in SERVER.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.c.dialect(), OutsideDialect::SqlServer);
        // Every value is wrapped in braces with any closing brace doubled, so
        // "a;DATABASE=master}x" stays one password; integrated login drops UID and PWD for
        // Trusted_Connection.
        EXPECT_EQ(c.c.odbcConnectionString(), QString::fromUtf8(c.expected));
        // The description must not carry the password.
        EXPECT_FALSE(c.c.describe().contains(QStringLiteral("secret")));
    }
}

TEST(OutsideConnectionTest, MissingValuesAreNamedInChinese)
{
    const struct {
        OutsideConnection c;
        const char *message;
    } cases[] = {
        {{"QODBC", "", "rsdb", "sa", "", false}, "SQL SERVER服务器不能为空!"},
        {{"QODBC", "pos", "", "sa", "", false}, "数据库名不能为空"},
        {{"QODBC", "pos", "rsdb", "", "", false}, "登录用户名不能为空"},
        {{"QODBC", "pos", "rsdb", "", "", true}, ""},
        {{"QPSQL", "", "rsdb", "", "", true}, ""},
        {{"QSQLITE", "", "", "", "", false}, "数据库文件不能为空!"},
        {{"QMYSQL", "pos", "rsdb", "sa", "", false}, "数据库驱动[QMYSQL]不支持,请选择 QODBC、QPSQL 或 QSQLITE!"},
    };
    // Fields are checked in the order server, database, user; integrated login waives the user,
    // SQLite needs only its file, a driver outside the three named is refused, and an empty
    // message means nothing is missing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.c.missingValue(), QString::fromUtf8(c.message));
    }
}

TEST(OutsideConnectionTest, SqlServerSpellingOfTheDialectHelpers)
{
    EXPECT_EQ(OutsideDatabase::currentTime(OutsideDialect::SqlServer), QStringLiteral("getdate()"));
    // firstRowOnly puts "select top 1" before the column list and appends the from clause
    // unchanged.
    EXPECT_EQ(OutsideDatabase::firstRowOnly(OutsideDialect::SqlServer, QStringLiteral("cod"), QStringLiteral("from rs_menus order by cod")),
              QStringLiteral("select top 1 cod from rs_menus order by cod"));
    EXPECT_EQ(OutsideDatabase::columnType(OutsideDialect::SqlServer, OutsideColumnType::Flag), QStringLiteral("bit"));
}

// The driver is installed and registered by scripts/install-deps; with no
// SQL Server here, reaching a closed port must fail as a connection failure,
// not as a missing driver.
TEST(OutsideConnectionTest, OdbcDriverIsInstalledAndRegistered)
{
    // A missing driver fails when CI is "true" and is skipped elsewhere.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << "QODBC driver missing";
        GTEST_SKIP() << "QODBC driver missing (run scripts/install-deps)";
    }
    try {
        // Port 1 on the local host is closed, so open must throw.
        OutsideDatabase::open({QStringLiteral("QODBC"), QStringLiteral("127.0.0.1,1"), QStringLiteral("rsdb"),
                               QStringLiteral("sa"), QStringLiteral("pw"), false});
        FAIL() << "connected to a closed port";
    } catch (const DbError &e) {
        // The message must not read like a missing driver or library, and must not carry the
        // password "pw".
        EXPECT_FALSE(e.message().contains(QStringLiteral("不可用"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("Can't open lib"), Qt::CaseInsensitive)) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("not found"), Qt::CaseInsensitive)) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("pw")));
        // The refusal comes from FreeTDS itself, so the driver was found by name.
        EXPECT_TRUE(e.message().contains(QStringLiteral("FreeTDS"))) << e.message().toStdString();
    }
}

TEST(OutsideConnectionTest, MissingSqliteFileIsRefusedAndNotCreated)
{
    const QString path = temporaryHome() + QStringLiteral("/no-such-pos.db");
    // Opening a missing SQLite file throws, and the path is still absent afterwards, so open
    // creates no file.
    EXPECT_THROW(OutsideDatabase::open({QStringLiteral("QSQLITE"), {}, path, {}, {}, false}), DbError);
    EXPECT_FALSE(QFileInfo::exists(path));
}

class OutsideDatabaseTest : public BackendTest {};

TEST_P(OutsideDatabaseTest, CatalogueAddsColumnsOnceAndValuesAreBound)
{
    OutsideFixture pos(backend());
    OutsideDatabase &db = pos.db();
    db.exec(QStringLiteral("create table rs_depart (deptid varchar(10), deptname varchar(30))"));
    // Table names match regardless of case, and an unknown table gives an empty list, not an
    // error.
    EXPECT_EQ(db.columns(QStringLiteral("RS_DEPART")), (QStringList{QStringLiteral("deptid"), QStringLiteral("deptname")}));
    EXPECT_TRUE(db.columns(QStringLiteral("no_table")).isEmpty());

    const QString flag = QStringLiteral("%1 not null default 0").arg(db.columnType(OutsideColumnType::Flag));
    // addColumnIfMissing returns true only when it adds; the same name in upper case is found and
    // left, giving false.
    EXPECT_TRUE(db.addColumnIfMissing(QStringLiteral("rs_depart"), QStringLiteral("b_flag"), flag));
    EXPECT_FALSE(db.addColumnIfMissing(QStringLiteral("rs_depart"), QStringLiteral("B_FLAG"), flag));
    EXPECT_TRUE(db.addColumnIfMissing(QStringLiteral("rs_depart"), QStringLiteral("seen"), db.columnType(OutsideColumnType::DateTime)));
    // A table name that is not a plain name throws before anything runs.
    EXPECT_THROW(db.addColumnIfMissing(QStringLiteral("rs_depart; drop table x"), QStringLiteral("c"), QStringLiteral("int")), DbError);

    // A quote in a value stays a value.
    db.exec(QStringLiteral("insert into rs_depart (deptid, deptname) values (?, ?)"), {QStringLiteral("01"), QStringLiteral("中餐厅'")});
    db.exec(QStringLiteral("insert into rs_depart (deptid, deptname) values (?, ?)"), {QStringLiteral("02"), QStringLiteral("西餐厅")});
    // currentTime is spliced into the SQL as an expression, while the key is still bound.
    db.exec(QStringLiteral("update rs_depart set seen = %1 where deptid = ?").arg(db.currentTime()), {QStringLiteral("01")});
    const auto first = db.selectOne(db.firstRowOnly(QStringLiteral("deptid, deptname, b_flag, seen"), QStringLiteral("from rs_depart order by deptid")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(QStringLiteral("deptname")), QStringLiteral("中餐厅'"));
    EXPECT_EQ(first->integer(QStringLiteral("b_flag")), 0);
    const QDateTime seen = first->dateTime(QStringLiteral("seen"));
    // The time set by the database must lie within 120 seconds of this machine's clock.
    EXPECT_LT(qAbs(seen.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from rs_depart where seen >= ?"), {QDate::currentDate()}).toInt(), 1);
    // With two rows present, firstRowOnly returns one.
    EXPECT_EQ(db.select(db.firstRowOnly(QStringLiteral("deptid"), QStringLiteral("from rs_depart"))).size(), 1);
}

TEST_P(OutsideDatabaseTest, PosPasswordIsStoredScrambledAndReadBack)
{
    TestDb t(backend());
    // An account set with no saved settings loads none.
    EXPECT_FALSE(loadPosConnection(t.db()));
    OutsideConnection c{QStringLiteral("QODBC"), QStringLiteral("pos,1433"), QStringLiteral("rsdb"), QStringLiteral("sa"),
                        QStringLiteral("餐饮;pw'1"), false};
    savePosConnection(t.db(), c);
    const QString stored = t->scalar(QStringLiteral("select passwd from rs_interface")).toString();
    EXPECT_FALSE(stored.contains(QStringLiteral("pw")));
    // The stored password equals EncryptStr of it under the account file key, and loading gives it
    // back, so the whole connection compares equal.
    EXPECT_EQ(stored, EncryptStr(c.password, accountFileKey()));
    EXPECT_EQ(loadPosConnection(t.db()), c);

    // Saving again updates the one row; an empty driver reads as SQL Server.
    c.driver.clear();
    c.integratedLogin = true;
    savePosConnection(t.db(), c);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from rs_interface")).toInt(), 1);
    // Integrated login is stored as imod 0.
    EXPECT_EQ(t->scalar(QStringLiteral("select imod from rs_interface")).toInt(), 0);
    // A null driver column loads as SQL Server.
    t->exec(QStringLiteral("update rs_interface set driver = null"));
    EXPECT_EQ(loadPosConnection(t.db())->dialect(), OutsideDialect::SqlServer);
    EXPECT_TRUE(loadPosConnection(t.db())->integratedLogin);
}

TEST_P(OutsideDatabaseTest, AccountSetWithoutTheDriverColumnGetsItOnSave)
{
    TestDb t(backend());
    // Without the driver column, loading still works and the dialect falls back to SQL Server.
    t->exec(QStringLiteral("alter table rs_interface drop column driver"));
    t->exec(QStringLiteral("insert into rs_interface (server, dbname, userid, passwd, imod) values ('pos', 'rsdb', 'sa', null, 1)"));
    const auto old = loadPosConnection(t.db());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->dialect(), OutsideDialect::SqlServer);
    OutsideConnection c = *old;
    c.driver = QStringLiteral("QPSQL");
    savePosConnection(t.db(), c);
    // Saving adds the column, so the new driver reads back.
    EXPECT_EQ(loadPosConnection(t.db())->driverName(), QStringLiteral("QPSQL"));
}

STOREROOM_ALL_BACKENDS(OutsideDatabaseTest);

} // namespace
