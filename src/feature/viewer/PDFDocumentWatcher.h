#pragma once

#include "platform/pdf/PdfFile.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

// Notices that the file at the path of the shown document has become another
// version, and says so once it has stopped changing.
//
// Sources: the file itself (a write in place), its folder (a save to a
// temporary name renamed over it, a delete, a re-create) and, because inotify
// misses writes on network shares, a poll every pollInterval while
// `shouldPoll()` answers true (the window is active).
//
// What counts as a version: what is at the path (followed through symbolic
// links): nothing, something that cannot be read (a symbolic link loop), or a
// file or folder with its size, modification time, device and inode. The
// version shown is the baseline; any other version starts a quiet period,
// which starts again whenever the version moves, so a burst of writes ends in
// one notice. When the version held still for the whole quiet period it
// becomes the baseline (so the same version is never announced twice: a
// version that cannot be shown is tried again only after the next change) and
// is announced: changeSettled(), or fileVanished() when nothing is there.
//
// Thread: main thread. Each check stats the path (one system call, like the
// existence check of opening).
class PDFDocumentWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietPeriodMs = 500;
    static constexpr int kPollIntervalMs = 2000;

    explicit PDFDocumentWatcher(std::function<bool()> shouldPoll, QObject* parent = nullptr);
    ~PDFDocumentWatcher() override;

    // Watches `path`, whose shown version is `shown`; forgets any change in progress.
    void watch(const QString& path, const PdfFileStamp& shown);
    // A new version of the watched file is shown (a reload installed it). A
    // change in progress keeps settling; otherwise the path is looked at once
    // more, so a change made while the new version loaded is not missed.
    void setShownVersion(const PdfFileStamp& shown);
    // Stops watching (no document).
    void stop();

    QString path() const { return m_path; }
    bool isWatching() const { return !m_path.isEmpty(); }
    // A change waits for its quiet period.
    bool isSettling() const { return m_quiet.isActive(); }

    // Looks at the path now (what every source calls).
    void check();

signals:
    // A version other than the shown one appeared (the start of a quiet period).
    void changeNoticed();
    // Another version of the file has held still for the quiet period.
    void changeSettled();
    // Nothing has been at the path for the quiet period.
    void fileVanished();

private:
    struct Version {
        bool present = false;               // anything at the path, even a broken link
        std::optional<PdfFileStamp> stamp; // when it can be read
        friend bool operator==(const Version&, const Version&) = default;
    };

    Version versionAtPath() const;
    void quietPeriodEnded();
    void rearmWatches();

    std::function<bool()> m_shouldPoll;
    QString m_path;
    Version m_baseline;
    Version m_pending;
    QFileSystemWatcher m_fileSystem;
    QTimer m_quiet;
    QTimer m_poll;
};
