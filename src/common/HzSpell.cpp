#include "HzSpell.h"

#include <QList>
#include <QStringView>
#include <array>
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
            for (std::size_t k = 0; k < count && i + 2 + k < n; ++k) index_[start + k] = kPinyinRuns[i + 2 + k];
            i += 2 + count;
        }
    }
    const char *reading(char32_t c) const
    {
        if (c > 0xFFFF) return nullptr;
        const std::uint16_t v = index_[c];
        return v ? kSyllables[v - 1] : nullptr;
    }

private:
    std::array<std::uint16_t, 0x10000> index_;
};

const PinyinTable &table()
{
    static const PinyinTable instance;
    return instance;
}

bool isKeptAscii(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '(' || c == ')'
        || c == '[' || c == ']';
}

template <typename Append>
void walk(const QString &text, Append append)
{
    for (char32_t c : QStringView(text).toUcs4()) {
        const QString r = pinyinReading(c);
        if (!r.isEmpty()) append(r);
    }
}

} // namespace

QString pinyinReading(char32_t c)
{
    if (c < 0x80) return isKeptAscii(c) ? QString(QChar(char16_t(c))) : QString();
    const char *r = table().reading(c);
    return r ? QString::fromLatin1(r) : QString();
}

QString pinyinOf(const QString &text)
{
    QString out;
    walk(text, [&out](const QString &r) {
        if (!out.isEmpty()) out += u' ';
        out += r;
    });
    return out.toUpper();
}

QString pinyinInitialsOf(const QString &text)
{
    QString out;
    walk(text, [&out](const QString &r) { out += r.at(0); });
    return out.toUpper();
}

} // namespace storeroom
