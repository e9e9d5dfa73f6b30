/*
 * Tests TCommFunction with and without a database. It checks privilege bits per module, single-row
 * lookups through GetVal, store-room code lists, weekday names, run and color settings kept in ini
 * files, byte streams, and dialogs opened through DialogRegistry. Each database test builds a
 * TestDb for the backend() parameter, and STOREROOM_ALL_BACKENDS runs it on every backend. Shown
 * messages are captured by ScopedScriptedInteraction, so refusals are compared by their text
 * rather than by a return value alone.
 */
#include "CommFunction.h"
#include "IniFile.h"
#include "TestDb.h"

#include <QBuffer>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

// Empty fixture; backend() gives the database kind of each parameterised run.
class CommFunctionTest : public test::BackendTest {};

TEST_P(CommFunctionTest, UserRightsNeedEveryAskedBit)
{
    TestDb t(backend());
    // Op1 holds mask 6 on module 501 and mask 2 on module 502; the next checks test bits against
    // these two rows.
    t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('Op1', 501, 6)"));
    t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('Op1', 502, 2)"));
    LogonInfo logon;
    // Lower-case id against the stored 'Op1': the lookup matches the user regardless of case.
    logon.UserID = QStringLiteral("op1");
    TCommFunction f(&t.db(), &logon);
    // A check passes only when every asked bit is in the stored mask. Mask 6 covers 2, 4, 6 and 0
    // but not 1, mask 2 on 502 lacks the 4 in 6, and module 503 has no row at all.
    const struct {
        int module;
        int bits;
        bool granted;
    } cases[] = {{501, 6, true}, {501, 2, true}, {501, 4, true}, {501, 1, false}, {502, 6, false}, {503, 1, false}, {501, 0, true}};
    for (const auto &c : cases) EXPECT_EQ(f.CheckUserPriv(c.module, c.bits), c.granted) << c.module << "/" << c.bits;
    // An id made of quotes and an always-true comparison finds no row, so the user id is taken as
    // a value, not as SQL text.
    logon.UserID = QStringLiteral("' or '1'='1");
    EXPECT_FALSE(f.CheckUserPriv(501, 2));
    // With no database connection every privilege is refused.
    TCommFunction noDb(nullptr, &logon);
    EXPECT_FALSE(noDb.CheckUserPriv(501, 2));
}

