#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Bookmark bytes: this header line, then a compact JSON object
// {"path": "<standardized path>", "device": "<decimal>", "inode": "<decimal>",
//  "size": "<decimal bytes>", "mtime": "<decimal nanoseconds since the epoch>"}.
// All numbers are decimal strings because JSON numbers are doubles and would
// lose bits above 2^53. Records written before size and mtime were added lack
// both; they still decode, but are resolved by their path alone.
constexpr char kBookmarkHeader[] = "folvix-bookmark-1\n";
// Far above any real path; anything larger is not ours.
constexpr qsizetype kMaxBookmarkSize = 64 * 1024;
// Upper bound of folder entries looked at when searching a renamed file, so a
// huge folder cannot stall the caller.
constexpr int kMaxFolderEntriesScanned = 200000;

struct BookmarkRecord {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    // Size and modification time of the file when the bookmark was made; both
    // present or both absent (a record of the first format).
    std::optional<qint64> size;
    std::optional<qint64> mtimeNanoseconds;
};

qint64 mtimeNanoseconds(const struct stat& st) {
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
}

std::optional<struct stat> statPath(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

std::optional<BookmarkRecord> decodeBookmark(const QByteArray& data) {
    if (data.size() > kMaxBookmarkSize || !data.startsWith(kBookmarkHeader))
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(data.mid(qsizetype(sizeof(kBookmarkHeader) - 1)), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue path = object.value(QLatin1String("path"));
    const QJsonValue device = object.value(QLatin1String("device"));
    const QJsonValue inode = object.value(QLatin1String("inode"));
    if (!path.isString() || !device.isString() || !inode.isString())
        return std::nullopt;
    BookmarkRecord record;
    record.path = path.toString();
    if (record.path.isEmpty() || !record.path.startsWith(u'/') || record.path.contains(QChar(u'\0')))
        return std::nullopt;
    record.path = FileAccess::standardizedPath(record.path);
    bool deviceOk = false;
    bool inodeOk = false;
    record.device = device.toString().toULongLong(&deviceOk, 10);
    record.inode = inode.toString().toULongLong(&inodeOk, 10);
    if (!deviceOk || !inodeOk)
        return std::nullopt;
    const QJsonValue size = object.value(QLatin1String("size"));
    const QJsonValue mtime = object.value(QLatin1String("mtime"));
    if (size.isUndefined() && mtime.isUndefined())
        return record; // first format: no size and time
    if (!size.isString() || !mtime.isString())
        return std::nullopt;
    bool sizeOk = false;
    bool mtimeOk = false;
    const qint64 sizeValue = size.toString().toLongLong(&sizeOk, 10);
    const qint64 mtimeValue = mtime.toString().toLongLong(&mtimeOk, 10);
    if (!sizeOk || !mtimeOk || sizeValue < 0)
        return std::nullopt;
    record.size = sizeValue;
    record.mtimeNanoseconds = mtimeValue;
    return record;
}

bool sameFile(const struct stat& st, const BookmarkRecord& record) {
    return quint64(st.st_dev) == record.device && quint64(st.st_ino) == record.inode;
}

// File systems reuse inode numbers at once, so an inode match alone may be
// another file; size and modification time must match too.
bool sameFileUnchanged(const struct stat& st, const BookmarkRecord& record) {
    return sameFile(st, record) && record.size && record.mtimeNanoseconds && S_ISREG(st.st_mode) &&
           qint64(st.st_size) == *record.size && mtimeNanoseconds(st) == *record.mtimeNanoseconds;
}

// Name of an entry of `folder` that is the recorded file (same device and inode),
// looking at the entries themselves (links not followed).
std::optional<QString> findInodeInFolder(const QString& folder, const BookmarkRecord& record) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    std::optional<QString> found;
    int scanned = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++scanned > kMaxFolderEntriesScanned)
            break;
        if (quint64(entry->d_ino) != record.inode)
            continue;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (sameFileUnchanged(st, record)) {
            found = QFile::decodeName(entry->d_name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

// --- location helpers ---------------------------------------------------------------

QString FileAccess::standardizedPath(const QString& path) {
    if (path.isEmpty())
        return path;
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().filePath(path);
    QString cleaned = QDir::cleanPath(absolute);
    // cleanPath keeps ".." segments that would climb above the root; the root's
    // parent is the root itself.
    while (cleaned.startsWith(QLatin1String("/../")))
        cleaned.remove(0, 3);
    if (cleaned == QLatin1String("/.."))
        cleaned = QStringLiteral("/");
    return cleaned;
}

QUrl FileAccess::standardized(const QUrl& location) {
    if (!location.isLocalFile())
        return location;
    return QUrl::fromLocalFile(standardizedPath(location.toLocalFile()));
}

bool FileAccess::isFileLocation(const QUrl& location) {
    return location.isLocalFile();
}

QString FileAccess::path(const QUrl& location) {
    return location.isLocalFile() ? location.toLocalFile() : location.path();
}

namespace {
QString lastPathComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

// Index of the "." that starts the extension of a name, or -1.
qsizetype extensionDot(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return -1;
    return dot;
}
} // namespace

QString FileAccess::pathExtension(const QUrl& location) {
    const QString name = lastPathComponent(path(location));
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString FileAccess::lastPathComponentWithoutExtension(const QUrl& location) {
    const QString name = lastPathComponent(path(location));
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

// --- file system ----------------------------------------------------------------------

bool FileAccess::fileExists(const QString& path) {
    return !path.isEmpty() && statPath(path).has_value();
}

std::optional<FileResourceValues> FileAccess::resourceValues(const QUrl& location, QString* error) {
    if (!location.isLocalFile()) {
        if (error)
            *error = QStringLiteral("not a file location");
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(location.toLocalFile()).constData(), &st) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    FileResourceValues values;
    values.isRegularFile = S_ISREG(st.st_mode);
    if (S_ISREG(st.st_mode))
        values.fileSize = qint64(st.st_size);
    return values;
}

// --- security-scoped access -----------------------------------------------------------

bool FileAccess::startAccessingSecurityScopedResource(const QUrl& location) {
    if (!location.isLocalFile())
        return false;
    QMutexLocker lock(&m_mutex);
    ++m_openByPath[standardizedPath(location.toLocalFile())];
    ++m_started;
    return true;
}

void FileAccess::stopAccessingSecurityScopedResource(const QUrl& location) {
    QMutexLocker lock(&m_mutex);
    const QString key = location.isLocalFile() ? standardizedPath(location.toLocalFile()) : QString();
    auto it = m_openByPath.find(key);
    if (key.isEmpty() || it == m_openByPath.end()) {
        ++m_unbalancedStops;
        return;
    }
    if (--it.value() == 0)
        m_openByPath.erase(it);
    ++m_stopped;
}

int FileAccess::startedAccessCount() const {
    QMutexLocker lock(&m_mutex);
    return m_started;
}

int FileAccess::stoppedAccessCount() const {
    QMutexLocker lock(&m_mutex);
    return m_stopped;
}

int FileAccess::openAccessCount() const {
    QMutexLocker lock(&m_mutex);
    return m_started - m_stopped;
}

int FileAccess::openAccessCount(const QUrl& location) const {
    if (!location.isLocalFile())
        return 0;
    QMutexLocker lock(&m_mutex);
    return m_openByPath.value(standardizedPath(location.toLocalFile()), 0);
}

int FileAccess::unbalancedStopCount() const {
    QMutexLocker lock(&m_mutex);
    return m_unbalancedStops;
}

// --- bookmarks --------------------------------------------------------------------------

std::optional<QByteArray> FileAccess::bookmarkData(const QUrl& location) const {
    if (!location.isLocalFile())
        return std::nullopt;
    const QString path = standardizedPath(location.toLocalFile());
    const auto st = statPath(path);
    if (!st)
        return std::nullopt;
    QJsonObject object;
    object.insert(QLatin1String("path"), path);
    object.insert(QLatin1String("device"), QString::number(quint64(st->st_dev)));
    object.insert(QLatin1String("inode"), QString::number(quint64(st->st_ino)));
    object.insert(QLatin1String("size"), QString::number(qint64(st->st_size)));
    object.insert(QLatin1String("mtime"), QString::number(mtimeNanoseconds(*st)));
    return QByteArray(kBookmarkHeader) + QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ResolvedFileBookmark> FileAccess::resolveBookmarkData(const QByteArray& data) const {
    const auto record = decodeBookmark(data);
    if (!record)
        return std::nullopt;
    // The path first: whatever stands there now is what the user named (after
    // a save-by-rename it is the new version of the document).
    if (const auto atPath = statPath(record->path)) {
        const bool unchanged = sameFile(*atPath, *record) &&
                               (!record->size || sameFileUnchanged(*atPath, *record));
        return ResolvedFileBookmark{QUrl::fromLocalFile(record->path), !unchanged};
    }
    // A record of the first format has nothing to tell a reused inode from the
    // file itself: it resolves by its path alone.
    if (!record->size)
        return std::nullopt;
    const qsizetype slash = record->path.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : record->path.left(slash);
    if (const auto name = findInodeInFolder(folder, *record)) {
        const QString moved = standardizedPath(folder + u'/' + *name);
        return ResolvedFileBookmark{QUrl::fromLocalFile(moved), true};
    }
    return std::nullopt;
}

bool FileAccess::bookmarkNeedsFolderSearch(const QByteArray& data) const {
    const auto record = decodeBookmark(data);
    return record && record->size && !statPath(record->path);
}
