#include "Schema.h"
#include "TestDb.h"

#include <QStringList>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

// Every table's content as sorted text lines, so two backends can be compared.
QStringList dump(Database &db, const QString &table, const QString &columns)
{
    QStringList lines;
    for (const Row &row : db.select(QStringLiteral("select %1 from %2").arg(columns, table))) {
        QStringList cells;
        for (const QVariant &v : row.values()) {
            QString s = v.toString();
            bool ok = false;
            const double n = s.toDouble(&ok);
            if (ok && !s.isEmpty()) s = Decimal::fromDouble(n).toString();
            cells << s;
        }
        lines << cells.join(u'|');
    }
    lines.sort();
    return lines;
}

TEST(Schema, SeedIsIdenticalOnBothBackends)
{
    STOREROOM_REQUIRE_BACKEND(Backend::PostgreSQL);
    TestDb lite(Backend::SQLite);
    TestDb pg(Backend::PostgreSQL);
    const QList<QPair<QString, QString>> tables = {
        {QStringLiteral("inoutkinds"), QStringLiteral("Inoutid, Remark, idir")},
        {QStringLiteral("Qumkinds"), QStringLiteral("Qid, Qname")},
        {QStringLiteral("ModuleList"), QStringLiteral("ModuleId, ParentId, MenuCName, MenuEName, MenuTName, ModuleBpl, ModuleName, Flag, ShortCut, popedom, bVisable, pflag, EqNo")},
        {QStringLiteral("BillSetting"), QStringLiteral("BillNo, BillName, PreFix, TableName, FieldName, BillStyle, SeqNoLen")},
        {QStringLiteral("TablesProperty"), QStringLiteral("tableName, FieldName, cName, bNull")},
        {QStringLiteral("UserPriv"), QStringLiteral("Userid, ModuleId, PopeDom")},
        {QStringLiteral("sysSetting"), QStringLiteral("CodeNo, ChkoutDay, PriceMode, bStart, bOut, pointlen, pointlen2")},
    };
    for (const auto &[table, columns] : tables)
        EXPECT_EQ(dump(lite.db(), table, columns), dump(pg.db(), table, columns)) << table.toStdString();
    for (const QString &table : lite->tables()) {
        if (!table.startsWith(QLatin1String("sqlite_"))) {
            EXPECT_TRUE(pg->hasTable(table)) << table.toStdString();
        }
    }
}

class SchemaTest : public test::BackendTest {};

TEST_P(SchemaTest, SeedHasSettingsKindsAndAnAdministrator)
{
    TestDb t(backend());
    const auto setting = t->selectOne(QStringLiteral("select pointlen, pointlen2, bStart from sysSetting"));
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->integer(QStringLiteral("pointlen")), 2);
    EXPECT_EQ(setting->integer(QStringLiteral("pointlen2")), 4);
    EXPECT_FALSE(setting->flag(QStringLiteral("bStart")));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from sysSetting")).toInt(), 1);
    for (int kind : {1, 2, 4, 5, 6, 8})
        EXPECT_EQ(t->scalar(QStringLiteral("select idir from inoutkinds where Inoutid = ?"), {kind}).toInt(), 1) << kind;
    for (int kind : {21, 23, 25, 28, 29, 30, 31, 32})
        EXPECT_EQ(t->scalar(QStringLiteral("select idir from inoutkinds where Inoutid = ?"), {kind}).toInt(), -1) << kind;
    EXPECT_TRUE(t->scalar(QStringLiteral("select passwd from Operator where Userid = 'admin'")).toString().startsWith(QLatin1String("$argon2id")));
}

TEST_P(SchemaTest, CodesAreUniqueWithoutRegardToCase)
{
    TestDb t(backend());
    t->exec(QStringLiteral("insert into Goods (Goodsid, CName) values ('abc01', 'x')"));
    EXPECT_THROW(t->exec(QStringLiteral("insert into Goods (Goodsid, CName) values ('ABC01', 'y')")), DbError);
}

STOREROOM_ALL_BACKENDS(SchemaTest);

} // namespace
