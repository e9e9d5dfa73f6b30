/*
 * Finds goods by typed pinyin initials, combining a match on the stored code column with the goods
 * whose names match under any reading.
 */
#include "PinyinSearch.h"

#include "Database.h"
#include "HzSpell.h"
#include "SqlDialect.h"

#include <algorithm>

namespace storeroom {

QStringList goodsIdsByInitials(Database &db, const QString &typed)
{
    const QString wanted = typed.trimmed();
    const bool hasLetter = std::any_of(wanted.cbegin(), wanted.cend(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
    if (!hasLetter) return {};
    QStringList codes;
    // Every Goods row is read and its name tested in memory, so the cost grows with the goods
    // table.
    for (const Row &r : db.select(QStringLiteral("select Goodsid, CName from Goods")))
        if (pinyinInitialsMatch(r.text(QStringLiteral("CName")), wanted)) codes << r.text(QStringLiteral("Goodsid"));
    return codes;
}

QueryClause pinyinCondition(Database &db, const QString &pymColumn, const QString &idColumn, const QString &typed)
{
    QueryClause clause;
    clause.condition = QStringLiteral("%1 %2 ? escape '\\'").arg(pymColumn, db.dialect().likeNoCase());
    clause.params << u'%' + SqlDialect::escapeLike(typed) + u'%';
    const QStringList codes = goodsIdsByInitials(db, typed);
    if (!codes.isEmpty()) {
        // One placeholder per code keeps each code bound; with typed "jz" the like pattern is
        // "%jz%" and any matched codes follow it in params.
        clause.condition += QStringLiteral(" or %1 in (%2)").arg(idColumn, QStringList(codes.size(), QStringLiteral("?")).join(u','));
        for (const QString &code : codes) clause.params << code;
    }
    // The outer parentheses keep the inner or together when the caller joins this clause with and.
    clause.condition = u'(' + clause.condition + u')';
    return clause;
}

} // namespace storeroom
