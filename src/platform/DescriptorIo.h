#pragma once

// Whole reads and writes on a file descriptor, retried across signals.
// Any thread; no buffering.

#include <QByteArray>
#include <QtGlobal>
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace DescriptorIo {

// Reads exactly `length` bytes at `offset` into `out`; false on an error or
// when the file ends first.
inline bool readAt(int fd, qint64 offset, qint64 length, char* out) {
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes all of `bytes` at the descriptor's position; false on an error.
inline bool writeAll(int fd, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace DescriptorIo
