#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class PreferenceSuiteChanges;

// A user-preferences store opened by suite name: one INI file per suite at
// $XDG_CONFIG_HOME/<suite>.conf (QSettings, IniFormat). Values are opaque bytes
// (the feature stores UTF-8 JSON).
//
// Writes never touch the file on the calling thread: setData() and remove()
// queue the change and return; the store's own writer thread applies queued
// changes in order, a batch at a time, each batch with one QSettings sync
// (which takes QSettings' lock file and replaces the file atomically, so the
// file always holds a prefix of the changes made, never a partial batch).
// Reads see every change at once: data() answers from the queued changes
// first, then from an in-memory copy of the file that is read again only when
// the file changed on disk (another process wrote it); reading costs one stat
// of the file otherwise.
//
// One store per suite per process: every reader window of an application
// shares the instance its host opened (two instances over one file behave like
// two processes: each sees the other's writes once written).
//
// Thread: data(), setData(), remove() and sync() on one thread (the main
// thread); the writer thread is internal. Ownership: shared by everything that
// uses the suite. The destructor writes everything still queued before it
// returns. Failures are silent: a file that cannot be read reads as "no
// values"; a failed write leaves the previous file in place.
//
// A file with a format error (a section header without "]", a line QSettings
// cannot place) reads as every value that could be read around the fault.
// Before the first write replaces such a file, its bytes are kept beside it,
// once per broken version, at unreadableBackupPath() (mode 0600), so what
// could not be read is never lost with the rewrite.
class PreferenceSuite {
public:
    // Opens (never creates eagerly) the suite's file under the user's config folder.
    static std::shared_ptr<PreferenceSuite> open(const QString& suiteName);
    // Opens a store backed by an explicit file; used by tests and by open().
    PreferenceSuite(const QString& suiteName, const QString& filePath);
    ~PreferenceSuite();
    PreferenceSuite(const PreferenceSuite&) = delete;
    PreferenceSuite& operator=(const PreferenceSuite&) = delete;

    QString suiteName() const { return m_suiteName; }
    QString filePath() const { return m_filePath; }

    // Latest bytes under key: a queued change, else the file's value (read
    // again first if another process changed the file).
    std::optional<QByteArray> data(const QString& key) const;
    // Queues the value; the writer thread writes and syncs the file.
    void setData(const QString& key, const QByteArray& value);
    // The same as setData(); kept for callers on hot paths that say so.
    void setDataSoon(const QString& key, const QByteArray& value) { setData(key, value); }
    // Queues the removal of key.
    void remove(const QString& key);
    // Blocks until every queued change is in the file, then reads the file
    // again. For tests and for hosts that hand the file to someone else; never
    // needed for reading one's own writes.
    void sync();
    // At quit, before the engine shuts down: waits until every queued change
    // is in the file, at the latest until `deadline`. True when they all are.
    // When the writer is still busy then (another process holds the file's
    // lock, a hung file system), it is left running and the destructor does
    // not wait for it: the process ends without what it had not written.
    bool finishWrites(std::chrono::steady_clock::time_point deadline);

    // Announces writes through this suite and changes of its file by others
    // (PreferenceSuiteChanges.h). Made on first use, on the main thread (it
    // needs the thread's event loop); lives as long as the suite.
    PreferenceSuiteChanges& changes() const;

    // How many times the store has read the file (not counting the writer's
    // own writes): a diagnostic for tests and the benchmark.
    quint64 fileReadCount() const;

    // Path of the suite's file: $XDG_CONFIG_HOME (or ~/.config)/<suite>.conf
    static QString filePathForSuite(const QString& suiteName);

    // Where unparsable versions of the file are kept: "<file>.unreadable-backup"
    // for the first (number 1), then "<file>.unreadable-backup-2" … up to
    // kUnreadableBackups; the last is reused once all are taken.
    static constexpr int kUnreadableBackups = 5;
    static QString unreadableBackupPath(const QString& filePath, int number = 1);

private:
    struct Shared;
    // Reads the file into the in-memory copy when its signature changed.
    void refreshIfChangedOnDisk() const;
    // For PreferenceSuiteChanges: none while a write of ours is under way;
    // else whether the file holds a version someone else wrote that was not
    // announced yet (it counts as announced from now on).
    std::optional<bool> takeForeignChange() const;

    QString m_suiteName;
    QString m_filePath;
    std::unique_ptr<Shared> m_shared;
    bool m_writerAbandoned = false; // finishWrites() gave up: never join it
    mutable std::unique_ptr<PreferenceSuiteChanges> m_changes;
};
