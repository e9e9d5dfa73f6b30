#pragma once

#include <QString>
#include <memory>

namespace storeroom {

// Who has an SQLite account set open, told by a lock on a file beside it
// ("<database>-lock"). Every program holds it shared while the set is open
// (Database::open takes it); restoring and deleting hold it exclusively and
// are refused while anyone has the set open. The lock goes with the process,
// so a killed program never leaves the set locked.
class AccountSetLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Purpose { Open, Restore, Delete };

    // Shared: waits a little for a restore or delete to finish, then throws
    // Refusal. Exclusive: throws Refusal at once when anyone has the set open.
    // Returns null for databases that are no file (":memory:") and, when only
    // shared access is asked, for a folder where no lock file can be made.
    static std::unique_ptr<AccountSetLock> acquire(const QString &databaseFile, Mode mode,
                                                   Purpose purpose = Purpose::Open);
    ~AccountSetLock();
    AccountSetLock(const AccountSetLock &) = delete;
    AccountSetLock &operator=(const AccountSetLock &) = delete;

    static QString lockFileOf(const QString &databaseFile);
    // Removes the lock file while still holding it (after the set itself is gone).
    void removeLockFile();

private:
    AccountSetLock(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    QString path_;
};

// A temporary file that holds a full copy of the books: made 0600 from its
// first byte and locked while its writer lives, so leftovers of killed runs
// can be told from files in use and removed.
class PrivateTempFile {
public:
    // Creates "<base><tag><random>" empty, mode 0600; throws Refusal on failure.
    PrivateTempFile(const QString &base, const QString &tag);
    ~PrivateTempFile();
    PrivateTempFile(const PrivateTempFile &) = delete;
    PrivateTempFile &operator=(const PrivateTempFile &) = delete;

    const QString &path() const { return path_; }
    // The file was renamed into place: nothing to remove any more.
    void release();

    // Removes, in the folder of base, the files "<anything><tag><random>" (and
    // their "-journal", "-wal", "-shm") whose writers are gone.
    static void removeLeftovers(const QString &base, const QString &tag);

private:
    QString path_;
    int fd_ = -1;
};

} // namespace storeroom
