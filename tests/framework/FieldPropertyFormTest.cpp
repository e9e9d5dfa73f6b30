/*
 * Checks TFmSetFieldProperty and its link to the FieldProperties cache. The form edits
 * TablesProperty rows, which hold a caption, a required flag and a required message for each
 * column of a table. It lists tables under an "All Tables" node, and its New action fills the
 * property list from the selected table's columns without duplicating rows. Filling, editing and
 * deleting depend on rights applied to the form's TxAction children. Saved edits and deletes must
 * show in the cache at once, even for a table the cache looked up before.
 */
#include "DataSet.h"
#include "DataSetModel.h"
#include "FieldProperties.h"
#include "FieldPropertyForm.h"
#include "Interaction.h"
#include "TestDb.h"

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

class FieldPropertyFormTest : public test::BackendTest {
protected:
    // Grants or revokes the right of every TxAction child of the form; without rights, New fills
    // nothing and rows cannot be changed.
    static void grantAll(TFmSetFieldProperty &form, bool granted = true)
    {
        for (TxAction *a : form.findChildren<TxAction *>()) a->applyRight(granted);
    }
    static int propertyRows(TestDb &t, const QString &table)
    {
        // Counts property rows for a table, matching the table name without regard to case.
        return t->scalar(QStringLiteral("select count(*) from TablesProperty where lower(tableName) = lower(?)"), {table})
            .toInt();
    }
    // Messages are recorded by the scripted interaction instead of shown, so tests can check them.
    ScopedScriptedInteraction interaction;
};

TEST_P(FieldPropertyFormTest, FillEditAndDeleteAreSavedAndTheCacheSeesThem)
{
    TestDb t(backend());
    // Starts from no Employees properties, so a fill adds exactly one row per column.
    t->exec(QStringLiteral("delete from TablesProperty where lower(tableName) = 'employees'"));
    FieldProperties cache(t.db());
    auto form = std::make_unique<TFmSetFieldProperty>(&t.db(), &cache);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("设置字段属性"));
    EXPECT_EQ(form->tableNames().value(0), QStringLiteral("All Tables"));
    EXPECT_TRUE(form->tableNames().contains(QStringLiteral("Employees"), Qt::CaseInsensitive));
    // The grid's titles come from the properties of TablesProperty itself.
    const int cNameColumn = form->grid()->columnOfField(QStringLiteral("cName"));
    EXPECT_EQ(form->grid()->model()->headerData(cNameColumn, Qt::Horizontal).toString(), QStringLiteral("中文名称"));
    EXPECT_GT(form->mainTable()->rowCount(), 0);

    // Without the NEW right the field list is not filled.
    ASSERT_TRUE(form->selectTable(QStringLiteral("EMPLOYEES")));
    // Without rights, New adds no rows, and the empty message list checked at the end shows it
    // stays silent too.
    form->ActTScNew->trigger();
    EXPECT_EQ(propertyRows(t, QStringLiteral("Employees")), 0);

    grantAll(*form);
    EXPECT_TRUE(cache.forTable(QStringLiteral("Employees")).isEmpty()); // cached before the fill
    form->ActTScNew->trigger();
    const int columns = t->columns(QStringLiteral("employees")).size();
    EXPECT_EQ(propertyRows(t, QStringLiteral("Employees")), columns);
    EXPECT_EQ(form->mainTable()->rowCount(), columns);
    form->ActTScNew->trigger(); // filling twice adds nothing
    EXPECT_EQ(propertyRows(t, QStringLiteral("Employees")), columns);
    // The cache was queried while empty before the fill and now returns every column, so it picked
    // up the new rows.
    EXPECT_EQ(cache.forTable(QStringLiteral("Employees")).size(), columns);

    DataSet &ds = *form->mainTable();
    ASSERT_TRUE(ds.locate(QStringLiteral("FieldName"), QStringLiteral("empno")));
    ASSERT_TRUE(ds.setValue(QStringLiteral("cName"), QStringLiteral("员工编号")));
    ASSERT_TRUE(ds.setValue(QStringLiteral("bNull"), true));
    ASSERT_TRUE(ds.setValue(QStringLiteral("bNullMessage"), QStringLiteral("请输入员工编号")));
    // post writes to TablesProperty and leaves nothing pending; the cache then finds the row by
    // names in other letter case.
    ASSERT_TRUE(ds.post());
    EXPECT_FALSE(ds.hasPendingUpdates());
    const auto p = cache.find(QStringLiteral("employees"), QStringLiteral("EMPNO"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->caption, QStringLiteral("员工编号"));
    EXPECT_TRUE(p->required);
    EXPECT_EQ(p->requiredMessage, QStringLiteral("请输入员工编号"));

    // Without the edit right rows can be neither changed nor deleted.
    grantAll(*form, false);
    // With rights revoked the data set refuses the write and deleteCurrent keeps the row, so the
    // cache still has the caption.
    EXPECT_FALSE(ds.setValue(QStringLiteral("cName"), QStringLiteral("改不了")));
    form->deleteCurrent();
    EXPECT_EQ(propertyRows(t, QStringLiteral("Employees")), columns);
    EXPECT_EQ(cache.caption(QStringLiteral("Employees"), QStringLiteral("EmpNo")), QStringLiteral("员工编号"));

    grantAll(*form);
    // With rights back, Delete removes one row and the cache no longer finds EmpNo.
    form->ActScDelete->trigger();
    EXPECT_EQ(propertyRows(t, QStringLiteral("Employees")), columns - 1);
    EXPECT_FALSE(cache.find(QStringLiteral("Employees"), QStringLiteral("EmpNo")).has_value());
    EXPECT_TRUE(interaction->messages.isEmpty());
}

TEST_P(FieldPropertyFormTest, FillingNeedsATableNode)
{
    TestDb t(backend());
    auto form = std::make_unique<TFmSetFieldProperty>(&t.db());
    grantAll(*form);
    const int before = t->scalar(QStringLiteral("select count(*) from TablesProperty")).toInt();
    // Selecting the "All Tables" node, matched from lower case, leaves no table to fill, so New
    // shows only the warning and adds no rows.
    ASSERT_TRUE(form->selectTable(QStringLiteral("all tables")));
    form->ActTScNew->trigger();
    EXPECT_EQ(interaction->lastMessage(), QStringLiteral("请先在左边的表列表中选择一个表!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from TablesProperty")).toInt(), before);
    // showTable lists the existing LogFile property rows without filling anything.
    form->showTable(QStringLiteral("LogFile"));
    EXPECT_EQ(form->mainTable()->rowCount(), propertyRows(t, QStringLiteral("logfile")));
}

STOREROOM_ALL_BACKENDS(FieldPropertyFormTest);

} // namespace
