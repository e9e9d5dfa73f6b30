#pragma once

#include <QList>
#include <QStringList>
#include <QVariantMap>

namespace storeroom {

// The named themes of "ThemeConfig.ini" as the theme manager keeps them:
// one section per theme, "$System"/"DefaultTheme" names the active one.
namespace ThemeConfig {

enum class KeyKind { Color, Flag, Index, Text };
struct Key {
    QString name;
    KeyKind kind;
    QVariant def; // this screen's default for a missing key
};
// Every key the screen edits, with its kind and default.
const QList<Key> &keys();

QStringList names(const QString &path);
QString activeName(const QString &path);
// The theme's values (defaults for missing keys); empty without a section.
QVariantMap read(const QString &path, const QString &name);
// Makes the theme the active one (written first), then writes its keys.
void apply(const QString &path, const QString &name, const QVariantMap &values);
void remove(const QString &path, const QString &name);

} // namespace ThemeConfig

} // namespace storeroom
