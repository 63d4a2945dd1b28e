#include "platform/ViewCacheLaunchLookup.h"

#include "platform/LaunchTrace.h"
#include "platform/ViewCache.h"

#include <QElapsedTimer>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

std::shared_ptr<ViewCacheLaunchLookup> ViewCacheLaunchLookup::start(const QString& path, const QString& folder) {
    std::shared_ptr<ViewCacheLaunchLookup> lookup(new ViewCacheLaunchLookup(path));
    std::thread([lookup, folder] {
        // Below the threads that build the window and draw the document: on
        // two cores a picture's decode must not hold back a document that
        // shows quickly without it (a picture that comes late still stands
        // in under the tiles not yet drawn, or is not needed).
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNiceness);
        QElapsedTimer timer;
        timer.start();
        ViewCacheLookupResult result;
        result.key = ViewCacheKey::forFile(lookup->m_path);
        if (result.key && !lookup->m_abandoned.load())
            result.view = ViewCache(folder).lookup(*result.key);
        LaunchTrace::mark("view-cache-lookup", QStringLiteral("found %1 ms %2")
                                                    .arg(result.view.has_value())
                                                    .arg(timer.nsecsElapsed() / 1e6, 0, 'f', 2));
        lookup->finish(std::move(result));
    }).detach();
    return lookup;
}

void ViewCacheLaunchLookup::finish(ViewCacheLookupResult result) {
    std::lock_guard lock(m_mutex);
    m_result = std::move(result);
    m_done = true;
    if (m_context && m_ready)
        QMetaObject::invokeMethod(m_context, std::move(m_ready), Qt::QueuedConnection);
    m_context = nullptr;
    m_ready = {};
}

std::optional<ViewCacheLookupResult> ViewCacheLaunchLookup::take() {
    std::lock_guard lock(m_mutex);
    if (!m_done || m_taken)
        return std::nullopt;
    m_taken = true;
    return std::move(m_result);
}

void ViewCacheLaunchLookup::whenReady(QObject* context, std::function<void()> ready) {
    std::lock_guard lock(m_mutex);
    if (m_done) {
        QMetaObject::invokeMethod(context, std::move(ready), Qt::QueuedConnection);
        return;
    }
    m_context = context;
    m_ready = std::move(ready);
}

void ViewCacheLaunchLookup::cancelWhenReady() {
    std::lock_guard lock(m_mutex);
    m_context = nullptr;
    m_ready = {};
}
