/*
 * Works out accounting periods from "yyyymm" names and a closing day. Each period begins at its
 * first start of day and ends, exclusively, at the start of the day after it. of builds a period
 * from its name; containing chooses the name for a moment and hands it to of. next, previous,
 * closingDate and periodText use the same month arithmetic through monthStart and yearMonthOf.
 */
#include "AccountingPeriod.h"

namespace storeroom {
namespace {

QDate monthStart(const QString &yearMonth)
{
    // Does no checking, so bad input gives an invalid date; isValidYearMonth is where input is
    // checked.
    return QDate(yearMonth.left(4).toInt(), yearMonth.mid(4, 2).toInt(), 1);
}

QString yearMonthOf(const QDate &date)
{
    return QStringLiteral("%1%2").arg(date.year(), 4, 10, QLatin1Char('0')).arg(date.month(), 2, 10, QLatin1Char('0'));
}

// Day D of a month, clamped to the month's last day.
QDate closingDayOf(const QDate &firstOfMonth, int closingDay)
{
    // For example, D = 31 in February 2021 gives 2021-02-28.
    return QDate(firstOfMonth.year(), firstOfMonth.month(), qMin(closingDay, firstOfMonth.daysInMonth()));
}

} // namespace

bool AccountingPeriod::isValidYearMonth(const QString &yearMonth)
{
    if (yearMonth.size() != 6) return false;
    bool ok = false;
    yearMonth.toInt(&ok);
    // Six digits must also form a real month, so "202113" is refused.
    return ok && monthStart(yearMonth).isValid();
}

AccountingPeriod AccountingPeriod::of(const QString &yearMonth, int closingDay)
{
    AccountingPeriod p;
    p.yearMonth = yearMonth;
    const QDate first = monthStart(yearMonth);
    if (closingDay <= 0) {
        p.begin = first.startOfDay();
        p.end = first.addMonths(1).startOfDay();
    } else {
        // For "202103" with D = 25, the period begins 2021-02-26 00:00 and ends 2021-03-26 00:00.
        p.begin = closingDayOf(first.addMonths(-1), closingDay).addDays(1).startOfDay();
        p.end = closingDayOf(first, closingDay).addDays(1).startOfDay();
    }
    return p;
}

AccountingPeriod AccountingPeriod::containing(const QDateTime &moment, int closingDay)
{
    const QDate day = moment.date();
    const QDate first(day.year(), day.month(), 1);
    // Days up to D belong to this month's period and later days to the next one. With D = 25,
    // 2021-03-26 falls in "202104".
    if (closingDay <= 0 || day <= closingDayOf(first, closingDay)) return of(yearMonthOf(first), closingDay);
    return of(yearMonthOf(first.addMonths(1)), closingDay);
}

QString AccountingPeriod::next(const QString &yearMonth)
{
    return yearMonthOf(monthStart(yearMonth).addMonths(1));
}

QString AccountingPeriod::previous(const QString &yearMonth)
{
    return yearMonthOf(monthStart(yearMonth).addMonths(-1));
}

QDateTime AccountingPeriod::closingDate(const QString &closedYearMonth, int closingDay)
{
    const QDate first = monthStart(closedYearMonth);
    if (closingDay != 0) return QDate(first.year(), first.month(), qMin(closingDay, first.daysInMonth())).startOfDay();
    // endOfDay gives the last representable moment of the month's last day.
    return QDate(first.year(), first.month(), first.daysInMonth()).endOfDay();
}

QString AccountingPeriod::periodText(const QString &closedYearMonth, const QDateTime &startDate)
{
    QDate month;
    if (closedYearMonth.trimmed().isEmpty()) {
        // With neither a closed month nor a start date there is no month to show.
        if (!startDate.isValid()) return QStringLiteral(" ()");
        month = QDate(startDate.date().year(), startDate.date().month(), 1);
    } else {
        // The period after the closed one, so "202005" is shown as June 2020.
        month = monthStart(closedYearMonth).addMonths(1);
    }
    return QStringLiteral(" (%1年%2月)").arg(month.year()).arg(month.month(), 2, 10, QLatin1Char('0'));
}

} // namespace storeroom
