/*
 * Tests DataSet on the parameterised backends: opening a joined query with typed fields and keys,
 * moving and locating rows, hooks that refuse changes, field-change handlers, and writing cached
 * changes. Edits stay in the data set's cache until applyUpdates, writeUpdates or a
 * SaveTransaction writes them in one transaction, keyed by the rows' old values. A failed write
 * leaves both the database and the cache as they were. Hooks refuse by returning false or throwing
 * Refusal; the data set turns this into a false result, with any Refusal text in lastRefusal.
 */
#include "DataSet.h"
#include "DataSetFixture.h"

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

class DataSetTest : public test::BackendTest {};

// Parses from text so that expected decimals are exact.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

QVariant decv(const char *text)
{
    return QVariant::fromValue(dec(text));
}

TEST_P(DataSetTest, OpensAJoinWithTypedFieldsKeysAndLookupColumns)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());

    ASSERT_EQ(ds->rowCount(), 3);
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
    // Field names are matched without regard to case.
    EXPECT_EQ(ds->field(QStringLiteral("QTY")).type, FieldType::Decimal);
    EXPECT_EQ(ds->field(QStringLiteral("itemno")).type, FieldType::Integer);
    EXPECT_EQ(ds->field(QStringLiteral("bchange")).type, FieldType::Flag);
    // GoodsName comes from the joined Goods table rather than the update table, so it is marked
    // calculated.
    EXPECT_TRUE(ds->field(QStringLiteral("GoodsName")).calculated);
    EXPECT_FALSE(ds->field(QStringLiteral("Goodsid")).calculated);
    EXPECT_EQ(ds->keyFields(), (QStringList{QStringLiteral("BillNo"), QStringLiteral("ItemNo")}));

    EXPECT_EQ(ds->decimal(QStringLiteral("qty")), dec("2.5"));
    EXPECT_EQ(ds->text(QStringLiteral("goodsname")), QStringLiteral("大米"));
    EXPECT_TRUE(ds->flag(QStringLiteral("BCHANGE")));
    EXPECT_TRUE(ds->next());
    EXPECT_EQ(ds->integer(QStringLiteral("ItemNo")), 2);
    EXPECT_TRUE(ds->last());
    EXPECT_FALSE(ds->next());
    // Locate matches several fields at once and compares text without case, so g2 finds G2 at row
    // index 1.
    EXPECT_TRUE(ds->locate({QStringLiteral("goodsid"), QStringLiteral("ITEMNO")}, {QStringLiteral("g2"), 2}));
    EXPECT_EQ(ds->currentRow(), 1);
    // A failed locate leaves the current row where it was.
    EXPECT_FALSE(ds->locate(QStringLiteral("Goodsid"), QStringLiteral("G9")));
    EXPECT_EQ(ds->currentRow(), 1);
    EXPECT_EQ(ds->maxInteger(QStringLiteral("itemno")), 3);
    // maxInteger throws Refusal for a text field.
    EXPECT_THROW(ds->maxInteger(QStringLiteral("Remark")), Refusal);
    auto empty = test::openLines(t.db(), QStringLiteral("none"));
    // An empty set gives 0 as its largest number, has current row -1 and cannot be edited.
    EXPECT_EQ(empty->maxInteger(QStringLiteral("ItemNo")), 0);
    EXPECT_EQ(empty->currentRow(), -1);
    EXPECT_FALSE(empty->edit());
}

