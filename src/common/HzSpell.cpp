/*
 * Converts text to toneless pinyin using tables included from pinyin.inc, which PinyinTable
 * expands once on first use. walk drives every public function. At each position it prefers the
 * longest listed multi-character word and takes that word's own readings; otherwise it looks up
 * one code point. It hands each reading, with its character, to a callback. pinyinOf and
 * pinyinInitialsOf join the readings or their first letters in upper case. pinyinInitialChoices
 * adds the initials of alternative readings, so pinyinInitialsMatch can test typed initials
 * against any reading.
 */
#include "HzSpell.h"

#include <QHash>
#include <QList>
#include <QStringView>
#include <algorithm>
#include <array>
#include <string>
#include <cstdint>

namespace storeroom {
namespace {

#include "../../data/tables/pinyin.inc"

// The compact runs expanded once into a table indexed directly by code point.
class PinyinTable {
public:
    PinyinTable()
    {
        index_.fill(0);
        const std::size_t n = sizeof(kPinyinRuns) / sizeof(kPinyinRuns[0]);
        for (std::size_t i = 0; i + 1 < n;) {
            const std::size_t start = kPinyinRuns[i];
            const std::size_t count = kPinyinRuns[i + 1];
            // kPinyinRuns is read as runs of a start code point, a count, then count entries for
            // consecutive code points; each entry is a 1-based index into kSyllables, and 0, the
            // fill value, means no reading. The i + 2 + k < n check stops a run cut short at the
            // array's end.
            for (std::size_t k = 0; k < count && i + 2 + k < n; ++k) index_[start + k] = kPinyinRuns[i + 2 + k];
            i += 2 + count;
        }
        indexWords();
    }
    const char *reading(char32_t c) const
    {
        // Only the Basic Multilingual Plane is indexed, so any code point above 0xFFFF has no
        // reading.
        if (c > 0xFFFF) return nullptr;
        const std::uint16_t v = index_[c];
        return v ? kSyllables[v - 1] : nullptr;
    }
    // The readings other than the table's, for searching.
    QStringList otherReadings(char32_t c) const
    {
        QStringList out;
        const std::size_t pairs = sizeof(kOtherReadings) / sizeof(kOtherReadings[0]) / 2;
        // kOtherReadings holds pairs of a code point and a 1-based syllable index, sorted by code
        // point for this lower-bound search; the loop below collects every pair for c, which may
        // be several or none.
        std::size_t lo = 0, hi = pairs; // first pair whose code point is not below c
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (kOtherReadings[2 * mid] < c) lo = mid + 1;
            else hi = mid;
        }
        for (std::size_t p = lo; p < pairs && kOtherReadings[2 * p] == c; ++p)
            out << QString::fromLatin1(kSyllables[kOtherReadings[2 * p + 1] - 1]);
        return out;
    }
    // Words beginning with the character, longest first.
    QList<const WordReading *> wordsAt(QChar c) const { return words_.value(c.unicode()); }

private:
    void indexWords()
    {
        // Words are grouped by their first UTF-16 unit; sorting longest first makes wordAt take
        // the longest listed word that matches.
        for (const WordReading &w : kWordReadings) words_[w.word[0]] << &w;
        for (auto &list : words_)
            std::sort(list.begin(), list.end(), [](const WordReading *a, const WordReading *b) {
                return std::char_traits<char16_t>::length(a->word) > std::char_traits<char16_t>::length(b->word);
            });
    }

    std::array<std::uint16_t, 0x10000> index_;
    QHash<char16_t, QList<const WordReading *>> words_;
};

const PinyinTable &table()
{
    // Built on the first call; function-local static initialization is thread-safe in C++11, and
    // the table is never changed afterwards.
    static const PinyinTable instance;
    return instance;
}

bool isKeptAscii(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '(' || c == ')'
        || c == '[' || c == ']';
}

// The length of the listed word that begins at text[i], with its readings;
// 0 when none does.
qsizetype wordAt(const QString &text, qsizetype i, QStringList &readings)
{
    for (const WordReading *w : table().wordsAt(text.at(i))) {
        const QStringView word(w->word);
        if (QStringView(text).mid(i).startsWith(word)) {
            // The readings string is split at blanks into one reading per UTF-16 unit of the word,
            // because walk indexes it by unit offset.
            readings = QString::fromLatin1(w->readings).split(u' ');
            return word.size();
        }
    }
    return 0;
}

// Calls append(reading, character) for each character that has a reading,
// in order; a listed word gives its own readings.
template <typename Append>
void walk(const QString &text, Append append)
{
    for (qsizetype i = 0; i < text.size();) {
        QStringList readings;
        if (const qsizetype n = wordAt(text, i, readings)) {
            for (qsizetype k = 0; k < n; ++k) append(readings.at(k), char32_t(text.at(i + k).unicode()));
            i += n;
            continue;
        }
        // A high surrogate followed by another unit is combined into one code point, and both
        // units are consumed; a high surrogate at the very end is read alone.
        const char32_t c = QChar::isHighSurrogate(text.at(i).unicode()) && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : char32_t(text.at(i).unicode());
        i += QChar::requiresSurrogates(c) ? 2 : 1;
        const QString r = pinyinReading(c);
        // Characters without a reading are skipped, leaving no mark where they were.
        if (!r.isEmpty()) append(r, c);
    }
}

} // namespace

QString pinyinReading(char32_t c)
{
    // ASCII is not looked up: kept characters read as themselves in their own case, and anything
    // else is empty.
    if (c < 0x80) return isKeptAscii(c) ? QString(QChar(char16_t(c))) : QString();
    const char *r = table().reading(c);
    return r ? QString::fromLatin1(r) : QString();
}

QString pinyinOf(const QString &text)
{
    QString out;
    walk(text, [&out](const QString &r, char32_t) {
        if (!out.isEmpty()) out += u' ';
        out += r;
    });
    // Example: the readings "zhong" and "guo" join to "zhong guo", which is returned as "ZHONG
    // GUO".
    return out.toUpper();
}

QString pinyinInitialsOf(const QString &text)
{
    QString out;
    walk(text, [&out](const QString &r, char32_t) { out += r.at(0); });
    return out.toUpper();
}

QStringList pinyinInitialChoices(const QString &text)
{
    QStringList out;
    walk(text, [&out](const QString &r, char32_t c) {
        // The initial of the reading walk chose comes first, followed by the initials of the other
        // readings and of the table reading, each added once.
        QString initials(r.at(0).toUpper());
        QStringList readings = table().otherReadings(c);
        readings << pinyinReading(c); // differs from r inside a listed word
        for (const QString &other : std::as_const(readings))
            if (!other.isEmpty() && !initials.contains(other.at(0).toUpper())) initials += other.at(0).toUpper();
        out << initials;
    });
    return out;
}

bool pinyinInitialsMatch(const QString &text, const QString &typed)
{
    const QString wanted = typed.trimmed().toUpper();
    // Blank input matches everything; typed initials longer than the choices never enter the loop
    // and give false.
    if (wanted.isEmpty()) return true;
    const QStringList choices = pinyinInitialChoices(text);
    // Every start position is tried, so the initials can match anywhere in the text, and each
    // typed letter must appear among the choices at its position. Example: choices {"QJ","Z"} and
    // typed "jz" match at start 0, since J is in "QJ" and Z is in "Z".
    for (qsizetype start = 0; start + wanted.size() <= choices.size(); ++start) {
        qsizetype k = 0;
        while (k < wanted.size() && choices.at(start + k).contains(wanted.at(k))) ++k;
        if (k == wanted.size()) return true;
    }
    return false;
}

} // namespace storeroom
