#include "EngineFixture.h"

#include <gtest/gtest.h>
#include <random>

namespace storeroom::test {
namespace {

class RandomOpsTest : public BackendTest {};

// Seeded random audits, un-audits and costing changes: refusals are fine,
// broken invariants are not, and an audit followed by its un-audit leaves
// the ledger exactly as it was. With ENGINE_DEBUG set the invariants are
// checked after every operation, to find the first one that breaks them.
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
    for (int i = 0; i < operations; ++i) {
        const QDateTime date = at(2020, 1 + pick(6), 1 + pick(28), pick(24), pick(60));
        const QString no = QStringLiteral("B%1").arg(i);
        const QVector<BillLine> lines = {{goods[pick(3)], double(1 + pick(20)) / (pick(4) == 0 ? 4 : 1), 1 + pick(900) / 100.0},
                                         {goods[pick(3)], double(1 + pick(10)), 1 + pick(500) / 100.0}};
        const QString room = rooms[pick(2)];
        const int op = pick(100);
        QString kind;
        std::function<void()> audit, unAudit;
        if (op < 35) {
            f.receipt(no, date, room, lines);
            kind = QStringLiteral("in");
            audit = [&] { e.auditInStockBill(no, admin); };
            unAudit = [&] { e.unAuditInStockBill(no, admin); };
        } else if (op < 65) {
            f.issue(no, date, room, lines);
            kind = QStringLiteral("out");
            audit = [&] { e.auditStockOutBill(no, admin); };
            unAudit = [&] { e.unAuditOutStockBill(no, admin); };
        } else if (op < 75) {
            f.transfer(no, date, room, rooms[1 - rooms.indexOf(room)], lines);
            kind = QStringLiteral("move");
            audit = [&] { e.auditStockMove(no, admin); };
            unAudit = [&] { e.unAuditStockMove(no, admin); };
        } else if (op < 80) {
            f.stocktake(no, date, room, {{lines[0].goods, 0, lines[0].qty, lines[0].price}});
            // Book quantity as it stands now, so the count is a plain difference.
            t->exec(QStringLiteral("update StockCheckDtl set AcQty = ? where BillNo = ?"),
                    {f.stockQty(room, lines[0].goods).toVariant(), no});
            kind = QStringLiteral("check");
            audit = [&] { e.auditStockCheck(no, admin); };
            unAudit = [&] { e.unAuditStockCheck(no, admin); };
        } else if (op < 95) {
            if (audited.isEmpty()) continue;
            const int k = pick(audited.size());
            const Audited a = audited[k];
            const QString r = refusalOf([&] {
                if (a.kind == QLatin1String("in")) e.unAuditInStockBill(a.billNo, admin);
                else if (a.kind == QLatin1String("out")) e.unAuditOutStockBill(a.billNo, admin);
                else if (a.kind == QLatin1String("move")) e.unAuditStockMove(a.billNo, admin);
                else e.unAuditStockCheck(a.billNo, admin);
            });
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
}

STOREROOM_ALL_BACKENDS(RandomOpsTest);

} // namespace
} // namespace storeroom::test
