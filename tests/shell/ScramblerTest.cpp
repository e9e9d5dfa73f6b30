/*
 * Checks EncryptStr and DecryptStr, which turn text into upper-case hexadecimal under a key and
 * back, and the HexToStr and StrToHex helpers beneath them. The cases pin down several rules.
 * Empty text stays empty, and ASCII text gives two hex digits per character with fixed outputs.
 * The key changes after each full pass. Non-ASCII text comes back exactly, while a different key
 * does not read it.
 */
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
            // For ASCII input each character becomes one byte, written as two digits.
            EXPECT_EQ(scrambled.size(), 2 * text.size());
            EXPECT_EQ(DecryptStr(scrambled, key), text);
        }
    }
}

TEST(ScramblerTest, RekeysAfterEveryFullKey)
{
    const QString key = accountFileKey();
    const int length = int(key.size());
    // length + 1 identical characters make the key wrap once; HexToStr undoes only the hex step.
    const QString raw = HexToStr(EncryptStr(QString(length + 1, u'A'), key));
    ASSERT_EQ(raw.size(), length + 1);
    // Same character, same key position, but the key was changed after the first pass.
    EXPECT_NE(raw[0], raw[length]);
}

TEST(ScramblerTest, HexToStrReadsPairsOfUpperCaseDigits)
{
    struct Case { QString hex; QString text; int count; };
    // The '4a' case shows that a lower-case digit is read as its code minus 55, the offset that
    // makes 'A' 10; 'a' gives 42, so the pair is 106 instead of 74.
    const Case cases[] = {
        {QStringLiteral("4142"), QStringLiteral("AB"), 2},
        {QStringLiteral("414"), QStringLiteral("A"), 1},            // odd last digit ignored
        {QStringLiteral("4"), QString(), 0},
        {QStringLiteral("4a"), QString(QChar(16 * 4 + ('a' - 55))), 1}, // lower case is not its value
    };
    for (const Case &c : cases) {
        // Starting at -1 proves that the count is written even when nothing is read.
        int count = -1;
        EXPECT_EQ(HexToStr(c.hex, &count), c.text) << c.hex.toStdString();
        EXPECT_EQ(count, c.count) << c.hex.toStdString();
    }
    EXPECT_NE(HexToStr(QStringLiteral("4a")), QStringLiteral("J"));
    // StrToHex writes two upper-case digits per character, so 1 is padded to 01.
    EXPECT_EQ(StrToHex(QStringLiteral("J\x01")), QStringLiteral("4A01"));
}

// ASCII values keep the file's format byte for byte, so existing files read;
// any other value comes back exactly (a Chinese database path used to decode
// to mojibake and the login failed).
TEST(ScramblerTest, AnyTextComesBackExactlyAndAsciiKeepsItsForm)
{
    const QString key = QStringLiteral("STOREROOMKY");
    EXPECT_EQ(EncryptStr(QStringLiteral("Sa"), key), QStringLiteral("0035"));
    EXPECT_EQ(EncryptStr(QStringLiteral("/var/run/postgresql:5432"), key), QStringLiteral("7C222E206A203A21623B36212B3D3F091203642625089466"));
    EXPECT_EQ(DecryptStr(QStringLiteral("0035"), key), QStringLiteral("Sa"));
    for (const QString &text : {QStringLiteral("/home/店长/数据/总店.db"), QStringLiteral("总店"), QStringLiteral("café"),
                                QStringLiteral("密码Pass#1"), QStringLiteral("a much longer path than the key /数据/分店/二号店.db")}) {
        const QString scrambled = EncryptStr(text, key);
        EXPECT_EQ(scrambled, scrambled.toUpper()) << text.toStdString();
        EXPECT_EQ(DecryptStr(scrambled, key), text) << text.toStdString();
        EXPECT_EQ(DecryptStr(scrambled, operatorPasswordKey()) == text, false) << "another key must not read it";
    }
}