TEST_P(CommFunctionTest, GetValLooksUpOneRowWithBoundKeys)
{
    // Empty content, so the two goods inserted below are the only rows.
    TestDb t(backend(), TestDb::Content::Empty);
    t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Unit, bUse) values ('A01', 'O''Brien 牛肉', '斤', 1)"));
    t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Unit, bUse) values ('A02', '停用', '个', 0)"));
    ScopedScriptedInteraction ui;
    LogonInfo logon;
    TCommFunction f(&t.db(), &logon);
    QStringList ret;
    // Key, value and table names match in any case. The doubled quote in the insert reads back as
    // one quote, and the unknown return field "nosuch" yields an empty string in its slot instead
    // of failing the call.
    EXPECT_TRUE(f.GetVal({"goodsid"}, {"a01"}, {"CName", "unit", "nosuch"}, ret, QStringLiteral("GOODS")));
    EXPECT_EQ(ret, (QStringList{QStringLiteral("O'Brien 牛肉"), QStringLiteral("斤"), QString()}));
    // A02 exists but has bUse 0, so it is not found; ret then holds one empty string per requested
    // field.
    EXPECT_FALSE(f.GetVal({"Goodsid"}, {"A02"}, {"CName"}, ret, QStringLiteral("Goods"))); // bUse = 0
    EXPECT_EQ(ret, QStringList{QString()});
    // The quoted key matches nothing, and the next check shows that a lookup that finds no row
    // raises no message.
    EXPECT_FALSE(f.GetVal({"Goodsid"}, {"' or '1'='1"}, {"CName"}, ret, QStringLiteral("Goods")));
    EXPECT_TRUE(ui->messages.isEmpty());
    // When sSql is given, the table may be empty; the query runs with its own bound value, but
    // keys and values must still be non-empty.
    EXPECT_TRUE(f.GetVal({"x"}, {"x"}, {"CName"}, ret, QString(),
                         QStringLiteral("select CName from Goods where Goodsid = ?"), {QStringLiteral("A01")}));

    // Each refusal returns false and shows a message that names GetVal. Table and field names are
    // checked against the schema, so a table name carrying a second statement and a key carrying
    // an expression are both reported as not existing.
    const struct {
        QStringList keys, values, fields;
        QString table, sql, message;
    } refusals[] = {
        {{"Goodsid"}, {"A01"}, {"CName"}, {}, {}, QStringLiteral("没有定义表名或sSql语句,函数[GetVal]")},
        {{}, {"A01"}, {"CName"}, {}, QStringLiteral("select 1"), QStringLiteral("没有定义主键,函数[GetVal]")},
        {{"Goodsid"}, {"A01"}, {}, QStringLiteral("Goods"), {}, QStringLiteral("没有定义返回值字段,函数[GetVal]")},
        {{"Goodsid"}, {}, {"CName"}, QStringLiteral("Goods"), {}, QStringLiteral("没有为主键定义值,函数[GetVal]")},
        {{"Goodsid"}, {"A01"}, {"CName"}, QStringLiteral("Goods; drop table Goods"), {}, QStringLiteral("表[Goods; drop table Goods]不存在,函数[GetVal]")},
        {{"Goodsid = Goodsid or 1"}, {"A01"}, {"CName"}, QStringLiteral("Goods"), {}, QStringLiteral("字段[Goodsid = Goodsid or 1]不存在,函数[GetVal]")},
    };
    for (const auto &r : refusals) {
        // Clears the recorded messages so that lastMessage belongs to this call only.
        ui->clear();
        EXPECT_FALSE(f.GetVal(r.keys, r.values, r.fields, ret, r.table, r.sql));
        EXPECT_EQ(ui->lastMessage(), r.message);
    }
    // The table named inside the refused table name is still there afterwards.
    EXPECT_TRUE(t->hasTable(QStringLiteral("Goods")));
}

// Instantiates the fixture's tests once per supported backend.
STOREROOM_ALL_BACKENDS(CommFunctionTest);

