/*
 * Holds the database rules behind the goods, department and provider screens: which tables carry a
 * goods code or unit, rewriting those columns when a code or unit changes, finding goods by code
 * or similar name, checking whether a code is still used before a delete, drawing new goods codes,
 * and inserting goods. Code matches ignore case through lower() on both sides, except in
 * setGoodsPinyin. Writes run inside a Transaction committed at the end, so a thrown error leaves
 * before the commit.
 */
#include "MasterDataRules.h"

#include "BillNumbering.h"
#include "Database.h"
#include "Errors.h"
#include "Interaction.h"
#include "SqlDialect.h"

namespace storeroom::MasterDataRules {
namespace {

// One place a code can appear: table, column, and the wording used in the refusal message.
struct Use {
    const char *table;
    const char *column;
    const char *what;
};

// The first use found, as "<what>"; empty when none.
QString firstUse(Database &db, const QList<Use> &uses, const QString &code)
{
    // Tables are tried in list order and the search stops at the first hit, so the order decides
    // which use is named when several exist.
    for (const Use &u : uses) {
        const QString sql = QStringLiteral("select 1 from %1 where lower(%2) = lower(?) limit 1")
                                .arg(QString::fromLatin1(u.table), QString::fromLatin1(u.column));
        if (db.selectOne(sql, {code})) return QString::fromUtf8(u.what);
    }
    return {};
}

} // namespace

const QStringList &goodsCodeTables()
{
    // Tables whose Goodsid column is rewritten when a goods code changes; the list is built once,
    // on the first call.
    static const QStringList tables{
        QStringLiteral("StockRtnDtl"),  QStringLiteral("StockReturnDtl"), QStringLiteral("StockBackDtl"),
        QStringLiteral("StockQumDtl"),  QStringLiteral("StockOutDtl"),    QStringLiteral("StockMoveDtl"),
        QStringLiteral("StockInDtl"),   QStringLiteral("StockCheckDtl"),  QStringLiteral("purchaseDtl"),
        QStringLiteral("Quotedtl"),     QStringLiteral("providerQuo"),    QStringLiteral("MonthGoods"),
        QStringLiteral("GoodsStock"),   QStringLiteral("GoodsinoutSum"),  QStringLiteral("GoodsInout"),
        QStringLiteral("FMenuDtl"),
    };
    return tables;
}

const QStringList &goodsUnitTables()
{
    // Tables whose Unit column follows the goods unit; the list differs from the code tables, for
    // example providerQuo appears only among the code tables.
    static const QStringList tables{
        QStringLiteral("GoodsStock"),    QStringLiteral("GoodsInOut"),     QStringLiteral("StockInDtl"),
        QStringLiteral("StockOutDtl"),   QStringLiteral("StockMoveDtl"),   QStringLiteral("StockCheckDtl"),
        QStringLiteral("MonthGoods"),    QStringLiteral("FMenuDtl"),       QStringLiteral("GoodsinoutSum"),
        QStringLiteral("purchaseDtl"),   QStringLiteral("StockQumDtl"),    QStringLiteral("StockReturnDtl"),
        QStringLiteral("StockRtnDtl"),   QStringLiteral("StockBackDtl"),   QStringLiteral("Quotedtl"),
    };
    return tables;
}

void rewriteGoodsReferences(Database &db, const QString &oldCode, const QString &newCode)
{
    Transaction tx(db);
    // The Goods row itself is not in the list; changeGoodsCode updates it first.
    for (const QString &t : goodsCodeTables())
        db.exec(QStringLiteral("update %1 set Goodsid = ? where lower(Goodsid) = lower(?)").arg(t), {newCode, oldCode});
    tx.commit();
}

void changeGoodsCode(Database &db, const QString &oldCode, const QString &newCode)
{
    const QString code = newCode.trimmed();
    // A blank code is refused before any transaction is opened.
    if (code.isEmpty()) throw Refusal(QStringLiteral("物品编号不能为空!"));
    Transaction tx(db);
    const QList<CodeAndName> taken = otherGoodsWithCode(db, code, oldCode.trimmed());
    // Another goods item already carrying the new code, ignoring case, blocks the change, and all
    // of them are listed.
    if (!taken.isEmpty())
        throw Refusal(QStringLiteral("存在以下重编号物品,他们是:\r-------------------------\r") + listLines(taken));
    // Exactly one Goods row must change; zero means the old code is not on file, and more than one
    // is refused too.
    if (db.exec(QStringLiteral("update Goods set Goodsid = ? where lower(Goodsid) = lower(?)"), {code, oldCode}) != 1)
        throw Refusal(QStringLiteral("没有找到物品[%1]!").arg(oldCode));
    // References follow only after the Goods row has moved, while the transaction opened here is
    // still open.
    rewriteGoodsReferences(db, oldCode, code);
    tx.commit();
}

void rewriteGoodsUnit(Database &db, const QString &code, const QString &unit)
{
    Transaction tx(db);
    // Every listed table gets the new unit on all rows of that goods code, whatever unit they had.
    for (const QString &t : goodsUnitTables())
        db.exec(QStringLiteral("update %1 set Unit = ? where lower(Goodsid) = lower(?)").arg(t), {unit, code});
    tx.commit();
}

QList<CodeAndName> goodsWithCode(Database &db, const QString &code)
{
    QList<CodeAndName> out;
    // Collects every goods row whose code equals code ignoring case, as code and name pairs.
    for (const Row &r : db.select(QStringLiteral("select Goodsid, CName from Goods where lower(Goodsid) = lower(?)"), {code}))
        out << CodeAndName{r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("CName"))};
    return out;
}

