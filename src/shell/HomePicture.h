#pragma once

#include <QImage>
#include <QString>

namespace storeroom {

// The largest home picture read; anything bigger is not a picture worth
// holding in memory and leaves the home area empty.
inline constexpr qint64 kMaxHomePictureBytes = 32 * 1024 * 1024;

// The theme's home picture, read only from a regular, readable file of at
// most kMaxHomePictureBytes; a null image otherwise. A FIFO or device named
// in "ThemeConfig.ini" is never waited on.
QImage loadHomePicture(const QString &path);

} // namespace storeroom
