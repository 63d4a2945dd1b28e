#pragma once

#include <QString>
#include <QUrl>
#include <memory>

class WorkerThreads;

// The desktop's own list of recently used documents. Inject one instance into
// whatever reports successful opens; tests substitute a recording double.
// Thread: main thread. Failures are silent to the user; the result only tells
// callers (and tests) whether the list was written.
class RecentFilesRegistry {
public:
    virtual ~RecentFilesRegistry() = default;
    // Notes a successfully opened local file; non-file locations are ignored.
    virtual bool noteRecentDocument(const QUrl& location) = 0;
};

// The freedesktop list, $XDG_DATA_HOME/recently-used.xbel (default
// ~/.local/share/recently-used.xbel), edited through GLib's GBookmarkFile so the
// entries of every other application survive unchanged.
//
// Safety of the user's file: the edit runs under a lock file next to the list
// (other instances of this application wait briefly, then give up); a list that
// exists but does not parse is never rewritten; the new content replaces the
// file atomically (temporary file + rename), and a symbolic link is written
// through to its target instead of being replaced. An existing list keeps its
// mode; a list created here is private to the user (mode 0600).
//
// With a `background` thread (the engine's chores thread) each note is queued
// there and the call returns at once (true when queued): the lock wait, the
// parse and the fsync never run on the caller's thread, and notes are written
// in the order they were made (one thread, FIFO). The engine's shutdown lets
// queued notes finish. Without one, the note is written before the call returns.
class XbelRecentFilesRegistry final : public RecentFilesRegistry {
public:
    static constexpr int kDefaultLockTimeoutMs = 500;

    explicit XbelRecentFilesRegistry(QString filePath = defaultFilePath(),
                                     int lockTimeoutMs = kDefaultLockTimeoutMs,
                                     std::shared_ptr<WorkerThreads> background = nullptr);

    bool noteRecentDocument(const QUrl& location) override;
    // Writes the note now, on the calling thread; whether the list was written.
    bool writeNote(const QUrl& location) const;

    QString filePath() const { return m_filePath; }
    // $XDG_DATA_HOME/recently-used.xbel, or ~/.local/share/recently-used.xbel
    // when XDG_DATA_HOME is unset or not absolute; read when called.
    static QString defaultFilePath();

private:
    QString m_filePath;
    int m_lockTimeoutMs;
    std::shared_ptr<WorkerThreads> m_background;
};
