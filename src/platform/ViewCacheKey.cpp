/*
 * Builds a ViewCacheKey from one open descriptor. forFile opens the path once and takes size,
 * time, inode and device from fstat on that descriptor. It then hashes either the whole file or
 * three fixed windows into the sample. The entry name depends only on the path.
 */
#include "platform/ViewCacheKey.h"

#include "platform/DescriptorIo.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<ViewCacheKey> ViewCacheKey::forFile(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray encoded = QFile::encodeName(path);
    // Non-blocking so a FIFO at the path cannot stall the worker in open().
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    // Only regular files get a key. A FIFO opened without blocking, a directory or a device passes
    // open() but fails here.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;

    ViewCacheKey key;
    key.path = path;
    key.size = qint64(st.st_size);
    // Seconds and nanoseconds fold into one nanosecond count, for example 1 s and 5 ns give
    // 1000000005.
    key.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000ll + qint64(st.st_mtim.tv_nsec);
    key.inode = quint64(st.st_ino);
    key.device = quint64(st.st_dev);

    QCryptographicHash hash(QCryptographicHash::Blake2b_160);
    QByteArray buffer;
    // Up to 3 × 65536 = 196608 bytes the file is hashed whole, so the windows below never overlap
    // or run past the end.
    if (key.size <= 3 * kWindowBytes) {
        buffer.resize(key.size);
        if (!DescriptorIo::readAt(fd, 0, key.size, buffer.data()))
            return std::nullopt;
        hash.addData(buffer);
    } else {
        buffer.resize(kWindowBytes);
        // For a 1048576-byte file the windows start at 0, 524288 − 32768 = 491520 and 1048576 −
        // 65536 = 983040. The one buffer is overwritten by each read before it is hashed.
        const qint64 starts[3] = {0, key.size / 2 - kWindowBytes / 2, key.size - kWindowBytes};
        for (const qint64 start : starts) {
            if (!DescriptorIo::readAt(fd, start, kWindowBytes, buffer.data()))
                return std::nullopt;
            hash.addData(buffer);
        }
    }
    key.sample = hash.result();
    return key;
}

QString ViewCacheKey::entryName() const {
    return entryNameForPath(path);
}

QString ViewCacheKey::entryNameForPath(const QString& path) {
    // Keeping 16 of the 32 digest bytes gives the 32 hex digits of the name.
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).left(16);
    return QString::fromLatin1(digest.toHex()) + QStringLiteral(".fvview");
}
