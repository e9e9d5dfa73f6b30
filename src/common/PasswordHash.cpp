/*
 * Creates and checks libsodium Argon2id password strings, initialising the library once before
 * either call.
 */
#include "PasswordHash.h"

#include "Errors.h"

#include <sodium.h>

namespace storeroom {
namespace {
void ensureSodium()
{
    // The static initialiser calls sodium_init a single time; a failure is remembered and every
    // later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw StoreroomError(QStringLiteral("密码库初始化失败"));
}
} // namespace

QString hashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), utf8.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw StoreroomError(QStringLiteral("内存不足，无法生成密码摘要"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &stored, const QString &password)
{
    ensureSodium();
    // A stored value in any other format fails here instead of reaching libsodium.
    if (!stored.startsWith(QLatin1String("$argon2"))) return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), utf8.size()) == 0;
}

} // namespace storeroom
