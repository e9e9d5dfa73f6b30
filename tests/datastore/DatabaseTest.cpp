/*
 * Runs each datastore contract against every backend that STOREROOM_ALL_BACKENDS instantiates,
 * starting from an empty test database each time. It checks several things: bound values
 * round-trip unchanged, dates bind in one text form, nested Transaction scopes map to savepoints,
 * server errors surface as DbError carrying the server's text, and insert() returns generated
 * keys. Row accessors are looked up by column name without regard to case.
 */
#include "Database.h"
#include "TestDb.h"

#include <QDate>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

class DatabaseTest : public test::BackendTest {};

TEST_P(DatabaseTest, BindsValuesVerbatimAndReadsThemBack)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    // Quotes, a backslash, a semicolon and a comment marker would break a statement assembled as
    // text. As a bound value, the string must come back byte for byte.
    const QString tricky = QStringLiteral("O'Brien\\ 的 \"引号\" ; drop table Goods; --");
    db.exec(QStringLiteral("insert into Goods (Goodsid, CName, Price, CreateTime, bPasuePur) values (?, ?, ?, ?, ?)"),
            {QStringLiteral("G1"), tricky, Decimal::fromString(QStringLiteral("12.3456")).toVariant(),
             QDateTime(QDate(2020, 5, 1), QTime(23, 59, 58)), true});
    const auto row = db.selectOne(QStringLiteral("select * from Goods where Goodsid = ?"), {QStringLiteral("G1")});
    ASSERT_TRUE(row);
    // The column is asked for as "cname" though it was created as CName, so lookups must ignore
    // case.
    EXPECT_EQ(row->text(QStringLiteral("cname")), tricky);
    EXPECT_EQ(row->decimal(QStringLiteral("Price")), Decimal::fromString(QStringLiteral("12.3456")));
    EXPECT_EQ(row->dateTime(QStringLiteral("CreateTime")), QDateTime(QDate(2020, 5, 1), QTime(23, 59, 58)));
    EXPECT_TRUE(row->flag(QStringLiteral("bPasuePur")));
    // bUse is not in the insert, so its value comes from the table default.
    EXPECT_TRUE(row->flag(QStringLiteral("bUse"))); // default keeps flags non-null
    EXPECT_FALSE(row->flag(QStringLiteral("bRebate")));

    // A date range [d1, d2 + 1 day) catches the last second of d2.
    const int n = db.scalar(QStringLiteral("select count(*) from Goods where CreateTime >= ? and CreateTime < ?"),
                            {QDate(2020, 5, 1), QDate(2020, 5, 2)}).toInt();
    // The row stored at 23:59:58 on 1 May is counted because the dates bind as midnight and the
    // upper bound is exclusive.
    EXPECT_EQ(n, 1);
}

TEST_P(DatabaseTest, DatesAreBoundInTheStoredForm)
{
    TestDb t(backend(), TestDb::Content::Empty);
    const QVariant cases[] = {
        QDateTime(QDate(2020, 5, 1), QTime(23, 59, 58, 7)),
        QDateTime(QDate(2024, 12, 31), QTime(0, 0)),
        QDateTime(QDate(999, 1, 2), QTime(8, 5, 3, 120)),
        QDate(2021, 2, 28),
    };
    for (const QVariant &v : cases) {
        // A bare QDate is expected in the same stored form as its start of day, e.g. 2021-02-28
        // becomes "2021-02-28 00:00:00.000".
        const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        // Casting the parameter to text shows its bound form, which must carry milliseconds: 7 ms
        // prints as ".007".
        EXPECT_EQ(t->scalar(QStringLiteral("select cast(? as varchar(30))"), {v}).toString(),
                  dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
}

TEST_P(DatabaseTest, NestedTransactionsRollBackOnlyTheirOwnLevel)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    const QString insert = QStringLiteral("insert into Area (AreaNo, Name, Parentid) values (?, ?, 0)");
    {
        Transaction outer(db);
        db.exec(insert, {1, QStringLiteral("外层")});
        {
            Transaction inner(db);
            db.exec(insert, {2, QStringLiteral("内层")});
            // leaving without commit rolls back the savepoint only
        }
        {
            Transaction inner(db);
            // A failing statement inside a savepoint does not poison the outer transaction.
            EXPECT_THROW(db.exec(insert, {1, QStringLiteral("重复")}), DbError);
        }
        // Both inner scopes have closed, so the depth is back to the outer transaction alone.
        EXPECT_EQ(db.transactionDepth(), 1);
        db.exec(insert, {3, QStringLiteral("之后")});
        outer.commit();
    }
    EXPECT_EQ(db.transactionDepth(), 0);
    const RowSet rows = db.select(QStringLiteral("select AreaNo from Area order by AreaNo"));
    // Row 2 was rolled back with its savepoint, and the failed duplicate left nothing, so only 1
    // and 3 remain.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].integer(QStringLiteral("AreaNo")), 1);
    EXPECT_EQ(rows[1].integer(QStringLiteral("AreaNo")), 3);
}

TEST_P(DatabaseTest, ErrorsCarryTheServerText)
{
    TestDb t(backend(), TestDb::Content::Empty);
    try {
        t->exec(QStringLiteral("select nosuchcolumn from Goods where Goodsid = ?"), {1});
        FAIL() << "no error";
    } catch (const DbError &e) {
        // The column name in the message shows that the server's own error text reached DbError.
        EXPECT_TRUE(e.message().contains(QStringLiteral("nosuchcolumn"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
}

TEST_P(DatabaseTest, InsertReturnsTheNewKeyAndCatalogueListsColumns)
{
    TestDb t(backend(), TestDb::Content::Empty);
    const qlonglong a = t->insert(QStringLiteral("insert into LogFile (Operator, Descs) values (?, ?)"), {QStringLiteral("u"), QStringLiteral("a")}, QStringLiteral("Logid"));
    const qlonglong b = t->insert(QStringLiteral("insert into LogFile (Operator, Descs) values (?, ?)"), {QStringLiteral("u"), QStringLiteral("b")}, QStringLiteral("Logid"));
    // Each insert returns the generated Logid, and later rows get larger keys.
    EXPECT_GT(b, a);
    // Table and column names are matched without regard to case.
    EXPECT_TRUE(t->hasTable(QStringLiteral("goodsstock")));
    EXPECT_TRUE(t->columns(QStringLiteral("GoodsStock")).contains(QStringLiteral("gdsinno"), Qt::CaseInsensitive));
}

STOREROOM_ALL_BACKENDS(DatabaseTest);

} // namespace
