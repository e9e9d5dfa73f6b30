/*
 * Gives a benchmark a throwaway PostgreSQL database. It connects as user postgres to the postgres
 * database on the configured host and creates a database named from the prefix and the process id.
 * It then opens that database, builds the schema and seed data, and hands it to body. Finally it
 * drops the database over a new admin connection, unless asked to keep it.
 */
#include "BenchDatabases.h"

#include "Schema.h"

#include <QCoreApplication>
#include <QTextStream>

namespace storeroom::bench {

bool withScratchPostgres(const QString &prefix, const std::function<void(Database &)> &body, bool keep)
{
    QTextStream out(stdout);
    // The bench variable wins; the test variable is used only when the bench one is unset.
    const QString host = qEnvironmentVariable("STOREROOM_BENCH_PGHOST", qEnvironmentVariable("STOREROOM_TEST_PGHOST"));
    if (host.isEmpty()) {
        out << "# no PostgreSQL cluster (set STOREROOM_BENCH_PGHOST); PostgreSQL figures skipped" << Qt::endl;
        return false;
    }
    ConnectionSettings admin;
    admin.driver = QStringLiteral("QPSQL");
    admin.host = host;
    admin.user = QStringLiteral("postgres");
    admin.database = QStringLiteral("postgres");
    // For example, prefix "quote_bench" in process 4242 gives "quote_bench_4242", so concurrent
    // runs do not share a database.
    const QString name = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
    Database::open(admin)->exec(QStringLiteral("create database %1").arg(name));
    {
        ConnectionSettings s = admin;
        s.database = name;
        auto db = Database::open(s);
        Schema::create(*db);
        Schema::seed(*db);
        body(*db);
    }
    if (keep) out << "# database " << name << Qt::endl;
    else Database::open(admin)->exec(QStringLiteral("drop database %1").arg(name));
    return true;
}

} // namespace storeroom::bench
