/*
 * Tests period closing with monthFoot and unMonthFoot. The checks cover where the closing day puts
 * the period boundary, that audits and un-audits inside a closed period are refused, and the order
 * rules for closing and reopening across a year end. They also cover the right needed to reopen
 * and that unaudited bills block a closing. monthRows turns one period's MonthGoods rows into text
 * for exact comparison. Calls must keep period order: only the month after the last closed one can
 * be closed, and reopening starts from the last closed month.
 */
#include "AccountingPeriod.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace storeroom::test {
namespace {

class MonthCloseTest : public BackendTest {};

// The first three cells (department, goods, unit) stay text and the rest are rounded to four
// places, with rows in department and goods order joined by newlines.
QString monthRows(Database &db, const QString &ym)
{
    QStringList out;
    for (const Row &r : db.select(QStringLiteral("select Deptid, Goodsid, Unit, QcQty, QcAmount, InQty, inAmount, OutQty, OutAmount, "
                                                 "QmQty, QmAmount, Price from MonthGoods where YearMth = ? order by Deptid, Goodsid"),
                                  {ym})) {
        QStringList cells;
        for (int i = 0; i < r.size(); ++i)
            cells << (i < 3 ? r.value(i).toString() : Decimal::fromVariant(r.value(i)).rounded(4).toString(4));
        out << cells.join(u' ');
    }
    return out.join(u'\n');
}

// Movements on either side of a period boundary land in the right period.
TEST_P(MonthCloseTest, BoundariesFollowTheClosingDay)
{
    // With closing day 0 the period is the calendar month; with 5, period 202001 ends at Jan 5
    // 23:59 and Jan 6 00:00 already falls in 202002.
    const struct {
        int closingDay;
        QDateTime lastInside;   // last receipt of the first period (202001)
        QDateTime firstOutside; // first receipt of the next period
    } table[] = {
        {0, at(2020, 1, 31, 23, 59), at(2020, 2, 1, 0, 0)},
        {5, at(2020, 1, 5, 23, 59), at(2020, 1, 6, 0, 0)},
        {25, at(2020, 1, 25, 23, 59), at(2020, 1, 26, 0, 0)},
        {28, at(2020, 1, 28, 23, 59), at(2020, 1, 29, 0, 0)},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.closingDay);
        TestDb t(backend());
        StockFixture f(t.db(), 0, QDate(2020, 1, 1));
        f.setClosingDay(row.closingDay);
        // Both receipts are written before either audit, so audit order cannot decide which period
        // each falls in.
        f.receipt(QStringLiteral("R1"), row.lastInside, QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}});
        f.receipt(QStringLiteral("R2"), row.firstOutside, QStringLiteral("01"), {{QStringLiteral("A"), 5, 2}});
        f.engine().auditInStockBill(QStringLiteral("R1"), QStringLiteral("admin"));
        f.engine().auditInStockBill(QStringLiteral("R2"), QStringLiteral("admin"));
        // Only R1 lies inside 202001, so the row shows 10 in for 20, a closing stock of 10 for 20,
        // and a price of 2.
        f.engine().monthFoot(QStringLiteral("202001"), true, QStringLiteral("admin"));
        EXPECT_EQ(monthRows(t.db(), QStringLiteral("202001")),
                  QStringLiteral("01 A kg 0.0000 0.0000 10.0000 20.0000 0.0000 0.0000 10.0000 20.0000 2.0000"));
        // The whole closed period is locked, the next one is open.
        f.issue(QStringLiteral("I1"), row.lastInside, QStringLiteral("01"), {{QStringLiteral("A"), 1, 0}});
        // An issue dated in the closed period is refused; so is the un-audit of R1, whose date
        // also lies inside it.
        EXPECT_EQ(refusalOf([&] { f.engine().auditStockOutBill(QStringLiteral("I1"), QStringLiteral("admin")); }),
                  QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能审核单据!"));
        EXPECT_EQ(refusalOf([&] { f.engine().unAuditInStockBill(QStringLiteral("R1"), QStringLiteral("admin")); }),
                  QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能反审核单据!"));
        f.issue(QStringLiteral("I2"), row.firstOutside, QStringLiteral("01"), {{QStringLiteral("A"), 1, 0}});
        // I2 is in the open period and audits; 202002 then opens at 10/20, receives R2's 5/10,
        // issues 1 at 2 and ends at 14/28.
        EXPECT_EQ(refusalOf([&] { f.engine().auditStockOutBill(QStringLiteral("I2"), QStringLiteral("admin")); }), QString());
        f.engine().monthFoot(QStringLiteral("202002"), true, QStringLiteral("admin"));
        EXPECT_EQ(monthRows(t.db(), QStringLiteral("202002")),
                  QStringLiteral("01 A kg 10.0000 20.0000 5.0000 10.0000 1.0000 2.0000 14.0000 28.0000 2.0000"));
        EXPECT_EQ(f.engine().invariantViolations(), QStringList());
    }
}

