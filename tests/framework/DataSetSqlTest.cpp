/*
 * Tests how an extra condition is merged into a data set's SQL. mergeCondition adds the condition
 * to the top-level where clause and splices its values in among the existing ones by position. The
 * backend test shows a data set applying such a condition on its next open, and clearing it
 * restores the full row set.
 */
#include "DataSet.h"
#include "DataSetFixture.h"
#include "DataSetSql.h"

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

TEST(MergeConditionTest, JoinsTheConditionAtTheTopLevelAndKeepsValuesInOrder)
{
    // Each case gives the query and its values, then the expected text and values after adding "
    // Unit = ? " with value "c".
    struct Case { const char *sql; QVariantList params; const char *expected; QVariantList expectedParams; };
    // The condition is trimmed and parenthesised, and an existing where is parenthesised and
    // ANDed. The new clause goes before order by, group by or having, and words inside quotes or a
    // subquery are ignored. In the third case "c" lands between the subquery's 1 and the having
    // clause's 2.
    const Case cases[] = {
        {"select * from Goods", {}, "select * from Goods where (Unit = ?) ", {QStringLiteral("c")}},
        {"select * from Goods where a = ? or b = ? order by Goodsid", {1, 2},
         "select * from Goods where (a = ? or b = ?) and (Unit = ?) order by Goodsid", {1, 2, QStringLiteral("c")}},
        {"select g.* from Goods g where g.x in (select y from T where z = ?) group by g.k having count(*) > ?", {1, 2},
         "select g.* from Goods g where (g.x in (select y from T where z = ?)) and (Unit = ?) group by g.k having count(*) > ?",
         {1, QStringLiteral("c"), 2}},
        {"select 'where order by' as t from Goods ORDER  BY 1", {},
         "select 'where order by' as t from Goods where (Unit = ?) ORDER  BY 1", {QStringLiteral("c")}},
    };
    for (const Case &c : cases) {
        const BoundSql out = mergeCondition({QString::fromUtf8(c.sql), c.params}, QStringLiteral(" Unit = ? "),
                                            {QStringLiteral("c")});
        EXPECT_EQ(out.sql, QString::fromUtf8(c.expected));
        EXPECT_EQ(out.params, c.expectedParams) << c.sql;
    }
    // A blank condition leaves the SQL as it was.
    const BoundSql same = mergeCondition({QStringLiteral("select 1"), {}}, QStringLiteral("  "), {});
    EXPECT_EQ(same.sql, QStringLiteral("select 1"));
}

class DataSetConditionTest : public test::BackendTest {};

TEST_P(DataSetConditionTest, AConditionNarrowsTheRowsWithBoundValues)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    ds->setCondition(QStringLiteral("d.Remark = ? or d.Remark = ?"), {QStringLiteral("二"), QStringLiteral("三' or '1'='1")});
    ds->open();
    ASSERT_EQ(ds->rowCount(), 1);
    EXPECT_EQ(ds->integer(QStringLiteral("ItemNo")), 2);
    // Clearing, like setting, takes effect on the next open.
    ds->setCondition({});
    ds->open();
    EXPECT_EQ(ds->rowCount(), 3);
}

STOREROOM_ALL_BACKENDS(DataSetConditionTest);

} // namespace
