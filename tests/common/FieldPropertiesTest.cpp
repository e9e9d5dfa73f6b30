/*
 * Tests FieldProperties, which reads the caption, required flag and required message of each table
 * field from TablesProperty. Lookups ignore the case of table and field names. Rows are cached per
 * table until invalidate is called or the cache is older than setMaxAgeSeconds allows.
 * fillFieldList adds a row for each real column that has none, and refuses table names that are
 * not plain table names.
 */
#include "FieldProperties.h"
#include "TestDb.h"

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

class FieldPropertiesTest : public test::BackendTest {};

TEST_P(FieldPropertiesTest, CaptionsAndRequiredFlagsWithRefreshAfterChanges)
{
    TestDb t(backend());
    // Clears the StockIn rows so only the two inserted below exist.
    t->exec(QStringLiteral("delete from TablesProperty where lower(tableName) = 'stockin'"));
    // The rows are stored with differing case of table and field name, while the lookups below use
    // other spellings.
    t->exec(QStringLiteral("insert into TablesProperty (tableName, FieldName, cName, bNull, bNullMessage) values (?, ?, ?, ?, ?)"),
            {QStringLiteral("StockIn"), QStringLiteral("BILLNO"), QStringLiteral("单号"), 1, QStringLiteral("单号不能为空")});
    t->exec(QStringLiteral("insert into TablesProperty (tableName, FieldName, cName, bNull) values (?, ?, ?, ?)"),
            {QStringLiteral("stockin"), QStringLiteral("Remark"), QStringLiteral("备注"), 0});
    FieldProperties props(t.db());
    const auto billNo = props.find(QStringLiteral("STOCKIN"), QStringLiteral("billno"));
    ASSERT_TRUE(billNo);
    EXPECT_EQ(billNo->caption, QStringLiteral("单号"));
    EXPECT_TRUE(billNo->required);
    EXPECT_EQ(billNo->requiredMessage, QStringLiteral("单号不能为空"));
    EXPECT_EQ(props.caption(QStringLiteral("StockIn"), QStringLiteral("Remark")), QStringLiteral("备注"));
    // A field without a row falls back to its own name as the caption.
    EXPECT_EQ(props.caption(QStringLiteral("StockIn"), QStringLiteral("FDate")), QStringLiteral("FDate"));

    // Cached until invalidated; then the changed row shows.
    t->exec(QStringLiteral("update TablesProperty set cName = ? where lower(FieldName) = 'remark'"), {QStringLiteral("说明")});
    // Still the old caption: the table's rows were cached by the first lookup, so the update is
    // not seen yet.
    EXPECT_EQ(props.caption(QStringLiteral("StockIn"), QStringLiteral("Remark")), QStringLiteral("备注"));
    props.invalidate(QStringLiteral("stockin"));
    EXPECT_EQ(props.caption(QStringLiteral("StockIn"), QStringLiteral("Remark")), QStringLiteral("说明"));
    // With a maximum age of 0 the cache never serves a read, so the next update shows at once.
    props.setMaxAgeSeconds(0); // every read goes to the database
    t->exec(QStringLiteral("update TablesProperty set cName = ? where lower(FieldName) = 'remark'"), {QStringLiteral("附注")});
    EXPECT_EQ(props.caption(QStringLiteral("StockIn"), QStringLiteral("Remark")), QStringLiteral("附注"));
}

TEST_P(FieldPropertiesTest, FillFieldListAddsOnlyMissingColumns)
{
    TestDb t(backend());
    t->exec(QStringLiteral("delete from TablesProperty where lower(tableName) = 'stockin'"));
    t->exec(QStringLiteral("insert into TablesProperty (tableName, FieldName, cName, bNull) values ('StockIn', 'billno', '单号', 1)"));
    FieldProperties props(t.db());
    EXPECT_EQ(props.forTable(QStringLiteral("StockIn")).size(), 1);
    // PostgreSQL folds unquoted names to lower case, so its column list is looked up under
    // "stockin".
    const int columns = t->columns(t->backend() == Backend::PostgreSQL ? QStringLiteral("stockin") : QStringLiteral("StockIn")).size();
    // Returns how many rows it added: every column except the one that already had a row, whose
    // caption is kept.
    EXPECT_EQ(props.fillFieldList(QStringLiteral("stockin")), columns - 1);
    EXPECT_EQ(props.forTable(QStringLiteral("StockIn")).size(), columns);
    EXPECT_EQ(props.caption(QStringLiteral("StockIn"), QStringLiteral("BillNo")), QStringLiteral("单号"));
    // A second run finds nothing missing and adds 0 rows.
    EXPECT_EQ(props.fillFieldList(QStringLiteral("StockIn")), 0);
    // A table name with a quote is refused by throwing Refusal rather than being put into a query.
    EXPECT_THROW(props.fillFieldList(QStringLiteral("StockIn' or '1'='1")), Refusal);
    // userTables includes the property table itself; the check ignores case because backends
    // report names differently.
    EXPECT_TRUE(props.userTables().contains(QStringLiteral("tablesproperty"), Qt::CaseInsensitive));
}

STOREROOM_ALL_BACKENDS(FieldPropertiesTest);

} // namespace
