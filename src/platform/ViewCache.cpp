/*
 * Keeps one file per document view in a cache folder, using POSIX calls relative to a folder
 * descriptor. Every public call first gets that descriptor from openFolder(), which refuses a
 * folder that is not a private directory of this user. It then uses openat, fstatat, renameat and
 * unlinkat on it, so the folder that was checked is the folder used. store() writes a temporary
 * file, renames it over the entry and calls trim(); lookup() checks and decodes an entry and
 * refreshes its time.
 */
#include "platform/ViewCache.h"

#include "platform/DescriptorIo.h"
#include "platform/ViewCacheEntry.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// isTempName() matches this anywhere in a name. Temporaries end in random hex digits, so they
// never also pass isEntryName().
constexpr const char* kTempMarker = ".fvview.tmp-";
// A temporary file this old is a crash's leftover, not a store in progress.
constexpr qint64 kStaleTempNs = 10ll * 60 * 1000000000;

// Closes the descriptor at scope exit, so every early return below releases it.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    bool ok() const { return fd >= 0; }
};

QByteArray encodedName(const QString& name) {
    return QFile::encodeName(name);
}

qint64 mtimeNs(const struct stat& st) {
    return qint64(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
}

qint64 nowNs() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000ll + ts.tv_nsec;
}

// Marks the open entry as used now. The time is read from the fine clock:
// the kernel's own file times move in scheduler ticks (several ms), which
// would tie entries used in quick succession.
void touch(int fd) {
    struct timespec now[2] {};
    clock_gettime(CLOCK_REALTIME, &now[0]);
    now[1] = now[0];
    ::futimens(fd, now);
}

// At least one character must come before the suffix: a file named exactly ".fvview" is not an
// entry.
bool isEntryName(const char* name) {
    const size_t n = strlen(name);
    const size_t s = strlen(ViewCache::kEntrySuffix);
    return n > s && memcmp(name + n - s, ViewCache::kEntrySuffix, s) == 0;
}

bool isTempName(const char* name) {
    return strstr(name, kTempMarker) != nullptr;
}

// Creates `path` and missing parents with mode 0700 (existing ones are kept
// as they are).
void makeFolders(const QByteArray& path) {
    // Stops when the path is empty, the folder was just made or it already exists. Any error other
    // than a missing parent gives up. For "a/b/c" with only "a" present: mkdir fails with ENOENT,
    // makeFolders("a/b") creates "a/b", then "a/b/c" is made. A slash at index 0, or no slash at
    // all, ends the recursion.
    if (path.isEmpty() || ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return;
    if (errno != ENOENT)
        return;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return;
    makeFolders(path.left(slash));
    ::mkdir(path.constData(), 0700);
}

// Unlinks `name` only when it is still the file `inode` (another process
// may have renamed a fresh entry over it meanwhile) and not a directory.
void removeIfSame(int folderFd, const QByteArray& name, ino_t inode) {
    struct stat st {};
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == inode &&
        !S_ISDIR(st.st_mode))
        ::unlinkat(folderFd, name.constData(), 0);
}

bool readAll(int fd, qint64 size, QByteArray* out) {
    out->resize(qsizetype(size));
    return DescriptorIo::readAt(fd, 0, size, out->data());
}

struct EntryFile {
    QByteArray name;
    qint64 bytes = 0;
    qint64 mtimeNs = 0;
};

// Entries (and, when `temps` is given, temporary files) in the folder.
std::vector<EntryFile> listEntries(int folderFd, std::vector<EntryFile>* temps = nullptr) {
    std::vector<EntryFile> entries;
    // fdopendir takes over the descriptor it is given and closedir closes it. Handing it a
    // duplicate keeps folderFd open for the caller.
    const int dupFd = ::dup(folderFd);
    if (dupFd < 0)
        return entries;
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        ::close(dupFd);
        return entries;
    }
    while (const dirent* d = ::readdir(dir)) {
        const bool temp = isTempName(d->d_name);
        if (!temp && !isEntryName(d->d_name))
            continue;
        struct stat st {};
        // Links are not followed, so a link's own size and time are counted. Directories with a
        // matching name are never listed.
        if (::fstatat(folderFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        EntryFile file{QByteArray(d->d_name), qint64(st.st_size), mtimeNs(st)};
        if (!temp)
            entries.push_back(std::move(file));
        else if (temps)
            temps->push_back(std::move(file));
    }
    ::closedir(dir);
    return entries;
}

} // namespace

QString ViewCache::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/folvix-pdf");
}

ViewCache::ViewCache(QString folder, qint64 byteBound) : m_folder(std::move(folder)), m_byteBound(byteBound) {}

