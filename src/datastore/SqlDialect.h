#pragma once

#include <QString>

namespace storeroom {

enum class Backend { SQLite, PostgreSQL };

// The few places where SQLite and PostgreSQL speak differently. Everything
// else is written once in portable SQL.
class SqlDialect {
public:
    explicit SqlDialect(Backend backend) : backend_(backend) {}

    Backend backend() const { return backend_; }
    bool isPostgres() const { return backend_ == Backend::PostgreSQL; }

    // Statement that opens the outermost transaction; SQLite takes the write
    // lock at once so two writers never deadlock upgrading a read lock.
    QString beginTransaction() const;
    // " for update" on PostgreSQL; SQLite's transaction already holds the write lock.
    QString forUpdate() const;
    // Case-insensitive LIKE operator.
    QString likeNoCase() const;
    // Serialise writers on a numeric key for the rest of the transaction.
    // Empty on SQLite, where BEGIN IMMEDIATE serialises every writer.
    QString advisoryLock() const;

    // Replaces the type tokens of the portable schema scripts:
    // @IDENTITY@ (integer key numbered by the database), @DATETIME@, @BLOB@,
    // @BOOL@ (0/1 flag, never null), @MONEY@ (numeric with 6 decimals).
    QString ddl(const QString &portable) const;

    // Escapes %, _ and \ for LIKE ... ESCAPE '\'.
    static QString escapeLike(const QString &text);

private:
    Backend backend_;
};

} // namespace storeroom
