/*
 * Tests IniFile for loading, case-insensitive section and key lookup, key order, edits, and saving
 * back. One test times the lookup of every key in a section of 120,000 entries and then reloads
 * the saved file. The other reads a text with a byte order mark, a repeated section, a repeated
 * key, a comment and a line without '='. It then checks how removals and new values change key and
 * section order.
 */
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storeroom;

namespace {

TEST(IniFileTest, ReadsAHugeSectionWithEveryValue)
{
    // 120,000 keys in one section: a reader that searches the section for every
    // key it reads needs minutes here; the ctest timeout of this program catches it.
    constexpr int keyCount = 120000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.ini"));
    {
        // Mixed LF and CRLF line ends, a section name with Chinese characters, and sections before
        // and after the large one test that line ends and section boundaries are handled.
        QByteArray text = "[System]\nTotal=3\n[Slot_明细]\n";
        for (int i = 0; i < keyCount; ++i) text += "Key" + QByteArray::number(i) + "=值" + QByteArray::number(i * 7) + "\r\n";
        text += "[Other]\nx=1\n";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    ASSERT_EQ(ini.keys(QStringLiteral("slot_明细")).size(), keyCount);
    int wrong = 0;
    for (int i = 0; i < keyCount; ++i) {
        // Odd indices ask in upper case and even in lower case, so every key is also checked for
        // case-insensitive lookup.
        const QString key = (i % 2 ? QStringLiteral("KEY%1") : QStringLiteral("key%1")).arg(i);
        if (ini.value(QStringLiteral("SLOT_明细"), key) != QStringLiteral("值%1").arg(i * 7)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // keys returns the original spelling in file order.
    EXPECT_EQ(ini.keys(QStringLiteral("Slot_明细")).first(), QStringLiteral("Key0"));
    EXPECT_EQ(ini.keys(QStringLiteral("Slot_明细")).last(), QStringLiteral("Key%1").arg(keyCount - 1));
    EXPECT_EQ(ini.intValue(QStringLiteral("system"), QStringLiteral("TOTAL")), 3);
    EXPECT_EQ(ini.value(QStringLiteral("other"), QStringLiteral("X")), QStringLiteral("1"));

    // Writing it back and reading again keeps every key.
    ini.save();
    IniFile again(path);
    EXPECT_EQ(again.keys(QStringLiteral("Slot_明细")).size(), keyCount);
    EXPECT_EQ(again.value(QStringLiteral("Slot_明细"), QStringLiteral("key119999")), QStringLiteral("值%1").arg(119999 * 7));
}

TEST(IniFileTest, KeysAndSectionsMatchWithoutCaseAfterEdits)
{
    IniFile ini;
    // The leading U+FEFF does not become part of the first section name. The second [main] adds to
    // Main, "C = 4 " is trimmed to key C and value 4, and the comment and the line without '=' add
    // nothing.
    ini.fromText(QStringLiteral("\xFEFF[Main]\nA=1\nb=2\na=3\n[main]\nC = 4 \n; comment\nnoequals\n[Zwei]\nk=v\n"));
    // A repeated section keeps the spelling and place of its first appearance.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Main"), QStringLiteral("Zwei")}));
    // A repeated key keeps its first place and takes the last value.
    EXPECT_EQ(ini.keys(QStringLiteral("MAIN")), (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("C")}));
    EXPECT_EQ(ini.value(QStringLiteral("main"), QStringLiteral("a")), QStringLiteral("3"));
    EXPECT_EQ(ini.value(QStringLiteral("main"), QStringLiteral("c")), QStringLiteral("4"));

    // Removing "a" in any case removes the merged key A, and the other keys keep their values.
    ini.removeKey(QStringLiteral("MAIN"), QStringLiteral("a"));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("main"), QStringLiteral("A")));
    EXPECT_EQ(ini.value(QStringLiteral("main"), QStringLiteral("B")), QStringLiteral("2"));
    EXPECT_EQ(ini.value(QStringLiteral("main"), QStringLiteral("c")), QStringLiteral("4"));
    // Setting an existing key keeps its place and spelling C; a new key is appended at the end of
    // the section.
    ini.setValue(QStringLiteral("MAIN"), QStringLiteral("c"), QStringLiteral("5"));
    ini.setValue(QStringLiteral("main"), QStringLiteral("New"), QStringLiteral("6"));
    EXPECT_EQ(ini.keys(QStringLiteral("main")), (QStringList{QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("New")}));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("C")), QStringLiteral("5"));

    ini.removeSection(QStringLiteral("MAIN"));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("Main")));
    EXPECT_EQ(ini.value(QStringLiteral("zwei"), QStringLiteral("K")), QStringLiteral("v"));
    // A section created after removal goes to the end, under the spelling used in this call.
    ini.setValue(QStringLiteral("main"), QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Zwei"), QStringLiteral("main")}));
    EXPECT_EQ(ini.value(QStringLiteral("ZWEI"), QStringLiteral("k")), QStringLiteral("v"));
}

} // namespace
