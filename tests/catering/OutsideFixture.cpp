/*
 * Gives each test its own empty foreign database and removes it when the fixture is destroyed. For
 * SQLite that is a new file under the temporary home. For PostgreSQL the admin connection creates
 * a database named after a unique suffix. `db_` is opened on the result, and it is closed before
 * the destructor deletes the file or drops the database.
 */
#include "OutsideFixture.h"

#include <QFile>
#include <QUuid>

namespace storeroom::test {

OutsideFixture::OutsideFixture(Backend backend)
{
    // Sixteen hex digits of a braceless UUID keep the names of concurrent tests apart, for example
    // pos_3f2a….db or database pos_3f2a….
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(16);
    if (backend == Backend::SQLite) {
        connection_.driver = QStringLiteral("QSQLITE");
        connection_.database = temporaryHome() + QStringLiteral("/pos_%1.db").arg(unique);
        QFile f(connection_.database);
        // Opening the file for writing creates it empty, so the database file exists before the
        // connection below is opened.
        if (!f.open(QIODevice::WriteOnly)) throw StoreroomError(QStringLiteral("cannot create the SQLite file"));
    } else {
        const ConnectionSettings admin = postgresAdminSettings();
        connection_.driver = QStringLiteral("QPSQL");
        // A port of 0 or less leaves the server as the bare host name; otherwise it becomes
        // host:port.
        connection_.server = admin.port > 0 ? QStringLiteral("%1:%2").arg(admin.host).arg(admin.port) : admin.host;
        connection_.database = QStringLiteral("pos_%1").arg(unique);
        connection_.user = admin.user;
        Database::open(admin)->exec(QStringLiteral("create database %1").arg(connection_.database));
    }
    db_ = OutsideDatabase::open(connection_);
}

OutsideFixture::~OutsideFixture()
{
    // Our own connection is closed first, so it does not hold the file or the database while it is
    // removed.
    db_.reset();
    if (connection_.dialect() == OutsideDialect::SQLite) {
        QFile::remove(connection_.database);
        return;
    }
    // Any failure of the drop is swallowed, because an exception leaving a destructor during
    // unwinding would terminate the test run.
    try {
        Database::open(postgresAdminSettings())->exec(QStringLiteral("drop database if exists %1 with (force)").arg(connection_.database));
    } catch (...) {
    }
}

} // namespace storeroom::test
