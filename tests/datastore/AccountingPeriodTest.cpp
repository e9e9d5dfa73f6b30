/*
 * Checks how the accounting-period helpers map year-month keys and closing days to half-open time
 * ranges. The closing day picks the last day of each period, with 0 meaning the calendar month's
 * end. Moments after that day belong to the next month's key, and the display text names the month
 * after the key. Consecutive periods share an edge, so every moment falls in exactly one of them.
 */
#include "AccountingPeriod.h"

#include <gtest/gtest.h>

using storeroom::AccountingPeriod;

namespace {

// Builds a local QDateTime from its parts, defaulting to midnight, so that case tables stay short.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

TEST(AccountingPeriod, PeriodTextAndClosingDate)
{
    // A given key is shown as the following month, so "202012" crosses the year and prints January
    // 2021. With an empty key, the text comes from the moment's own month instead.
    EXPECT_EQ(AccountingPeriod::periodText(QStringLiteral("202012"), {}), QStringLiteral(" (2021年01月)"));
    EXPECT_EQ(AccountingPeriod::periodText(QStringLiteral("202005"), {}), QStringLiteral(" (2020年06月)"));
    EXPECT_EQ(AccountingPeriod::periodText(QString(), at(2020, 3, 17)), QStringLiteral(" (2020年03月)"));
    EXPECT_EQ(AccountingPeriod::closingDate(QStringLiteral("202005"), 25), at(2020, 5, 25));
    // Closing day 0 means the month's last moment: for "202005" that is the end of 31 May, not 25
    // May.
    EXPECT_EQ(AccountingPeriod::closingDate(QStringLiteral("202005"), 0), QDate(2020, 5, 31).endOfDay());
}

struct Case { int closingDay; QDateTime moment; const char *period; };

TEST(AccountingPeriod, MomentsFallIntoTheRightPeriod)
{
    // Each pair straddles one boundary. With closing day 5, 5 May 23:59:59 is still "202005" and 6
    // May 00:00 is already "202006". With day 31, February falls back to the 28th.
    const Case cases[] = {
        {0, at(2020, 5, 31, 23, 59, 59), "202005"}, {0, at(2020, 6, 1), "202006"},
        {0, at(2020, 12, 31, 23, 59, 59), "202012"}, {0, at(2021, 1, 1), "202101"},
        {5, at(2020, 5, 5, 23, 59, 59), "202005"}, {5, at(2020, 5, 6), "202006"},
        {25, at(2020, 12, 25, 18), "202012"}, {25, at(2020, 12, 26), "202101"},
        {28, at(2021, 2, 28, 12), "202102"}, {28, at(2021, 3, 1), "202103"},
        {31, at(2021, 2, 28, 12), "202102"}, {31, at(2021, 3, 1), "202103"}, // clamped to February's end
    };
    for (const Case &c : cases) {
        const AccountingPeriod p = AccountingPeriod::containing(c.moment, c.closingDay);
        EXPECT_EQ(p.yearMonth, QLatin1String(c.period)) << c.closingDay << " " << c.moment.toString().toStdString();
        // The period found for a moment must also report that it contains it, so containing() and
        // contains() agree on which edge is inclusive.
        EXPECT_TRUE(p.contains(c.moment));
    }
}

TEST(AccountingPeriod, PeriodsTileWithoutGaps)
{
    // Days 28 and 30 exercise the clamping in short months. Fourteen steps from "202011" cross a
    // year end.
    for (int day : {0, 5, 25, 28, 30}) {
        QString month = QStringLiteral("202011");
        for (int i = 0; i < 14; ++i) {
            const auto p = AccountingPeriod::of(month, day);
            const auto n = AccountingPeriod::of(AccountingPeriod::next(month), day);
            // One period's end must equal the next period's begin, or moments at the seam would be
            // lost or counted twice.
            EXPECT_EQ(p.end, n.begin) << day << " " << month.toStdString();
            EXPECT_LT(p.begin, p.end);
            month = AccountingPeriod::next(month);
        }
    }
    EXPECT_EQ(AccountingPeriod::next(QStringLiteral("202012")), QStringLiteral("202101"));
    EXPECT_EQ(AccountingPeriod::previous(QStringLiteral("202101")), QStringLiteral("202012"));
    EXPECT_FALSE(AccountingPeriod::isValidYearMonth(QStringLiteral("202013")));
}

} // namespace
