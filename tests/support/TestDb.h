#pragma once

#include "Database.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace storeroom {
// Readable backend names in test listings.
inline void PrintTo(Backend backend, std::ostream *os)
{
    *os << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL");
}
} // namespace storeroom

namespace storeroom::test {

// A fresh account-set database for one test: a copy of a template that holds
// the schema and seed rows (and the demo rows when asked). PostgreSQL copies
// are dropped when the object goes away.
class TestDb {
public:
    enum class Content { Empty, Seeded, Demo };

    explicit TestDb(Backend backend, Content content = Content::Seeded);
    ~TestDb();

    Database &db() { return *db_; }
    Database *operator->() { return db_.get(); }
    const ConnectionSettings &settings() const { return settings_; }
    // Another connection to the same database (for concurrency tests).
    std::unique_ptr<Database> connect() const { return Database::open(settings_); }
    Backend backend() const { return settings_.backend(); }

private:
    ConnectionSettings settings_;
    std::unique_ptr<Database> db_;
};

// True when the private PostgreSQL cluster of scripts/test is reachable.
bool postgresAvailable();
// Settings of the maintenance database of that cluster.
ConnectionSettings postgresAdminSettings();
// Skips (outside CI) or fails (in CI) a PostgreSQL test when no cluster is set up.
#define STOREROOM_REQUIRE_BACKEND(backend)                                                     \
    do {                                                                                       \
        if ((backend) == ::storeroom::Backend::PostgreSQL && !::storeroom::test::postgresAvailable()) { \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                           \
                FAIL() << "STOREROOM_TEST_PGHOST is not set: no PostgreSQL cluster";           \
            GTEST_SKIP() << "no PostgreSQL cluster (run scripts/test)";                        \
        }                                                                                      \
    } while (0)

// Base for tests that run once per backend.
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { STOREROOM_REQUIRE_BACKEND(GetParam()); }
    Backend backend() const { return GetParam(); }
};

std::string backendName(const ::testing::TestParamInfo<Backend> &info);

#define STOREROOM_ALL_BACKENDS(Suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                  \
                             ::testing::Values(::storeroom::Backend::SQLite,                   \
                                               ::storeroom::Backend::PostgreSQL),              \
                             ::storeroom::test::backendName)

// A temporary app home for the test process; removed at exit.
QString temporaryHome();

} // namespace storeroom::test
