#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QSettings;

// A user-preferences store opened by suite name: one INI file per suite at
// $XDG_CONFIG_HOME/<suite>.conf (QSettings, IniFormat). Values are opaque bytes
// (the feature stores UTF-8 JSON). Every write is followed by sync(), which gives
// cross-process locking and an atomic replacement of the file.
//
// Thread: main thread only (setDataSoon's writes run on the store's own writer
// thread, which is internal). Ownership: shared by everything that uses the
// suite (a model and a shortcut store of one facade hold the same instance).
// Failures are silent: an unreadable file reads as "no values"; a failed write
// leaves the previous file in place.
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

    // Latest bytes under key, re-reading the file if another process changed it.
    std::optional<QByteArray> data(const QString& key) const;
    void setData(const QString& key, const QByteArray& value);
    // Stores like setData(), but the file is written and synced moments later
    // by the store's writer thread instead of on the calling thread: for values
    // written on a hot path (the reading position at every page change), where
    // writing and flushing the file each time would stall the main thread.
    // data() of this store returns the value at once; the file and other stores
    // see it once written. Writes are applied in order; setData(), remove(),
    // sync() and the destructor first wait for every pending one.
    void setDataSoon(const QString& key, const QByteArray& value);
    void remove(const QString& key);
    // Flushes pending writes and picks up changes made by other processes.
    void sync();

    // Path of the suite's file: $XDG_CONFIG_HOME (or ~/.config)/<suite>.conf
    static QString filePathForSuite(const QString& suiteName);

private:
    struct Writer;
    void waitForPendingWrites() const;
    // After the writer replaced the file, a fresh QSettings reads it again
    // (QSettings notices changes by size and time, which two quick writes of
    // same-sized values may share).
    void reloadAfterBackgroundWrites() const;

    QString m_suiteName;
    QString m_filePath;
    mutable std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Writer> m_writer; // created by the first setDataSoon()
    mutable quint64 m_seenWriterBatches = 0;
};
