#include "Theme.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storeroom;

namespace {
QString writeFile(const QTemporaryDir &dir, const QString &text)
{
    const QString path = dir.filePath(QStringLiteral("ThemeConfig.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
    return path;
}
} // namespace

TEST(ThemeTest, NoDefaultThemeChangesNothing)
{
    QTemporaryDir dir;
    FrameController frame;
    frame.editBackColor = 7;
    Theme theme;
    theme.FormColor = 123;
    EXPECT_FALSE(loadThemeFile(writeFile(dir, QStringLiteral("[$system]\nDefaultTheme=\n[Blue]\nFormColor=1\n")), frame, theme));
    EXPECT_FALSE(loadThemeFile(dir.filePath(QStringLiteral("missing.ini")), frame, theme));
    EXPECT_EQ(frame.editBackColor, 7);
    EXPECT_EQ(theme.FormColor, 123);
}

TEST(ThemeTest, MissingKeysTakeTheirDefaults)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("[$SYSTEM]\ndefaulttheme=blue\n[Blue]\nformcolor=16711680\nBModalForm=1\n"
                                                       "BShowNav=0\nBShowLeftFrame=0\nPictureName=Picture/home.png\n"));
    FrameController frame;
    frame.frameSides = FrameController::Left;
    Theme theme;
    ASSERT_TRUE(loadThemeFile(path, frame, theme));
    EXPECT_EQ(theme.FormColor, 16711680);
    EXPECT_EQ(themeColor(theme.FormColor), QColor(0, 0, 255)); // Windows colours are 0x00BBGGRR
    EXPECT_EQ(theme.GridColor1, clSystemWindow);
    EXPECT_TRUE(theme.BModalForm);
    EXPECT_FALSE(theme.bShowNav);
    EXPECT_TRUE(theme.bUseSystemColors);
    EXPECT_TRUE(theme.bPictureTrans);
    EXPECT_EQ(theme.lineShowColor, 65280);
    EXPECT_EQ(theme.PictureName, QStringLiteral("Picture/home.png"));
    EXPECT_EQ(frame.editBackColor, 32768);
    // A side switched off keeps what the controller had; the others are added.
    EXPECT_EQ(frame.frameSides, FrameController::Top | FrameController::Left | FrameController::Right | FrameController::Bottom);
    frame.frameSides = 0;
    ASSERT_TRUE(loadThemeFile(path, frame, theme));
    EXPECT_EQ(frame.frameSides, FrameController::Top | FrameController::Right | FrameController::Bottom);

    // A named section that does not exist gives the defaults of every key.
    Theme fallback;
    ASSERT_TRUE(loadThemeFile(writeFile(dir, QStringLiteral("[$system]\nDefaultTheme=Gone\n")), frame, fallback));
    EXPECT_TRUE(fallback.bShowNav);
    EXPECT_EQ(fallback.FormColor, defaultTheme().FormColor);
}
