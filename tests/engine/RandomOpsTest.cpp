#include "EngineFixture.h"

#include <gtest/gtest.h>
#include <random>

namespace storeroom::test {
namespace {

class RandomOpsTest : public BackendTest {};

// Seeded random audits, un-audits and costing changes over bills dated in
// any order (so many are back-dated), with stocktakes, returns carrying
// negative lines, and negative stock allowed in the second half: refusals
// are fine, broken invariants are not, an audit followed by its un-audit
// leaves the ledger exactly as it was, and taking back everything at the end
// leaves nothing behind. With ENGINE_DEBUG set the invariants are checked
// after every operation, to find the first one that breaks them.
TEST_P(RandomOpsTest, InvariantsHoldAndUnAuditRestoresExactly)
{
    TestDb t(backend());
    StockFixture f(t.db(), 0, QDate(2020, 1, 1));
    auto &e = f.engine();
    const QString admin = QStringLiteral("admin");
    std::mt19937 rng(20200501);
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const QStringList goods{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const QStringList rooms{QStringLiteral("01"), QStringLiteral("02")};
    struct Audited {
        QString kind, billNo;
    };
    QVector<Audited> audited;
    int refusals = 0, restores = 0;
    const int operations = 2000;
    const QString empty = f.ledgerSnapshot();
    const auto unAuditBill = [&](const Audited &a) {
        if (a.kind == QLatin1String("in")) e.unAuditInStockBill(a.billNo, admin);
        else if (a.kind == QLatin1String("out")) e.unAuditOutStockBill(a.billNo, admin);
        else if (a.kind == QLatin1String("move")) e.unAuditStockMove(a.billNo, admin);
        else if (a.kind == QLatin1String("ret")) e.unAuditStockReturn(a.billNo, admin);
        else if (a.kind == QLatin1String("back")) e.unAuditStockBack(a.billNo, admin);
        else e.unAuditStockCheck(a.billNo, admin);
    };
    for (int i = 0; i < operations; ++i) {
        if (i == operations / 2) f.setNegativeAllowed(true);
        const QDateTime date = at(2020, 1 + pick(6), 1 + pick(28), pick(24), pick(60));
        const QString no = QStringLiteral("B%1").arg(i);
        const QVector<BillLine> lines = {{goods[pick(3)], double(1 + pick(20)) / (pick(4) == 0 ? 4 : 1), 1 + pick(900) / 100.0},
                                         {goods[pick(3)], double(1 + pick(10)), 1 + pick(500) / 100.0}};
        const QString room = rooms[pick(2)];
        const int op = pick(100);
        QString kind;
        std::function<void()> audit, unAudit;
        if (op < 30) {
            f.receipt(no, date, room, lines);
            kind = QStringLiteral("in");
            audit = [&] { e.auditInStockBill(no, admin); };
            unAudit = [&] { e.unAuditInStockBill(no, admin); };
        } else if (op < 55) {
            f.issue(no, date, room, lines);
            kind = QStringLiteral("out");
            audit = [&] { e.auditStockOutBill(no, admin); };
            unAudit = [&] { e.unAuditOutStockBill(no, admin); };
        } else if (op < 63) {
            f.transfer(no, date, room, rooms[1 - rooms.indexOf(room)], lines);
            kind = QStringLiteral("move");
            audit = [&] { e.auditStockMove(no, admin); };
            unAudit = [&] { e.unAuditStockMove(no, admin); };
        } else if (op < 68) {
            // One line per lot of the goods, counted a little off; the book
            // quantities are refreshed to the count date before the audit.
            QVector<StockFixture::Count> counts;
            for (const Row &lot : t->select(QStringLiteral("select stkno, Qty, Price from GoodsStock where Deptid = ? and Goodsid = ? "
                                                           "and Qty <> 0 order by stkno"),
                                            {room, lines[0].goods})) {
                const double book = lot.decimal(QStringLiteral("Qty")).toDouble();
                counts.append({lines[0].goods, book, std::max(0.0, book + pick(5) - 2), lot.decimal(QStringLiteral("Price")).toDouble(),
                               lot.integer(QStringLiteral("stkno"))});
            }
            if (counts.isEmpty()) counts.append({lines[0].goods, 0, double(pick(3)), lines[0].price});
            f.stocktake(no, date, room, counts);
            kind = QStringLiteral("check");
            audit = [&] {
                e.refreshStockCheckBook(no, admin);
                e.auditStockCheck(no, admin);
            };
            unAudit = [&] { e.unAuditStockCheck(no, admin); };
        } else if (op < 72) {
            // A supplier return with a line coming back from the supplier.
            f.supplierReturn(no, date, room, {lines[0], {lines[1].goods, -lines[1].qty, lines[1].price}});
            kind = QStringLiteral("ret");
            audit = [&] { e.auditStockReturn(no, admin); };
            unAudit = [&] { e.unAuditStockReturn(no, admin); };
        } else if (op < 76) {
            // A department return with a line issued to the department again.
            f.departmentReturn(no, date, room, {lines[0], {lines[1].goods, -lines[1].qty, lines[1].price}});
            kind = QStringLiteral("back");
            audit = [&] { e.auditStockBack(no, admin); };
            unAudit = [&] { e.unAuditStockBack(no, admin); };
        } else if (op < 93) {
            if (audited.isEmpty()) continue;
            const int k = pick(audited.size());
            const Audited a = audited[k];
            const QString r = refusalOf([&] { unAuditBill(a); });
            if (qEnvironmentVariableIsSet("ENGINE_DEBUG")) {
                const QStringList v = e.invariantViolations();
                ASSERT_EQ(v, QStringList()) << "unaudit " << a.kind.toStdString() << " " << a.billNo.toStdString() << " at " << i;
            }
            if (r.isEmpty()) audited.removeAt(k);
            else ++refusals;
            continue;
        } else {
            f.setPriceMode(pick(3));
            continue;
        }
        const bool checkRestore = pick(4) == 0;
        const QString before = checkRestore ? f.ledgerFingerprint() : QString();
        const QString r = refusalOf(audit);
        if (!r.isEmpty()) {
            ++refusals;
            continue;
        }
        if (checkRestore) {
            ASSERT_EQ(refusalOf(unAudit), QString()) << "bill " << no.toStdString();
            ASSERT_EQ(f.ledgerFingerprint(), before) << "bill " << no.toStdString();
            ++restores;
            ASSERT_EQ(refusalOf(audit), QString());
        }
        audited << Audited{kind, no};
        if (i % 250 == 0 || qEnvironmentVariableIsSet("ENGINE_DEBUG")) {
            ASSERT_EQ(e.invariantViolations(), QStringList()) << "after operation " << i;
        }
    }
    EXPECT_EQ(e.invariantViolations(), QStringList());
    EXPECT_EQ(e.repairStock(0, 0).size(), 0);
    EXPECT_GT(restores, 50);
    EXPECT_GT(refusals, 0);

    // Taken back newest first, every bill comes out and nothing is left.
    while (!audited.isEmpty()) {
        const Audited a = audited.takeLast();
        ASSERT_EQ(refusalOf([&] { unAuditBill(a); }), QString()) << a.kind.toStdString() << " " << a.billNo.toStdString();
    }
    EXPECT_EQ(e.invariantViolations(), QStringList());
    EXPECT_EQ(f.ledgerSnapshot(), empty);
}

STOREROOM_ALL_BACKENDS(RandomOpsTest);

} // namespace
} // namespace storeroom::test
