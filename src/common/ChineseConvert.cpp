/*
 * Converts text between Simplified and Traditional Chinese by replacing each UTF-16 unit through a
 * 65536-entry lookup table, one table for each direction. Each table is filled once, on first use,
 * from a flat list of from/to pairs in the included data. installTraditionalConverter hands
 * GBtoBIG to the message-box layer.
 */
#include "ChineseConvert.h"

#include "MessageBoxes.h"

#include <array>
#include <cstdint>

namespace storeroom {
namespace {

#include "../../data/tables/chinese_variants.inc"

// A direct table per direction: 0 means "unchanged".
class CharMap {
public:
    template <std::size_t N>
    explicit CharMap(const unsigned short (&pairs)[N])
    {
        map_.fill(0);
        // Entries are read as from/to pairs; a trailing odd entry is ignored, and a later pair for
        // the same source overwrites an earlier one.
        for (std::size_t i = 0; i + 1 < N; i += 2) map_[pairs[i]] = pairs[i + 1];
    }
    QString convert(const QString &value) const
    {
        QString out = value;
        for (QChar &c : out) {
            const std::uint16_t to = map_[c.unicode()];
            if (to) c = QChar(to);
        }
        return out;
    }

private:
    std::array<std::uint16_t, 0x10000> map_;
};

const CharMap &toTraditional()
{
    // Built on the first call; C++ runs the initialisation of a function-local static only once,
    // even across threads.
    static const CharMap map(kToTraditional);
    return map;
}

const CharMap &toSimplified()
{
    static const CharMap map(kToSimplified);
    return map;
}

} // namespace

QString GBtoBIG(const QString &value)
{
    return toTraditional().convert(value);
}

QString BIGtoGB(const QString &value)
{
    return toSimplified().convert(value);
}

void installTraditionalConverter()
{
    setTraditionalConverter(&GBtoBIG);
}

} // namespace storeroom
