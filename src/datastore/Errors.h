#pragma once

#include <QString>
#include <stdexcept>

namespace storeroom {

// Base of every error that carries a text meant for the user.
class StoreroomError : public std::runtime_error {
public:
    explicit StoreroomError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// A database failure; message() is the server's (or driver's) own text.
class DbError : public StoreroomError {
public:
    DbError(const QString &message, const QString &statement = {})
        : StoreroomError(message), statement_(statement) {}
    const QString &statement() const { return statement_; }

private:
    QString statement_;
};

// The connection dropped while a transaction was open. The server has rolled
// that transaction back and the connection has been renewed; nothing of the
// interrupted work remains, so it may be run again from its start.
class ConnectionLost : public DbError {
public:
    using DbError::DbError;
};

// The database server could not be reached, even after retrying for a while.
// message() explains this in Chinese, the driver's own text after it.
class ServerUnreachable : public DbError {
public:
    using DbError::DbError;
};

// A business rule refused the operation (for example an audit of an audited bill).
class Refusal : public StoreroomError {
public:
    using StoreroomError::StoreroomError;
};

} // namespace storeroom
