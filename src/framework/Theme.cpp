/*
 * Converts stored colour integers to QColor and reads the theme section of an ini file into a
 * FrameController and a Theme. loadThemeFile looks up the active section name and returns false
 * without changing anything when that name is empty. defaultTheme fills a fresh pair from a
 * default-constructed IniFile, so every key takes its fallback.
 */
#include "Theme.h"

#include "IniFile.h"

#include <QApplication>
#include <QPalette>

namespace storeroom {

QColor themeColor(int value)
{
    // Negative values are system colours, chosen by their low byte: clSystemWindow (0xFF000005)
    // has low byte 5 and gives the palette's Base colour. An unknown low byte falls back to
    // Window.
    if (value < 0) {
        const QPalette palette = QApplication::palette();
        switch (value & 0xFF) {
        case 5: return palette.color(QPalette::Base);          // window
        case 8: return palette.color(QPalette::Text);          // window text
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: return palette.color(QPalette::Button);       // button face
        case 18: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Window);
        }
    }
    // The low byte is red, then green, then blue, e.g. 0x00332211 gives red 0x11, green 0x22, blue
    // 0x33.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {
void readThemeSection(const IniFile &ini, const QString &s, FrameController &frame, Theme &theme)
{
    // Each key falls back to the given default when the ini lacks it, so every field below is
    // overwritten.
    auto i = [&](const char *key, int def) { return ini.intValue(s, QLatin1String(key), def); };
    auto b = [&](const char *key, bool def) { return ini.boolValue(s, QLatin1String(key), def); };

    frame.disabledColor = i("EdDisableColor", clSystemWindow);
    frame.editBackColor = i("EdBackColor", 32768);
    frame.focusColor = i("EdFocusColor", clSystemWindow);
    frame.frameColor = i("FrameColor", clSystemWindow);
    frame.hotFrameColor = i("HotFrameColor", clSystemWindow);
    frame.flatButtonColor = i("FlatButtonColor", clSystemWindow);
    frame.frameStyle = i("FrameStyle", 0);
    frame.hotFrameStyle = i("HotFrameStyle", 0);
    frame.framingPreference = i("FramingPrefere", 0);
    frame.trackHotFrame = b("BTrackHotFrame", false);
    // A side that is switched off keeps whatever the controller had.
    if (b("BShowTopFrame", true)) frame.frameSides |= FrameController::Top;
    if (b("BShowLeftFrame", true)) frame.frameSides |= FrameController::Left;
    if (b("BShowRightFrame", true)) frame.frameSides |= FrameController::Right;
    if (b("BShowBottomFrame", true)) frame.frameSides |= FrameController::Bottom;
    frame.frameVisible = b("BShowFrame", false);

    theme.FormColor = i("FormColor", clSystemWindow);
    theme.GridTitleColor = i("GridTitleColor", clSystemWindow);
    theme.GridColor1 = i("GridColor1", clSystemWindow);
    theme.GridColor2 = i("GridColor2", clSystemWindow);
    theme.MenuColor = i("MenuColor", clSystemWindow);
    theme.MenuIconColor = i("MenuIconColor", clSystemWindow);
    theme.MenuFontcolor = i("MenuFontColor", 0);
    theme.DisableEditFontColor = i("UCanEditFontColor", 0);
    theme.EnableFontColor = i("CanEditFontColor", 0);
    // These fallbacks differ from the Theme member defaults, e.g. bUseSystemColors and bShowNav
    // become true here.
    theme.BModalForm = b("BModalForm", false);
    theme.BMaxForm = b("BMaxForm", false);
    theme.bUseSystemColors = b("BUseSysMenuColor", true);
    theme.bLineShow = b("bLineShow", false);
    theme.lineShowColor = i("lineShowColor", 65280);
    theme.bShowNav = b("BShowNav", true);
    theme.bShowToolBar = b("BShowToolBar", false);
    theme.bPictureTrans = b("BPictureTrans", true);
    theme.bPictureExpland = b("BPictureExpland", true);
    theme.PictureName = ini.value(s, QStringLiteral("PictureName"));
}
} // namespace

bool loadThemeFile(const QString &path, FrameController &frame, Theme &theme)
{
    const IniFile ini(path);
    const QString section = ini.value(QStringLiteral("$system"), QStringLiteral("DefaultTheme"));
    if (section.isEmpty()) return false;
    readThemeSection(ini, section, frame, theme);
    return true;
}

Theme defaultTheme()
{
    FrameController frame;
    Theme theme;
    readThemeSection(IniFile(), QStringLiteral("default"), frame, theme);
    return theme;
}

} // namespace storeroom