QList<CodeAndName> otherGoodsWithCode(Database &db, const QString &code, const QString &ownCode)
{
    QList<CodeAndName> out = goodsWithCode(db, code);
    // The stored code is trimmed and compared exactly with ownCode, so a trimmed own code is
    // expected. Example: stored "G01 " with ownCode "G01" drops out.
    out.removeIf([&](const CodeAndName &r) { return r.first.trimmed() == ownCode; });
    return out;
}

QList<CodeAndName> goodsWithSimilarName(Database &db, const QString &name)
{
    QList<CodeAndName> out;
    // Matches the exact name or any name ending in it, sorted by code. Example: 大米 finds 大米 and
    // 东北大米 but not 大米粉. The name goes through SqlDialect::escapeLike with backslash declared as
    // the escape character.
    const RowSet rows = db.select(QStringLiteral("select Goodsid, CName from Goods where CName = ? or CName like ? escape '\\' "
                                                 "order by Goodsid"),
                                  {name, u'%' + SqlDialect::escapeLike(name)});
    for (const Row &r : rows) out << CodeAndName{r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("CName"))};
    return out;
}

QString listLines(const QList<CodeAndName> &rows)
{
    QString text;
    // Each line ends in a carriage return, like the other message texts here.
    for (const CodeAndName &r : rows) text += QStringLiteral("编号:") + r.first + QStringLiteral("  名称:") + r.second + u'\r';
    return text;
}

QString departInUse(Database &db, const QString &departId)
{
    // Some wordings repeat where one table holds the department in more than one column, such as
    // StockOut's Deptid and AccDeptid.
    static const QList<Use> uses{
        {"Employees", "DeptId", "员工资料"},   {"GoodsStock", "Deptid", "库存"},     {"GoodsInout", "Deptid", "库存进出记录"},
        {"MonthGoods", "Deptid", "月结库存"},  {"Goods", "Deptid", "物品资料(库存点)"},
        {"StockIn", "Deptid", "入库单"},       {"StockOut", "Deptid", "出库单"},     {"StockOut", "AccDeptid", "出库单"},
        {"StockMove", "InDeptid", "调拨单"},   {"StockMove", "OutDeptId", "调拨单"}, {"StockCheck", "DeptId", "盘点单"},
        {"StockQum", "Deptid", "直拨单"},      {"StockQum", "Accdeptid", "直拨单"},  {"StockQum", "qDeptid", "直拨单"},
        {"StockReturn", "Deptid", "退货单"},   {"StockBack", "Deptid", "退库单"},    {"StockBack", "AccDeptid", "退库单"},
        {"StockBack", "backdeptid", "退库单"}, {"PurChase", "Deptid", "采购单"},     {"PurChase", "reqDeptid", "采购单"},
    };
    const QString use = firstUse(db, uses, departId);
    // An empty result means no use was found; otherwise the message names the first use found.
    return use.isEmpty() ? QString() : QStringLiteral("部门[%1]已有%2使用,不能删除!").arg(departId, use);
}

