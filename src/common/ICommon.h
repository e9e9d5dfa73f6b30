#pragma once

#include <QString>
#include <QVariant>

namespace storeroom {

// Base of the program's own service interfaces.
class ICommon {
public:
    virtual ~ICommon() = default;
    // General extension hook; services without extensions return an empty value.
    virtual QVariant DoAnything(const QVariant &param1, const QVariant &param2, const QVariant &param3) = 0;
    virtual QString GetClassNameEx() const = 0;
    virtual int GetFlag() const = 0;
};

} // namespace storeroom
