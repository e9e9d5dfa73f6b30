/*
 * Checks the two-way conversion between simplified and traditional Chinese done by GBtoBIG and
 * BIGtoGB. Each conversion test walks a table of source and expected text, and a failing case
 * prints its source text. The last test checks that TCommFunction message boxes convert their
 * caption and text according to the logon's OsKind. It captures the boxes through
 * ScopedScriptedInteraction so they are recorded instead of shown.
 */
#include "ChineseConvert.h"
#include "CommFunction.h"
#include "MessageBoxes.h"

#include <gtest/gtest.h>

using namespace storeroom;

namespace {

TEST(ChineseConvertTest, SimplifiedToTraditionalOneFormPerCharacter)
{
    // Each pair is input and expected output. ASCII, bill numbers, characters that already have
    // their traditional form, a mark with no counterpart and the empty string all pass through
    // unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"国家仓库", "國家倉庫"},
        {"门发后里", "門發後裡"},
        {"仓库单据调拨盘点购应", "倉庫單據調撥盤點購應"},
        {"面干采物品", "面干采物品"}, // already traditional forms
        {"入库单 RK20240101-0001", "入庫單 RK20240101-0001"},
        {"猪肉、牛肉。", "豬肉、牛肉。"},
        {"鸡蛋酱油咸菜姜苹果卤肉面粉干贝", "雞蛋醬油鹹菜薑蘋果滷肉面粉干貝"},
        {"领料部门数量单价金额合计", "領料部門數量單價金額合計"},
        {"厂家机构万种体积气温网络优惠", "廠家機構萬種體積氣溫網絡優惠"}, // not their rare BIG5 look-alikes
        {"no Chinese at all 123", "no Chinese at all 123"},
        {"〃", "〃"}, // no counterpart: kept, nothing is lost
        {"", ""},
    };
    // The trailing stream puts the UTF-8 source text into the failure message, so a failing row is
    // named.
    for (const auto &[from, to] : cases) EXPECT_EQ(GBtoBIG(QString::fromUtf8(from)), QString::fromUtf8(to)) << from;
}

TEST(ChineseConvertTest, TraditionalToSimplified)
{
    // Only characters with a simplified counterpart change. 後 and 乾 stay as they are, while 髮 and
    // 發 both become 发, so a round trip through GBtoBIG is not expected to give the input back.
    const std::pair<const char *, const char *> cases[] = {
        {"國家倉庫", "国家仓库"},
        {"國門發髮麵裡採", "国门发发面里采"},
        {"後乾", "後乾"},
        {"雞蛋醬油鹹菜薑蘋果滷肉", "鸡蛋酱油咸菜姜苹果卤肉"},
        {"領料部門數量單價金額合計", "领料部门数量单价金额合计"},
        {"Hello, 世界", "Hello, 世界"},
        {"", ""},
    };
    for (const auto &[from, to] : cases) EXPECT_EQ(BIGtoGB(QString::fromUtf8(from)), QString::fromUtf8(to)) << from;
}

TEST(ChineseConvertTest, MessageBoxesShowTraditionalForLanguage1028)
{
    ScopedScriptedInteraction ui;
    LogonInfo logon;
    logon.OsKind = 1028;
    TCommFunction f(nullptr, &logon);
    // The language argument here is 2052, yet the box comes out traditional, so the logon's OsKind
    // of 1028 decides the output rather than this argument.
    f.MsgErrBox(QStringLiteral("仓库不存在"), 2052);
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].caption, QStringLiteral("錯誤"));
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("倉庫不存在"));

    // The reverse setting: with OsKind 2052 the text stays simplified, even though 1028 is passed
    // to MsginfoBox.
    logon.OsKind = 2052;
    f.MsginfoBox(QStringLiteral("仓库不存在"), 1028);
    EXPECT_EQ(ui->messages[1].caption, QStringLiteral("提示信息"));
    EXPECT_EQ(ui->messages[1].text, QStringLiteral("仓库不存在"));
    // Sets the message language back to 0 so that tests run later do not inherit it.
    setMessageLanguage(0);
}

} // namespace
