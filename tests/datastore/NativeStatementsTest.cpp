// Statements run through SQLite's and libpq's own interfaces on the
// connections Qt's drivers opened. What they store and read must be what
// Qt's drivers store and read, or rows written by older builds, Qt's
// catalogue calls and the statements still sent through Qt would disagree.
#include "Database.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

// Fixture for the native-path tests: a table t with integer, numeric, text, binary and timestamp
// columns, plus a reader that goes through Qt's own driver.
class NativeStatementsTest : public test::BackendTest {
protected:
    void makeTable(Database &db)
    {
        // The binary and date-time column types differ by backend: bytea and timestamp on
        // PostgreSQL, blob and datetime otherwise.
        db.exec(QStringLiteral("create table t (k integer primary key, n numeric(18,4), x varchar(20), b %1, d %2)")
                    .arg(backend() == Backend::PostgreSQL ? QStringLiteral("bytea") : QStringLiteral("blob"),
                         backend() == Backend::PostgreSQL ? QStringLiteral("timestamp") : QStringLiteral("datetime")));
    }
    // A row as Qt's driver reads it.
    static QVariantList readByQt(Database &db, int key, const QString &column)
    {
        // Reads through QSqlQuery on the same connection, so both storage paths are judged by one
        // reader.
        QSqlQuery q(db.connection());
        EXPECT_TRUE(q.prepare(QStringLiteral("select %1 from t where k = ?").arg(column)));
        q.addBindValue(key);
        EXPECT_TRUE(q.exec());
        QVariantList out;
        while (q.next()) out << q.value(0);
        return out;
    }
};

TEST_P(NativeStatementsTest, StoresEveryKindOfValueAsQtsDriverDoes)
{
    const struct {
        const char *name;
        const char *column;
        QVariant value;
    } cases[] = {
        {"invalid", "n", QVariant()},
        {"null text", "x", QVariant(QMetaType::fromType<QString>())},
        {"null string", "x", QVariant(QString())},
        {"empty text", "x", QVariant(QStringLiteral(""))},
        {"text", "x", QVariant(QStringLiteral("物品 'A' \\ ?"))},
        {"int", "n", QVariant(42)},
        {"int as text", "x", QVariant(42)},
        {"negative long", "n", QVariant(qlonglong(-9000000000LL))},
        {"unsigned", "n", QVariant(uint(7))},
        {"unsigned long", "n", QVariant(qulonglong(18000000000000ULL))},
        {"double", "n", QVariant(1.25)},
        {"float", "n", QVariant(2.5f)},
        {"decimal text", "n", QVariant(QStringLiteral("12.3400"))},
        {"bytes", "b", QVariant(QByteArray("\x01\x00\x02'", 4))},
        {"null bytes", "b", QVariant(QByteArray())},
        {"date text", "d", QVariant(QStringLiteral("2020-05-01 23:59:58.007"))},
    };
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    makeTable(db);
    int key = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = QLatin1String(c.column);
        // Our path, then Qt's own binding of the same value.
        const int ours = ++key, qts = ++key;
        db.exec(QStringLiteral("insert into t (k, %1) values (?, ?)").arg(column), {ours, c.value});
        QSqlQuery q(db.connection());
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into t (k, %1) values (?, ?)").arg(column)));
        q.addBindValue(qts);
        q.addBindValue(c.value);
        ASSERT_TRUE(q.exec());
        const QVariantList a = readByQt(db, ours, column), b = readByQt(db, qts, column);
        ASSERT_EQ(a.size(), 1);
        ASSERT_EQ(b.size(), 1);
        // Type, null state and value are compared separately. This catches, for example, an empty
        // string stored where Qt stores NULL, even if the two variants happened to compare equal.
        EXPECT_EQ(a[0].typeId(), b[0].typeId());
        EXPECT_EQ(a[0].isNull(), b[0].isNull());
        EXPECT_EQ(a[0], b[0]);
    }
}

