/*
 * Checks the seeded schema on each backend: that SQLite and PostgreSQL start with the same rows in
 * the shared setup tables, that the seed holds the expected settings, movement kinds, numbering
 * rules and administrator, that codes are unique without regard to case, and that the demo content
 * keeps its cross-table rules. TestDb builds a fresh database for each test. The parameterised
 * tests run once per backend through the instantiation at the end of the file. The cross-backend
 * comparison builds one database of each kind side by side.
 */
#include "Schema.h"
#include "TestDb.h"

#include <QStringList>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

// Every table's content as sorted text lines, so two backends can be compared.
QStringList dump(Database &db, const QString &table, const QString &columns)
{
    // Each row becomes one line of its cells joined with '|', and the lines are sorted, so
    // backends that return rows in different orders still compare equal.
    QStringList lines;
    for (const Row &row : db.select(QStringLiteral("select %1 from %2").arg(columns, table))) {
        QStringList cells;
        for (const QVariant &v : row.values()) {
            QString s = v.toString();
            bool ok = false;
            const double n = s.toDouble(&ok);
            // Numeric text goes through Decimal, so a value one backend returns as "2.5000" and
            // the other as "2.5" both become Decimal::fromDouble(2.5).toString(). Codes that look
            // like numbers, such as "01", are rewritten the same way on both sides, so the
            // comparison stays symmetric. Non-numeric and empty text is kept as it stands.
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
    // Both databases are built from the same seed, and the macro makes the test depend on a
    // PostgreSQL backend being available.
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
    // Each table is compared only over the listed columns, so a column that one backend has and
    // the other lacks plays no part here.
    for (const auto &[table, columns] : tables)
        EXPECT_EQ(dump(lite.db(), table, columns), dump(pg.db(), table, columns)) << table.toStdString();
    // Table names are checked in one direction only: every SQLite table apart from SQLite's own
    // sqlite_ catalogue tables must exist in PostgreSQL, while extra PostgreSQL tables go
    // unreported.
    for (const QString &table : lite->tables()) {
        if (!table.startsWith(QLatin1String("sqlite_"))) {
            EXPECT_TRUE(pg->hasTable(table)) << table.toStdString();
        }
    }
}

// Fixture parameterised by backend; backend() tells each test which kind of database TestDb should
// build.
class SchemaTest : public test::BackendTest {};

// The seed must hold one sysSetting row with pointlen 2, pointlen2 4 and bStart off, direction 1
// for kinds 1, 2, 4, 5, 6 and 8, and -1 for the eight listed kinds from 21 to 32. The admin's
// passwd must be an Argon2id hash string rather than a plain password.
TEST_P(SchemaTest, SeedHasSettingsKindsAndAnAdministrator)
{
    TestDb t(backend());
    const auto setting = t->selectOne(QStringLiteral("select pointlen, pointlen2, bStart from sysSetting"));
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->integer(QStringLiteral("pointlen")), 2);
    EXPECT_EQ(setting->integer(QStringLiteral("pointlen2")), 4);
    EXPECT_FALSE(setting->flag(QStringLiteral("bStart")));
    // Counting all rows, and not only reading one, catches a seed that inserts the settings row
    // twice, which selectOne alone would let through.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from sysSetting")).toInt(), 1);
    for (int kind : {1, 2, 4, 5, 6, 8})
        EXPECT_EQ(t->scalar(QStringLiteral("select idir from inoutkinds where Inoutid = ?"), {kind}).toInt(), 1) << kind;
    for (int kind : {21, 23, 25, 28, 29, 30, 31, 32})
        EXPECT_EQ(t->scalar(QStringLiteral("select idir from inoutkinds where Inoutid = ?"), {kind}).toInt(), -1) << kind;
    EXPECT_TRUE(t->scalar(QStringLiteral("select passwd from Operator where Userid = 'admin'")).toString().startsWith(QLatin1String("$argon2id")));
}

// The second code differs from the first only in case, so the insert must fail with DbError on
// every backend; a case-sensitive unique key would accept it.
TEST_P(SchemaTest, CodesAreUniqueWithoutRegardToCase)
{
    TestDb t(backend());
    t->exec(QStringLiteral("insert into Goods (Goodsid, CName) values ('abc01', 'x')"));
    EXPECT_THROW(t->exec(QStringLiteral("insert into Goods (Goodsid, CName) values ('ABC01', 'y')")), DbError);
}

// Every numbering rule in BillSetting must name an existing table and an existing column in it,
// and each listed rule key must appear exactly once when compared in lower case.
TEST_P(SchemaTest, EveryNumberingRuleNamesARealColumn)
{
    TestDb t(backend());
    const RowSet rules = t->select(QStringLiteral("select BillNo, TableName, FieldName from BillSetting"));
    ASSERT_FALSE(rules.isEmpty());
    for (const Row &rule : rules) {
        const QString table = rule.text(QStringLiteral("TableName"));
        // ASSERT stops at the first missing table, since the column probe that follows could only
        // fail for it.
        ASSERT_TRUE(t->hasTable(table)) << rule.text(QStringLiteral("BillNo")).toStdString();
        // Names come from our own seed rows, not from users.
        EXPECT_NO_THROW(t->select(QStringLiteral("select %1 from %2 where 1 = 0").arg(rule.text(QStringLiteral("FieldName")), table)))
            << rule.text(QStringLiteral("BillNo")).toStdString();
    }
    // Keys are compared in lower case, so two rows that differ only in case count as 2 and fail.
    for (const char *key : {"StockIn", "StockOut", "StockMove", "StockQum", "StockCheck", "StockReturn", "StockBack",
                            "Purchase", "Quote", "FMenu", "Depart", "bMainKinds", "BGOODS"})
        EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from BillSetting where lower(BillNo) = lower(?)"), {QString::fromLatin1(key)}).toInt(), 1) << key;
}

// Demo content must be coherent. Each query in the list counts the rows that break one cross-table
// rule. The test then checks overall sizes, the menu row of each module class and the
// storekeeper's rights.
TEST_P(SchemaTest, DemoDataHangsTogether)
{
    TestDb t(backend(), TestDb::Content::Demo);
    // Each statement counts rows that break a rule; every count must be 0.
    const QList<QPair<const char *, const char *>> broken = {
        {"goods without category", "select count(*) from Goods g where not exists (select 1 from Mainkinds m where m.KindId = g.GoodsKind)"},
        {"goods not under a third-level category", "select count(*) from Goods where length(GoodsKind) <> 6"},
        {"goods without pinyin", "select count(*) from Goods where coalesce(Pym, '') = ''"},
        {"goods code not continued by numbering", "select count(*) from Goods g where not exists (select 1 from MaxBillNo x where x.BillType = 'BGOODS' and substr(x.MaxVal, 1, 6) = g.GoodsKind and substr(g.Goodsid, 1, 10) <= x.MaxVal)"},
        {"quote of unknown goods", "select count(*) from providerQuo q where not exists (select 1 from Goods g where g.Goodsid = q.goodsid)"},
        {"quote of unknown supplier", "select count(*) from providerQuo q where not exists (select 1 from Provider p where p.ProvNo = q.provno)"},
        {"supplier in unknown area", "select count(*) from Provider p where not exists (select 1 from Area a where a.AreaNo = p.AreaNo)"},
        {"area under unknown parent", "select count(*) from Area a where a.Parentid <> 0 and not exists (select 1 from Area b where b.AreaNo = a.Parentid)"},
        {"employee in unknown department", "select count(*) from Employees e where not exists (select 1 from Depart d where d.DepartId = e.DeptId)"},
        {"department under unknown parent", "select count(*) from Depart d where length(d.DepartId) > 2 and not exists (select 1 from Depart p where p.DepartId = substr(d.DepartId, 1, length(d.DepartId) - 2))"},
        {"department code copy differs", "select count(*) from Depart where deptid <> DepartId"},
        {"operator who is no employee", "select count(*) from Operator o where not exists (select 1 from Employees e where e.EmpNo = o.Userid)"},
        {"right on unknown module", "select count(*) from UserPriv u where not exists (select 1 from ModuleList m where m.ModuleId = u.ModuleId)"},
        {"entry whose parent is no heading", "select count(*) from ModuleList c where c.ParentId <> 0 and not exists (select 1 from ModuleList p where p.ModuleId = c.ParentId and p.ParentId = 0 and coalesce(p.ModuleBpl, '') = '')"},
        {"command without package label", "select count(*) from ModuleList where ParentId <> 0 and MenuCName <> '-' and length(coalesce(ModuleBpl, '')) < 2"},
        {"module row where admin may not run", "select count(*) from ModuleList m where not exists (select 1 from UserPriv u where u.Userid = 'admin' and u.ModuleId = m.ModuleId and (u.PopeDom & 1) = 1)"},
        {"module offering bits it does not run with", "select count(*) from ModuleList where popedom > 0 and (popedom & 1) = 0"},
    };
    // For example, a department coded 0101 must have a parent 01, found by dropping the last two
    // characters, and codes of length 2 are top level. A goods code's first ten characters must
    // not exceed the BGOODS MaxBillNo value kept for its six-character category, so numbering
    // carries on past existing codes.
    for (const auto &[rule, sql] : broken)
        EXPECT_EQ(t->scalar(QString::fromLatin1(sql)).toInt(), 0) << rule;

    // There must be at least 300 goods, and at least half of them must be quoted: with 300 goods,
    // 150 distinct quoted goods satisfy 150 × 2 >= 300.
    EXPECT_GE(t->scalar(QStringLiteral("select count(*) from Goods")).toInt(), 300);
    EXPECT_GE(t->scalar(QStringLiteral("select count(distinct goodsid) from providerQuo")).toInt() * 2,
              t->scalar(QStringLiteral("select count(*) from Goods")).toInt());
    // The demo holds master data only: departments 01 to 04 are all store-rooms, and no receipt
    // bill or stock lot exists yet.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Depart where bStock = 1 and DepartId in ('01', '02', '03', '04')")).toInt(), 4);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn")).toInt(), 0);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from GoodsStock")).toInt(), 0);

    // Every module class with a menu entry, and every built-in command, has exactly one row.
    const char *const modules[] = {
        "TFmDepart", "TFmEmployees", "TFmMainKinds", "TFmGoods", "TFmProvider", "TFmStockIn", "TFmStockOut",
        "TFmStockQum", "TFmStockMove", "TFmStockCheck", "TFmStockRtn", "TFmStockBack", "TFmGoodsStock",
        "TFmMonthFoot", "TFmRepairDb", "TFmPurchase", "TfmpurPayment", "TFmQuote", "TFmQryQuote", "TFmQryStockIn",
        "TFmQryStockOut", "TFmQryStockQum", "TFmQryStockMove", "TFmQryStockCheck", "TfmQryStockReturn",
        "TfmQryStockBack", "TFmQryPurchase", "TFmQueryEmp", "TFmQueryGoodsInfo", "TFmQueryProvider",
        "TFmStatGoodsinoutDtl", "TFmStatGdsInoutSum", "TFmQryGoodsinout", "TFmQryGoodsinoutEx", "TFmQryUnStock",
        "TFmStatGoodsOverLoad", "TFmDeptDrawAly", "TFmDeptDrawTwo", "TFmDeptInutDtl", "TFmStockinGroupAly",
        "TFmStockoutGroupAly", "TFmStockMvinout", "TFmGoodsQumAly", "TFmStatDrGoodsByProv", "TfmGoodsoutbyProv",
        "TFmStatProvAnalyse", "TFmMenuType", "TFmMenuList", "TFmQueryMenuList", "TFmDoBatchMenu", "TFmRsSet",
        "TFmQueryRsMx", "TFmSetting", "TFmSetBillType", "TFmOperatorEd", "TFmModuleEdit", "TFmSetFieldProperty",
        "TFmQueryLog", "TFmThemeMgr", "TFmUpdate", "TFmFlowChar", "$RELOGON", "$CHANGEPASSWD", "$LOCKSYSTEM",
        "$ACCOUNTMGR", "$SHOWABOUT", "$EXITSYSTEM"};
    // Names are compared in lower case, so each class must match one row whatever capitalisation
    // the seed uses, and a second row in another case would count as 2.
    for (const char *name : modules)
        EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from ModuleList where lower(ModuleName) = lower(?)"), {QString::fromLatin1(name)}).toInt(), 1) << name;
    // Six rows carry Flag '$', as many as the $-named commands in the list above.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from ModuleList where Flag = '$'")).toInt(), 6);
    // The quick buttons' keys find their rows (labels and class names compare without regard to case).
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from ModuleList where lower(ModuleBpl) = 'stockmgr.bpl' and lower(ModuleName) = lower('TFmStockcheck')")).toInt(), 1);

    // The storekeeper works in two store-rooms, without audit and without administration.
    const auto keeper = t->selectOne(QStringLiteral("select bCkAcc, ckAcclst from Operator where Userid = '1002'"));
    // Operator 1002 must exist before its fields are read.
    ASSERT_TRUE(keeper);
    EXPECT_FALSE(keeper->flag(QStringLiteral("bCkAcc")));
    EXPECT_EQ(keeper->text(QStringLiteral("ckAcclst")), QStringLiteral("01;02"));
    // The max over the joined rights is coalesced to 0, so a module with no UserPriv row for 1002
    // reads as no rights. The expected TFmStockIn mask is 1|2|4|16|32 = 55, and $EXITSYSTEM has
    // bit 1 alone.
    const QString rights = QStringLiteral("select coalesce(max(u.PopeDom), 0) from UserPriv u join ModuleList m on m.ModuleId = u.ModuleId where u.Userid = '1002' and m.ModuleName = ?");
    const QList<QPair<const char *, int>> expected = {{"TFmStockIn", 1 | 2 | 4 | 16 | 32}, {"TFmSetting", 0}, {"TFmOperatorEd", 0}, {"$ACCOUNTMGR", 0}, {"$EXITSYSTEM", 1}};
    for (const auto &[module, bits] : expected)
        EXPECT_EQ(t->scalar(rights, {QString::fromLatin1(module)}).toInt(), bits) << module;
}

STOREROOM_ALL_BACKENDS(SchemaTest);

} // namespace