TEST_P(DataSetTest, EventsCanRefuseAndARefusedPostKeepsTheRowInEdit)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());

    bool allowPost = false;
    // Returning false refuses the post without a message, and throwing Refusal refuses it with
    // one.
    ds->addBeforePost([&](DataSet &d) {
        if (d.decimal(QStringLiteral("Qty")).isZero()) throw Refusal(QStringLiteral("数量不能为零!"));
        return allowPost;
    });
    int posted = 0;
    ds->addAfterPost([&](DataSet &) { ++posted; });

    // Setting a value while browsing starts an edit on the current row.
    ASSERT_TRUE(ds->setValue(QStringLiteral("Remark"), QStringLiteral("改")));
    EXPECT_EQ(ds->state(), DataSet::State::Edit);
    EXPECT_FALSE(ds->post());
    EXPECT_EQ(ds->state(), DataSet::State::Edit);
    // Moving to another row first posts the edited one. Since that post is refused, the move fails
    // and the index stays 0.
    EXPECT_FALSE(ds->next()) << "moving on posts first; a refused post keeps the row";
    EXPECT_EQ(ds->currentRow(), 0);

    ASSERT_TRUE(ds->setValue(QStringLiteral("Qty"), 0));
    EXPECT_FALSE(ds->post());
    EXPECT_EQ(ds->lastRefusal(), QStringLiteral("数量不能为零!"));

    // Cancel drops the edit and restores both the remark and the quantity read from the database.
    ds->cancel();
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
    EXPECT_EQ(ds->text(QStringLiteral("Remark")), QStringLiteral("一"));
    EXPECT_EQ(ds->decimal(QStringLiteral("Qty")), dec("2.5"));
    EXPECT_FALSE(ds->hasPendingUpdates());

    allowPost = true;
    ASSERT_TRUE(ds->setValue(QStringLiteral("Remark"), QStringLiteral("改")));
    // The post only moves the row into the cache: afterPost runs once, and the change stays
    // pending until it is written.
    EXPECT_TRUE(ds->post());
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(ds->hasPendingUpdates());

    // Insert and delete guards.
    ds->addBeforeInsert([](DataSet &) { return false; });
    // A beforeInsert hook returning false refuses append without adding a row.
    EXPECT_FALSE(ds->append());
    EXPECT_EQ(ds->rowCount(), 3);
    // Throwing from beforeDelete refuses the delete and keeps the text for lastRefusal.
    ds->addBeforeDelete([](DataSet &) -> bool { throw Refusal(QStringLiteral("不能删除")); });
    EXPECT_FALSE(ds->deleteRow());
    EXPECT_EQ(ds->lastRefusal(), QStringLiteral("不能删除"));
    EXPECT_EQ(ds->rowCount(), 3);
}

TEST_P(DataSetTest, NewRowDefaultsAndCancelledNewRow)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    QString link = QStringLiteral("RK1");
    // onNewRecord runs during append to fill defaults, and a Refusal from it refuses the whole
    // append.
    ds->addOnNewRecord([&](DataSet &d) {
        if (link.isEmpty()) throw Refusal(QStringLiteral("请先录入主表信息!"));
        d.setValue(QStringLiteral("BillNo"), link);
        d.setValue(QStringLiteral("Qty"), 0);
    });
    ASSERT_TRUE(ds->append());
    EXPECT_EQ(ds->state(), DataSet::State::Insert);
    // The new row goes after the three existing ones, at index 3.
    EXPECT_EQ(ds->currentRow(), 3);
    EXPECT_EQ(ds->text(QStringLiteral("BillNo")), QStringLiteral("RK1"));
    // Cancelling an insert removes the row again.
    ds->cancel();
    EXPECT_EQ(ds->rowCount(), 3);

    link.clear();
    EXPECT_FALSE(ds->append());
    EXPECT_EQ(ds->lastRefusal(), QStringLiteral("请先录入主表信息!"));
    EXPECT_EQ(ds->rowCount(), 3);
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
}

