#pragma once

#include "platform/CachedView.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// What the view cache knows of one file: its key (when it could be read) and
// the cached view stored under that key (when there is one).
struct ViewCacheLookupResult {
    std::optional<ViewCacheKey> key;
    std::optional<CachedView> view;
};

// The cache lookup of the file a launch opens, started before the toolkit
// (the command line is known before any window): ViewCacheKey::forFile and
// ViewCache::lookup on a thread of its own, so the window's first paint can
// show the picture.
//
// Thread: start() on the main thread, before or after the application object
// exists; the lookup runs on a detached thread that shares this object (so
// neither waits for the other); take() and whenReady() on the main thread.
class ViewCacheLaunchLookup {
public:
    // The lookup thread's nice value (it yields to the application's threads).
    static constexpr int kNiceness = 10;
    static std::shared_ptr<ViewCacheLaunchLookup> start(const QString& path, const QString& folder);

    QString path() const { return m_path; }
    // The lookup has ended (its result may have been taken).
    bool isDone() const {
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    // The result once the lookup ended, else nothing (and nothing is taken).
    // A result is taken once.
    std::optional<ViewCacheLookupResult> take();
    // Calls `ready` on `context`'s thread (queued) once the lookup ends, or at
    // once (queued too) when it has. `context` must outlive the call of
    // cancelWhenReady() that it makes in its destructor.
    void whenReady(QObject* context, std::function<void()> ready);
    void cancelWhenReady();
    // Nobody will take the result (the launch handed its files to a running
    // instance): the entry is not read and decoded if that has not begun,
    // so the process can end without the thread in the middle of Qt's
    // image code.
    void abandon() { m_abandoned.store(true); }

private:
    explicit ViewCacheLaunchLookup(QString path) : m_path(std::move(path)) {}
    void finish(ViewCacheLookupResult result);

    const QString m_path;
    std::atomic_bool m_abandoned{false};
    mutable std::mutex m_mutex;
    bool m_done = false;
    bool m_taken = false;
    ViewCacheLookupResult m_result;
    QObject* m_context = nullptr;
    std::function<void()> m_ready;
};
