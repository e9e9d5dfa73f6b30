/*
 * Gives each test its own database by copying a template that is built once per content kind per
 * process and cached in a static hash. Template names carry a hash of the bundled SQL scripts and
 * the content value, so a changed script gets a fresh template instead of a stale one. SQLite
 * templates are files in the temporary home; PostgreSQL templates are databases built under an
 * advisory lock shared by concurrent test processes. The destructor drops the PostgreSQL copy or
 * deletes the SQLite file and its side files.
 */
#include "TestDb.h"

#include "AccountSetBuilder.h"
#include "AppHome.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace storeroom::test {
namespace {

QString scriptsHash(TestDb::Content content)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const char *name : {"schema.sql", "seed.sql", "modules.sql", "settings.sql", "demo.sql"}) {
        QFile f(QStringLiteral(":/sql/") + QLatin1String(name));
        // A script that cannot be opened is skipped, not reported.
        if (f.open(QIODevice::ReadOnly)) hash.addData(f.readAll());
    }
    // Mixing in the enum value keeps the Empty, Seeded and Demo templates apart even though they
    // share the same scripts.
    hash.addData(QByteArray::number(int(content)));
    // Twelve hex digits, the first six bytes of the SHA-1 digest.
    return QString::fromLatin1(hash.result().toHex().left(12));
}

void fill(Database &db, TestDb::Content content)
{
    Schema::create(db);
    // Empty templates hold only the schema; Demo passes true so the seed also adds the demo rows.
    if (content == TestDb::Content::Empty) return;
    AccountSetBuilder::seed(db, content == TestDb::Content::Demo);
}

QString sqliteTemplate(TestDb::Content content)
{
    static QHash<int, QString> templates;
    auto it = templates.find(int(content));
    if (it != templates.end()) return *it;
    const QString path = temporaryHome() + QStringLiteral("/template-%1.db").arg(scriptsHash(content));
    {
        ConnectionSettings s;
        s.database = path;
        auto db = Database::open(s);
        fill(*db, content);
        // Folds the write-ahead log back into the main file, so copying that single file picks up
        // every row.
        db->exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
    }
    templates.insert(int(content), path);
    return path;
}

QString postgresTemplate(TestDb::Content content)
{
    static QHash<int, QString> templates;
    auto it = templates.find(int(content));
    if (it != templates.end()) return *it;
    const QString name = QStringLiteral("tpl_%1").arg(scriptsHash(content));
    auto admin = Database::open(postgresAdminSettings());
    // Several test processes may race to build the same template.
    admin->exec(QStringLiteral("select pg_advisory_lock(4242)"));
    const bool exists = admin->scalar(QStringLiteral("select count(*) from pg_database where datname = ?"), {name}).toInt() > 0;
    if (!exists) {
        // Building under a separate name and renaming at the end means a database with the final
        // name always exists complete; a half-built leftover from an interrupted run is dropped
        // first.
        const QString building = name + QStringLiteral("_b");
        admin->exec(QStringLiteral("drop database if exists %1").arg(building));
        admin->exec(QStringLiteral("create database %1").arg(building));
        {
            ConnectionSettings s = postgresAdminSettings();
            s.database = building;
            auto db = Database::open(s);
            fill(*db, content);
        }
        admin->exec(QStringLiteral("alter database %1 rename to %2").arg(building, name));
    }
    admin->exec(QStringLiteral("select pg_advisory_unlock(4242)"));
    templates.insert(int(content), name);
    return name;
}

} // namespace

bool postgresAvailable()
{
    return !qEnvironmentVariable("STOREROOM_TEST_PGHOST").isEmpty();
}

ConnectionSettings postgresAdminSettings()
{
    ConnectionSettings s;
    s.driver = QStringLiteral("QPSQL");
    s.host = qEnvironmentVariable("STOREROOM_TEST_PGHOST");
    s.port = qEnvironmentVariableIntValue("STOREROOM_TEST_PGPORT");
    s.user = QStringLiteral("postgres");
    s.database = QStringLiteral("postgres");
    return s;
}

QString temporaryHome()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/storeroom-test-XXXXXX"));
    static const bool applied = [] {
        AppHome::setPath(dir.path());
        return true;
    }();
    (void)applied;
    return dir.path();
}

TestDb::TestDb(Backend backend, Content content)
{
    // Sixteen hex digits of a random UUID, so parallel tests never reuse a file or database name.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(16);
    if (backend == Backend::SQLite) {
        const QString path = temporaryHome() + QStringLiteral("/t_%1.db").arg(unique);
        if (!QFile::copy(sqliteTemplate(content), path))
            throw StoreroomError(QStringLiteral("cannot copy the SQLite template"));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        settings_.database = path;
    } else {
        const QString tpl = postgresTemplate(content);
        settings_ = postgresAdminSettings();
        settings_.database = QStringLiteral("t_%1").arg(unique);
        auto admin = Database::open(postgresAdminSettings());
        admin->exec(QStringLiteral("create database %1 template %2").arg(settings_.database, tpl));
    }
    db_ = Database::open(settings_);
}

TestDb::~TestDb()
{
    // The connection is closed first so that the file can be removed or the database dropped.
    db_.reset();
    if (settings_.backend() == Backend::PostgreSQL) {
        try {
            auto admin = Database::open(postgresAdminSettings());
            // With force, PostgreSQL still drops the database while extra connections from
            // connect() are open; errors are swallowed because a destructor must not throw.
            admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(settings_.database));
        } catch (...) {
        }
    } else {
        // The WAL and shared-memory side files are removed as well.
        QFile::remove(settings_.database);
        QFile::remove(settings_.database + QStringLiteral("-wal"));
        QFile::remove(settings_.database + QStringLiteral("-shm"));
    }
}

std::string backendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace storeroom::test
