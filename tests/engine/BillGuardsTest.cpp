/*
 * Tests the guards around stock bills. An unaudited bill of each kind blocks a real month closing
 * but not a trial one. The list of unaudited bills is sorted by date and cut at ten. Bills in a
 * closed month are refused by requireOpenBill. Audits refuse head codes that name nothing.
 * billKinds gives each kind a bill writer and audit and unaudit member pointers, so one loop runs
 * the same checks on every kind. refusalOf gives the message a call is refused with, or an empty
 * string when the call goes through.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace storeroom::test {
namespace {

// Instantiated for every backend by STOREROOM_ALL_BACKENDS at the end.
class BillGuardsTest : public BackendTest {};

using Audit = void (StockEngine::*)(const QString &, const QString &);

// One unaudited bill of each kind that moves stock, numbered X1.
struct BillKind {
    // table names the head table in SQL and traces. label is the text the unauditedBills listing
    // prints for this kind.
    const char *table, *label;
    // Writes the unaudited bill X1, dated as given.
    std::function<void(StockFixture &, const QDateTime &)> write;
    // Called as (engine.*audit)(billNo, user).
    Audit audit, unAudit;
};

// Each writer captures its locals by copy, so the returned table can be used after this function
// returns. All bills use number X1 and one line of A, 1, 2, except the stocktake, which counts C.
// The transfer goes from 01 to 02, and the direct issue uses 03.
QVector<BillKind> billKinds()
{
    const QString no = QStringLiteral("X1");
    const QVector<BillLine> lines{{QStringLiteral("A"), 1, 2}};
    const QString store = QStringLiteral("01");
    return {
        {"StockIn", "入库单号", [=](StockFixture &f, const QDateTime &d) { f.receipt(no, d, store, lines); },
         &StockEngine::auditInStockBill, &StockEngine::unAuditInStockBill},
        {"StockOut", "出库单号", [=](StockFixture &f, const QDateTime &d) { f.issue(no, d, store, lines); },
         &StockEngine::auditStockOutBill, &StockEngine::unAuditOutStockBill},
        {"StockMove", "调拨单号",
         [=](StockFixture &f, const QDateTime &d) { f.transfer(no, d, store, QStringLiteral("02"), lines); },
         &StockEngine::auditStockMove, &StockEngine::unAuditStockMove},
        {"StockCheck", "盘点单号",
         [=](StockFixture &f, const QDateTime &d) { f.stocktake(no, d, store, {{QStringLiteral("C"), 0, 1.0, 2}}); },
         &StockEngine::auditStockCheck, &StockEngine::unAuditStockCheck},
        {"StockQum", "直拨单号", [=](StockFixture &f, const QDateTime &d) { f.directIssue(no, d, QStringLiteral("03"), lines); },
         &StockEngine::auditInStockQum, &StockEngine::unAuditStockQum},
        {"StockReturn", "退货单号", [=](StockFixture &f, const QDateTime &d) { f.supplierReturn(no, d, store, lines); },
         &StockEngine::auditStockReturn, &StockEngine::unAuditStockReturn},
        {"StockBack", "退回单号", [=](StockFixture &f, const QDateTime &d) { f.departmentReturn(no, d, store, lines); },
         &StockEngine::auditStockBack, &StockEngine::unAuditStockBack},
    };
}

// Closing by the procedure's name, as storeroom-admin runs it.
QString closingRefusal(StockFixture &f, const char *period)
{
    // Runs the closing through engine().call, passing the period and the string 1.
    return refusalOf([&] { f.engine().call(QStringLiteral("Proc_MonthFoot"), {QLatin1String(period), QStringLiteral("1")}); });
}

TEST_P(BillGuardsTest, EveryUnauditedStockBillBlocksTheClosingOfItsPeriod)
{
    for (const BillKind &k : billKinds()) {
        SCOPED_TRACE(k.table);
        // A fresh database per kind keeps the other kinds' bills out of the way and leaves
        // sysSetting's YearMth unset.
        TestDb t(backend());
        StockFixture f(t.db(), 0, QDate(2020, 1, 1));
        k.write(f, at(2020, 1, 20));
        // The listed line is the date, two spaces, the kind's label and the bill number in
        // brackets.
        const QString listed = QStringLiteral("2020-01-20  %1: [X1]没有审核...").arg(QString::fromUtf8(k.label));
        EXPECT_EQ(f.engine().unauditedBills(QStringLiteral("202001")), QStringList{listed});
        // The refusal is a fixed header, a carriage return, then the listed lines.
        EXPECT_EQ(closingRefusal(f, "202001"), QStringLiteral("有以下单据没有审核,请处理后再做月结:\r") + listed);
        // A refused closing records no month.
        EXPECT_TRUE(t->scalar(QStringLiteral("select YearMth from sysSetting")).isNull());
        // A trial closing is not held up.
        EXPECT_EQ(refusalOf([&] { f.engine().monthFoot(QStringLiteral("202001"), false, QStringLiteral("admin")); }), QString());

        // Deleted, it no longer counts.
        t->exec(QStringLiteral("delete from %1 where BillNo = 'X1'").arg(QLatin1String(k.table)));
        EXPECT_TRUE(f.engine().unauditedBills(QStringLiteral("202001")).isEmpty());
        EXPECT_EQ(closingRefusal(f, "202001"), QString());
        // Once the closing goes through, sysSetting records 202001.
        EXPECT_EQ(t->scalar(QStringLiteral("select YearMth from sysSetting")).toString(), QStringLiteral("202001"));
    }
}

TEST_P(BillGuardsTest, UnauditedBillsAreListedOldestFirstTenAtMost)
{
    TestDb t(backend());
    StockFixture f(t.db(), 0, QDate(2020, 1, 1));
    // Twelve bills: K1 to K6 on days 2, 4 and so on up to 12, and I1 to I6 on days 3, 5 and so on
    // up to 13. Sorted by date, the tenth is I5 on 01-11, so K6 and I6 are left out.
    for (int day = 1; day <= 6; ++day) {
        f.departmentReturn(QStringLiteral("K%1").arg(day), at(2020, 1, 2 * day), QStringLiteral("01"), {{QStringLiteral("A"), 1, 2}});
        f.issue(QStringLiteral("I%1").arg(day), at(2020, 1, 2 * day + 1), QStringLiteral("01"), {{QStringLiteral("A"), 1, 0}});
    }
    const QStringList listed = f.engine().unauditedBills(QStringLiteral("202001"));
    ASSERT_EQ(listed.size(), 10);
    EXPECT_EQ(listed.first(), QStringLiteral("2020-01-02  退回单号: [K1]没有审核..."));
    EXPECT_EQ(listed.last(), QStringLiteral("2020-01-11  出库单号: [I5]没有审核..."));
}

TEST_P(BillGuardsTest, BillsOfAClosedPeriodAreReadOnly)
{
    TestDb t(backend());
    StockFixture f(t.db(), 0, QDate(2020, 1, 1));
    StockEngine &e = f.engine();
    // January is closed before any bill exists.
    e.monthFoot(QStringLiteral("202001"), true, QStringLiteral("admin"));
    // Written after the closing behind the windows' back: still read-only.
    f.issue(QStringLiteral("I1"), at(2020, 1, 20), QStringLiteral("01"), {{QStringLiteral("A"), 1, 0}});
    f.issue(QStringLiteral("I2"), at(2020, 2, 3), QStringLiteral("01"), {{QStringLiteral("A"), 1, 0}});
    using Change = StockEngine::BillChange;
    // All cases use StockOut. The lowercase i1 still finds I1, and the message shows the stored
    // number. Moving I1 to February is refused because of its stored date. Moving I2 to 2020-01-31
    // 23:59 is refused because of its new date. 2020-02-01 00:00 is the first moment allowed.
    const struct {
        const char *billNo;
        Change change;
        QDateTime newDate;
        const char *refusal; // empty: allowed
    } cases[] = {
        {"I1", Change::Edit, {}, "单据[I1]所在月份已作月结,不能修改当前单据!"},
        {"i1", Change::Delete, {}, "单据[I1]所在月份已作月结,不能删除当前单据!"},
        {"I1", Change::Save, at(2020, 2, 5), "单据[I1]所在月份已作月结,不能修改当前单据!"},
        {"I2", Change::Save, at(2020, 1, 31, 23, 59), "单据日期[2020-01-31]所在月份已作月结,不能保存单据!"},
        {"NEW", Change::Save, at(2020, 1, 31), "单据日期[2020-01-31]所在月份已作月结,不能保存单据!"},
        {"NEW", Change::Save, at(2020, 2, 1, 0, 0), ""},
        {"I2", Change::Save, at(2020, 2, 4), ""},
        {"I2", Change::Edit, {}, ""},
        {"I2", Change::Delete, {}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusalOf([&] { e.requireOpenBill(QStringLiteral("StockOut"), QLatin1String(c.billNo), c.change, c.newDate); }),
                  QString::fromUtf8(c.refusal))
            << c.billNo << ' ' << int(c.change);
    // A table that holds no bills is refused outright.
    EXPECT_EQ(refusalOf([&] { e.requireOpenBill(QStringLiteral("Goods"), QStringLiteral("A"), Change::Edit); }),
              QStringLiteral("单据表[Goods]不正确!"));
    // Re-opened, the month's bills can be changed again.
    e.unMonthFoot(QStringLiteral("202001"), QStringLiteral("admin"));
    // After unMonthFoot, I1 can be deleted again.
    EXPECT_EQ(refusalOf([&] { e.requireOpenBill(QStringLiteral("StockOut"), QStringLiteral("I1"), Change::Delete); }), QString());
}

TEST_P(BillGuardsTest, AuditsRefuseHeadCodesThatNameNothing)
{
    TestDb t(backend());
    StockFixture f(t.db(), 0, QDate(2020, 1, 1));
    t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司')"));
    // Gives store 01 audited stock of A before the bills below are audited.
    f.receipt(QStringLiteral("R0"), at(2020, 1, 2), QStringLiteral("01"), {{QStringLiteral("A"), 100, 2}});
    f.engine().auditInStockBill(QStringLiteral("R0"), QStringLiteral("admin"));
    const QVector<BillKind> kinds = billKinds();
    // Returns the billKinds entry whose table name matches. Every table named in the cases is in
    // billKinds.
    auto kind = [&](const char *table) {
        return *std::find_if(kinds.begin(), kinds.end(), [&](const BillKind &k) { return qstrcmp(k.table, table) == 0; });
    };
    const struct {
        const char *table, *column, *unknown, *known, *refusal;
    } cases[] = {
        {"StockBack", "backdeptid", "9999", "03", "退货部门[9999]不存在!"},
        {"StockBack", "Accepter", "8888", "admin", "验收人[8888]不存在!"},
        {"StockIn", "ProvNo", "P9", "p1", "供应商[P9]不存在!"},
        {"StockIn", "Accepter", "8888", "ADMIN", "验收人[8888]不存在!"},
        {"StockOut", "AccDeptid", "9999", "03", "领用部门[9999]不存在!"},
        {"StockOut", "EmpNo", "8888", "admin", "领物人[8888]不存在!"},
        {"StockMove", "EmpNo", "8888", "admin", "领物人[8888]不存在!"},
        {"StockQum", "ProvNo", "P9", "P1", "供应商[P9]不存在!"},
        {"StockQum", "recEmpNo", "8888", "admin", "领用人[8888]不存在!"},
        {"StockCheck", "EmpNo", "8888", "admin", "盘点员[8888]不存在!"},
        {"StockReturn", "ProvNo", "P9", "P1", "供应商[P9]不存在!"},
        {"StockReturn", "EmpNo", "8888", "admin", "退货人[8888]不存在!"},
    };
    // Each case writes its X1 on its own day, starting from January 3.
    int day = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const BillKind k = kind(c.table);
        // Removes the previous case's X1, detail rows first, so this kind's writer can write X1
        // afresh.
        t->exec(QStringLiteral("delete from %1Dtl where BillNo = 'X1'").arg(QLatin1String(c.table)));
        t->exec(QStringLiteral("delete from %1 where BillNo = 'X1'").arg(QLatin1String(c.table)));
        k.write(f, at(2020, 1, day++));
        t->exec(QStringLiteral("update %1 set %2 = ? where BillNo = 'X1'").arg(QLatin1String(c.table), QLatin1String(c.column)),
                {QLatin1String(c.unknown)});
        // A refused audit must leave bTrans at 0 and the ledger exactly as in this snapshot.
        const QString before = f.ledgerSnapshot();
        EXPECT_EQ(refusalOf([&] { (f.engine().*k.audit)(QStringLiteral("X1"), QStringLiteral("admin")); }), QString::fromUtf8(c.refusal));
        EXPECT_EQ(t->scalar(QStringLiteral("select bTrans from %1 where BillNo = 'X1'").arg(QLatin1String(c.table))).toInt(), 0);
        EXPECT_EQ(f.ledgerSnapshot(), before);
        // A code that exists, in any letter case, is taken.
        t->exec(QStringLiteral("update %1 set %2 = ? where BillNo = 'X1'").arg(QLatin1String(c.table), QLatin1String(c.column)),
                {QLatin1String(c.known)});
        EXPECT_EQ(refusalOf([&] { (f.engine().*k.audit)(QStringLiteral("X1"), QStringLiteral("admin")); }), QString());
        // Auditing and then unauditing must return the ledger to the snapshot.
        EXPECT_EQ(refusalOf([&] { (f.engine().*k.unAudit)(QStringLiteral("X1"), QStringLiteral("admin")); }), QString());
        EXPECT_EQ(f.ledgerSnapshot(), before);
    }
}

STOREROOM_ALL_BACKENDS(BillGuardsTest);

} // namespace
} // namespace storeroom::test
