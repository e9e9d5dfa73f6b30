#pragma once

#include "ICommon.h"

namespace storeroom {

// Pinyin of Chinese text: full readings separated by blanks, or the initials.
class IHzSpell : public virtual ICommon {
public:
    virtual QString PyOfHz(const QString &text) const = 0;
    virtual QString PyHeadOfHz(const QString &text) const = 0;
};

} // namespace storeroom
