/*
 * Turns changes of the suite's folder, and writes the suite reports, into coalesced signals. A
 * folder event runs checkFile(), which asks the suite whether the file holds a foreign version,
 * and asks again on a short timer while the suite is still writing. Written keys and the foreign
 * flag collect until deliver() emits them in a later event-loop turn.
 */
#include "platform/PreferenceSuiteChanges.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QTimer>

namespace {
// How soon the file is looked at again while the suite's writer is busy.
constexpr int kRecheckMs = 20;
} // namespace

PreferenceSuiteChanges::PreferenceSuiteChanges(QString filePath,
                                               std::function<std::optional<bool>()> takeForeignChange,
                                               QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_takeForeignChange(std::move(takeForeignChange)) {
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &PreferenceSuiteChanges::checkFile);
    m_recheck = new QTimer(this);
    m_recheck->setSingleShot(true);
    m_recheck->setInterval(kRecheckMs);
    connect(m_recheck, &QTimer::timeout, this, &PreferenceSuiteChanges::checkFile);
    watch();
}

PreferenceSuiteChanges::~PreferenceSuiteChanges() = default;

void PreferenceSuiteChanges::watch() {
    // The folder may appear only with the first write (ours or another's).
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // Checking the list first keeps repeated calls from adding the folder twice. A folder that
    // does not exist yet is skipped and tried again on the next call.
    if (!m_watcher->directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
}

void PreferenceSuiteChanges::noteWritten(const QString& key) {
    m_writtenKeys.insert(key);
    watch();
    queueDelivery();
}

void PreferenceSuiteChanges::checkFile() {
    watch();
    const std::optional<bool> foreign = m_takeForeignChange();
    if (!foreign) {
        // Restarting the single-shot timer asks again after kRecheckMs, until the writer is done.
        m_recheck->start();
        return;
    }
    if (!*foreign)
        return; // ours, or another file of the folder
    m_fileChanged = true;
    queueDelivery();
}

void PreferenceSuiteChanges::queueDelivery() {
    if (m_deliveryQueued)
        return;
    // The flag is set before queuing, so further notes in the same turn join this delivery instead
    // of queuing another.
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(this, &PreferenceSuiteChanges::deliver, Qt::QueuedConnection);
}

void PreferenceSuiteChanges::deliver() {
    m_deliveryQueued = false;
    // Both are cleared before anything is emitted, so a slot that writes again starts a fresh
    // delivery rather than being dropped.
    const QSet<QString> keys = std::exchange(m_writtenKeys, {});
    const bool changedOnDisk = std::exchange(m_fileChanged, false);
    for (const QString& key : keys)
        emit valueWritten(key);
    if (changedOnDisk)
        emit fileChanged();
}
