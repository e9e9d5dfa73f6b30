#pragma once

#include <QString>

namespace storeroom {

// Simplified <-> Traditional Chinese, character by character, one fixed form
// per character (发 -> 發, never 髮). Only characters of GB2312 are converted
// to Traditional and only characters of BIG5 to Simplified; every other
// character, and every character without a counterpart, is copied unchanged.
QString GBtoBIG(const QString &value);
QString BIGtoGB(const QString &value);

// Makes the message boxes show Traditional characters when the logon language is 1028.
void installTraditionalConverter();

} // namespace storeroom
