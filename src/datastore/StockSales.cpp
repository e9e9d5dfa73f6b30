#include "StockEngine.h"
#include "StockJournal.h"
#include "StockLedger.h"
#include "StockRows.h"

#include <QMap>
#include <algorithm>

namespace storeroom {

namespace {

const QString kSalesKind = QStringLiteral("RsBill");
// Posting sales is the command of the sales posting window: its posting
// right is what an operator needs, wherever the posting is started from.
const QString kPostingForm = QStringLiteral("TFmQueryRsMx");
constexpr int kRightPost = 2048;

// The portions of a cost card and the recipe column that holds each.
struct Portion {
    const char *column;
    const char *name;
};
const Portion kSmall{"Qty", "例"};
const Portion kMedium{"qty2", "中"};
const Portion kLarge{"qty3", "大"};

// The point-of-sale system writes the portion as the sold unit ("大", "大份",
// "中份", "例"); a dish's own unit ("份", "只") is its standard portion.
const Portion &portionOf(const QString &unit)
{
    const QString u = unit.trimmed();
    if (u.startsWith(u'大')) return kLarge;
    if (u.startsWith(u'中')) return kMedium;
    return kSmall;
}

Decimal quantityOf(const Row &recipeLine, const Portion &portion)
{
    return recipeLine.decimal(QLatin1String(portion.column));
}

RowSet outcome(int failed, int recipeLines)
{
    RowSetBuilder b({QStringLiteral("f0"), QStringLiteral("f1")});
    b.add({failed, recipeLines});
    return b.take();
}

} // namespace

void StockEngine::requireSalesRight(Database &db, const QString &userId)
{
    StockGuard::requireRight(db, userId, kPostingForm, kRightPost, QStringLiteral("过帐"));
}

RowSet StockEngine::doRsStockOther(const SoldLine &line)
{
    Transaction tx(db_);
    requireSalesRight(db_, operator_);
    StockGuard::lockPeriodsShared(db_);
    const StockSettings s = StockSettings::load(db_);
    const QString billNo = QStringLiteral("RS") + line.recNo.trimmed();
    if (line.recNo.trimmed().isEmpty()) throw Refusal(QStringLiteral("销售记录号不能为空!"));
    // Serialises two postings of the same sold line.
    StockGuard::lockPositions(db_, {Position{QStringLiteral("\x01sale"), billNo, {}}});

    const RowSet lines = db_.select(
        QStringLiteral("select m.BillNo, d.ItemNo, d.Goodsid, d.GoodsName, d.Unit, d.Qty, d.qty2, d.qty3, g.Goodsid gid, "
                       "g.Unit gunit from FMenu m join FMenuDtl d on d.BillNo = m.BillNo "
                       "left join Goods g on lower(g.Goodsid) = lower(d.Goodsid) "
                       "where lower(m.fMenuId) = lower(?) order by d.ItemNo"),
        {line.dishCode.trimmed()});
    // Lines without goods (seasoning costed by amount) issue nothing.
    RowSet recipe;
    recipe.columns = lines.columns;
    for (const Row &r : lines) {
        if (!r.text(QStringLiteral("Goodsid")).trimmed().isEmpty()) recipe.rows << r;
    }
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
    const auto dept = db_.selectOne(QStringLiteral("select DepartId, bStock from Depart where lower(DepartId) = lower(?)"),
                                    {line.storeRoom.trimmed()});
    if (!dept) throw Refusal(QStringLiteral("仓库[%1]不存在!").arg(line.storeRoom));
    if (!dept->flag(QStringLiteral("bStock"))) throw Refusal(QStringLiteral("[%1]不是仓库!").arg(line.storeRoom));
    StockGuard::requireOpenDate(s, line.date, true);

    const Portion &portion = portionOf(line.unit);
    bool portionDefined = false;
    for (const Row &r : recipe) {
        if (r.isNull(QStringLiteral("gid")))
            throw Refusal(QStringLiteral("成本卡[%1]第%2项物品[%3]不存在!")
                              .arg(r.text(QStringLiteral("BillNo")), r.text(QStringLiteral("ItemNo")), r.text(QStringLiteral("Goodsid"))));
        if (quantityOf(r, portion).sign() > 0) portionDefined = true;
    }
    // A card with quantities for other portions only does not define this one:
    // issuing another portion's goods would be a guess. A goods without a
    // quantity in a defined portion is simply not part of it.
    const auto anyPortion = [](const Row &r) {
        return quantityOf(r, kSmall).sign() > 0 || quantityOf(r, kMedium).sign() > 0 || quantityOf(r, kLarge).sign() > 0;
    };
    if (!portionDefined && std::any_of(recipe.rows.cbegin(), recipe.rows.cend(), anyPortion))
        throw Refusal(QStringLiteral("菜式[%1]的成本卡没有定义%2份的用量,无法出库.")
                          .arg(line.dishCode.trimmed(), QString::fromUtf8(portion.name)));

    StockLedger ledger(db_, s);
    QVector<Movement> moves;
    QMap<PositionKey, Decimal> need;
    int failed = 0;
    QVector<Position> positions;
    for (const Row &r : recipe) {
        Movement m;
        m.date = line.date;
        QString unit = r.text(QStringLiteral("Unit")).trimmed();
        if (unit.isEmpty()) unit = r.text(QStringLiteral("gunit")).trimmed();
        m.pos = Position{dept->text(QStringLiteral("DepartId")), r.text(QStringLiteral("gid")), unit};
        m.kind = 28;
        m.qty = Decimal::multiply(quantityOf(r, portion), line.qty, 4);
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
