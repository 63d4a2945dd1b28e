/*
 * Opens a file read-only and records a stamp of its size, modification time, device and inode from
 * fstat. Later stamps come from fstat on the same descriptor, or from stat/lstat on the path. A
 * PdfFile owns exactly one descriptor: moves hand it over and leave -1 behind, duplicate() makes a
 * second one, and the destructor closes it.
 */
#include "platform/pdf/PdfFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

PdfFileStamp stampOf(const struct stat& info) {
    PdfFileStamp stamp;
    stamp.size = qint64(info.st_size);
    // Seconds and nanoseconds are joined into one count, e.g. 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000LL + qint64(info.st_mtim.tv_nsec);
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.isRegularFile = S_ISREG(info.st_mode);
    return stamp;
}

} // namespace

PdfFile::~PdfFile() {
    close();
}

// The source is left at -1 so its destructor closes nothing.
PdfFile::PdfFile(PdfFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_stamp(other.m_stamp) {}

PdfFile& PdfFile::operator=(PdfFile&& other) noexcept {
    // A self-move would otherwise close the descriptor it is about to keep.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_stamp = other.m_stamp;
    }
    return *this;
}

void PdfFile::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

PdfFile PdfFile::open(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return {};
    // Non-blocking so a FIFO at the path cannot hold the caller; refused
    // right after as not a regular file.
    int fd;
    // An open interrupted by a signal is retried instead of reported as a failure.
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {};
    struct stat info {};
    // fstat on the descriptor, not the path, so the checked file is the one actually opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    return PdfFile(fd, stampOf(info));
}

std::optional<PdfFileStamp> PdfFile::stampAtPath(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (native.isEmpty() || ::stat(native.constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

bool PdfFile::somethingAtPath(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat does not follow links, so a dangling or looping link still counts.
    return !native.isEmpty() && ::lstat(native.constData(), &info) == 0;
}

std::optional<PdfFileStamp> PdfFile::stampNow() const {
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

bool PdfFile::changedSinceOpened() const {
    const std::optional<PdfFileStamp> now = stampNow();
    // A failed fstat counts as changed; device and inode are not compared, since the descriptor
    // cannot move to another file.
    return !now || now->size != m_stamp.size || now->modifiedNs != m_stamp.modifiedNs;
}

PdfFile PdfFile::duplicate() const {
    if (m_fd < 0)
        return {};
    // The lowest free number at or above 0, close-on-exec like the original.
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return {};
    return PdfFile(fd, m_stamp);
}
