/*
 * Uses flock locks on a "-lock" file beside an SQLite account set to tell whether the set is open.
 * The same kind of lock marks private temporary files whose writers are still alive. acquire gets
 * the lock file's path from lockFileOf, opens or creates that file, and tries a non-blocking
 * flock. A shared request keeps retrying every 50 ms until its deadline passes. The returned
 * AccountSetLock owns the descriptor, so the lock lasts as long as the object does.
 * PrivateTempFile holds an exclusive flock on its own file for its whole life, and removeLeftovers
 * uses that lock to keep files that are in use and delete the rest.
 */
#include "AccountSetLock.h"

#include "Errors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storeroom {

namespace {

// A restore or delete holds the lock only while it swaps files: an opener
// waits that long rather than failing at once.
constexpr int kOpenWaitMs = 15000;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Open callers are told that the set is being restored or deleted. Restore and Delete callers are
// told that the set is in use, with the action word inserted in both places of the message.
QString busyText(const QString &databaseFile, AccountSetLock::Purpose purpose)
{
    if (purpose == AccountSetLock::Purpose::Open)
        return QStringLiteral("账套数据库[%1]正在恢复或删除,请稍后再试").arg(databaseFile);
    const QString what = purpose == AccountSetLock::Purpose::Restore ? QStringLiteral("恢复") : QStringLiteral("删除");
    return QStringLiteral("账套数据库[%1]正在使用中,不能%2:有程序(也可能是本程序自己)打开了这个账套。"
                          "请先关闭所有使用它的程序,再%2。")
        .arg(databaseFile, what);
}

// Compares the device and inode of the held descriptor with what the path names now. The result is
// false when the path is gone or now names a new file, so a lock on an unlinked file is never
// mistaken for the set's lock.
bool sameFile(int fd, const QByteArray &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

} // namespace

// Resolves symlinks so that every program reaches the same lock file for the same set. It takes
// the file's canonical path if the file exists; otherwise the canonical folder joined with the
// file name; otherwise the plain absolute path. For example, "/data/link/books.db", where link
// points to "/srv/sets", gives "/srv/sets/books.db-lock".
QString AccountSetLock::lockFileOf(const QString &databaseFile)
{
    const QFileInfo info(databaseFile);
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) {
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        path = folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
    }
    return path + QStringLiteral("-lock");
}

std::unique_ptr<AccountSetLock> AccountSetLock::acquire(const QString &databaseFile, Mode mode, Purpose purpose)
{
    // Empty names, Qt resource paths and SQLite URIs name no plain file, so they get no lock.
    if (databaseFile.isEmpty() || databaseFile.startsWith(u':') || databaseFile.startsWith(QLatin1String("file:")))
        return nullptr;
    const QString path = lockFileOf(databaseFile);
    const QByteArray native = QFile::encodeName(path);
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    // Exclusive requests get a zero deadline and are refused at the first conflict. Shared
    // requests keep retrying for kOpenWaitMs.
    QDeadlineTimer deadline(mode == Mode::Shared ? kOpenWaitMs : 0);
    for (;;) {
        int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // If the file cannot be opened for writing, a read-only open still lets an existing lock
        // file be locked in a folder that cannot be written.
        if (fd < 0) fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // A read-only place: nobody can restore or delete there either;
            // a missing folder holds no set that anyone could have open.
            if (mode == Mode::Shared || errno == ENOENT) return nullptr;
            throw Refusal(QStringLiteral("无法锁定账套数据库[%1]: %2").arg(databaseFile, systemError(errno)));
        }
        if (::flock(fd, operation) == 0) {
            // A deleted set's lock file may have gone between open and lock.
            if (sameFile(fd, native)) return std::unique_ptr<AccountSetLock>(new AccountSetLock(fd, path));
            ::close(fd);
            // The loop opens again, which creates a new lock file, and locks that one instead.
            continue;
        }
        const int error = errno;
        ::close(fd);
        // Any failure other than contention is final: a shared request gets null, an exclusive one
        // a Refusal.
        if (error != EWOULDBLOCK) {
            if (mode == Mode::Shared) return nullptr;
            throw Refusal(QStringLiteral("无法锁定账套数据库[%1]: %2").arg(databaseFile, systemError(error)));
        }
        // The deadline is checked only after a failed attempt, so even an exclusive request tries
        // once.
        if (deadline.hasExpired()) throw Refusal(busyText(databaseFile, purpose));
        QThread::msleep(50);
    }
}

AccountSetLock::~AccountSetLock()
{
    // Closing the descriptor releases the flock.
    if (fd_ >= 0) ::close(fd_);
}

void AccountSetLock::removeLockFile()
{
    // The descriptor stays open, so the lock is kept until destruction. A waiter that then locks
    // its descriptor on the removed file is turned away by sameFile and tries again.
    QFile::remove(path_);
}

namespace {

const char *const kSidecars[] = {"-journal", "-wal", "-shm"};

void removeWithSidecars(const QString &path)
{
    QFile::remove(path);
    for (const char *s : kSidecars) QFile::remove(path + QLatin1String(s));
}

} // namespace

PrivateTempFile::PrivateTempFile(const QString &base, const QString &tag)
{
    // Takes 12 of the 32 lowercase hex digits of a new UUID, which matches the [0-9a-f]{12} part
    // of removeLeftovers' pattern.
    path_ = base + tag + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // O_EXCL makes creation fail if the name already exists. Mode 0600 applies from the moment the
    // file is created.
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) throw Refusal(QStringLiteral("无法建立临时文件[%1]: %2").arg(path_, systemError(errno)));
    // Marks the file as in use for removeLeftovers of other runs.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

PrivateTempFile::~PrivateTempFile()
{
    // The files are removed before the descriptor closes, so the lock still marks them as in use
    // while they go.
    if (!path_.isEmpty()) removeWithSidecars(path_);
    if (fd_ >= 0) ::close(fd_);
}

void PrivateTempFile::release()
{
    // Clearing the path stops the destructor from deleting the file that was renamed into place.
    // Closing the descriptor drops the lock.
    path_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void PrivateTempFile::removeLeftovers(const QString &base, const QString &tag)
{
    const QDir folder = QFileInfo(base).absoluteDir();
    // Group 1 captures the main file name and group 2 the optional sidecar suffix.
    const QRegularExpression pattern(QStringLiteral("^(.+%1[0-9a-f]{12})(-journal|-wal|-shm)?$")
                                         .arg(QRegularExpression::escape(tag)));
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch()) continue;
        const QString main = folder.filePath(m.captured(1));
        if (m.capturedLength(2) > 0) {
            // A journal whose file has already gone.
            if (!QFileInfo::exists(main)) QFile::remove(folder.filePath(name));
            continue;
        }
        const int fd = ::open(QFile::encodeName(main).constData(), O_RDONLY | O_CLOEXEC);
        // The file may have vanished between listing and opening.
        if (fd < 0) continue;
        // The exclusive lock succeeds only when no live PrivateTempFile holds one, so only
        // leftovers are removed, and they are removed while this lock is held.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removeWithSidecars(main);
        ::close(fd);
    }
}

} // namespace storeroom
