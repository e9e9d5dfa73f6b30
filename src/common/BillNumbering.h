#pragma once

#include "Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace storeroom {

// Issues bill numbers by the rules of BillSetting: prefix + date part +
// zero-padded sequence. Each number is issued inside a transaction that
// locks the bill type's rule row, so two workstations asking at the same
// moment never get the same number; a number already present in the rule's
// target table is skipped.
class BillNumbering {
public:
    explicit BillNumbering(Database &db) : db_(db) {}

    // The next number of a bill type. callerPrefix is used when the rule's
    // prefix is "$$". A bill type without a rule gets a time-based number.
    // Throws Refusal (Chinese text) when no free number can be issued and
    // DbError on database failures.
    QString next(const QString &billType, const QString &callerPrefix = {});
    // The same for numbers that are saved in another form (goods codes get
    // "0000" appended): the target table is checked for savedAs(number).
    QString next(const QString &billType, const QString &callerPrefix,
                 const std::function<QString(const QString &)> &savedAs);

    // Date part of a style: 0 yyyyMMdd, 1 yyMMdd, 2 yy + month + day without
    // leading zeros, anything else none.
    static QString datePart(int style, const QDate &date);
    // yyMMdd followed by hour, minute and second without leading zeros.
    static QString timeBasedNumber(const QDateTime &moment);

    // How many taken numbers in a row are skipped before giving up.
    void setMaxAttempts(int attempts) { maxAttempts_ = attempts; }

private:
    struct Target {
        QString table;
        QString column;
        bool isSet() const { return !table.isEmpty(); }
    };
    Target resolveTarget(const QString &billType, const QString &table, const QString &column) const;
    bool isTaken(const Target &target, const QString &number);
    void record(const QString &billType, const QString &prefix, const QString &number, const QStringList &issued);

    Database &db_;
    int maxAttempts_ = 1000;
};

} // namespace storeroom
