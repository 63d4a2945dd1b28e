#pragma once

#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class NotificationCenter;
class PreferenceSuite;

// The one live holder of the user's shortcut configuration. Reads it from the
// preference suite on creation, repairs it, publishes it as an observable
// property, writes every accepted change back, and reloads whenever
// "ZAVKOManagedConfigurationDidRestore" is posted on the notification centre.
//
// Observers are told before every assignment (configurationWillChange) and
// after it (configurationChanged), also when the new value equals the old.
//
// Thread: main thread only. Ownership: shared by every facade of one
// application; the preference suite is shared with the viewer models; the
// notification centre is not owned and may die first (the subscription then ends).
class PDFViewerShortcutStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(PDFViewerShortcutConfiguration configuration READ configuration NOTIFY configurationChanged)
public:
    static QString restoreNotificationName() { return QStringLiteral("ZAVKOManagedConfigurationDidRestore"); }
    static QString backupKeySuffix() { return QStringLiteral(".beforeBuiltInProtectionV2"); }
    // Suffix of the key under which a stored document that could not be read
    // in full is kept, byte for byte, once (the same suffix the viewer uses
    // for the recent list and the reading positions).
    static QString unreadableBackupKeySuffix() { return QStringLiteral(".unreadable-backup"); }

    // Loads the stored configuration synchronously, then subscribes to the
    // restore notification. storageKey is "feature.{id}.shortcut-configuration-v1".
    PDFViewerShortcutStore(std::shared_ptr<PreferenceSuite> defaults, QString storageKey,
                           NotificationCenter& notifications, QObject* parent = nullptr);
    ~PDFViewerShortcutStore() override;

    const PDFViewerShortcutConfiguration& configuration() const { return m_configuration; }

    // Reads, repairs and publishes the stored configuration. A malformed
    // override (or deleted identifier) is dropped alone and the rest kept; a
    // document that cannot be read at all is removed. Either way the stored
    // bytes are first kept once under storageKey + ".unreadable-backup" (an
    // existing backup is never replaced). Data listing deleted commands is
    // backed up once, byte for byte, under storageKey +
    // ".beforeBuiltInProtectionV2". A document that is already clean is not
    // rewritten; a repaired one is.
    void reload();
    // Gives action the shortcut and persists it, or returns why not (nothing changes then).
    std::optional<PDFViewerShortcutValidationError> update(const PDFViewerShortcut& shortcut,
                                                           PDFViewerShortcutAction action);
    // update() with the action's default shortcut.
    std::optional<PDFViewerShortcutValidationError> reset(PDFViewerShortcutAction action);
    // Brings every deleted command back on its default and persists.
    void restoreAllDeleted();
    // Publishes the empty configuration and removes the stored document (the backup stays).
    void resetAll();
    // True when there are overrides or deleted commands.
    bool hasChanges() const { return !m_configuration.isEmpty(); }

signals:
    void configurationWillChange();
    void configurationChanged();

private:
    void publish(const PDFViewerShortcutConfiguration& configuration);
    void persist();
    // Copies bytes under storageKey + unreadableBackupKeySuffix() unless a
    // backup is already there.
    void preserveUnreadable(const QByteArray& bytes);

    PDFViewerShortcutConfiguration m_configuration;
    std::shared_ptr<PreferenceSuite> m_defaults;
    QString m_storageKey;
    QMetaObject::Connection m_configurationRestoreObserver;
};
