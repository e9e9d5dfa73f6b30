#pragma once

#include <QPushButton>
#include <QString>

namespace storeroom {

// A button the tests and screenshots find by its object name.
inline QPushButton *button(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace storeroom