TEST_P(NativeStatementsTest, ReadsEveryColumnTypeAsQtsDriverDoes)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    makeTable(db);
    // Each backend needs its own literal syntax for the two-byte blob.
    const QString blob = backend() == Backend::PostgreSQL ? QStringLiteral("'\\x0102'::bytea") : QStringLiteral("x'0102'");
    db.exec(QStringLiteral("insert into t (k, n, x, b, d) values (1, 12.5, '文字', %1, '2020-01-02 03:04:05')").arg(blob));
    // Row 2 carries NULL text and binary and a fractional-second timestamp. Row 3 carries an empty
    // string, a NULL date and a tiny negative numeric.
    db.exec(QStringLiteral("insert into t (k, n, x, b, d) values (2, 7, null, null, '2020-01-02 03:04:05.25')"));
    db.exec(QStringLiteral("insert into t (k, n, x, b, d) values (3, -0.0001, '', null, null)"));
    // With a parameter, so that both backends take the native path.
    const QString sql = QStringLiteral("select k, n, x, b, d, n * 2 \"twice\", k * 3000000000 big, -k * 3000000000 small, "
                                       "count(*) over () total, k = 1 first, cast(d as date) dday, cast(1.5 as float) f "
                                       "from t where k > ? order by k");
    // The expression columns cover products beyond 32 bits in both signs, a window count, a
    // boolean comparison and casts to date and float. This way every result type both paths can
    // produce is compared.
    const RowSet ours = db.select(sql, {0});
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    ASSERT_TRUE(q.prepare(sql));
    q.addBindValue(0);
    ASSERT_TRUE(q.exec());
    ASSERT_EQ(ours.columns.size(), q.record().count());
    // Column names, including the quoted alias "twice", must match Qt's field names in order.
    for (int i = 0; i < ours.columns.size(); ++i) EXPECT_EQ(ours.columns[i], q.record().fieldName(i));
    int row = 0;
    while (q.next()) {
        ASSERT_LT(row, ours.size());
        for (int i = 0; i < ours.columns.size(); ++i) {
            SCOPED_TRACE(ours.columns[i].toStdString() + " of row " + std::to_string(row));
            const QVariant a = ours[row].value(i), b = q.value(i);
            EXPECT_EQ(a.typeId(), b.typeId());
            EXPECT_EQ(a.isNull(), b.isNull());
            EXPECT_EQ(a, b);
        }
        ++row;
    }
    // Both paths must return the same number of rows.
    EXPECT_EQ(row, ours.size());
}

TEST_P(NativeStatementsTest, RefusesASecondStatementAndReportsErrors)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    makeTable(db);
    // Two statements in one string are refused, even though the first one alone would be valid.
    EXPECT_THROW(db.exec(QStringLiteral("insert into t (k) values (?); delete from t"), {1}), DbError);
    db.exec(QStringLiteral("insert into t (k) values (?)"), {1});
    {
        Transaction tx(db);
        try {
            // Key 1 already exists, so this fails inside the transaction. The message must not be
            // empty.
            db.exec(QStringLiteral("insert into t (k) values (?)"), {1});
            FAIL() << "no error";
        } catch (const DbError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    // The kept statement is usable again after its failure; a "?" inside
    // quotes is text, not a parameter.
    EXPECT_EQ(db.exec(QStringLiteral("insert into t (k, x) values (?, 'a?b')"), {2}), 1);
    // Two values for one placeholder are refused, not silently ignored.
    EXPECT_THROW(db.exec(QStringLiteral("insert into t (k) values (?)"), {3, 4}), DbError);
    EXPECT_EQ(db.scalar(QStringLiteral("select x from t where k = ?"), {2}).toString(), QStringLiteral("a?b"));
    // Key 1 from outside the transaction and key 2 remain. The failed insert and its rolled-back
    // transaction added nothing.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from t")).toInt(), 2);
}

TEST_P(NativeStatementsTest, AKeptQueryWithoutParametersSeesColumnsAddedSince)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    makeTable(db);
    db.exec(QStringLiteral("insert into t (k) values (1)"));
    const QString sql = QStringLiteral("select * from t");
    // The same SQL text is run twice. Its second run must describe the table as it now is,
    // including the new column, not as it was when first prepared.
    EXPECT_FALSE(db.select(sql).columns.contains(QStringLiteral("extra")));
    db.exec(QStringLiteral("alter table t add extra varchar(10) default 'x'"));
    const RowSet after = db.select(sql);
    EXPECT_TRUE(after.columns.contains(QStringLiteral("extra")));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].text(QStringLiteral("extra")), QStringLiteral("x"));
}

STOREROOM_ALL_BACKENDS(NativeStatementsTest);

} // namespace
