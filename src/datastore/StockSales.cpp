#include "StockEngine.h"
#include "StockJournal.h"
#include "StockLedger.h"
#include "StockRows.h"

#include <QMap>

namespace storeroom {

namespace {

const QString kSalesKind = QStringLiteral("RsBill");
// The sales posting window's module governs the right to post.
const QString kSalesForm = QStringLiteral("TFmDoBatchMenu");

RowSet outcome(int failed, int recipeLines)
{
    RowSetBuilder b({QStringLiteral("f0"), QStringLiteral("f1")});
    b.add({failed, recipeLines});
    return b.take();
}

} // namespace

RowSet StockEngine::doRsStockOther(const SoldLine &line)
{
    Transaction tx(db_);
    StockGuard::requireRight(db_, operator_, kSalesForm, StockGuard::RightRun, QStringLiteral("销售出库"));
    StockGuard::lockPeriodsShared(db_);
    const StockSettings s = StockSettings::load(db_);
    const QString billNo = QStringLiteral("RS") + line.recNo.trimmed();
    if (line.recNo.trimmed().isEmpty()) throw Refusal(QStringLiteral("销售记录号不能为空!"));
    // Serialises two postings of the same sold line.
    StockGuard::lockPositions(db_, {Position{QStringLiteral("\x01sale"), billNo, {}}});

    const RowSet recipe = db_.select(
        QStringLiteral("select d.ItemNo, d.Goodsid, d.Unit, d.Qty, g.Goodsid gid, g.Unit gunit from FMenu m "
                       "join FMenuDtl d on d.BillNo = m.BillNo left join Goods g on lower(g.Goodsid) = lower(d.Goodsid) "
                       "where lower(m.fMenuId) = lower(?) order by d.ItemNo"),
        {line.dishCode.trimmed()});
    if (recipe.isEmpty()) {
        tx.commit();
        return outcome(0, 0);
    }
    const bool posted = db_.scalar(QStringLiteral("select count(*) from GoodsInout where pBillNo = ? and billkind = ?"),
                                   {billNo, kSalesKind}).toInt() > 0;
    if (posted) {
        tx.commit();
        return outcome(0, recipe.size());
    }
    if (line.qty.sign() <= 0) throw Refusal(QStringLiteral("销售数量必须大于零!"));
    const auto dept = db_.selectOne(QStringLiteral("select DepartId from Depart where lower(DepartId) = lower(?) and bStock = 1"),
                                    {line.storeRoom.trimmed()});
    if (!dept) throw Refusal(QStringLiteral("仓库[%1]不存在!").arg(line.storeRoom));
    StockGuard::requireOpenDate(s, line.date, true);

    StockLedger ledger(db_, s);
    QVector<Movement> moves;
    QMap<PositionKey, Decimal> need;
    int failed = 0;
    QVector<Position> positions;
    for (const Row &r : recipe) {
        if (r.isNull(QStringLiteral("gid"))) {
            ++failed;
            continue;
        }
        Movement m;
        m.date = line.date;
        QString unit = r.text(QStringLiteral("Unit")).trimmed();
        if (unit.isEmpty()) unit = r.text(QStringLiteral("gunit")).trimmed();
        if (unit.isEmpty()) unit = QStringLiteral("");
        m.pos = Position{dept->text(QStringLiteral("DepartId")), r.text(QStringLiteral("gid")), unit};
        m.kind = 28;
        m.qty = Decimal::multiply(r.decimal(QStringLiteral("Qty")), line.qty, 4);
        m.billNo = billNo;
        m.billKind = kSalesKind;
        m.itemNo = int(r.integer(QStringLiteral("ItemNo")));
        if (m.qty.sign() <= 0) continue;
        moves << m;
        positions << m.pos;
        need[{m.pos.dept, m.pos.goods, m.pos.unit}] += m.qty;
    }
    StockGuard::lockPositions(db_, positions);
    if (!s.negativeAllowed) {
        for (auto it = need.begin(); it != need.end(); ++it) {
            if (ledger.available({it.key().dept, it.key().goods, it.key().unit}, line.date).qty < it.value()) ++failed;
        }
    }
    if (failed > 0) {
        tx.commit();
        return outcome(failed, recipe.size());
    }
    for (const Movement &m : moves) ledger.issue(m);
    tx.commit();
    return outcome(0, recipe.size());
}

} // namespace storeroom
