#pragma once

#include "Decimal.h"
#include "Errors.h"
#include "SqlDialect.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

class QSqlQuery;

namespace storeroom {

// Where an account set's database lives.
struct ConnectionSettings {
    QString driver = QStringLiteral("QSQLITE"); // QSQLITE or QPSQL
    QString host;     // PostgreSQL host name or Unix socket folder
    int port = 0;     // 0: the driver's default
    QString database; // SQLite: file path; PostgreSQL: database name
    QString user;
    QString password;

    Backend backend() const;
    // A short description without the password, for messages.
    QString describe() const;
};

// One result row; columns are found by name without regard to letter case.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QHash<QString, int>> columns, QVector<QVariant> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    int size() const { return values_.size(); }
    bool has(const QString &column) const;
    QVariant value(int index) const { return values_.value(index); }
    QVariant value(const QString &column) const;
    QString text(const QString &column) const { return value(column).toString(); }
    qlonglong integer(const QString &column) const { return value(column).toLongLong(); }
    bool flag(const QString &column) const { return value(column).toLongLong() != 0; }
    Decimal decimal(const QString &column) const { return Decimal::fromVariant(value(column)); }
    QDateTime dateTime(const QString &column) const;
    bool isNull(const QString &column) const { return value(column).isNull(); }
    const QVector<QVariant> &values() const { return values_; }

private:
    int indexOf(const QString &column) const;

    std::shared_ptr<const QHash<QString, int>> columns_;
    QVector<QVariant> values_;
};

struct RowSet {
    QStringList columns;
    QVector<Row> rows;
    bool isEmpty() const { return rows.isEmpty(); }
    int size() const { return rows.size(); }
    const Row &operator[](int i) const { return rows[i]; }
    auto begin() const { return rows.begin(); }
    auto end() const { return rows.end(); }
};

// Turns a stored date-time value (QDateTime from PostgreSQL, text from SQLite) into a QDateTime.
QDateTime variantToDateTime(const QVariant &value);

// The database facade: one open connection, bound parameters only, results
// read at once, and transactions that nest through savepoints.
class Database {
public:
    // Opens the connection; throws DbError with the driver's text on failure.
    static std::unique_ptr<Database> open(const ConnectionSettings &settings);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const ConnectionSettings &settings() const { return settings_; }
    const SqlDialect &dialect() const { return dialect_; }
    Backend backend() const { return dialect_.backend(); }
    bool isPostgres() const { return dialect_.isPostgres(); }

    bool isOpen() const;
    // Closes and reopens the connection (used to recover a lost connection).
    void reopen();
    void close();

    RowSet select(const QString &sql, const QVariantList &params = {});
    std::optional<Row> selectOne(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs a statement and returns the number of rows it touched.
    int exec(const QString &sql, const QVariantList &params = {});
    // Runs an INSERT and returns the key the database gave to the new row.
    qlonglong insert(const QString &sql, const QVariantList &params, const QString &keyColumn);
    // Runs several statements separated by ";" at line ends (schema scripts);
    // lines starting with "--" are comments.
    void execScript(const QString &script);

    int transactionDepth() const { return depth_; }
    bool inTransaction() const { return depth_ > 0; }

    // Catalogue access in place of the server's system tables.
    QStringList tables() const;
    QStringList columns(const QString &table) const;
    bool hasTable(const QString &table) const;

    QSqlDatabase &connection() { return db_; }

private:
    friend class Transaction;
    explicit Database(const ConnectionSettings &settings);
    void runUnprepared(QSqlQuery &query, const QString &sql);
    void requireOpen(const QString &sql) const;
    void configureSqlite();
    void attachSqlite();
    void attachPostgres();
    static QVariantList bound(const QVariantList &params);
    void begin();
    void commit();
    void rollback();
    void execRaw(const QString &sql);

    ConnectionSettings settings_;
    SqlDialect dialect_;
    QString name_;
    QSqlDatabase db_;
    int depth_ = 0;
    std::unique_ptr<class SqliteStatements> sqlite_;     // SQLite only
    std::unique_ptr<class PostgresStatements> postgres_; // PostgreSQL only
};

// A transaction scope: the outermost one begins and commits the database
// transaction, inner ones use savepoints. Leaving the scope without
// commit() rolls back exactly this level.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isOutermost() const { return level_ == 1; }

private:
    Database &db_;
    int level_;
    bool done_ = false;
};

} // namespace storeroom
