#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QFileSystemWatcher;
class QTimer;

// Tells the users of one preference suite that stored values may have
// changed, so that what they show can follow the store: a value written
// through the suite (by any window of this process) is announced by key; a
// version of the suite's file written by someone else (another process using
// the same preferences) is announced as fileChanged(), after which any key
// may read differently. The suite's own writes are not announced as file
// changes (their keys were announced already).
//
// The file is watched through its folder (QSettings replaces the file
// atomically, so a watch on the file itself would end with the first write).
// Whether a change is foreign is asked of the suite, which knows the versions
// it wrote; while one of its writes is under way the question waits for it.
//
// Thread: main thread; signals are delivered in a later turn of the event
// loop, never from inside the write that caused them, and coalesced (one
// valueWritten per key and one fileChanged per turn). Ownership: owned by its
// PreferenceSuite (PreferenceSuite::changes()).
class PreferenceSuiteChanges : public QObject {
    Q_OBJECT
public:
    // `takeForeignChange`: none while the suite is writing; else whether the
    // file holds an unannounced foreign version (then counted as announced).
    PreferenceSuiteChanges(QString filePath, std::function<std::optional<bool>()> takeForeignChange,
                           QObject* parent = nullptr);
    ~PreferenceSuiteChanges() override;

    // Called by the suite on the main thread after it queued a change of `key`.
    void noteWritten(const QString& key);

signals:
    void valueWritten(const QString& key);
    void fileChanged();

private:
    void watch();
    void checkFile();
    void queueDelivery();
    void deliver();

    QString m_filePath;
    std::function<std::optional<bool>()> m_takeForeignChange;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_recheck = nullptr; // while the suite is writing
    QSet<QString> m_writtenKeys;
    bool m_fileChanged = false;
    bool m_deliveryQueued = false;
};
