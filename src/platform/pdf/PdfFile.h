#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// What identifies one version of a file on disk: its size and modification
// time (a rewrite in place changes these) and the device and inode (a save
// that writes a new file and renames it over the old one changes these).
struct PdfFileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0; // modification time, nanoseconds since the epoch
    quint64 device = 0;
    quint64 inode = 0;
    bool isRegularFile = false;

    friend bool operator==(const PdfFileStamp&, const PdfFileStamp&) = default;
};

// One open, read-only descriptor of a regular file, with the stamp it had
// when it was opened. A document reads its file through one of these for its
// whole life, so renaming or deleting the path never changes what it reads;
// a rewrite in place does, which stampNow() shows.
//
// Move-only; the destructor closes the descriptor. Threads: any; a PdfFile
// itself is used by one thread at a time, but its descriptor may be read
// (pread) while another thread duplicates it.
class PdfFile {
public:
    PdfFile() = default;
    ~PdfFile();
    PdfFile(PdfFile&& other) noexcept;
    PdfFile& operator=(PdfFile&& other) noexcept;
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Opens `path` (symbolic links followed) for reading. Invalid when it
    // cannot be opened or is not a regular file; never blocks on a FIFO or a
    // device.
    static PdfFile open(const QString& path);
    // The stamp of whatever is at `path` now (symbolic links followed), or
    // nothing when it cannot be read (missing, a symbolic link loop, no
    // permission).
    static std::optional<PdfFileStamp> stampAtPath(const QString& path);
    // Whether anything, even a dangling or looping symbolic link, is at `path`.
    static bool somethingAtPath(const QString& path);

    bool isValid() const { return m_fd >= 0; }
    // Borrowed; valid while this object is.
    int descriptor() const { return m_fd; }
    // The stamp recorded when the file was opened.
    const PdfFileStamp& stamp() const { return m_stamp; }
    // The stamp of the open file now, or nothing when it cannot be read.
    std::optional<PdfFileStamp> stampNow() const;
    // Whether the open file was rewritten since it was opened (its size or
    // modification time moved). A rename or delete of the path does not count.
    bool changedSinceOpened() const;

    // A second descriptor of the same open file (not the path), carrying the
    // same recorded stamp. Invalid when the system refuses one.
    PdfFile duplicate() const;

private:
    PdfFile(int fd, PdfFileStamp stamp) : m_fd(fd), m_stamp(stamp) {}
    void close();

    int m_fd = -1;
    PdfFileStamp m_stamp;
};