TEST_P(MonthCloseTest, DecemberToJanuaryCloseReopenClose)
{
    TestDb t(backend());
    StockFixture f(t.db(), 0, QDate(2020, 11, 15));
    auto &e = f.engine();
    f.receipt(QStringLiteral("R1"), at(2020, 11, 20), QStringLiteral("01"), {{QStringLiteral("A"), 10, 2}});
    f.receipt(QStringLiteral("R2"), at(2020, 12, 31, 23, 59), QStringLiteral("01"), {{QStringLiteral("B"), 3, 1}});
    f.receipt(QStringLiteral("R3"), at(2021, 1, 1, 0, 0), QStringLiteral("01"), {{QStringLiteral("B"), 1, 1}});
    for (const char *b : {"R1", "R2", "R3"}) e.auditInStockBill(QLatin1String(b), QStringLiteral("admin"));

    // The set starts on 2020-11-15, so 202011 is the only month that can be closed first.
    EXPECT_EQ(refusalOf([&] { e.monthFoot(QStringLiteral("202012"), true, QStringLiteral("admin")); }), QStringLiteral("只能对202011进行月结!"));
    e.monthFoot(QStringLiteral("202011"), true, QStringLiteral("admin"));
    // Trial rows appear without closing; a real closing replaces them.
    e.monthFoot(QStringLiteral("202012"), false, QStringLiteral("admin"));
    // The trial closing leaves the last closed month in sysSetting at 202011.
    EXPECT_EQ(t->scalar(QStringLiteral("select YearMth from sysSetting")).toString(), QStringLiteral("202011"));
    e.monthFoot(QStringLiteral("202012"), true, QStringLiteral("admin"));
    e.monthFoot(QStringLiteral("202101"), true, QStringLiteral("admin"));
    const QString dec = monthRows(t.db(), QStringLiteral("202012"));
    const QString jan = monthRows(t.db(), QStringLiteral("202101"));
    // R2 at Dec 31 23:59 falls in 202012 and R3 at Jan 1 00:00 in 202101, so January opens with
    // 3/3 of B and receives 1/1.
    EXPECT_TRUE(jan.contains(QStringLiteral("01 B kg 3.0000 3.0000 1.0000 1.0000")));

    // Reopening must start from the last closed month; the clerk's attempt is refused for lack of
    // the reopening right.
    EXPECT_EQ(refusalOf([&] { e.unMonthFoot(QStringLiteral("202012"), QStringLiteral("admin")); }), QStringLiteral("请从最后一个月开始反月结!"));
    EXPECT_EQ(refusalOf([&] { e.unMonthFoot(QStringLiteral("202101"), QStringLiteral("clerk")); }), QStringLiteral("操作员[clerk]没有反月结的权限!"));
    e.unMonthFoot(QStringLiteral("202101"), QStringLiteral("admin"));
    EXPECT_EQ(t->scalar(QStringLiteral("select YearMth from sysSetting")).toString(), QStringLiteral("202012"));
    // Closes 202101 again through the stored procedure; both periods must come out identical to
    // the rows taken before reopening.
    e.call(QStringLiteral("Proc_MonthFoot"), {QStringLiteral("202101"), QStringLiteral("1")});
    EXPECT_EQ(monthRows(t.db(), QStringLiteral("202012")), dec);
    EXPECT_EQ(monthRows(t.db(), QStringLiteral("202101")), jan);
    EXPECT_EQ(e.invariantViolations(), QStringList());

    // Unaudited bills of the period block its closing.
    f.issue(QStringLiteral("I9"), at(2021, 2, 3), QStringLiteral("01"), {{QStringLiteral("A"), 1, 0}});
    // I9 is dated in 202102 and left unaudited, so that period's closing is refused with a message
    // naming the bill.
    EXPECT_TRUE(refusalOf([&] { e.monthFoot(QStringLiteral("202102"), true, QStringLiteral("admin")); })
                    .contains(QStringLiteral("出库单号: [I9]没有审核...")));
    // Reopens every month newest first; after the last one sysSetting holds no closed month, and a
    // further reopen is refused.
    e.unMonthFoot(QStringLiteral("202101"), QStringLiteral("admin"));
    e.unMonthFoot(QStringLiteral("202012"), QStringLiteral("admin"));
    e.unMonthFoot(QStringLiteral("202011"), QStringLiteral("admin"));
    EXPECT_TRUE(t->scalar(QStringLiteral("select YearMth from sysSetting")).isNull());
    EXPECT_EQ(refusalOf([&] { e.unMonthFoot(QStringLiteral("202011"), QStringLiteral("admin")); }), QStringLiteral("系统没有月结过，不需要反月结!"));
}

STOREROOM_ALL_BACKENDS(MonthCloseTest);

} // namespace
} // namespace storeroom::test
