#pragma once

#include <QString>

namespace storeroom {

// The reversible text scrambling of the account-set file. It is not
// encryption: it only keeps connection data from being read at a glance, and
// the file is kept private (mode 0600). Operator passwords are never stored
// this way; they are Argon2id hashes (PasswordHash). Text is scrambled as its
// UTF-8 bytes: ASCII values keep the original format byte for byte, and any
// other value (a Chinese database path) decodes to exactly what was given.
QString EncryptStr(const QString &text, const QString &key);
QString DecryptStr(const QString &hex, const QString &key);
// Low 8 bits of each character as two upper-case hexadecimal digits.
QString StrToHex(const QString &text);
// Pairs of digits to characters; an odd last digit is ignored and only
// upper-case digits are read as their values. count receives the pair count.
QString HexToStr(const QString &hex, int *count = nullptr);

// The two key texts are settings ("Storeroom.ini", section "Security") with
// these defaults, so every tool that reads "Account.sys" agrees on them.
QString accountFileKey();
QString operatorPasswordKey();

} // namespace storeroom
