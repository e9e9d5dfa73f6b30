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
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {appDir + QStringLiteral("/data"), appDir + QStringLiteral("/../data"),
                                     appDir + QStringLiteral("/../share/storeroom"),
                                     QStringLiteral(STOREROOM_SOURCE_DATA_DIR)}) {
        if (QDir(candidate).exists()) return QDir(candidate).absolutePath();
    }
    return appDir;
}

} // namespace storeroom
