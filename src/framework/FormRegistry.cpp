/*
 * Keeps one process-wide table of form classes keyed by lower-cased class name. Adding, removing
 * and finding ignore letter case, while classNames() returns the names as registered, sorted.
 * ModuleKey::parse splits module keys.
 */
#include "FormRegistry.h"

#include <algorithm>

namespace storeroom {

FormRegistry &FormRegistry::instance()
{
    static FormRegistry registry;
    return registry;
}

void FormRegistry::add(const QString &className, FormKind kind, std::function<QWidget *()> create)
{
    // Adding a name already present in any letter case replaces the earlier entry.
    classes_.insert(className.toLower(), FormClass{className, kind, std::move(create)});
}

void FormRegistry::remove(const QString &className)
{
    classes_.remove(className.toLower());
}

const FormClass *FormRegistry::find(const QString &className) const
{
    if (className.isEmpty()) return nullptr;
    const auto it = classes_.constFind(className.toLower());
    return it == classes_.cend() ? nullptr : &*it;
}

QStringList FormRegistry::classNames() const
{
    QStringList names;
    for (const FormClass &c : classes_) names << c.className;
    std::sort(names.begin(), names.end());
    return names;
}

ModuleKey ModuleKey::parse(const QString &key)
{
    const qsizetype semicolon = key.indexOf(u';');
    // "Stock;TFmX" gives package "Stock" and class "TFmX"; a key without ";" is all class name.
    if (semicolon < 0) return {QString(), key};
    return {key.left(semicolon), key.mid(semicolon + 1)};
}

} // namespace storeroom
