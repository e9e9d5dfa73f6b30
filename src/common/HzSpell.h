#pragma once

#include <QString>
#include <QStringList>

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

// For searching: per character that has a reading, the possible initials in
// upper case, the table's first ("茄子" gives {"QJ", "Z"}).
QStringList pinyinInitialChoices(const QString &text);
// Whether typed letters are a run of initials of the text under any reading
// of its polyphonic characters (JZ and QZ both find 茄子); letter case ignored.
bool pinyinInitialsMatch(const QString &text, const QString &typed);

} // namespace storeroom
