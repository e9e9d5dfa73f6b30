/*
 * Tests TKVQQuery, which turns a list of user-entered conditions into a parameterised SQL
 * condition. Field descriptors read "caption?field?type", and booleans add false and true labels.
 * add checks one QueryConditionInput and returns a message, or an empty string when it stores the
 * condition with its readable text. build joins the stored conditions into QueryTerm.condition
 * with '?' placeholders and QueryTerm.params, and checks the parentheses. The last test runs the
 * built conditions on each backend.
 */
#include "QueryCondition.h"
#include "TestDb.h"

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

// Dates print in ISO form and other values as text, joined with '|' so that a whole parameter list
// compares as one string.
QString paramsText(const QVariantList &params)
{
    QStringList out;
    for (const QVariant &v : params)
        out << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
    return out.join(u'|');
}

TEST(QueryConditionTest, DescriptorsParse)
{
    // The descriptor is trimmed, then split on '?' into caption, field name, type letter, and
    // labels for false and true. A bare name is both caption and field, with type Other.
    const QueryField b = QueryField::parse(QStringLiteral("  暂停?bPause?b?否?是  "));
    EXPECT_EQ(b.showName, QStringLiteral("暂停"));
    EXPECT_EQ(b.fieldName, QStringLiteral("bPause"));
    EXPECT_EQ(b.type, QueryFieldType::Boolean);
    EXPECT_EQ(TKVQQuery::booleanEntries(b), (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    const QueryField plain = QueryField::parse(QStringLiteral("Name"));
    EXPECT_EQ(plain.showName, QStringLiteral("Name"));
    EXPECT_EQ(plain.fieldName, QStringLiteral("Name"));
    EXPECT_EQ(plain.type, QueryFieldType::Other);
    EXPECT_EQ(QueryField::parse(QStringLiteral("数量?Qty?i")).type, QueryFieldType::Number);
    EXPECT_EQ(QueryField::parse(QStringLiteral("日期?FDate?D")).type, QueryFieldType::Date);
    // Without labels, a boolean offers "0" and "1".
    EXPECT_EQ(TKVQQuery::booleanEntries(QueryField::parse(QStringLiteral("x?y?B"))), (QStringList{"0", "1"}));
    // Text offers ten comparisons, numbers seven, dates six and booleans two, and add refuses any
    // comparison outside the field's list.
    EXPECT_EQ(TKVQQuery::comparisons(QueryFieldType::Text).size(), 10);
    EXPECT_EQ(TKVQQuery::comparisons(QueryFieldType::Number).size(), 7);
    EXPECT_EQ(TKVQQuery::comparisons(QueryFieldType::Date).size(), 6);
    EXPECT_EQ(TKVQQuery::comparisons(QueryFieldType::Boolean).size(), 2);
}

struct ConditionCase {
    int field;
    const char *comparison;
    const char *value;
    QDate date;
    int boolIndex;
    const char *readable;
    const char *sql;
    const char *params;
};

TEST(QueryConditionTest, EachTypeAndComparisonGivesReadableTextAndBoundCondition)
{
    TKVQQuery q;
    q.Field = QStringList{QStringLiteral("数量?Qty?I"), QStringLiteral("名称?Name?S"), QStringLiteral("日期?FDate?D"),
                          QStringLiteral("暂停?bPause?B?否?是"), QStringLiteral("备注?Remark?X")};
    const QDate d(2024, 3, 5);
    // A blank number becomes 0, and In trims empty ends from ",1,2," to two placeholders. Text
    // equality and like compare in lower case, with the readable text doubling quotes. Like
    // patterns add '%' and escape '%' and '_' with a backslash, so "5%_x" becomes "%5\%\_x". A
    // date equals the half-open day from d to d+1, so "<= d" becomes "< d+1" and "> d" becomes ">=
    // d+1". A boolean binds the index of the chosen label.
    const ConditionCase cases[] = {
        {0, "= (等于)", " 5 ", {}, 0, " 数量 等于 5  并且 ", "Qty = ?", "5"},
        {0, "> (大于)", "", {}, 0, " 数量 大于 0  并且 ", "Qty > ?", "0"},
        {0, "In (在...中)", ",1,2,", {}, 0, " 数量 In (1,2)  并且 ", "Qty in (?, ?)", "1|2"},
        {1, "= (等于)", "O'Brien", {}, 0, " 名称 等于 'O''Brien'  并且 ", "lower(Name) = lower(?)", "O'Brien"},
        {1, "<> (不等于)", "abc", {}, 0, " 名称 不等于 'abc'  并且 ", "lower(Name) <> lower(?)", "abc"},
        {1, ">= (大于等于)", "m", {}, 0, " 名称 大于等于 'm'  并且 ", "Name >= ?", "m"},
        {1, "左Like (左边像)", "abc", {}, 0, " 名称 左边像 'abc'  并且 ", "lower(Name) like lower(?) escape '\\'", "abc%"},
        {1, "右Like (右边像)", "5%_x", {}, 0, " 名称 右边像 '5%_x'  并且 ", "lower(Name) like lower(?) escape '\\'", "%5\\%\\_x"},
        {1, "完全Like (像)", "O'B", {}, 0, " 名称 像 'O''B'  并且 ", "lower(Name) like lower(?) escape '\\'", "%O'B%"},
        {1, "In (在...中)", "a,b", {}, 0, " 名称 In ('a','b')  并且 ", "lower(Name) in (lower(?), lower(?))", "a|b"},
        {2, "= (等于)", "", d, 0, " 日期 等于 2024年03月05日  并且 ", "(FDate >= ? and FDate < ?)", "2024-03-05|2024-03-06"},
        {2, "<> (不等于)", "", d, 0, " 日期 不等于 2024年03月05日  并且 ", "(FDate < ? or FDate >= ?)", "2024-03-05|2024-03-06"},
        {2, "<= (小于等于)", "", d, 0, " 日期 小于等于 2024年03月05日  并且 ", "FDate < ?", "2024-03-06"},
        {2, "> (大于)", "", d, 0, " 日期 大于 2024年03月05日  并且 ", "FDate >= ?", "2024-03-06"},
        {2, "< (小于)", "", d, 0, " 日期 小于 2024年03月05日  并且 ", "FDate < ?", "2024-03-05"},
        {3, "= (等于)", "", {}, 1, " 暂停 等于 '是'  并且 ", "bPause = ?", "1"},
        {3, "<> (不等于)", "", {}, 0, " 暂停 不等于 '否'  并且 ", "bPause <> ?", "0"},
        {4, "= (等于)", "x", {}, 0, " 备注 等于 'x'  并且 ", "lower(Remark) = lower(?)", "x"},
    };
    for (const ConditionCase &c : cases) {
        // Clears the conditions so each build sees only the case just added.
        q.clear();
        QueryConditionInput in;
        in.field = c.field;
        in.comparison = QString::fromUtf8(c.comparison);
        in.value = QString::fromUtf8(c.value);
        in.date = c.date;
        in.booleanIndex = c.boolIndex;
        ASSERT_EQ(q.add(in), QString()) << c.comparison << c.value;
        EXPECT_EQ(q.readableText(), QString::fromUtf8(c.readable)) << c.comparison << c.value;
        ASSERT_EQ(q.build(), QString());
        EXPECT_EQ(q.QueryTerm.condition, QString::fromUtf8(c.sql)) << c.comparison << c.value;
        EXPECT_EQ(paramsText(q.QueryTerm.params), QString::fromUtf8(c.params)) << c.comparison << c.value;
    }
}

TEST(QueryConditionTest, BadInputIsRefusedAndNothingIsAdded)
{
    TKVQQuery q;
    q.Field = QStringList{QStringLiteral("数量?Qty?I"), QStringLiteral("名称?Name?S"), QStringLiteral("坏?a b?S")};
    struct Case {
        int field;
        const char *comparison;
        const char *value;
        const char *message;
        const char *valueAfter;
    };
    // Each refusal returns its message and leaves the input value as typed. Like is not offered
    // for numbers, an In list with an inner empty piece is refused for a number field, and a field
    // name with a space is refused.
    const Case cases[] = {
        {-1, "= (等于)", "1", "请选择字段!", "1"},
        {0, "", "1", "请输入比较符!", "1"},
        {0, "== (typed)", "1", "请输入比较符!", "1"},
        {0, "左Like (左边像)", "1", "请输入比较符!", "1"},
        {0, "= (等于)", "abc", "不合法的值!", "abc"},
        {0, "In (在...中)", ",1,,2,", "不合法的值!", ",1,,2,"},
        {2, "= (等于)", "x", "字段名[a b]不合法!", "x"},
    };
    for (const Case &c : cases) {
        QueryConditionInput in;
        in.field = c.field;
        in.comparison = QString::fromUtf8(c.comparison);
        in.value = QString::fromUtf8(c.value);
        EXPECT_EQ(q.add(in), QString::fromUtf8(c.message)) << c.comparison << c.value;
        EXPECT_EQ(in.value, QString::fromUtf8(c.valueAfter));
    }
    // No refused input was stored.
    EXPECT_EQ(q.count(), 0);
    // Aggregate order: field, comparison, value, date, boolean index, connector, open, close. On
    // success the In value in the caller's input is rewritten to its trimmed form.
    QueryConditionInput ok{0, QStringLiteral("In (在...中)"), QStringLiteral(" ,1,2, "), {}, 0, QStringLiteral("AND (并且)"), false, false};
    EXPECT_EQ(q.add(ok), QString());
    EXPECT_EQ(ok.value, QStringLiteral("1,2"));
}

TEST(QueryConditionTest, ConnectorsParenthesesAndTheLastConnectorDropped)
{
    TKVQQuery q;
    q.Field = QStringList{QStringLiteral("数量?Qty?I"), QStringLiteral("名称?Name?S")};
    // Executing without a condition gives an empty clause.
    ASSERT_EQ(q.build(), QString());
    EXPECT_TRUE(q.QueryTerm.isEmpty());
    EXPECT_EQ(q.QueryTerm.where(), QString());

    QueryConditionInput a{0, QStringLiteral("= (等于)"), QStringLiteral("5"), {}, 0, QStringLiteral("AND (并且)"), true, true};
    ASSERT_EQ(q.add(a), QString());
    // Both parenthesis flags are cleared in the caller's input, so the next condition starts with
    // neither ticked.
    EXPECT_FALSE(a.open); // "(" and ")" are unticked after adding
    QueryConditionInput b{1, QStringLiteral("左Like (左边像)"), QStringLiteral("abc"), {}, 0, QStringLiteral("OR (或者)"), true, false};
    ASSERT_EQ(q.add(b), QString());
    QueryConditionInput c{1, QStringLiteral("= (等于)"), QStringLiteral("x"), {}, 0, QStringLiteral("NOT (不)"), false, true};
    ASSERT_EQ(q.add(c), QString());
    QueryConditionInput d{0, QStringLiteral("< (小于)"), QStringLiteral("9"), {}, 0, QStringLiteral("OR (或者)")};
    ASSERT_EQ(q.add(d), QString());
    EXPECT_EQ(q.readableLines(), (QStringList{QStringLiteral("( 数量 等于 5 ) 并且 "), QStringLiteral("( 名称 左边像 'abc'  或者 "),
                                              QStringLiteral(" 名称 等于 'x' ) 不 "), QStringLiteral(" 数量 小于 9  或者 ")}));
    ASSERT_EQ(q.build(), QString());
    // Each condition's connector joins it to the next one, and the connector of the last, d, is
    // dropped. c's NOT becomes "and not" before d, and the parentheses opened at b and closed at c
    // group b with c.
    EXPECT_EQ(q.QueryTerm.condition, QStringLiteral("(Qty = ?) and (lower(Name) like lower(?) escape '\\' or lower(Name) = lower(?)) "
                                                    "and not Qty < ?"));
    // where() wraps the condition as " WHERE ... " with spaces on both sides, so it can be
    // appended directly to a select.
    EXPECT_EQ(q.QueryTerm.where(), u' ' + QStringLiteral("WHERE ") + q.QueryTerm.condition + u' ');

    // Unbalanced parentheses are reported instead of failing in the database.
    TKVQQuery r;
    r.Field = q.Field;
    QueryConditionInput open{0, QStringLiteral("= (等于)"), QStringLiteral("1"), {}, 0, QStringLiteral("AND (并且)"), true, false};
    ASSERT_EQ(r.add(open), QString());
    // A "(" that is never closed is refused by build.
    EXPECT_EQ(r.build(), QStringLiteral("查询条件的括号不配对!"));
    r.clear();
    EXPECT_EQ(r.build(), QString());

    // A date range is combined with the conditions; its field is required.
    TKVQQuery s;
    s.Field = q.Field;
    s.DateBetween = true;
    // A date range with no date field is refused before anything is built.
    EXPECT_EQ(s.build(), QStringLiteral("没有设定日期字段的值!"));
    s.DateFieldValue = QStringLiteral("日期?FDate");
    s.DateStart = QDate(2024, 3, 9);
    // The start falls after the end; the range is still built from Mar 1 up to, but not including,
    // Mar 10, the day after the later date. The date range comes first, and the user conditions
    // are wrapped in parentheses so their OR stays inside.
    s.DateEnd = QDate(2024, 3, 1);
    QueryConditionInput e{0, QStringLiteral("= (等于)"), QStringLiteral("1"), {}, 0, QStringLiteral("OR (或者)")};
    ASSERT_EQ(s.add(e), QString());
    ASSERT_EQ(s.add(e), QString());
    ASSERT_EQ(s.build(), QString());
    EXPECT_EQ(s.QueryTerm.condition, QStringLiteral("(FDate >= ? and FDate < ?) and (Qty = ? or Qty = ?)"));
    EXPECT_EQ(paramsText(s.QueryTerm.params), QStringLiteral("2024-03-01|2024-03-10|1|1"));
}

class QueryConditionDbTest : public test::BackendTest {};

TEST_P(QueryConditionDbTest, BoundConditionsSelectTheRightRows)
{
    // Empty content, so only the four goods inserted here can match.
    TestDb t(backend(), TestDb::Content::Empty);
    // G2 at 23:59:59 still falls on Mar 5 and g3 at midnight on Mar 6, which tests the day bounds.
    // The lower-case id g3 tests case-insensitive text matching.
    const struct {
        const char *id;
        const char *name;
        const char *price;
        QDateTime created;
        int paused;
    } goods[] = {
        {"G1", "O'Brien 牛肉", "12.5", QDateTime(QDate(2024, 3, 5), QTime(0, 0)), 0},
        {"G2", "5%_x 猪肉", "3", QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)), 1},
        {"g3", "5%ax 鸡肉", "7.25", QDateTime(QDate(2024, 3, 6), QTime(0, 0)), 0},
        {"G4", "abc 鱼", "100", QDateTime(QDate(2024, 3, 4), QTime(12, 0)), 1},
    };
    for (const auto &g : goods)
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Price, CreateTime, bPasuePur) values (?, ?, ?, ?, ?)"),
                {QString::fromUtf8(g.id), QString::fromUtf8(g.name), QString::fromLatin1(g.price), g.created, g.paused});

    struct Case {
        int field;
        const char *comparison;
        const char *value;
        QDate date;
        int boolIndex;
        const char *ids;
    };
    // "g1" finds G1 because equality is in lower case. "G1,,G3" finds only G1 and g3. "5%_" used
    // as a prefix finds G2 but not g3's "5%a", because '%' and '_' are literal. The quoted text
    // matches nothing. Price ">= 7.25" gives 12.5, 7.25 and 100, a numeric order rather than a
    // text order.
    const Case cases[] = {
        {0, "= (等于)", "g1", {}, 0, "G1"},
        {0, "In (在...中)", "G1,,G3", {}, 0, "G1 g3"},
        {1, "左Like (左边像)", "o'brien", {}, 0, "G1"},
        {1, "左Like (左边像)", "5%_", {}, 0, "G2"},   // % and _ are literal
        {1, "完全Like (像)", "肉", {}, 0, "G1 G2 g3"},
        {1, "右Like (右边像)", "' or 1=1 --", {}, 0, ""},
        {2, ">= (大于等于)", "7.25", {}, 0, "G1 g3 G4"},
        {2, "In (在...中)", "3,100", {}, 0, "G2 G4"},
        {3, "= (等于)", "", QDate(2024, 3, 5), 0, "G1 G2"},
        {3, "<= (小于等于)", "", QDate(2024, 3, 5), 0, "G1 G2 G4"},
        {3, "> (大于)", "", QDate(2024, 3, 5), 0, "g3"},
        {3, "<> (不等于)", "", QDate(2024, 3, 5), 0, "g3 G4"},
        {4, "= (等于)", "", {}, 1, "G2 G4"},
        {4, "<> (不等于)", "", {}, 1, "G1 g3"},
    };
    for (const Case &c : cases) {
        TKVQQuery q;
        q.Field = QStringList{QStringLiteral("编码?Goodsid?S"), QStringLiteral("名称?CName?S"), QStringLiteral("价格?Price?I"),
                              QStringLiteral("建立日期?CreateTime?D"), QStringLiteral("暂停采购?bPasuePur?B?否?是")};
        QueryConditionInput in;
        in.field = c.field;
        in.comparison = QString::fromUtf8(c.comparison);
        in.value = QString::fromUtf8(c.value);
        in.date = c.date;
        in.booleanIndex = c.boolIndex;
        ASSERT_EQ(q.add(in), QString()) << c.comparison << c.value;
        ASSERT_EQ(q.build(), QString());
        QStringList ids;
        // The built WHERE text is appended to the select, and its parameters are bound in order.
        for (const Row &r : t->select(QStringLiteral("select Goodsid from Goods") + q.QueryTerm.where(),
                                      q.QueryTerm.params))
            ids << r.text(QStringLiteral("Goodsid"));
        // Sorting without case makes the expected id order fixed whatever order the backend
        // returns.
        ids.sort(Qt::CaseInsensitive);
        EXPECT_EQ(ids.join(u' '), QString::fromUtf8(c.ids)) << c.comparison << " " << c.value;
    }
}

STOREROOM_ALL_BACKENDS(QueryConditionDbTest);

} // namespace
