/*
 * Tests the data-set services: loading labels and required flags from TablesProperty, checking
 * required fields, saving a data set's cached changes, and describing fields for queries. Each
 * test fills an empty database, opens the stock-in lines through the fixture and calls the
 * services on that data set. CheckField and SaveDataSet report through a message string the caller
 * passes in. The tests compare that exact text, including its carriage-return separators.
 */
#include "DataSet.h"
#include "DataSetFixture.h"
#include "DataSetServices.h"

using namespace storeroom;
using namespace storeroom::DataSetServices;
using storeroom::test::TestDb;

namespace {

class DataSetServicesTest : public test::BackendTest {};

// Writes one property row. An empty message is stored as NULL, and the check then builds its
// message from the label followed by a fixed suffix.
void addProperty(Database &db, const QString &table, const QString &field, const QString &caption, bool required,
                 const QString &message = {})
{
    db.exec(QStringLiteral("insert into TablesProperty (tableName, FieldName, cName, bNull, bNullMessage) "
                           "values (?, ?, ?, ?, ?)"),
            {table, field, caption, required, message.isEmpty() ? QVariant() : QVariant(message)});
}

TEST_P(DataSetServicesTest, CheckFieldReportsMissingRequiredFieldsWithTheirLabels)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    test::fillLines(db);
    // These table and field names differ in case from the data set's, and they still apply.
    addProperty(db, QStringLiteral("stockindtl"), QStringLiteral("GOODSID"), QStringLiteral("物品编码"), true);
    addProperty(db, QStringLiteral("StockInDtl"), QStringLiteral("Unit"), QStringLiteral("单位"), true,
                QStringLiteral("请输入单位"));
    addProperty(db, QStringLiteral("StockInDtl"), QStringLiteral("ItemNo"), QStringLiteral("序号"), true);
    addProperty(db, QStringLiteral("StockInDtl"), QStringLiteral("Remark"), QStringLiteral("备注"), false);
    // This row belongs to a table the load below does not ask for, so its label must not reach the
    // data set's Remark field.
    addProperty(db, QStringLiteral("Goods"), QStringLiteral("Remark"), QStringLiteral("别的表"), true);
    auto ds = test::openLines(db);
    loadFieldProperty({QStringLiteral("StockInDtl")}, {ds.get()});
    EXPECT_EQ(ds->field(QStringLiteral("Goodsid")).label(), QStringLiteral("物品编码"));
    EXPECT_EQ(ds->field(QStringLiteral("Remark")).label(), QStringLiteral("备注"));
    EXPECT_FALSE(ds->field(QStringLiteral("Remark")).required);

    QString msg;
    // CheckField returns true when something is missing, so false with an empty message means the
    // current row passes.
    EXPECT_FALSE(CheckField(*ds, msg)) << "a complete row";
    EXPECT_TRUE(msg.isEmpty());

    struct Case { QVariant goodsid; QVariant unit; QVariant itemNo; QString expected; };
    // Empty text counts as missing just like NULL, while 0 is a value. Each missing field adds its
    // message followed by a carriage return.
    const Case cases[] = {
        {QString(), QStringLiteral("袋"), 1, QStringLiteral("物品编码不能为空\r")},       // empty text
        {QVariant(), QVariant(), 1, QStringLiteral("物品编码不能为空\r请输入单位\r")},      // null, own message
        {QStringLiteral("G1"), QStringLiteral("袋"), 0, QString()},                        // 0 is a value
        {QStringLiteral("G1"), QStringLiteral("袋"), QVariant(), QStringLiteral("序号不能为空\r")},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(ds->setValue(QStringLiteral("Goodsid"), c.goodsid));
        ASSERT_TRUE(ds->setValue(QStringLiteral("Unit"), c.unit));
        ASSERT_TRUE(ds->setValue(QStringLiteral("ItemNo"), c.itemNo));
        QString m;
        EXPECT_EQ(CheckField(*ds, m), !c.expected.isEmpty());
        EXPECT_EQ(m, c.expected);
    }
    // The row still lacks ItemNo from the last case, and the string already holds text before the
    // call.
    QString preset = QStringLiteral("前面的");
    EXPECT_TRUE(CheckField(*ds, preset)) << "a caller's message also counts";
    ds->close();
    QString closed;
    // A closed data set gives false.
    EXPECT_FALSE(CheckField(*ds, closed));
}

