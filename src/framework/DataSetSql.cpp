/*
 * Adds an extra condition, with its own "?" values, to a SELECT statement. scan walks the text
 * once and records the top-level WHERE, the first trailing clause and every "?" outside quotes.
 * Text inside quotes or parentheses is not searched for keywords. mergeCondition splices the
 * condition in at those positions and splits the statement's parameter list where the new values
 * belong.
 */
#include "DataSetSql.h"

#include <QList>

namespace storeroom {
namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Top-level (outside quotes and parentheses) positions of words, case ignored.
struct Scan {
    int where = -1;  // first top-level "where"
    int tail = -1;   // first top-level group by / having / order by / limit
    QList<int> placeholders; // positions of "?" outside quotes
};

// Matches only a whole word: a word character just before i, or just after the match, rejects it.
// For example, "somewhere" never matches "where" at its "w".
bool wordAt(const QString &sql, int i, QLatin1StringView word)
{
    if (i > 0 && isWordChar(sql[i - 1])) return false;
    if (sql.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
    const int end = i + int(word.size());
    return end >= sql.size() || !isWordChar(sql[end]);
}

// "group" / "order" followed by blanks and "by".
bool pairAt(const QString &sql, int i, QLatin1StringView first)
{
    if (!wordAt(sql, i, first)) return false;
    int j = i + int(first.size());
    while (j < sql.size() && sql[j].isSpace()) ++j;
    // Needs at least one blank between the two words, so "order(by" or "order/by" is not taken as
    // ORDER BY.
    return j > i + int(first.size()) && wordAt(sql, j, QLatin1StringView("by"));
}

Scan scan(const QString &sql)
{
    Scan s;
    int depth = 0;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Inside quotes every character is skipped until the same quote character comes back. A
        // doubled quote such as 'it''s' closes and at once reopens, so it still reads as one
        // quoted text.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') { quote = c; continue; }
        if (c == u'?') { s.placeholders << i; continue; }
        if (c == u'(') { ++depth; continue; }
        if (c == u')') { --depth; continue; }
        // Placeholders are collected before this test, so a "?" inside parentheses or after the
        // tail still counts. Keywords are sought only at depth 0 and until the first tail clause.
        if (depth != 0 || s.tail >= 0) continue;
        if (s.where < 0 && wordAt(sql, i, QLatin1StringView("where"))) s.where = i;
        else if (pairAt(sql, i, QLatin1StringView("group")) || pairAt(sql, i, QLatin1StringView("order"))
                 || wordAt(sql, i, QLatin1StringView("having")) || wordAt(sql, i, QLatin1StringView("limit")))
            s.tail = i;
    }
    return s;
}

} // namespace

BoundSql mergeCondition(const BoundSql &statement, const QString &condition, const QVariantList &conditionParams)
{
    const QString extra = condition.trimmed();
    if (extra.isEmpty()) return statement;
    const QString &sql = statement.sql;
    const Scan s = scan(sql);
    const int tail = s.tail >= 0 ? s.tail : int(sql.size());
    QString head;
    if (s.where >= 0 && s.where < tail) {
        // 5 is the length of "where", so start points just past the keyword. For example, "select
        // * from t where a=? order by b" with condition "c=?" becomes "select * from t where (a=?)
        // and (c=?) order by b".
        const int start = s.where + 5;
        head = sql.left(start) + QStringLiteral(" (") + sql.mid(start, tail - start).trimmed()
             + QStringLiteral(") and (") + extra + QStringLiteral(") ");
    } else {
        // Without a top-level WHERE, the text before the tail gets " where (condition) " appended.
        head = sql.left(tail).trimmed() + QStringLiteral(" where (") + extra + QStringLiteral(") ");
    }
    BoundSql out;
    out.sql = head + sql.mid(tail);
    int before = 0;
    // Only placeholders before the insertion point precede the new values. In the example above,
    // before is 1, so the params become [a's value, c's value, the rest].
    for (int p : s.placeholders)
        if (p < tail) ++before;
    out.params = statement.params.mid(0, before) + conditionParams + statement.params.mid(before);
    return out;
}

} // namespace storeroom
