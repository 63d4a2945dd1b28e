#include "feature/shortcuts/PDFViewerShortcutStore.h"

#include "platform/NotificationCenter.h"
#include "platform/PreferenceSuite.h"

PDFViewerShortcutStore::PDFViewerShortcutStore(std::shared_ptr<PreferenceSuite> defaults, QString storageKey,
                                               NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_storageKey(std::move(storageKey)) {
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
    if (!stored) {
        publish(PDFViewerShortcutConfiguration());
        return;
    }
    const auto decoded = PDFViewerShortcutConfiguration::fromJsonData(*stored);
    if (!decoded) {
        publish(PDFViewerShortcutConfiguration());
        m_defaults->remove(m_storageKey);
        return;
    }
    if (!decoded->deletedActionIDs.isEmpty()) {
        const QString backupKey = m_storageKey + backupKeySuffix();
        if (!m_defaults->data(backupKey))
            m_defaults->setData(backupKey, *stored);
    }
    const PDFViewerShortcutConfiguration clean = decoded->sanitized();
    publish(clean);
    if (clean == *decoded)
        return;
    if (clean.isEmpty())
        m_defaults->remove(m_storageKey);
    else
        m_defaults->setData(m_storageKey, clean.toJsonData());
}

std::optional<PDFViewerShortcutValidationError>
PDFViewerShortcutStore::update(const PDFViewerShortcut& shortcut, PDFViewerShortcutAction action) {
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
    m_defaults->remove(m_storageKey);
}

void PDFViewerShortcutStore::persist() {
    if (m_configuration.isEmpty())
        m_defaults->remove(m_storageKey);
    else
        m_defaults->setData(m_storageKey, m_configuration.toJsonData());
}
