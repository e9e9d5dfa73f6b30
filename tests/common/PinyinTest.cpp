#include "CommFunction.h"
#include "HzSpell.h"

#include <gtest/gtest.h>

using namespace storeroom;

namespace {

struct PinyinCase {
    const char *text;
    const char *initials;
    const char *full;
};

TEST(PinyinTest, GoodsNamesGiveInitialsAndReadings)
{
    const PinyinCase cases[] = {
        {"大白菜", "DBC", "DA BAI CAI"},
        {"五花肉", "WHR", "WU HUA ROU"},
        {"可口可乐 330ml", "KKKL330ML", "KE KOU KE LE 3 3 0 M L"},
        {"中国大米", "ZGDM", "ZHONG GUO DA MI"},
        {"猪肉(冻)", "ZR(D)", "ZHU ROU ( DONG )"},
        {"可乐2L", "KL2L", "KE LE 2 L"},
        {"ABC12", "ABC12", "A B C 1 2"},
        {"白 菜", "BC", "BAI CAI"},
        {"", "", ""},
        {"鸡蛋[散装]", "JD[SZ]", "JI DAN [ SAN ZHUANG ]"},
        {"绿豆", "LD", "LV DOU"},
        {"女儿红", "NEH", "NV ER HONG"},
        {"青岛啤酒500mL*12", "QDPJ500ML12", "QING DAO PI JIU 5 0 0 M L 1 2"},
        // Characters with several readings always give the table's one.
        {"行长", "HZ", "HANG ZHANG"},
        {"重乐", "ZL", "ZHONG LE"},
        {"啊阿", "AA", "A A"},
        {"丂", "Y", "YU"},
        {"调料", "TL", "TIAO LIAO"},
        {"蛤蜊", "GL", "GE LI"},
        // Full-width letters, digits and brackets read as their ASCII forms.
        {"ＡＢ１２（）", "AB12()", "A B 1 2 ( )"},
        // Circled and parenthesised numbers read as numbers; Greek by name.
        {"①⑩⑽", "111", "1 10 10"},
        {"αθΩ", "ATO", "A TH O"},
        // Punctuation, symbols and characters outside GBK vanish.
        {"鱼、虾！@#", "YX", "YU XIA"},
        {"😀菜", "C", "CAI"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(pinyinInitialsOf(text), QString::fromUtf8(c.initials)) << c.text;
        EXPECT_EQ(pinyinOf(text), QString::fromUtf8(c.full)) << c.text;
    }
}

TEST(PinyinTest, EveryCommonCharacterHasOneLowerCaseReading)
{
    // The whole block of common characters (GB2312 level 1 runs 啊..座).
    int missing = 0;
    for (char16_t c : u"啊阿埃挨哎唉哀皑癌蔼矮艾碍爱隘鞍氨安俺按暗岸胺案肮昂盎凹敖熬翱袄傲奥懊澳座") {
        if (c == 0) continue;
        const QString r = pinyinReading(c);
        if (r.isEmpty()) ++missing;
        for (QChar ch : r) EXPECT_TRUE(ch.isLower()) << r.toStdString();
    }
    EXPECT_EQ(missing, 0);
}

TEST(PinyinTest, ServiceFacesGiveTheSameResults)
{
    TCommFunction f(nullptr, nullptr);
    IHzSpell &spell = f;
    EXPECT_EQ(spell.PyHeadOfHz(QStringLiteral("大白菜")), QStringLiteral("DBC"));
    EXPECT_EQ(spell.PyOfHz(QStringLiteral("大白菜")), QStringLiteral("DA BAI CAI"));
    EXPECT_EQ(dynamic_cast<ICommonFunction *>(&spell), static_cast<ICommonFunction *>(&f));
}

} // namespace
