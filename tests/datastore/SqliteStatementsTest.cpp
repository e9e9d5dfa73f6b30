// SQLite statements run through SQLite's own interface; what they store and
// read must be what Qt's driver stores and reads, or account sets written by
// older builds (and Qt's catalogue calls) would see different values.
#include "Database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storeroom;

namespace {

// A cell as SQLite itself sees it: typeof() gives the storage class and quote() the literal text.
// Two rows can then be compared for how a value was stored, not just for what Qt reads back.
struct Stored {
    QString type, text;
};

// Opens a file database in the temporary directory with one table whose numeric, varchar and blob
// columns each apply a different SQLite column affinity. Callers declare the directory before the
// database, so the connection closes before the directory is removed.
std::unique_ptr<Database> scratch(const QTemporaryDir &dir)
{
    ConnectionSettings s;
    s.database = dir.path() + QStringLiteral("/scratch.db");
    auto db = Database::open(s);
    db->exec(QStringLiteral("create table t (k integer primary key, n numeric(18,4), x varchar(20), b blob)"));
    return db;
}

Stored storedAt(Database &db, int key, const QString &column)
{
    // Both functions read the same column, whose name is spliced into the text because SQLite
    // cannot bind identifiers; a missing row yields an empty Stored.
    const auto row = db.selectOne(QStringLiteral("select typeof(%1) ty, quote(%1) q from t where k = ?").arg(column), {key});
    return row ? Stored{row->text(QStringLiteral("ty")), row->text(QStringLiteral("q"))} : Stored{};
}

TEST(SqliteStatementsTest, StoresEveryKindOfValueAsQtsDriverDoes)
{
    // The cases cover null in three forms, empty text, non-ASCII text with a quote, integers
    // beyond 32 bits, an unsigned value above the qint64 maximum, bytes with an embedded zero, a
    // time, numeric-looking text and a bool.
    const struct {
        const char *name;
        QVariant value;
    } cases[] = {
        {"invalid", QVariant()},
        {"null text", QVariant(QMetaType::fromType<QString>())},
        {"null string", QVariant(QString())},
        {"empty text", QVariant(QStringLiteral(""))},
        {"text", QVariant(QStringLiteral("物品 'A'"))},
        {"int", QVariant(42)},
        {"negative long", QVariant(qlonglong(-9000000000LL))},
        {"unsigned", QVariant(uint(7))},
        {"unsigned long", QVariant(qulonglong(18000000000000000000ULL))},
        {"double", QVariant(1.25)},
        {"float", QVariant(2.5f)},
        {"bytes", QVariant(QByteArray("\x01\x00\x02", 3))},
        {"time", QVariant(QTime(8, 30, 5, 120))},
        {"decimal text", QVariant(QStringLiteral("12.3400"))},
        {"bool", QVariant(true)},
    };
    QTemporaryDir dir;
    auto db = scratch(dir);
    int key = 0;
    for (const auto &c : cases) {
        // Our path, then Qt's own binding of the same value.
        const int ours = ++key, qts = ++key;
        // The same value goes into all three columns, so each affinity gets a chance to convert
        // it.
        db->exec(QStringLiteral("insert into t (k, n, x, b) values (?, ?, ?, ?)"), {ours, c.value, c.value, c.value});
        // Qt's query shares the connection, so both rows land in the same table of the same file.
        QSqlQuery q(db->connection());
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into t (k, n, x, b) values (?, ?, ?, ?)")));
        for (const QVariant &v : {QVariant(qts), c.value, c.value, c.value}) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << c.name;
        for (const QString &column : {QStringLiteral("n"), QStringLiteral("x"), QStringLiteral("b")}) {
            const Stored a = storedAt(*db, ours, column), b = storedAt(*db, qts, column);
            EXPECT_EQ(a.type, b.type) << c.name << " in " << column.toStdString();
            EXPECT_EQ(a.text, b.text) << c.name << " in " << column.toStdString();
        }
    }
}

// The rows cover a real, an integer and a negative fraction in the numeric column; non-ASCII, null
// and empty text; and a blob, an empty string and null in the blob column. The computed column
// with a quoted alias checks the names given to expressions.
TEST(SqliteStatementsTest, ReadsEveryStorageClassAsQtsDriverDoes)
{
    QTemporaryDir dir;
    auto db = scratch(dir);
    db->exec(QStringLiteral("insert into t (k, n, x, b) values (1, 12.5, '文字', x'0102')"));
    db->exec(QStringLiteral("insert into t (k, n, x, b) values (2, 7, null, '')"));
    db->exec(QStringLiteral("insert into t (k, n, x, b) values (3, -0.0001, '', null)"));
    const QString sql = QStringLiteral("select k, n, x, b, n * 2 \"twice\" from t order by k");
    const RowSet ours = db->select(sql);
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    ASSERT_TRUE(q.exec(sql));
    // Column names must match before any cell is compared.
    ASSERT_EQ(ours.columns.size(), q.record().count());
    for (int i = 0; i < ours.columns.size(); ++i) EXPECT_EQ(ours.columns[i], q.record().fieldName(i));
    int row = 0;
    while (q.next()) {
        // Failing here means Qt returned more rows; the count check after the loop catches fewer.
        ASSERT_LT(row, ours.size());
        for (int i = 0; i < ours.columns.size(); ++i) {
            const QVariant a = ours[row].value(i), b = q.value(i);
            // Type, nullness and value are compared separately, because QVariant equality alone
            // treats numbers of different types but equal value as equal.
            EXPECT_EQ(a.typeId(), b.typeId()) << "row " << row << " column " << i;
            EXPECT_EQ(a.isNull(), b.isNull()) << "row " << row << " column " << i;
            EXPECT_EQ(a, b) << "row " << row << " column " << i;
        }
        ++row;
    }
    EXPECT_EQ(row, ours.size());
}

// Text after the first statement must be refused rather than ignored or run, both with and without
// parameters, and a failing step must carry SQLite's own message.
TEST(SqliteStatementsTest, RefusesASecondStatementAndReportsErrors)
{
    QTemporaryDir dir;
    auto db = scratch(dir);
    EXPECT_THROW(db->select(QStringLiteral("select 1; delete from t")), DbError);
    EXPECT_THROW(db->exec(QStringLiteral("insert into t (k) values (?); delete from t"), {1}), DbError);
    db->exec(QStringLiteral("insert into t (k) values (?)"), {1});
    try {
        db->exec(QStringLiteral("insert into t (k) values (?)"), {1});
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE"))) << e.message().toStdString();
    }
    // The kept statement is usable again after its failure.
    EXPECT_EQ(db->exec(QStringLiteral("insert into t (k) values (?)"), {2}), 1);
    // Two values for one placeholder are refused.
    EXPECT_THROW(db->exec(QStringLiteral("insert into t (k) values (?)"), {1, 2}), DbError);
    // Only keys 1 and 2 exist: the refused statements, including the deletes after them, changed
    // nothing.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from t")).toInt(), 2);
}

// Repeating the same SQL after ALTER TABLE must return the new column, filled with its default for
// the existing row, so a statement kept from the first select may not be reused with its old
// column list.
TEST(SqliteStatementsTest, AKeptQuerySeesColumnsAddedSince)
{
    QTemporaryDir dir;
    auto db = scratch(dir);
    db->exec(QStringLiteral("insert into t (k) values (1)"));
    const QString sql = QStringLiteral("select * from t");
    EXPECT_FALSE(db->select(sql).columns.contains(QStringLiteral("extra")));
    db->exec(QStringLiteral("alter table t add extra varchar(10) default 'x'"));
    const RowSet after = db->select(sql);
    EXPECT_TRUE(after.columns.contains(QStringLiteral("extra")));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].text(QStringLiteral("extra")), QStringLiteral("x"));
}

} // namespace
