#include "CommFunction.h"
#include "HzSpell.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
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
        // Goods readings of polyphonic characters, and words read as a whole.
        {"茄子", "QZ", "QIE ZI"},
        {"番茄酱", "FQJ", "FAN QIE JIANG"},
        {"干海参", "GHS", "GAN HAI SHEN"},
        {"咖喱粉", "GLF", "GA LI FEN"},
        {"速溶咖啡", "SRKF", "SU RONG KA FEI"},
        {"荸荠", "BQ", "BI QI"},
        {"荠菜", "JC", "JI CAI"},
        {"重庆", "CQ", "CHONG QING"},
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

// Every name of the reviewed list of real food and store-room goods gives the
// initials a clerk would type for it.
TEST(PinyinTest, RealGoodsNamesGiveTheirInitials)
{
    QFile file(QStringLiteral(STOREROOM_GOODS_NAMES));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << STOREROOM_GOODS_NAMES;
    QTextStream in(&file);
    int names = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        ASSERT_EQ(fields.size(), 2) << line.toStdString();
        EXPECT_EQ(pinyinInitialsOf(fields[0]), fields[1]) << line.toStdString();
        ++names;
    }
    EXPECT_GT(names, 0);
}

struct MatchCase {
    const char *name;
    const char *typed;
    bool found;
};

// The search matches any reading of a polyphonic character; Pym keeps one.
TEST(PinyinTest, SearchMatchesEveryReadingOfPolyphonicCharacters)
{
    const MatchCase cases[] = {
        {"茄子", "QZ", true},    {"茄子", "jz", true},    {"番茄酱", "FQ", true},  {"番茄酱", "FJJ", true},
        {"干海参", "HS", true},  {"干海参", "GHC", true}, {"咖喱粉", "KL", true},  {"咖啡", "GF", true},
        {"荸荠", "BJ", true},    {"长豆角", "ZDJ", true}, {"长豆角", "CDJ", true}, {"茄子", "QX", false},
        {"大白菜", "BC", true},  {"大白菜", "DC", false}, {"猪肉(冻)", "R(D", true}, {"可乐2L", "L2", true},
        {"茄子", "", true},      {"", "Q", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pinyinInitialsMatch(QString::fromUtf8(c.name), QString::fromUtf8(c.typed)), c.found)
            << c.name << " / " << c.typed;
    EXPECT_EQ(pinyinInitialChoices(QStringLiteral("茄子")), (QStringList{QStringLiteral("QJ"), QStringLiteral("Z")}));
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
