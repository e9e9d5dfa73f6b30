/*
 * Reads and writes named themes in an INI file through IniFile. The key list, with each key's kind
 * and default, drives both reading and writing. The "$System" section holds the active theme's
 * name and is left out of the theme names. apply and remove load the file, change it and save it
 * back to the same path.
 */
#include "ThemeConfig.h"

#include "IniFile.h"

namespace storeroom::ThemeConfig {

namespace {
const QString kSystem = QStringLiteral("$System");
// The default of the twelve colour keys listed first.
constexpr int kWindowColour = int(0xFF000005);
} // namespace

const QList<Key> &keys()
{
    // The list is built once by the lambda on the first call, and read and apply walk keys in this
    // order.
    static const QList<Key> all = [] {
        QList<Key> k;
        for (const char *c : {"FormColor", "GridTitleColor", "GridColor1", "GridColor2", "MenuColor", "MenuIconColor",
                              "EdBackColor", "EdDisableColor", "EdFocusColor", "FrameColor", "HotFrameColor", "FlatButtonColor"})
            k << Key{QLatin1String(c), KeyKind::Color, kWindowColour};
        for (const char *c : {"MenuFontColor", "UCanEditFontColor", "CanEditFontColor"})
            k << Key{QLatin1String(c), KeyKind::Color, 0};
        k << Key{QStringLiteral("LineShowColor"), KeyKind::Color, 65280};
        for (const char *c : {"FrameStyle", "HotFrameStyle", "FramingPrefere"}) k << Key{QLatin1String(c), KeyKind::Index, 0};
        for (const char *c : {"BUseSysMenuColor", "BLineShow", "BShowFlatButton", "BShowFrame", "BTrackHotFrame", "BModalForm",
                              "BMaxForm", "BShowToolBar"})
            k << Key{QLatin1String(c), KeyKind::Flag, false};
        for (const char *c : {"BShowTopFrame", "BShowBottomFrame", "BShowLeftFrame", "BShowRightFrame", "BShowNav",
                              "BPictureTrans", "BPictureExpland"})
            k << Key{QLatin1String(c), KeyKind::Flag, true};
        k << Key{QStringLiteral("PictureName"), KeyKind::Text, QString()};
        return k;
    }();
    return all;
}

QStringList names(const QString &path)
{
    QStringList list;
    // Section names are compared ignoring case, so "$system" is also left out.
    for (const QString &s : IniFile(path).sections())
        if (s.compare(kSystem, Qt::CaseInsensitive) != 0) list << s;
    return list;
}

QString activeName(const QString &path)
{
    return IniFile(path).value(kSystem, QStringLiteral("DefaultTheme"));
}

QVariantMap read(const QString &path, const QString &name)
{
    QVariantMap values;
    const IniFile ini(path);
    // An empty name or a missing section gives an empty map, not a map of defaults.
    if (name.isEmpty() || !ini.hasSection(name)) return values;
    for (const Key &k : keys()) {
        switch (k.kind) {
        case KeyKind::Color:
        // Colour and index keys are read as ints, flags as bools and PictureName as text, each
        // falling back to its own default when absent.
        case KeyKind::Index: values.insert(k.name, ini.intValue(name, k.name, k.def.toInt())); break;
        case KeyKind::Flag: values.insert(k.name, ini.boolValue(name, k.name, k.def.toBool())); break;
        case KeyKind::Text: values.insert(k.name, ini.value(name, k.name, k.def.toString())); break;
        }
    }
    return values;
}

void apply(const QString &path, const QString &name, const QVariantMap &values)
{
    IniFile ini(path);
    // The active name is written even when values is empty, and keys missing from values keep what
    // the file holds.
    ini.setValue(kSystem, QStringLiteral("DefaultTheme"), name);
    for (const Key &k : keys()) {
        if (!values.contains(k.name)) continue;
        const QVariant v = values.value(k.name);
        if (k.kind == KeyKind::Flag) ini.setBool(name, k.name, v.toBool());
        else if (k.kind == KeyKind::Text) ini.setValue(name, k.name, v.toString());
        else ini.setInt(name, k.name, v.toInt());
    }
    ini.save(path);
}

void remove(const QString &path, const QString &name)
{
    IniFile ini(path);
    // Removing the active theme leaves "$System"/"DefaultTheme" still naming it.
    ini.removeSection(name);
    ini.save(path);
}

} // namespace storeroom::ThemeConfig