TEST_P(DataSetTest, FieldChangeHandlersRecomputeTheAmount)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    // Amount is Qty cut to 2 places times Price cut to 4 places, rounded to 2 places. A negative
    // quantity is refused.
    const auto recompute = [](DataSet &d, const QString &) {
        const Decimal q = d.decimal(QStringLiteral("Qty"));
        if (q < Decimal()) throw Refusal(QStringLiteral("数量不能小于零!!!!!"));
        const Decimal amount = Decimal::multiply(q.truncated(2), d.decimal(QStringLiteral("Price")).truncated(4), 2);
        // Notify::No writes Amount without raising field-change handling for it.
        d.setValue(QStringLiteral("Amount"), QVariant::fromValue(amount), DataSet::Notify::No);
    };
    // Handler field names are matched without regard to case.
    ds->onFieldChange(QStringLiteral("qty"), recompute);
    ds->onFieldChange(QStringLiteral("PRICE"), recompute);

    struct Case { const char *qty; const char *price; const char *amount; };
    // Price is set before Qty, so the Qty call sees both new values. For example, 2.345 is cut to
    // 2.34, and 2.34 × 1.5 = 3.51; 3 × 0.125 = 0.375, which rounds to 0.38; -0 is not below zero
    // and gives 0.
    const Case cases[] = {
        {"2.345", "1.5", "3.51"},   // quantity cut to 2 places first
        {"3", "0.125", "0.38"},     // half away from zero
        {"-0", "7", "0"},
        {"10", "1.25", "12.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qty);
        ASSERT_TRUE(ds->setValue(QStringLiteral("Price"), QString::fromLatin1(c.price)));
        ASSERT_TRUE(ds->setValue(QStringLiteral("Qty"), QString::fromLatin1(c.qty)));
        EXPECT_EQ(ds->decimal(QStringLiteral("Amount")), dec(c.amount));
    }
    // A refusing handler undoes the change.
    EXPECT_FALSE(ds->setValue(QStringLiteral("Qty"), decv("-1")));
    // The refused value is undone, so Qty is still 10 from the last case.
    EXPECT_EQ(ds->lastRefusal(), QStringLiteral("数量不能小于零!!!!!"));
    EXPECT_EQ(ds->decimal(QStringLiteral("Qty")), dec("10"));
    // Text that is not a number is refused with a message.
    EXPECT_FALSE(ds->setValue(QStringLiteral("Qty"), QStringLiteral("abc")));
    EXPECT_FALSE(ds->lastRefusal().isEmpty());
}

// Reads every bill's lines in key order, so tests can compare the database before and after a
// write.
RowSet linesInDb(Database &db)
{
    return db.select(QStringLiteral("select BillNo, ItemNo, Goodsid, Qty, Remark from StockInDtl "
                                    "order by BillNo, ItemNo"));
}

TEST_P(DataSetTest, CachedChangesAreWrittenInOneTransactionKeyedByOldValues)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    test::fillLines(db);
    auto ds = test::openLines(db);

    // Item 2 gets a new key (5) and its remark cleared; item 3 is deleted;
    // a new line holds a quote in its remark; item 1's quantity changes.
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNo"), 2));
    // This changes a key field, so the update must find the row by its old ItemNo 2, not the new
    // 5.
    ASSERT_TRUE(ds->setValue(QStringLiteral("ItemNo"), 5));
    // The cleared field is written as NULL rather than skipped.
    ASSERT_TRUE(ds->clearValue(QStringLiteral("Remark")));
    ASSERT_TRUE(ds->post());
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNo"), 3));
    // The deletion is held in the cache and reaches the database on apply.
    ASSERT_TRUE(ds->deleteRow());
    ASSERT_TRUE(ds->append());
    ds->setValue(QStringLiteral("BillNo"), QStringLiteral("RK1"));
    ds->setValue(QStringLiteral("ItemNo"), 4);
    ds->setValue(QStringLiteral("Goodsid"), QStringLiteral("G2"));
    // GoodsName is calculated, so this value stays in the cache; the check below finds no Goods
    // row holding it.
    ds->setValue(QStringLiteral("GoodsName"), QStringLiteral("不会写入"));
    ds->setValue(QStringLiteral("Qty"), QStringLiteral("1.5"));
    // Quotes, a semicolon and a comment marker must be stored as they are.
    ds->setValue(QStringLiteral("Remark"), QStringLiteral("O'Brien's \"面\"; --"));
    // Moving to the first row posts the new row before the edit below.
    ASSERT_TRUE(ds->first());
    ASSERT_TRUE(ds->setValue(QStringLiteral("Qty"), QStringLiteral("7.25")));
    // left in edit state: writing posts it first

    ds->applyUpdates();
    EXPECT_FALSE(ds->hasPendingUpdates());
    // The apply opens and ends its own transaction, leaving none open.
    EXPECT_EQ(db.transactionDepth(), 0);

    const RowSet rows = linesInDb(db);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].integer(QStringLiteral("ItemNo")), 1);
    EXPECT_EQ(rows[0].decimal(QStringLiteral("Qty")), dec("7.25"));
    EXPECT_EQ(rows[1].integer(QStringLiteral("ItemNo")), 4);
    EXPECT_EQ(rows[1].text(QStringLiteral("Remark")), QStringLiteral("O'Brien's \"面\"; --"));
    EXPECT_EQ(rows[2].integer(QStringLiteral("ItemNo")), 5);
    EXPECT_EQ(rows[2].text(QStringLiteral("Goodsid")), QStringLiteral("G2"));
    EXPECT_TRUE(rows[2].isNull(QStringLiteral("Remark"))) << "a cleared field is written, as NULL";
    EXPECT_EQ(rows[3].text(QStringLiteral("BillNo")), QStringLiteral("RK2")) << "other bills untouched";
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from Goods where CName = ?"), {QStringLiteral("不会写入")}).toInt(), 0);

    // After the apply the old values are the saved ones: a second key change works.
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNo"), 5));
    // The apply replaced the old values with the saved ones, so this update finds the row by
    // ItemNo 5.
    ASSERT_TRUE(ds->setValue(QStringLiteral("ItemNo"), 6));
    // The update table name is matched without regard to case.
    ds->applyUpdates(QStringLiteral("STOCKINDTL"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from StockInDtl where BillNo = ? and ItemNo = ?"),
                        {QStringLiteral("RK1"), 6}).toInt(), 1);
}

