#pragma once

#include "platform/CachedView.h"
#include "platform/ViewCacheLaunchLookup.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class PdfEngine;
class PreferenceSuite;

// The application's cache of what each window showed of a document (its
// first view on the next open), and the user's choice whether to use it
// ("打开时先显示上次的画面", on by default, a JSON true/false under
// enabledKey in the feature's preference suite).
//
// Every reading and writing of the cache runs on the engine's chores thread
// (one thread: the operations run in the order they were asked for); results
// come back to the main thread and are dropped when their context is gone.
// A write left in the queue at quit is done within the engine's shutdown
// bound or not at all: it is only a cache.
//
// Thread: main thread. Shared by every window of the application (one per
// process); the engine must outlive it.
class PDFViewCache : public QObject {
    Q_OBJECT
public:
    PDFViewCache(std::shared_ptr<PreferenceSuite> defaults, QString enabledKey, const PdfEngine& engine,
                 QString folder, QObject* parent = nullptr);
    ~PDFViewCache() override;

    QString folder() const { return m_folder; }
    QString enabledKey() const { return m_enabledKey; }
    bool isEnabled() const { return m_enabled; }
    // Stores the choice; turning it off also empties the cache.
    void setEnabled(bool on);

    // The lookup of the file a launch opens, started before the windows; the
    // first lookup() of its path takes its result.
    void adoptLaunchLookup(std::shared_ptr<ViewCacheLaunchLookup> lookup);

    // The key of the file at `path` and its cached view (none while the cache
    // is off): `done` runs on the main thread while `context` lives, at once
    // when the launch lookup has it already, else on a later turn.
    void lookup(const QString& path, QObject* context, std::function<void(ViewCacheLookupResult)> done);
    // Writes `view` (replacing the file's entry); nothing while the cache is off.
    void store(CachedView view);
    // Removes the entry of the file at `path`.
    void remove(const QString& path);
    // Removes every entry.
    void clear();

signals:
    void enabledChanged();

private:
    struct Store;
    void submit(std::function<void(Store&)> work);

    std::shared_ptr<PreferenceSuite> m_defaults;
    QString m_enabledKey;
    const PdfEngine& m_engine;
    QString m_folder;
    bool m_enabled = true;
    std::shared_ptr<Store> m_store; // touched on the chores thread only
    std::shared_ptr<ViewCacheLaunchLookup> m_launchLookup;
    // The launch lookup an open waits for (its report comes to this object).
    std::shared_ptr<ViewCacheLaunchLookup> m_awaitedLaunchLookup;
};
