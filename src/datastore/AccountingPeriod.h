#pragma once

#include <QDateTime>
#include <QString>

namespace storeroom {

// The one place for the accounting-period rule. With closing day 0 a period is
// the calendar month; with closing day D it runs from the day after D of the
// previous month to day D (D beyond a month's length means its last day).
// Periods are named by the month they end in, "yyyymm".
struct AccountingPeriod {
    QString yearMonth;
    QDateTime begin; // first moment
    QDateTime end;   // first moment after the period (exclusive)

    bool contains(const QDateTime &moment) const { return moment >= begin && moment < end; }

    static AccountingPeriod of(const QString &yearMonth, int closingDay);
    // The period a moment belongs to.
    static AccountingPeriod containing(const QDateTime &moment, int closingDay);
    static QString next(const QString &yearMonth);
    static QString previous(const QString &yearMonth);
    static bool isValidYearMonth(const QString &yearMonth);

    // The closing date shown with the period: day D of the closed month, or
    // the last moment of the month when D is 0.
    static QDateTime closingDate(const QString &closedYearMonth, int closingDay);
    // " (2020年06月)": the period after the last closed month, or the start month.
    static QString periodText(const QString &closedYearMonth, const QDateTime &startDate);
};

} // namespace storeroom