int ViewCache::openFolder(bool create) const {
    if (m_folder.isEmpty())
        return -1;
    const QByteArray path = encodedName(m_folder);
    if (create)
        makeFolders(path);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The owner must be the effective user and hold all three owner bits. A folder writable by
    // group or others would let others place or swap entries.
    const bool usable = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                        (st.st_mode & S_IRWXU) == S_IRWXU && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ViewCache::isUsable() const {
    const Fd folder(openFolder(false));
    return folder.ok();
}

std::optional<CachedView> ViewCache::lookup(const ViewCacheKey& key) {
    if (key.path.isEmpty())
        return std::nullopt;
    const Fd folder(openFolder(false));
    if (!folder.ok())
        return std::nullopt;
    const QByteArray name = encodedName(key.entryName());
    // O_NOFOLLOW makes a link fail with ELOOP; O_NONBLOCK keeps a FIFO in the entry's place from
    // blocking the open.
    const Fd file(::openat(folder.fd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file.ok()) {
        if (errno == ELOOP) // a symbolic link where an entry belongs: not ours to follow
            ::unlinkat(folder.fd, name.constData(), 0);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return std::nullopt;
    // Removes the name only while it is still the file just opened, so an entry another process
    // renamed in meanwhile survives.
    const auto drop = [&] {
        removeIfSame(folder.fd, name, st.st_ino);
        return std::nullopt;
    };
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > ViewCacheEntry::kMaxEntryBytes)
        return drop();
    QByteArray bytes;
    if (!readAll(file.fd, qint64(st.st_size), &bytes))
        return drop();
    std::optional<CachedView> view = ViewCacheEntry::decode(bytes);
    // Comparing the full key catches a file whose name matches but which was stored for a
    // different document or for one that has changed since.
    if (!view || view->key != key)
        return drop();
    touch(file.fd);
    return view;
}

bool ViewCache::store(const CachedView& view) {
    const QByteArray bytes = ViewCacheEntry::encode(view);
    if (bytes.isEmpty() || bytes.size() > m_byteBound)
        return false;
    const Fd folder(openFolder(true));
    if (!folder.ok())
        return false;
    const QString entry = view.key.entryName();
    const QByteArray name = encodedName(entry);
    // "<entry>.fvview.tmp-<random>": kTempMarker names it ours for clear() and trim().
    const QByteArray temp = name + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // O_EXCL together with a random 64-bit suffix gives each store its own temporary, even when
    // processes store the same entry at once.
    const int fd = ::openat(folder.fd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // fchmod sets 0600 whatever the umask. The use time is set before fsync, so the flushed file
    // already carries it.
    bool ok = ::fchmod(fd, 0600) == 0 && DescriptorIo::writeAll(fd, bytes);
    if (ok)
        touch(fd);
    ok = ok && ::fsync(fd) == 0;
    // close() always runs and its failure also fails the store, since a write error can first be
    // reported there.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::renameat(folder.fd, temp.constData(), folder.fd, name.constData()) != 0) {
        ::unlinkat(folder.fd, temp.constData(), 0);
        return false;
    }
    trim(folder.fd, entry);
    return true;
}

void ViewCache::trim(int folderFd, const QString& keep) const {
    std::vector<EntryFile> temps;
    std::vector<EntryFile> entries = listEntries(folderFd, &temps);
    // Temporaries older than ten minutes are removed whatever the total, before the size check.
    const qint64 now = nowNs();
    for (const EntryFile& temp : temps)
        if (now - temp.mtimeNs > kStaleTempNs)
            ::unlinkat(folderFd, temp.name.constData(), 0);
    qint64 total = 0;
    for (const EntryFile& e : entries)
        total += e.bytes;
    if (total <= m_byteBound)
        return;
    // Oldest use first; the entry just written goes last whatever the clock says.
    const QByteArray kept = encodedName(keep);
    // Example: bound 100, entries A (40 bytes, oldest), B (50) and the kept K (30) total 120 and
    // sort as A, B, K. Removing A leaves 80 and the loop stops. Entries with equal times are
    // ordered by name.
    std::sort(entries.begin(), entries.end(), [&](const EntryFile& a, const EntryFile& b) {
        const bool aKept = a.name == kept;
        const bool bKept = b.name == kept;
        if (aKept != bKept)
            return bKept;
        if (a.mtimeNs != b.mtimeNs)
            return a.mtimeNs < b.mtimeNs;
        return a.name < b.name;
    });
    for (const EntryFile& e : entries) {
        if (total <= m_byteBound || e.name == kept)
            break;
        // ENOENT means another process already removed the entry, so its bytes still leave the
        // total; after any other failure they stay counted.
        if (::unlinkat(folderFd, e.name.constData(), 0) == 0 || errno == ENOENT)
            total -= e.bytes;
    }
}

void ViewCache::remove(const QString& path) {
    const Fd folder(openFolder(false));
    if (!folder.ok())
        return;
    const QByteArray name = encodedName(ViewCacheKey::entryNameForPath(path));
    struct stat st {};
    if (::fstatat(folder.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        ::unlinkat(folder.fd, name.constData(), 0);
}

void ViewCache::clear() {
    const Fd folder(openFolder(false));
    if (!folder.ok())
        return;
    std::vector<EntryFile> temps;
    // Only names that listEntries() accepted (entry suffix or temp marker) are removed; other
    // files in the folder stay.
    for (const EntryFile& e : listEntries(folder.fd, &temps))
        ::unlinkat(folder.fd, e.name.constData(), 0);
    for (const EntryFile& e : temps)
        ::unlinkat(folder.fd, e.name.constData(), 0);
}

qint64 ViewCache::totalBytes() const {
    const Fd folder(openFolder(false));
    if (!folder.ok())
        return 0;
    qint64 total = 0;
    for (const EntryFile& e : listEntries(folder.fd))
        total += e.bytes;
    return total;
}
