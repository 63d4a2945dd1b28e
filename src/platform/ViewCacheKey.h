#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// The identity of one document file's content, as the view cache keys a stored
// first view by it. A stored view may be shown only when every field matches:
// the path (standardized, as the viewer names documents), the size in bytes,
// the modification time in nanoseconds since the epoch, the inode and device
// numbers, and `sample`, a 20-byte BLAKE2b digest of three 64 KiB windows of
// the content (the start, the middle and the end; a file of at most 192 KiB is
// hashed whole). The sample catches a file rewritten in place with the same
// size whose time was put back; a change outside the three windows with size
// and time restored is not seen (the price of a lookup well under 1 ms on any
// file size).
//
// A plain value: copy it to any thread.
struct ViewCacheKey {
    // Bytes of each sampled window.
    static constexpr qint64 kWindowBytes = 64 * 1024;

    QString path;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    QByteArray sample;

    // Reads the identity of the file at `path` and samples its content. The
    // path is opened the way the viewer opens a document (symbolic links are
    // followed) and the identity is taken from the open descriptor, so the
    // identity and the sample always describe the same file even when the path
    // is replaced meanwhile. Reads the file: a worker thread, never the UI
    // thread. Nothing (nullopt) when the path cannot be opened for reading, is
    // not a regular file, or a read fails. `path` is kept as given.
    static std::optional<ViewCacheKey> forFile(const QString& path);

    // The file name of the cache entry for this key's document: a digest of
    // the path alone (32 hex digits + ".fvview"), so a document has one entry
    // whatever its content, and a new version replaces the old one.
    QString entryName() const;
    static QString entryNameForPath(const QString& path);

    bool operator==(const ViewCacheKey&) const = default;
};
