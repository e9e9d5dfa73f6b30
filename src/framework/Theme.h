#pragma once

#include <QColor>
#include <QString>

namespace storeroom {

// Colours are kept as 32-bit integers in the Windows encoding the theme file
// uses: 0x00BBGGRR, or a negative system-colour value (0xFF0000nn).
inline constexpr int clSystemWindow = int(0xFF000005);
inline constexpr int clSystemBtnFace = int(0xFF00000F);

// Turns a stored colour into a QColor; system colours come from the palette.
QColor themeColor(int value);

// The shared look of edit controls (frames, edit colours). Module forms keep
// their own and have it filled by IMainForm::LoadTheme.
struct FrameController {
    enum Side { Top = 1, Left = 2, Right = 4, Bottom = 8 };
    int disabledColor = clSystemWindow;
    int editBackColor = clSystemWindow;
    int focusColor = clSystemWindow;
    int frameColor = clSystemWindow;
    int hotFrameColor = clSystemWindow;
    int flatButtonColor = clSystemWindow;
    int frameStyle = 0;
    int hotFrameStyle = 0;
    int framingPreference = 0;
    bool trackHotFrame = false;
    int frameSides = 0;
    bool frameVisible = false;
};

// The active theme of the user interface.
struct Theme {
    int FormColor = 0;
    int GridTitleColor = 0;
    int GridColor1 = 0;
    int GridColor2 = 0;
    int MenuColor = 0;
    int MenuIconColor = 0;
    int MenuFontcolor = 0;
    int DisableEditFontColor = 0;
    int EnableFontColor = 0;
    bool BModalForm = false;
    bool BMaxForm = false;
    bool bUseSystemColors = false;
    bool bLineShow = false;
    int lineShowColor = 0;
    bool bShowNav = false;
    bool bShowToolBar = false;
    bool bPictureTrans = false;
    bool bPictureExpland = false;
    QString PictureName;
};
using PTheme = Theme *;

// Reads "ThemeConfig.ini": "$system"/"DefaultTheme" names the active section.
// When that name is empty nothing changes and false is returned; a missing
// section or key gives the defaults.
bool loadThemeFile(const QString &path, FrameController &frame, Theme &theme);
// The theme of a section without keys: what a workstation without a theme file shows.
Theme defaultTheme();

} // namespace storeroom
