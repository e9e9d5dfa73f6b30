#pragma once

#include <QString>
#include <QStringList>

namespace storeroom {

// The folder that holds "Account.sys", the INI files, "Reports/", "ErrLog.Log"
// and the SQLite account sets: --home DIR, else $STOREROOM_HOME, else the XDG
// data folder. Tests point it at a temporary folder.
class AppHome {
public:
    static QString path();
    static void setPath(const QString &path);
    // Absolute path of a file in the app home.
    static QString file(const QString &name);
    // Takes "--home DIR" (or "--home=DIR") out of the arguments and applies it.
    static QStringList applyArguments(const QStringList &arguments);
    // The read-only assets (help pages, report templates, SQL, tables): the
    // sources' data/ for a program in the build tree, else <prefix>/share/storeroom
    // beside the program's bin/. Empty when that folder is missing.
    static QString dataDir();
    static QString dataDirFor(const QString &programDir);
};

} // namespace storeroom
