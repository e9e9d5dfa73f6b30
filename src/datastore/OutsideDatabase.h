#pragma once

#include "Database.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

class QSqlQuery;

namespace storeroom {

// The SQL a foreign database speaks: the point-of-sale system and the
// previous store-room system run on SQL Server; a site (and every test) may
// keep the same tables in PostgreSQL or an SQLite file.
enum class OutsideDialect { SqlServer, PostgreSQL, SQLite };

// How to reach a database that is not an account set. The password is held
// here in the clear only while connecting; whoever stores it scrambles it.
struct OutsideConnection {
    QString driver;   // QODBC (SQL Server through FreeTDS; also when empty), QPSQL, QSQLITE
    QString server;   // SQL Server: host, host\instance, host,port or host:port; PostgreSQL: host[:port] or socket folder
    QString database; // QSQLITE: the file's path
    QString user;
    QString password;
    bool integratedLogin = false; // no user and password: Kerberos for SQL Server, peer authentication for PostgreSQL

    // QODBC, QPSQL or QSQLITE; unknown names are kept (and refused on opening).
    QString driverName() const;
    OutsideDialect dialect() const;
    // The ODBC connection string for FreeTDS, complete without any DSN file.
    // It holds the password: never show or log it.
    QString odbcConnectionString() const;
    // server/database and the user, without the password, for messages.
    QString describe() const;
    // The first missing value as the user's message, empty when complete.
    QString missingValue() const;

    bool operator==(const OutsideConnection &) const = default;
};

// The name FreeTDS's ODBC driver is registered under (scripts/install-deps).
QString freeTdsDriverName();

// Kinds of column this system adds to foreign tables, spelt per dialect.
enum class OutsideColumnType { Flag, DateTime };

// One open connection to a foreign database: bound parameters only, results
// read at once. Statements that differ between dialects get their text from
// the helpers below; everything else is written once.
class OutsideDatabase {
public:
    // Throws DbError with the driver's text (never the password) on failure.
    static std::unique_ptr<OutsideDatabase> open(const OutsideConnection &connection);
    ~OutsideDatabase();
    OutsideDatabase(const OutsideDatabase &) = delete;
    OutsideDatabase &operator=(const OutsideDatabase &) = delete;

    const OutsideConnection &connection() const { return connection_; }
    OutsideDialect dialect() const { return connection_.dialect(); }
    bool isOpen() const;

    RowSet select(const QString &sql, const QVariantList &params = {});
    std::optional<Row> selectOne(const QString &sql, const QVariantList &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    int exec(const QString &sql, const QVariantList &params = {});

    // Column names of a table, from the dialect's catalogue (syscolumns on
    // SQL Server); empty when the table does not exist.
    QStringList columns(const QString &table);
    bool hasColumn(const QString &table, const QString &column);
    // Adds a column unless the table has it; `definition` is our own text
    // (type, null-ness and default). Returns true when it was added.
    bool addColumnIfMissing(const QString &table, const QString &column, const QString &definition);

    // Expression for the database server's current date and time.
    QString currentTime() const { return currentTime(dialect()); }
    static QString currentTime(OutsideDialect dialect);
    // "select top 1 <columns> <rest>" on SQL Server, "... limit 1" elsewhere.
    static QString firstRowOnly(OutsideDialect dialect, const QString &columns, const QString &rest);
    QString firstRowOnly(const QString &columns, const QString &rest) const { return firstRowOnly(dialect(), columns, rest); }
    static QString columnType(OutsideDialect dialect, OutsideColumnType type);
    QString columnType(OutsideColumnType type) const { return columnType(dialect(), type); }

private:
    explicit OutsideDatabase(const OutsideConnection &connection);
    QVariant bindable(const QVariant &value) const;
    void run(QSqlQuery &query, const QString &sql, const QVariantList &params);

    OutsideConnection connection_;
    QString name_;
    QSqlDatabase db_;
};

} // namespace storeroom