QString goodsInUse(Database &db, const QString &goodsId)
{
    static const QList<Use> uses{
        {"GoodsStock", "Goodsid", "库存"},     {"GoodsInout", "Goodsid", "库存进出记录"}, {"MonthGoods", "Goodsid", "月结库存"},
        {"StockInDtl", "Goodsid", "入库单"},   {"StockOutDtl", "Goodsid", "出库单"},      {"StockMoveDtl", "Goodsid", "调拨单"},
        {"StockCheckDtl", "Goodsid", "盘点单"}, {"StockQumDtl", "Goodsid", "直拨单"},     {"StockReturnDtl", "Goodsid", "退货单"},
        {"StockRtnDtl", "Goodsid", "退货单"},  {"StockBackDtl", "Goodsid", "退库单"},     {"purchaseDtl", "Goodsid", "采购单"},
        {"Quotedtl", "Goodsid", "报价单"},     {"providerQuo", "Goodsid", "供应商报价"},  {"FMenuDtl", "Goodsid", "菜谱配料"},
    };
    const QString use = firstUse(db, uses, goodsId);
    return use.isEmpty() ? QString() : QStringLiteral("物品[%1]已有%2使用,不能删除!").arg(goodsId, use);
}

QString providerInUse(Database &db, const QString &provNo)
{
    static const QList<Use> uses{
        {"StockIn", "ProvNo", "入库单"},       {"StockQum", "ProvNo", "直拨单"},   {"StockReturn", "ProvNo", "退货单"},
        {"PurChase", "ProvNo", "采购单"},      {"Quote", "provno", "报价单"},      {"providerQuo", "provno", "供应商报价"},
        {"GoodsInout", "provno", "库存进出记录"},
    };
    const QString use = firstUse(db, uses, provNo);
    return use.isEmpty() ? QString() : QStringLiteral("供应商[%1]已有%2使用,不能删除!").arg(provNo, use);
}

QString padGoodsCode(const QString &numbered)
{
    // Example: 0102030001 has ten characters and becomes 01020300010000; a code of 14 or more
    // characters stays as it is.
    return numbered.size() < 14 ? numbered + QStringLiteral("0000") : numbered;
}

QString nextGoodsCode(Database &db, const QString &kind)
{
    // padGoodsCode is handed to BillNumbering as a callback and is applied again to what next
    // returns.
    return padGoodsCode(BillNumbering(db).next(QStringLiteral("BGOODS"), kind, padGoodsCode));
}

void addGoods(Database &db, const NewGoods &goods)
{
    Transaction tx(db);
    // New goods start with bStock and bUse set to 1 and the creation time from
    // IInteraction::instance().now().
    db.exec(QStringLiteral("insert into Goods (Goodsid, CName, Specs, Unit, Pym, Deptid, GoodsKind, bStock, bUse, Creater, CreateTime) "
                           "values (?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?)"),
            {goods.code, goods.name, goods.specs, goods.unit, goods.pinyin, goods.departId, goods.kind, goods.creator,
             IInteraction::instance().now()});
    tx.commit();
}

void setGoodsPinyin(Database &db, const QList<CodeAndName> &codeAndPinyin)
{
    // One transaction: an interruption leaves every row as it was.
    Transaction tx(db);
    for (const CodeAndName &goods : codeAndPinyin)
        db.exec(QStringLiteral("update Goods set Pym = ? where Goodsid = ?"), {goods.second.left(30), goods.first});
    tx.commit();
}

} // namespace storeroom::MasterDataRules
