#include "AppHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace storeroom {
namespace {
QString &overridePath()
{
    static QString path;
    return path;
}
// Creates the app home owner-only (whatever the umask); parents above it are
// ordinary folders. An existing folder is left as its owner set it.
void ensurePrivateFolder(const QString &dir)
{
    const QFileInfo info(dir);
    if (info.exists()) return;
    QDir().mkpath(info.absolutePath());
    QDir().mkdir(info.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

QString AppHome::path()
{
    QString dir = overridePath();
    if (dir.isEmpty()) dir = qEnvironmentVariable("STOREROOM_HOME");
    if (dir.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
        dir = base + QStringLiteral("/storeroom");
    }
    ensurePrivateFolder(dir);
    return QDir(dir).absolutePath();
}

void AppHome::setPath(const QString &path)
{
    overridePath() = path;
}

QString AppHome::file(const QString &name)
{
    return QDir(path()).filePath(name);
}

QStringList AppHome::applyArguments(const QStringList &arguments)
{
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--home") && i + 1 < arguments.size()) {
            setPath(arguments[++i]);
        } else if (a.startsWith(QLatin1String("--home="))) {
            setPath(a.mid(7));
        } else {
            rest << a;
        }
    }
    return rest;
}

QString AppHome::dataDir()
{
    return dataDirFor(QCoreApplication::applicationDirPath());
}

QString AppHome::dataDirFor(const QString &programDir)
{
    // A program built in the build tree reads the sources' data/; an
    // installed one the folder beside its bin/ (relocatable, so an unpacked
    // package works from any root).
    const QString program = QFileInfo(programDir).canonicalFilePath();
    const QString buildTree = QFileInfo(QStringLiteral(STOREROOM_BUILD_DIR)).canonicalFilePath();
    const bool inBuildTree = !buildTree.isEmpty()
                             && (program == buildTree || program.startsWith(buildTree + u'/'));
    const QString candidate = inBuildTree ? QStringLiteral(STOREROOM_SOURCE_DATA_DIR)
                                          : programDir + QStringLiteral("/" STOREROOM_DATA_FROM_BIN);
    return QFileInfo(candidate).isDir() ? QDir(candidate).canonicalPath() : QString();
}

} // namespace storeroom
