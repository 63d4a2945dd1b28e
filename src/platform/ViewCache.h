#pragma once

#include "platform/CachedView.h"
#include "platform/ViewCacheKey.h"

#include <QString>
#include <optional>

// The on-disk cache of first views: one file per document path (the name is a
// digest of the path, ViewCacheKey::entryName), holding what the window showed
// when the document left it (ViewCacheEntry.h gives the bytes). Never needed
// for correctness: anything that fails reads as "not cached".
//
// Where and whose. The folder (default $XDG_CACHE_HOME/folvix-pdf) is created
// with mode 0700 (missing parents too) by the first store. It is used only
// while it is a directory owned by this user, with the owner's read, write and
// search bits set and no group or world write bit; otherwise the cache is off:
// every call does nothing and returns nullopt/false/0, and the folder and its
// contents are left untouched. The folder is checked on every call (it may
// change under us); entry files are created with mode 0600.
//
// Atomic. An entry is written to a temporary file in the same folder, flushed
// (fsync) and renamed over the entry, so a reader sees the old entry or the
// new one, never a torn one; two processes storing the same entry leave one of
// the two whole. Temporary files left by a crash are removed by a later store
// once they are ten minutes old.
//
// Bounded. After each store the entries are trimmed, least recently used first,
// until their sizes add up to at most `byteBound` (default 256 MiB). "Used" is
// the entry's modification time: a store writes it and a successful lookup
// sets it to now. No index file: the folder itself is the index, so a crash
// cannot leave it inconsistent. An entry larger than the bound or than
// ViewCacheEntry::kMaxEntryBytes (64 MiB) is not written.
//
// Bad entries. An entry that is not a regular file of ours, is larger than
// 64 MiB, fails to decode, or whose key differs in any field from the key
// asked for (path, size, mtime, inode, device, sample) is removed and the
// lookup returns nullopt.
//
// Threads: no state beyond the folder name and the bound, so an instance may
// be used from several threads at once, and several processes may share a
// folder. Every call does file I/O: worker threads only, never the UI thread.
class ViewCache {
public:
    static constexpr qint64 kDefaultByteBound = 256ll << 20;
    // Suffix of entry files; only files with it (and our temporary files) are
    // ever removed from the folder.
    static constexpr const char* kEntrySuffix = ".fvview";

    // $XDG_CACHE_HOME/folvix-pdf ($HOME/.cache/folvix-pdf when unset), read
    // when called.
    static QString defaultFolder();

    explicit ViewCache(QString folder, qint64 byteBound = kDefaultByteBound);

    QString folder() const { return m_folder; }
    qint64 byteBound() const { return m_byteBound; }

    // Whether the folder exists now and may be used (see above). Does not
    // create it.
    bool isUsable() const;

    // The view stored for exactly this key, read and decoded; nullopt when
    // there is none or it is bad (then it is removed). A hit marks the entry
    // as used now.
    std::optional<CachedView> lookup(const ViewCacheKey& key);
    // Writes the view as the entry of its key's path (replacing any older
    // entry of that path), then trims to the bound. False when the cache is
    // off, the view is outside CachedView's limits or too large, or a write
    // fails (the old entry, if any, is then unchanged).
    bool store(const CachedView& view);
    // Removes the entry of the document at `path`, if any.
    void remove(const QString& path);
    // Removes every entry (and temporary file of ours); other files in the
    // folder are kept.
    void clear();
    // Bytes of all entries now in the folder (by their sizes).
    qint64 totalBytes() const;

private:
    // A descriptor of the folder when it may be used, else -1; creates it
    // (0700) first when `create`.
    int openFolder(bool create) const;
    void trim(int folderFd, const QString& keep) const;

    QString m_folder;
    qint64 m_byteBound;
};
