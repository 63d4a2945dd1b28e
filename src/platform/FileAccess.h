#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <optional>

// What the file system reports about one location. Each value may be absent
// (the size is only known for regular files).
struct FileResourceValues {
    std::optional<bool> isRegularFile;
    std::optional<qint64> fileSize;
    friend bool operator==(const FileResourceValues&, const FileResourceValues&) = default;
};

// A bookmark resolved back to a location: the standardized location it points to
// now, and whether the bookmark is out of date (the file was found under another
// name, or a different file now stands at the recorded path).
struct ResolvedFileBookmark {
    QUrl url;
    bool isStale = false;
    friend bool operator==(const ResolvedFileBookmark&, const ResolvedFileBookmark&) = default;
};

// File services the viewer relies on, on Linux:
//  - location helpers (static, pure text operations except where noted),
//  - existence and resource values (read the file system, any thread),
//  - security-scoped access: Linux has no sandbox scope, so start/stop is pure
//    bookkeeping that lets tests assert every started access is stopped exactly once,
//  - bookmarks: a small self-made record (standardized path + device + inode +
//    size + modification time) that resolves to the recorded path, or, when
//    nothing is there, to the same unchanged file (inode, size and time) inside
//    the original folder when it was renamed there (then stale).
//
// One instance is passed to whoever needs access bookkeeping (inject it; there is
// no global). The bookkeeping is guarded by a mutex so a stop issued from a
// finishing background request is safe; everything else is stateless.
// Bookmark operations are virtual so tests can make them fail on purpose.
class FileAccess {
public:
    FileAccess() = default;
    virtual ~FileAccess() = default;
    FileAccess(const FileAccess&) = delete;
    FileAccess& operator=(const FileAccess&) = delete;

    // --- location helpers -------------------------------------------------------
    // File locations: an absolute path with "." and ".." segments and duplicate
    // slashes removed (relative paths are taken against the current folder).
    // Symbolic links are kept as they are. Other locations are returned unchanged.
    static QUrl standardized(const QUrl& location);
    // The standardized form of a plain path (same rules as above).
    static QString standardizedPath(const QString& path);
    static bool isFileLocation(const QUrl& location);
    // Local path of a file location; the URL path of anything else.
    static QString path(const QUrl& location);
    // Text after the last "." of the last path component; empty when there is none
    // or the only "." starts the name (".profile") or ends it ("name.").
    static QString pathExtension(const QUrl& location);
    // Last path component with its extension (and that ".") removed.
    static QString lastPathComponentWithoutExtension(const QUrl& location);

    // --- file system ------------------------------------------------------------
    // True when something exists at the path (symbolic links are followed, so a
    // dangling link does not count).
    static bool fileExists(const QString& path);
    // Regular-file flag and size of what the location names (links followed), or
    // nothing with a description in *error when the file system cannot answer.
    static std::optional<FileResourceValues> resourceValues(const QUrl& location, QString* error = nullptr);

    // --- security-scoped access (bookkeeping) -----------------------------------
    // Answers whether access was started: true for file locations, false otherwise.
    bool startAccessingSecurityScopedResource(const QUrl& location);
    // Ends one started access of the location. A stop without a matching start is
    // ignored for the balance and counted in unbalancedStopCount().
    void stopAccessingSecurityScopedResource(const QUrl& location);
    int startedAccessCount() const;
    int stoppedAccessCount() const;
    // Accesses started and not yet stopped, over all locations.
    int openAccessCount() const;
    int openAccessCount(const QUrl& location) const;
    int unbalancedStopCount() const;

    // --- bookmarks --------------------------------------------------------------
    // Bookmark bytes for an existing file location, or nothing (not a file location,
    // nothing there).
    virtual std::optional<QByteArray> bookmarkData(const QUrl& location) const;
    // Resolves bookmark bytes without any user interaction. The bytes are untrusted
    // (they come back from a preference file): anything malformed yields nothing.
    // Order: whatever exists at the recorded path (stale unless it is the same
    // unchanged file); else, for records that carry size and time, an entry of
    // the recorded folder with the same device, inode, size and modification
    // time (stale); else nothing. Inode numbers are reused at once, so an inode
    // match alone never counts, and a record without size and time (the first
    // format) is never searched for.
    // Thread: any. It may read a whole folder (see bookmarkNeedsFolderSearch):
    // the main thread calls it only when that answers false.
    virtual std::optional<ResolvedFileBookmark> resolveBookmarkData(const QByteArray& data) const;
    // True when resolving the bytes would search the recorded folder: nothing is
    // at the recorded path and the record can be matched by size and time. A
    // stat of one path; fine on the main thread.
    virtual bool bookmarkNeedsFolderSearch(const QByteArray& data) const;

private:
    mutable QMutex m_mutex;
    QHash<QString, int> m_openByPath;
    int m_started = 0;
    int m_stopped = 0;
    int m_unbalancedStops = 0;
};
