#pragma once

#include "OutsideDatabase.h"
#include "TestDb.h"

namespace storeroom::test {

// An empty foreign database for one test (an SQLite file or a PostgreSQL
// database of the test cluster), removed when the object goes away.
class OutsideFixture {
public:
    explicit OutsideFixture(Backend backend);
    ~OutsideFixture();
    OutsideFixture(const OutsideFixture &) = delete;
    OutsideFixture &operator=(const OutsideFixture &) = delete;

    const OutsideConnection &connection() const { return connection_; }
    OutsideDatabase &db() { return *db_; }

private:
    OutsideConnection connection_;
    std::unique_ptr<OutsideDatabase> db_;
};

} // namespace storeroom::test
