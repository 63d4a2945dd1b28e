/*
 * Turns signals from the file, its folder and a periodic poll into one notice per settled change
 * of the watched path. Every source ends in check(), which compares what is at the path with the
 * baseline; a difference starts the single-shot quiet timer. quietPeriodEnded() then makes a
 * version that held still the new baseline and emits changeSettled() or fileVanished(). watch()
 * must set a path first: while the path is empty, check() and quietPeriodEnded() return at once.
 */
#include "feature/viewer/PDFDocumentWatcher.h"

#include <QFileInfo>

PDFDocumentWatcher::PDFDocumentWatcher(std::function<bool()> shouldPoll, QObject* parent)
    : QObject(parent), m_shouldPoll(std::move(shouldPoll)) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietPeriodMs);
    connect(&m_quiet, &QTimer::timeout, this, &PDFDocumentWatcher::quietPeriodEnded);
    m_poll.setInterval(kPollIntervalMs);
    // Each tick asks shouldPoll again, and an empty function means the ticks never check.
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_shouldPoll && m_shouldPoll())
            check();
    });
    connect(&m_fileSystem, &QFileSystemWatcher::fileChanged, this, &PDFDocumentWatcher::check);
    connect(&m_fileSystem, &QFileSystemWatcher::directoryChanged, this, &PDFDocumentWatcher::check);
}

PDFDocumentWatcher::~PDFDocumentWatcher() = default;

void PDFDocumentWatcher::watch(const QString& path, const PdfFileStamp& shown) {
    stop();
    m_path = path;
    m_baseline = Version{true, shown};
    rearmWatches();
    m_poll.start();
}

void PDFDocumentWatcher::setShownVersion(const PdfFileStamp& shown) {
    if (m_path.isEmpty())
        return;
    m_baseline = Version{true, shown};
    // While a change is settling, the end of the quiet period compares against this new baseline,
    // so a reload that installed the pending version ends the change silently.
    if (!isSettling())
        check();
}

void PDFDocumentWatcher::stop() {
    m_quiet.stop();
    m_poll.stop();
    if (const QStringList watched = m_fileSystem.files() + m_fileSystem.directories(); !watched.isEmpty())
        m_fileSystem.removePaths(watched);
    m_path.clear();
    m_baseline = {};
    m_pending = {};
}

PDFDocumentWatcher::Version PDFDocumentWatcher::versionAtPath() const {
    Version version;
    version.present = PdfFile::somethingAtPath(m_path);
    if (version.present)
        version.stamp = PdfFile::stampAtPath(m_path);
    return version;
}

void PDFDocumentWatcher::rearmWatches() {
    // The file's own watch ends when the file is replaced or removed; the
    // folder's keeps telling about a new file at the path.
    const QString folder = QFileInfo(m_path).absolutePath();
    // This runs on every check, so once a replaced file is a regular file again its own watch is
    // added back. A path that is missing or not a file gets only the folder watch.
    if (!m_fileSystem.directories().contains(folder) && QFileInfo(folder).isDir())
        m_fileSystem.addPath(folder);
    if (!m_fileSystem.files().contains(m_path) && QFileInfo(m_path).isFile())
        m_fileSystem.addPath(m_path);
}

void PDFDocumentWatcher::check() {
    if (m_path.isEmpty())
        return;
    rearmWatches();
    const Version now = versionAtPath();
    if (isSettling()) {
        if (now != m_pending) {
            m_pending = now;
            m_quiet.start(); // still moving: the quiet period starts again
        }
        return;
    }
    if (now == m_baseline)
        return; // another file of the folder changed, or nothing did
    m_pending = now;
    m_quiet.start();
    emit changeNoticed();
}

void PDFDocumentWatcher::quietPeriodEnded() {
    if (m_path.isEmpty())
        return;
    rearmWatches();
    const Version now = versionAtPath();
    if (now != m_pending) {
        m_pending = now;
        m_quiet.start();
        return;
    }
    if (now == m_baseline)
        return; // back to the version shown
    m_baseline = now;
    if (now.present)
        emit changeSettled();
    else
        emit fileVanished();
}
