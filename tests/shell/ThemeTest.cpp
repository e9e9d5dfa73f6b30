/*
 * Tests three start-up pieces against real files in temporary directories: applying a theme file
 * to a FrameController and a Theme, loading the home picture, and creating the app home. Theme
 * files come from writeFile and go through loadThemeFile, whose result says whether a theme was
 * applied. The picture test puts one good image beside several bad files, and the app-home test
 * swaps the home path and umask and restores both before asserting.
 */
#include "AppHome.h"
#include "HomePicture.h"
#include "Theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace storeroom;

namespace {
// Every call rewrites the same ThemeConfig.ini, so a later call in the same directory replaces the
// earlier content.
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
    // An empty DefaultTheme and a missing file both return false, and the values 7 and 123 set
    // beforehand show that neither call touched its targets.
    EXPECT_FALSE(loadThemeFile(writeFile(dir, QStringLiteral("[$system]\nDefaultTheme=\n[Blue]\nFormColor=1\n")), frame, theme));
    EXPECT_FALSE(loadThemeFile(dir.filePath(QStringLiteral("missing.ini")), frame, theme));
    EXPECT_EQ(frame.editBackColor, 7);
    EXPECT_EQ(theme.FormColor, 123);
}

TEST(ThemeTest, MissingKeysTakeTheirDefaults)
{
    QTemporaryDir dir;
    // Section and key names use other letter cases than the code's, so passing shows that lookups
    // ignore case; 16711680 is 0xFF0000.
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
    // With no sides set beforehand, the switched-off left side stays off, so the left bit in the
    // earlier result came from the controller.
    frame.frameSides = 0;
    ASSERT_TRUE(loadThemeFile(path, frame, theme));
    EXPECT_EQ(frame.frameSides, FrameController::Top | FrameController::Right | FrameController::Bottom);

    // A named section that does not exist gives the defaults of every key.
    Theme fallback;
    ASSERT_TRUE(loadThemeFile(writeFile(dir, QStringLiteral("[$system]\nDefaultTheme=Gone\n")), frame, fallback));
    EXPECT_TRUE(fallback.bShowNav);
    EXPECT_EQ(fallback.FormColor, defaultTheme().FormColor);
}

// Only a regular, readable picture file of sensible size is loaded; a FIFO
// named as the picture used to hang the start-up for ever.
TEST(ThemeTest, HomePictureOnlyFromARegularFile)
{
    QTemporaryDir dir;
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("home.png"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.png"))).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
    QFile text(dir.filePath(QStringLiteral("text.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    QFile big(dir.filePath(QStringLiteral("big.png")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The file is one byte over kMaxHomePictureBytes; only its size matters, not its content.
    ASSERT_TRUE(big.resize(kMaxHomePictureBytes + 1));
    big.close();

    EXPECT_EQ(loadHomePicture(dir.filePath(QStringLiteral("home.png"))).size(), QSize(4, 3));
    // An empty name is passed as an empty path rather than as a file in the directory, and the
    // name is streamed so a failure shows which case broke.
    for (const char *name : {"fifo.png", "folder.png", "text.png", "big.png", "missing.png", ""})
        EXPECT_TRUE(loadHomePicture(name[0] ? dir.filePath(QString::fromLatin1(name)) : QString()).isNull()) << name;
}

// The app home is created owner-only whatever the umask.
TEST(ThemeTest, AppHomeIsCreatedPrivate)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("a/b/home"));
    const QString previous = AppHome::path();
    // With umask 0 nothing is masked off, so a 0700 result can only come from the mode the
    // app-home code applies; the parents a/b do not exist beforehand.
    const mode_t mask = ::umask(0);
    AppHome::setPath(home);
    const QString made = AppHome::path();
    ::umask(mask);
    // Both the umask and the previous path are restored before any assertion, so a failing check
    // cannot leave them changed for later tests.
    AppHome::setPath(previous);
    EXPECT_TRUE(QFileInfo(made).isDir());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}