TEST_P(DataSetTest, AFailedApplyWritesNothingAndKeepsTheCacheForARetry)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    test::fillLines(db);
    auto ds = test::openLines(db);
    const RowSet before = linesInDb(db);

    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNo"), 3));
    ASSERT_TRUE(ds->deleteRow());
    ASSERT_TRUE(ds->first());
    ASSERT_TRUE(ds->setValue(QStringLiteral("Remark"), QStringLiteral("已改")));
    ASSERT_TRUE(ds->append());
    ds->setValue(QStringLiteral("BillNo"), QStringLiteral("RK1"));
    ds->setValue(QStringLiteral("ItemNo"), 2); // duplicate key
    ASSERT_TRUE(ds->post());

    try {
        // This transaction ends as the exception leaves the block, which is why the depth is back
        // to 0 below.
        Transaction outer(db); // nested in a caller's transaction, which goes on after the failure
        ds->writeUpdates();
        FAIL() << "duplicate key not reported";
    } catch (const DataSetApplyError &e) {
        // The error names the write stage and the failing row, counted from 1.
        EXPECT_EQ(e.stage(), DataSetApplyError::Stage::Write);
        EXPECT_EQ(e.row(), 3);
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(db.transactionDepth(), 0);
    const RowSet after = linesInDb(db);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].text(QStringLiteral("Remark")), before[i].text(QStringLiteral("Remark")));
    EXPECT_TRUE(ds->hasPendingUpdates());

    // The user corrects the line and saves again.
    ASSERT_TRUE(ds->last());
    ASSERT_TRUE(ds->setValue(QStringLiteral("ItemNo"), 9));
    ds->applyUpdates();
    const RowSet fixed = linesInDb(db);
    ASSERT_EQ(fixed.size(), 4);
    EXPECT_EQ(fixed[0].text(QStringLiteral("Remark")), QStringLiteral("已改"));
    EXPECT_EQ(fixed[2].integer(QStringLiteral("ItemNo")), 9);
}

TEST_P(DataSetTest, SaveTransactionForgetsCachesOnlyAfterTheCommit)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    test::fillLines(db);
    auto first = test::openLines(db, QStringLiteral("RK1"));
    auto second = test::openLines(db, QStringLiteral("RK2"));
    ASSERT_TRUE(first->setValue(QStringLiteral("Remark"), QStringLiteral("甲")));
    ASSERT_TRUE(second->append());
    second->setValue(QStringLiteral("BillNo"), QStringLiteral("RK1"));
    second->setValue(QStringLiteral("ItemNo"), 1); // clashes with RK1 line 1
    {
        // One transaction covers both writes. Leaving the block without a commit rolls back the
        // first write as well.
        SaveTransaction save(db);
        save.write(*first);
        EXPECT_THROW(save.write(*second), DataSetApplyError);
    }
    EXPECT_TRUE(first->hasPendingUpdates()) << "the first write was rolled back with the second";
    EXPECT_EQ(db.scalar(QStringLiteral("select Remark from StockInDtl where BillNo = 'RK1' and ItemNo = 1")).toString(),
              QStringLiteral("一"));

    second->setValue(QStringLiteral("BillNo"), QStringLiteral("RK2"));
    second->setValue(QStringLiteral("ItemNo"), 2);
    {
        SaveTransaction save(db);
        save.write(*first);
        save.write(*second);
        // The caches are cleared only at the commit. The table then holds the four fixture lines
        // plus one.
        save.commit();
    }
    EXPECT_FALSE(first->hasPendingUpdates());
    EXPECT_FALSE(second->hasPendingUpdates());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from StockInDtl")).toInt(), 5);
}