TEST_P(DataSetServicesTest, SaveDataSetWritesOrExplainsWhyNot)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    test::fillLines(db);

    // Without key fields nothing is written.
    DataSet noKey(db);
    // No update table is set, and the save is refused for lack of key fields.
    noKey.setSql(QStringLiteral("select BillNo, ItemNo, Remark from StockInDtl where BillNo = ?"), {QStringLiteral("RK1")});
    noKey.open();
    ASSERT_TRUE(noKey.setValue(QStringLiteral("Remark"), QStringLiteral("无键")));
    QString msg;
    EXPECT_FALSE(SaveDataSet(noKey, QStringLiteral("StockInDtl"), msg));
    EXPECT_EQ(msg, QStringLiteral("没有设置主键标志"));

    // A failing row names its number.
    auto ds = test::openLines(db);
    ASSERT_TRUE(ds->setValue(QStringLiteral("Remark"), QStringLiteral("行一")));
    ASSERT_TRUE(ds->next());
    // ItemNo 3 already exists on bill RK1, so writing row 2 fails.
    ASSERT_TRUE(ds->setValue(QStringLiteral("ItemNo"), 3)); // clashes with line 3
    msg.clear();
    EXPECT_FALSE(SaveDataSet(*ds, QString(), msg));
    // The message gives the failing row counted from 1. Row 1's remark is not written either, so
    // the whole save is undone.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("\r出错行号2\r保存数据失败,原因如下:\r"))) << msg.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("select Remark from StockInDtl where BillNo = 'RK1' and ItemNo = 1")).toString(),
              QStringLiteral("一"));

    // An unknown table is refused before any SQL is built from it.
    msg.clear();
    // The name is checked against known tables first, so this text never reaches the database and
    // Goods survives.
    EXPECT_FALSE(SaveDataSet(*ds, QStringLiteral("StockInDtl; drop table Goods"), msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("保存数据失败,原因如下:\r"))) << msg.toStdString();
    EXPECT_TRUE(db.hasTable(QStringLiteral("Goods")));

    // 7 is a free line number, so the cached changes can now be written.
    ASSERT_TRUE(ds->setValue(QStringLiteral("ItemNo"), 7));
    // Inside a caller's transaction the cache waits for the caller's commit:
    // a rollback there leaves everything to save again.
    {
        Transaction callers(db);
        msg.clear();
        // The write succeeds, but the cache is kept until the outer transaction commits. Leaving
        // the block without a commit rolls it back, as the count of 0 below shows.
        EXPECT_TRUE(SaveDataSet(*ds, QStringLiteral("StockInDtl"), msg)) << msg.toStdString();
        EXPECT_TRUE(ds->hasPendingUpdates());
    }
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from StockInDtl where BillNo = 'RK1' and ItemNo = 7")).toInt(), 0);
    msg.clear();
    EXPECT_TRUE(SaveDataSet(*ds, QStringLiteral("StockInDtl"), msg)) << msg.toStdString();
    EXPECT_FALSE(ds->hasPendingUpdates());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from StockInDtl where BillNo = 'RK1' and ItemNo = 7")).toInt(), 1);

    DataSet closed(db);
    EXPECT_FALSE(SaveDataSet(closed, QStringLiteral("StockInDtl"), msg));
}

TEST_P(DataSetServicesTest, QueryDescriptorsMarkEachFieldType)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    ds->field(QStringLiteral("Qty")).caption = QStringLiteral("数量");
    // Each descriptor is label?field?type letter. A set caption replaces the field name as the
    // label, Decimal and Integer fields both get I, the flag gets B, and text gets S.
    const QStringList d = queryFieldDescriptors(*ds);
    EXPECT_TRUE(d.contains(QStringLiteral("数量?Qty?I")));
    EXPECT_TRUE(d.contains(QStringLiteral("ItemNo?ItemNo?I")));
    EXPECT_TRUE(d.contains(QStringLiteral("bchange?bchange?B")));
    EXPECT_TRUE(d.contains(QStringLiteral("Remark?Remark?S")));
}

STOREROOM_ALL_BACKENDS(DataSetServicesTest);

} // namespace
