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

// A business rule refused the operation (for example an audit of an audited bill).
class Refusal : public StoreroomError {
public:
    using StoreroomError::StoreroomError;
};

} // namespace storeroom
