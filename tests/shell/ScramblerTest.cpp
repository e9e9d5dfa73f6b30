#include "Scrambler.h"

#include <gtest/gtest.h>

using namespace storeroom;

TEST(ScramblerTest, EmptyTextStaysEmpty)
{
    EXPECT_EQ(EncryptStr(QString(), accountFileKey()), QString());
    EXPECT_EQ(DecryptStr(QString(), accountFileKey()), QString());
}

TEST(ScramblerTest, RoundTripOfAsciiTexts)
{
    for (const QString &key : {accountFileKey(), operatorPasswordKey()}) {
        for (const QString &text : {QStringLiteral("Sa"), QStringLiteral("sa"), QStringLiteral("a much longer text than either key"),
                                    QStringLiteral("/var/run/postgresql:5432")}) {
            const QString scrambled = EncryptStr(text, key);
            EXPECT_EQ(scrambled, scrambled.toUpper()) << "upper-case hexadecimal";
            EXPECT_EQ(scrambled.size(), 2 * text.size());
            EXPECT_EQ(DecryptStr(scrambled, key), text);
        }
    }
}

TEST(ScramblerTest, RekeysAfterEveryFullKey)
{
    const QString key = accountFileKey();
    const int length = int(key.size());
    const QString raw = HexToStr(EncryptStr(QString(length + 1, u'A'), key));
    ASSERT_EQ(raw.size(), length + 1);
    // Same character, same key position, but the key was changed after the first pass.
    EXPECT_NE(raw[0], raw[length]);
}

TEST(ScramblerTest, HexToStrReadsPairsOfUpperCaseDigits)
{
    struct Case { QString hex; QString text; int count; };
    const Case cases[] = {
        {QStringLiteral("4142"), QStringLiteral("AB"), 2},
        {QStringLiteral("414"), QStringLiteral("A"), 1},            // odd last digit ignored
        {QStringLiteral("4"), QString(), 0},
        {QStringLiteral("4a"), QString(QChar(16 * 4 + ('a' - 55))), 1}, // lower case is not its value
    };
    for (const Case &c : cases) {
        int count = -1;
        EXPECT_EQ(HexToStr(c.hex, &count), c.text) << c.hex.toStdString();
        EXPECT_EQ(count, c.count) << c.hex.toStdString();
    }
    EXPECT_NE(HexToStr(QStringLiteral("4a")), QStringLiteral("J"));
    EXPECT_EQ(StrToHex(QStringLiteral("J\x01")), QStringLiteral("4A01"));
}
