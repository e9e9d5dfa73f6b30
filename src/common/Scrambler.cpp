#include "Scrambler.h"

#include "AppHome.h"
#include "IniFile.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace storeroom {
namespace {

// Key text as single bytes of the Chinese ANSI code page; only the first byte
// of each character's form is used, as the original did with its keys.
QByteArray ansiBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    QStringEncoder encoder("GB18030");
    for (QChar c : text) {
        if (c.unicode() < 128 || !encoder.isValid()) {
            bytes.append(char(c.unicode() < 256 ? c.unicode() : '?'));
        } else {
            const QByteArray encoded = encoder.encode(QString(c));
            bytes.append(encoded.isEmpty() ? '?' : encoded.at(0));
        }
    }
    return bytes;
}

void rekey(QByteArray &key, int position)
{
    const int length = key.size();
    for (int k = 0; k < length; ++k) {
        const int c = (length + (k + 254) * position) % 255;
        const auto x = static_cast<unsigned char>(static_cast<unsigned char>(key[k]) ^ static_cast<unsigned char>(c));
        if (x != 0 && x != 26) key[k] = char(x);
    }
}

// XOR each byte with the running key, re-keying after every full pass.
QByteArray scramble(const QByteArray &input, const QString &keyText)
{
    QByteArray key = ansiBytes(keyText);
    if (key.isEmpty()) return input;
    QByteArray out;
    out.reserve(input.size());
    int i = 0;
    for (int j = 0; j < input.size(); ++j) {
        out += char(static_cast<unsigned char>(input[j]) ^ static_cast<unsigned char>(key[i]));
        if (++i == key.size()) {
            rekey(key, j);
            i = 0;
        }
    }
    return out;
}

// Descrambled bytes back to text: what was scrambled as UTF-8 (any character
// beyond ASCII) comes back exactly; anything else byte for byte, as before.
QString bytesToText(const QByteArray &bytes)
{
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError()) return text;
    }
    return QString::fromLatin1(bytes);
}

int hexDigit(QChar c)
{
    const int code = c.unicode();
    return (code >= '0' && code <= '9') ? code - 48 : code - 55;
}

} // namespace

QString StrToHex(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    static const char digits[] = "0123456789ABCDEF";
    for (QChar c : text) {
        const int b = c.unicode() & 0xFF;
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 15]);
    }
    return out;
}

QString HexToStr(const QString &hex, int *count)
{
    const int pairs = int(hex.size() / 2);
    if (count) *count = pairs;
    QString out;
    out.reserve(pairs);
    for (int p = 0; p < pairs; ++p)
        out += QChar((16 * hexDigit(hex[2 * p]) + hexDigit(hex[2 * p + 1])) & 0xFFFF);
    return out;
}

QString EncryptStr(const QString &text, const QString &key)
{
    // UTF-8 is ASCII for ASCII text, so such values keep their old scrambled form.
    return StrToHex(QString::fromLatin1(scramble(text.toUtf8(), key)));
}

QString DecryptStr(const QString &hex, const QString &key)
{
    const QString raw = HexToStr(hex);
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (QChar c : raw) bytes.append(char(c.unicode() & 0xFF));
    return bytesToText(scramble(bytes, key));
}

QString accountFileKey()
{
    return readIniString(AppHome::file(QStringLiteral("Storeroom.ini")), QStringLiteral("Security"),
                         QStringLiteral("AccountFileKey"), QStringLiteral("STOREROOMKY"));
}

QString operatorPasswordKey()
{
    return readIniString(AppHome::file(QStringLiteral("Storeroom.ini")), QStringLiteral("Security"),
                         QStringLiteral("OperatorPasswordKey"), QStringLiteral("Storeroom#2020"));
}

} // namespace storeroom
