#include "HomePicture.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storeroom {

QImage loadHomePicture(const QString &path)
{
    if (path.isEmpty()) return {};
    // Non-blocking open, then the type is judged on what was opened: a FIFO
    // swapped in after a check could not make the read wait.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxHomePictureBytes) {
        bytes.resize(qsizetype(info.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n <= 0) break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    QImage image;
    if (!bytes.isEmpty()) image.loadFromData(bytes);
    return image;
}

} // namespace storeroom