TEST(CommFunctionUtilityTest, StoreRoomListsWeekdaysIniValuesAndStreams)
{
    // These helpers need neither a database nor a logon.
    TCommFunction f(nullptr, nullptr);
    // The list is split on ';' and codes match without case. An empty code is found only when the
    // list has an empty piece, as the leading ';' gives.
    EXPECT_TRUE(f.CheckckPriv(QStringLiteral("01"), QStringLiteral("01;02")));
    EXPECT_TRUE(f.CheckckPriv(QStringLiteral("ab"), QStringLiteral(";AB;02")));
    EXPECT_FALSE(f.CheckckPriv(QStringLiteral("03"), QStringLiteral("01;02")));
    EXPECT_FALSE(f.CheckckPriv(QString(), QStringLiteral("01;02")));
    EXPECT_TRUE(f.CheckckPriv(QString(), QStringLiteral(";01")));

    // 2026-12-13 is a Sunday; six days later gives the Saturday case, and cBoth joins the Chinese
    // and English names with '/'.
    const QDateTime sunday(QDate(2026, 12, 13), QTime(10, 0));
    EXPECT_EQ(f.GetWeek(sunday, cChinese), QStringLiteral("星期日"));
    EXPECT_EQ(f.GetWeek(sunday, cEnglish), QStringLiteral("Sunday"));
    EXPECT_EQ(f.GetWeek(sunday, cBoth), QStringLiteral("星期日/Sunday"));
    EXPECT_EQ(f.GetWeek(sunday.addDays(6), cBoth), QStringLiteral("星期六/Saturday"));

    // The trailing '/' lets file names be appended directly, as the ColorSet.ini path below does.
    EXPECT_TRUE(f.GetAppPath().endsWith(u'/'));
    EXPECT_EQ(f.iif(true, 1, 2).toInt(), 1);
    EXPECT_EQ(f.GetClassNameEx(), QStringLiteral("TCommFunction"));

    QString value = QStringLiteral("x");
    // Reading a key that was never saved still returns true and clears the value.
    EXPECT_TRUE(f.ReadRunInfo(QStringLiteral("TFmStockIn"), QStringLiteral("LastDept"), value));
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(f.SaveRunInfo(QStringLiteral("TFmStockIn"), QStringLiteral("LastDept"), QStringLiteral("01 主仓")));
    // Read back with lower-case section and key, so run-info names match without case.
    EXPECT_TRUE(f.ReadRunInfo(QStringLiteral("tfmstockin"), QStringLiteral("lastdept"), value));
    EXPECT_EQ(value, QStringLiteral("01 主仓"));

    int color = 0;
    // With no entry in ColorSet.ini, ReadColor still succeeds and gives 65280.
    EXPECT_TRUE(f.ReadColor(QStringLiteral("TFmGoods"), QStringLiteral("Stop"), color));
    EXPECT_EQ(color, 65280);
    // Writing the file directly changes the next ReadColor result, so the color is read from the
    // file on each call.
    writeIniString(f.GetAppPath() + QStringLiteral("ColorSet.ini"), QStringLiteral("TFmGoods"), QStringLiteral("Stop"),
                   QStringLiteral("255"));
    EXPECT_TRUE(f.ReadColor(QStringLiteral("TFmGoods"), QStringLiteral("Stop"), color));
    EXPECT_EQ(color, 255);

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // VariantToStream leaves the buffer at position 0, so StreamToVariant reads the bytes back
    // without a seek.
    f.VariantToStream(QByteArray("\x01\x02\x03", 3), buffer);
    EXPECT_EQ(buffer.pos(), 0);
    QByteArray back;
    f.StreamToVariant(buffer, back);
    EXPECT_EQ(back, QByteArray("\x01\x02\x03", 3));
}

TEST(CommFunctionUtilityTest, DialogsOpenThroughTheRegistry)
{
    ScopedScriptedInteraction ui;
    TCommFunction f(nullptr, nullptr);
    QString no = QStringLiteral("old"), name;
    // Removing the handler makes sure no handler for the employee dialog is left from elsewhere.
    DialogRegistry::instance().remove(DtlGetEmp);
    // With no handler, the selection fails and shows one "System info" box naming the dialog
    // class. The caller's employee number keeps its old value.
    EXPECT_FALSE(f.SelectEmpInfo(no, name));
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].caption, QStringLiteral("System info"));
    EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("Load TFmEmployees Error,Please Check!\r")));
    EXPECT_EQ(no, QStringLiteral("old"));

    // The handler receives the arguments by reference: index 0 takes the number, index 1 takes the
    // name, and returning true reports a choice.
    DialogRegistry::instance().add(DtlGetEmp, [](QVariantList &args) {
        args[0] = QStringLiteral("E001");
        args[1] = QStringLiteral("张三");
        return QVariant(true);
    });
    EXPECT_TRUE(f.SelectEmpInfo(no, name));
    EXPECT_EQ(no, QStringLiteral("E001"));
    EXPECT_EQ(name, QStringLiteral("张三"));
    // Removed again so later tests start without this handler.
    DialogRegistry::instance().remove(DtlGetEmp);

    // Kinds of other editions have no dialog in this program.
    QVariantList args;
    // A kind with no registered dialog gives an invalid QVariant and a load-error message naming
    // its class.
    EXPECT_FALSE(f.OpenDialog(DtlCustomer, args).isValid());
    EXPECT_TRUE(ui->lastMessage().startsWith(QStringLiteral("Load TFmCustomer Error")));
    // dialogClassOf maps a kind to its class name and throws StoreroomError for a value outside
    // the known kinds.
    EXPECT_EQ(dialogClassOf(DtlSetLayout).className, QStringLiteral("TfmSetLayout"));
    EXPECT_THROW(dialogClassOf(static_cast<TCommonDlgType>(999)), StoreroomError);
}

} // namespace
