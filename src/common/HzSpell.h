#pragma once

#include <QString>

namespace storeroom {

// Pinyin from the GBK character table: each character has one toneless
// reading. Letters, digits, "(", ")", "[" and "]" are kept (full-width forms
// as their ASCII forms), circled and parenthesised numbers read as numbers,
// Greek letters by their Latin names; everything else vanishes. Results are
// upper case.
QString pinyinOf(const QString &text);         // "ZHONG GUO DA MI"
QString pinyinInitialsOf(const QString &text); // "ZGDM"
// The reading of one character, lower case; empty when it has none.
QString pinyinReading(char32_t c);

} // namespace storeroom