TEST_P(DataSetTest, IdentityColumnsAreNeverWrittenAndComeBackAfterInsert)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    DataSet ds(db);
    ds.setSql(QStringLiteral("select recno, provno, goodsid, price from providerQuo order by recno"));
    ds.setUpdateTable(QStringLiteral("providerQuo"));
    ds.open();
    // The identity column is detected from the table, and the appended rows leave it unset.
    EXPECT_TRUE(ds.field(QStringLiteral("recno")).identity);
    for (const char *goods : {"G1", "G2"}) {
        ASSERT_TRUE(ds.append());
        ds.setValue(QStringLiteral("provno"), QStringLiteral("P1"));
        ds.setValue(QStringLiteral("goodsid"), QString::fromLatin1(goods));
        ds.setValue(QStringLiteral("price"), QStringLiteral("1.2345"));
    }
    // After the apply, the generated keys are read back into the rows, and the second is larger
    // than the first.
    ds.applyUpdates();
    ASSERT_EQ(ds.rowCount(), 2);
    const qlonglong id1 = ds.valueAt(0, ds.fieldIndex(QStringLiteral("recno"))).toLongLong();
    const qlonglong id2 = ds.valueAt(1, ds.fieldIndex(QStringLiteral("recno"))).toLongLong();
    EXPECT_GT(id1, 0);
    EXPECT_GT(id2, id1);
    // The generated key identifies the row for the next change.
    ASSERT_TRUE(ds.first());
    // This update is keyed by the fetched recno, which the check below looks up as id1.
    ASSERT_TRUE(ds.setValue(QStringLiteral("price"), QStringLiteral("2")));
    ds.applyUpdates();
    EXPECT_EQ(Decimal::fromVariant(db.scalar(QStringLiteral("select price from providerQuo where recno = ?"), {id1})),
              Decimal(2));
}

TEST_P(DataSetTest, SortingKeepsTheCurrentRowAndCancelUpdatesRestores)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNo"), 2));
    ds->sortBy(QStringLiteral("qty"), Qt::DescendingOrder);
    QList<qlonglong> order;
    for (int r = 0; r < ds->rowCount(); ++r) order << ds->valueAt(r, ds->fieldIndex(QStringLiteral("ItemNo"))).toLongLong();
    EXPECT_EQ(order, (QList<qlonglong>{2, 1, 3}));
    EXPECT_EQ(ds->integer(QStringLiteral("ItemNo")), 2);

    ASSERT_TRUE(ds->deleteRow());
    ASSERT_TRUE(ds->setValue(QStringLiteral("Remark"), QStringLiteral("x")));
    ASSERT_TRUE(ds->append());
    // cancelUpdates drops the delete, the edit and the unposted insert together, returning to the
    // rows as opened.
    ds->cancelUpdates();
    EXPECT_EQ(ds->rowCount(), 3);
    EXPECT_FALSE(ds->hasPendingUpdates());
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
}

TEST_P(DataSetTest, RefreshReturnsToTheCurrentRowByKey)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    ds->field(QStringLiteral("Qty")).caption = QStringLiteral("数量");
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNo"), 3));
    // Removes a row through the database directly, outside the data set.
    t->exec(QStringLiteral("delete from StockInDtl where BillNo = 'RK1' and ItemNo = 1"));
    ds->refresh();
    EXPECT_EQ(ds->rowCount(), 2);
    EXPECT_EQ(ds->integer(QStringLiteral("ItemNo")), 3);
    EXPECT_EQ(ds->field(QStringLiteral("Qty")).label(), QStringLiteral("数量")) << "field settings survive";
}

STOREROOM_ALL_BACKENDS(DataSetTest);

} // namespace
