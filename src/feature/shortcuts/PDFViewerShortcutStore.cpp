/*
 * Holds the live shortcut configuration and mirrors it into the preference suite. reload() reads,
 * repairs and backs up the stored bytes, while update, reset, restoreAllDeleted and resetAll each
 * derive a new configuration, publish it, and then write or remove the stored document. Every
 * assignment goes through publish(), which wraps it in the will-change and changed signals. A
 * posted restore notification runs reload() again.
 */
#include "feature/shortcuts/PDFViewerShortcutStore.h"

#include "platform/NotificationCenter.h"
#include "platform/PreferenceSuite.h"

PDFViewerShortcutStore::PDFViewerShortcutStore(std::shared_ptr<PreferenceSuite> defaults, QString storageKey,
                                               NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_storageKey(std::move(storageKey)) {
    // The configuration is loaded and published before the constructor returns.
    reload();
    // The connection's context is this store, so it ends when the store is
    // destroyed; a post from another thread is queued to the main thread.
    m_configurationRestoreObserver =
        connect(&notifications, &NotificationCenter::notificationPosted, this, [this](const QString& name) {
            if (name == restoreNotificationName())
                reload();
        });
}

PDFViewerShortcutStore::~PDFViewerShortcutStore() {
    disconnect(m_configurationRestoreObserver);
}

void PDFViewerShortcutStore::publish(const PDFViewerShortcutConfiguration& configuration) {
    emit configurationWillChange();
    m_configuration = configuration;
    emit configurationChanged();
}

void PDFViewerShortcutStore::reload() {
    const std::optional<QByteArray> stored = m_defaults->data(m_storageKey);
    // With no stored document the empty, default configuration is published and nothing is
    // written.
    if (!stored) {
        publish(PDFViewerShortcutConfiguration());
        return;
    }
    int dropped = 0;
    const auto decoded = PDFViewerShortcutConfiguration::fromJsonData(*stored, &dropped);
    if (!decoded) {
        // Nothing of it can be used; its bytes are kept once before it goes.
        preserveUnreadable(*stored);
        publish(PDFViewerShortcutConfiguration());
        // Removed after publishing; preserveUnreadable has already kept the bytes under the backup
        // key.
        m_defaults->remove(m_storageKey);
        return;
    }
    if (dropped > 0)
        preserveUnreadable(*stored);
    if (!decoded->deletedActionIDs.isEmpty()) {
        const QString backupKey = m_storageKey + backupKeySuffix();
        // Written only if missing, so the first stored document seen with deleted commands is the
        // one kept.
        if (!m_defaults->data(backupKey))
            m_defaults->setData(backupKey, *stored);
    }
    const PDFViewerShortcutConfiguration clean = decoded->sanitized();
    publish(clean);
    // A document that lost entries while being read is written back too, so
    // the bad entries are not met (and counted) again.
    if (clean == *decoded && dropped == 0)
        return;
    // An empty clean configuration equals the defaults, so the key is removed instead of an empty
    // document being stored.
    if (clean.isEmpty())
        m_defaults->remove(m_storageKey);
    else
        m_defaults->setData(m_storageKey, clean.toJsonData());
}

void PDFViewerShortcutStore::preserveUnreadable(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return; // nothing to keep
    const QString backupKey = m_storageKey + unreadableBackupKeySuffix();
    if (!m_defaults->data(backupKey))
        m_defaults->setData(backupKey, bytes);
}

std::optional<PDFViewerShortcutValidationError>
PDFViewerShortcutStore::update(const PDFViewerShortcut& shortcut, PDFViewerShortcutAction action) {
    // setting() yields either the new configuration or a validation error; on error nothing is
    // published or persisted.
    PDFViewerShortcutSettingResult result = m_configuration.setting(shortcut, action);
    if (const auto* error = std::get_if<PDFViewerShortcutValidationError>(&result))
        return *error;
    publish(std::get<PDFViewerShortcutConfiguration>(result));
    persist();
    return std::nullopt;
}

std::optional<PDFViewerShortcutValidationError>
PDFViewerShortcutStore::reset(PDFViewerShortcutAction action) {
    return update(PDFViewerShortcutPolicy::shortcut(action).shortcut, action);
}

void PDFViewerShortcutStore::restoreAllDeleted() {
    publish(m_configuration.restoringAllDeleted());
    persist();
}

void PDFViewerShortcutStore::resetAll() {
    publish(PDFViewerShortcutConfiguration());
    // Removes the key directly: the configuration just published is empty, and persist() would
    // also remove it in that case.
    m_defaults->remove(m_storageKey);
}

void PDFViewerShortcutStore::persist() {
    if (m_configuration.isEmpty())
        m_defaults->remove(m_storageKey);
    else
        m_defaults->setData(m_storageKey, m_configuration.toJsonData());
}
