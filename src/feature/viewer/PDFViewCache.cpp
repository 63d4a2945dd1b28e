/*
 * Keeps a per-view cache on disk behind an on/off preference. Every store operation is posted to
 * the engine's chores thread and runs on a shared Store that builds its ViewCache only on first
 * use. A lookup either takes over a launch-time lookup made earlier for the same path or runs on
 * the chores thread. In both cases the answer reaches `done` only while `context` still exists,
 * and with no view when the cache was off at call time.
 */
#include "feature/viewer/PDFViewCache.h"

#include "platform/LaunchTrace.h"
#include "platform/PreferenceSuite.h"
#include "platform/ViewCache.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfEngine.h"

#include <QElapsedTimer>
#include <QPointer>

// The store, made on the chores thread at its first use (ViewCache touches
// only worker threads).
struct PDFViewCache::Store {
    QString folder;
    // Created on the chores thread by get(), never on the main thread.
    std::unique_ptr<ViewCache> cache;
    ViewCache& get() {
        if (!cache)
            cache = std::make_unique<ViewCache>(folder);
        return *cache;
    }
};

PDFViewCache::PDFViewCache(std::shared_ptr<PreferenceSuite> defaults, QString enabledKey, const PdfEngine& engine,
                           QString folder, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_enabledKey(std::move(enabledKey)), m_engine(engine),
      m_folder(std::move(folder)), m_store(std::make_shared<Store>()) {
    m_store->folder = m_folder;
    if (m_defaults) {
        // Anything but a stored false leaves it on.
        if (const std::optional<QByteArray> stored = m_defaults->data(m_enabledKey))
            m_enabled = stored->trimmed() != "false";
    }
}

PDFViewCache::~PDFViewCache() {
    // The lookup thread must not report to this object once it is gone.
    if (m_launchLookup)
        m_launchLookup->cancelWhenReady();
    if (m_awaitedLaunchLookup)
        m_awaitedLaunchLookup->cancelWhenReady();
}

// Only a real change is written and signalled; turning the cache off also queues a clear of
// everything stored.
void PDFViewCache::setEnabled(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (m_defaults)
        m_defaults->setData(m_enabledKey, on ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
    if (!on)
        clear();
    emit enabledChanged();
}

// A newer launch lookup replaces the old one, which is cancelled so it never reports to this
// object.
void PDFViewCache::adoptLaunchLookup(std::shared_ptr<ViewCacheLaunchLookup> lookup) {
    if (m_launchLookup)
        m_launchLookup->cancelWhenReady();
    m_launchLookup = std::move(lookup);
}

void PDFViewCache::submit(std::function<void(Store&)> work) {
    // The job holds the Store through a shared pointer, so it can still run after this object is
    // destroyed.
    const std::shared_ptr<Store> store = m_store;
    m_engine.chores().submit([store, work = std::move(work)] { work(*store); });
}

void PDFViewCache::lookup(const QString& path, QObject* context,
                          std::function<void(ViewCacheLookupResult)> done) {
    // Read at call time: switching the cache off later does not affect a lookup already made.
    const bool enabled = m_enabled;
    // The launch lookup is used once, and only for the path it was started for; a lookup of
    // another path leaves it waiting.
    if (m_launchLookup && m_launchLookup->path() == path) {
        const std::shared_ptr<ViewCacheLaunchLookup> launch = std::move(m_launchLookup);
        m_launchLookup.reset();
        auto deliver = [enabled, done](ViewCacheLookupResult result) {
            if (!enabled)
                result.view.reset();
            done(std::move(result));
        };
        // Already finished: `done` runs synchronously, before lookup() returns.
        if (std::optional<ViewCacheLookupResult> ready = launch->take()) {
            deliver(std::move(*ready));
            return;
        }
        QPointer<QObject> guard(context);
        // Held here so the destructor can cancel it while it is still pending.
        m_awaitedLaunchLookup = launch;
        launch->whenReady(this, [this, guard, deliver] {
            const std::shared_ptr<ViewCacheLaunchLookup> reported = std::move(m_awaitedLaunchLookup);
            m_awaitedLaunchLookup.reset();
            // Nothing is delivered once `context` is gone or the wait was dropped.
            if (!guard || !reported)
                return;
            if (std::optional<ViewCacheLookupResult> ready = reported->take())
                deliver(std::move(*ready));
        });
        return;
    }
    QPointer<QObject> guard(context);
    const std::shared_ptr<WorkerThreads> chores = m_engine.choresShared();
    // Only a weak pointer goes into the job, so the job does not keep the chores thread alive; if
    // that thread is gone, the result is dropped.
    const std::weak_ptr<WorkerThreads> weakChores = chores;
    submit([path, enabled, guard, done, weakChores](Store& store) {
        QElapsedTimer timer;
        timer.start();
        ViewCacheLookupResult result;
        result.key = ViewCacheKey::forFile(path);
        // A file without a key, or a disabled cache, gives a result with no view.
        if (result.key && enabled)
            result.view = store.get().lookup(*result.key);
        LaunchTrace::mark("view-cache-lookup", QStringLiteral("found %1 ms %2")
                                                    .arg(result.view.has_value())
                                                    .arg(timer.nsecsElapsed() / 1e6, 0, 'f', 2));
        if (const std::shared_ptr<WorkerThreads> thread = weakChores.lock())
            thread->deliver([guard, done, result = std::move(result)]() mutable {
                // The guard is checked again on delivery, since `context` may have died while the
                // job ran.
                if (guard)
                    done(std::move(result));
            });
    });
}

void PDFViewCache::store(CachedView view) {
    // While disabled, nothing is written; remove() and clear() are still queued.
    if (!m_enabled)
        return;
    submit([view = std::move(view)](Store& store) {
        QElapsedTimer timer;
        timer.start();
        const bool stored = store.get().store(view);
        LaunchTrace::mark("view-cache-store",
                          QStringLiteral("stored %1 ms %2").arg(stored).arg(timer.nsecsElapsed() / 1e6, 0, 'f', 2));
    });
}

void PDFViewCache::remove(const QString& path) {
    submit([path](Store& store) { store.get().remove(path); });
}

void PDFViewCache::clear() {
    submit([](Store& store) { store.get().clear(); });
}
