#pragma once

#include "Database.h"

#include <functional>

namespace storeroom::bench {

// Runs `body` on a new account set (schema and seed data) in a scratch
// database of the bench's PostgreSQL cluster (STOREROOM_BENCH_PGHOST, else
// STOREROOM_TEST_PGHOST), named after `prefix` and the process, and drops it
// afterwards unless `keep` (then its name is printed). Without a cluster it
// says so on standard output and returns false.
bool withScratchPostgres(const QString &prefix, const std::function<void(Database &)> &body, bool keep = false);

} // namespace storeroom::bench
