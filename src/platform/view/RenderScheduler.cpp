#include "platform/view/RenderScheduler.h"

#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/view/DisplayListCache.h"

#include <QPointer>
#include <algorithm>
#include <list>
#include <mutex>
#include <vector>

namespace {

struct Job {
    RenderScheduler::Client client;
    RenderRequest request;
    std::shared_ptr<PdfCookie> cookie;
    quint64 generation = 0;
};

} // namespace

struct RenderScheduler::Result {
    RenderScheduler::Client client;
    TileKey key;
    std::shared_ptr<PdfCookie> cookie;
    quint64 generation = 0;
    QImage image;
    bool failed = false;
};

// State shared between the scheduler (main thread) and the render threads.
// Outlives the scheduler while its tasks are queued or run: the last task to
// let go frees it (and with it the display lists) on a render thread.
// `receiver` is cleared (under the mutex) before the scheduler goes away, so
// no task posts to a dead object.
struct RenderShared {
    std::mutex mutex;
    std::vector<Job> pending;          // sorted by priority, soonest first
    std::list<std::shared_ptr<PdfCookie>> running;
    int queuedTasks = 0;               // submitted, not yet started
    RenderScheduler* receiver = nullptr;
    DisplayListCache lists;

    // One task: the most urgent job at the time it starts. One job per task
    // lets the engine's threads take turns between the views that share them.
    static void runOne(const std::shared_ptr<RenderShared>& self, WorkerThreads* workers) {
        Job job;
        std::list<std::shared_ptr<PdfCookie>>::iterator mark;
        {
            std::lock_guard lock(self->mutex);
            --self->queuedTasks;
            if (self->pending.empty() || !self->receiver)
                return;
            job = std::move(self->pending.front());
            self->pending.erase(self->pending.begin());
            mark = self->running.insert(self->running.end(), job.cookie);
        }
        RenderScheduler::Result result = run(*self, job, workers);
        {
            std::lock_guard lock(self->mutex);
            self->running.erase(mark);
        }
        self->post(std::move(result));
    }

    static RenderScheduler::Result run(RenderShared& shared, const Job& job, WorkerThreads* workers) {
        RenderScheduler::Result result{job.client, job.request.key, job.cookie, job.generation, {}, false};
        if (job.cookie->isCancelled())
            return result;
        bool failed = false;
        const PdfDisplayList list = shared.lists.acquire(job.generation, job.request.key.page, &failed);
        if (list.isNull()) {
            result.failed = failed;
            return result;
        }
        if (const std::function<void()> hook = workers->testHook())
            hook();
        const TileKey& key = job.request.key;
        if (key.isPreview() || key.rect.isEmpty()) {
            result.image = renderPage(list, job.request.box, job.request.deviceScale, key.rotation,
                                      job.cookie.get(), job.request.minimumLineWidth);
        } else {
            result.image = renderTile(list, job.request.box, job.request.deviceScale, key.rotation, key.rect,
                                      job.cookie.get(), job.request.minimumLineWidth);
        }
        result.failed = result.image.isNull() && !job.cookie->isCancelled();
        return result;
    }

    // Everything stops: called by the engine's shutdown for a scheduler that
    // is still alive then (from the stopping thread).
    void cancelAll() {
        std::lock_guard lock(mutex);
        pending.clear();
        for (const auto& cookie : running)
            cookie->cancel();
        lists.cancelAll();
    }

    void post(RenderScheduler::Result result) {
        std::lock_guard lock(mutex);
        if (!receiver)
            return;
        QPointer<RenderScheduler> guard(receiver);
        QMetaObject::invokeMethod(
            receiver,
            [guard, result = std::move(result)] {
                if (guard)
                    guard->deliver(result);
            },
            Qt::QueuedConnection);
    }
};

RenderScheduler::RenderScheduler(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<RenderShared>()) {
    m_shared->receiver = this;
}

RenderScheduler::~RenderScheduler() {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = nullptr;
        m_shared->pending.clear();
    }
    cancelInFlight();
    m_shared->lists.cancelAll();
    // The lists and the document go to the engine's chores thread; a task
    // still running keeps the shared state until it ends. Nothing is waited for.
    m_shared->lists.reset(nullptr, m_generation + 1);
}

void RenderScheduler::cancelInFlight() {
    for (auto& client : m_inFlight) {
        for (const auto& cookie : client)
            cookie->cancel();
        client.clear();
    }
}

void RenderScheduler::setDocument(std::shared_ptr<PdfDocument> document) {
    ++m_generation;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->pending.clear();
    }
    cancelInFlight();
    m_failedPages.clear();
    m_document = std::move(document);
    m_workers = m_document ? m_document->renderWorkers() : nullptr;
    m_shared->lists.reset(m_document, m_generation);
}

int RenderScheduler::displayListCount() const {
    return m_shared->lists.count();
}

qint64 RenderScheduler::displayListBytes() const {
    return m_shared->lists.byteSize();
}

void RenderScheduler::contentChanged() {
    if (!m_document)
        return;
    setDocument(m_document);
}

void RenderScheduler::setWanted(Client client, const QList<RenderRequest>& requests) {
    if (!m_document) {
        for (const auto& cookie : m_inFlight[client])
            cookie->cancel();
        m_inFlight[client].clear();
        return;
    }
    QHash<TileKey, int> wanted;
    wanted.reserve(requests.size());
    for (const RenderRequest& r : requests) {
        if (!m_failedPages.contains(r.key.page) && !wanted.contains(r.key))
            wanted.insert(r.key, r.priority);
    }
    auto& inFlight = m_inFlight[client];
    {
        std::lock_guard lock(m_shared->mutex);
        auto& pending = m_shared->pending;
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [&](const Job& j) {
                                         return j.client == client && !wanted.contains(j.request.key);
                                     }),
                      pending.end());
        for (Job& j : pending) {
            if (j.client == client)
                j.request.priority = wanted.value(j.request.key);
        }
        for (auto it = inFlight.begin(); it != inFlight.end();) {
            if (!wanted.contains(it.key())) {
                it.value()->cancel();
                it = inFlight.erase(it);
            } else {
                ++it;
            }
        }
        for (const RenderRequest& r : requests) {
            if (inFlight.contains(r.key) || !wanted.contains(r.key))
                continue;
            auto cookie = std::make_shared<PdfCookie>();
            inFlight.insert(r.key, cookie);
            RenderRequest request = r;
            request.priority = wanted.value(r.key);
            pending.push_back(Job{client, request, cookie, m_generation});
        }
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Job& a, const Job& b) { return a.request.priority < b.request.priority; });
    }
    startWorkers();
}

void RenderScheduler::setNearPages(Client client, int first, int last) {
    m_shared->lists.setNearRange(client, first, last);
}

void RenderScheduler::startWorkers() {
    if (!m_workers)
        return;
    int toStart = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        toStart = std::max(0, int(m_shared->pending.size()) - m_shared->queuedTasks);
        m_shared->queuedTasks += toStart;
    }
    const std::shared_ptr<RenderShared> shared = m_shared;
    WorkerThreads* workers = m_workers.get();
    const std::weak_ptr<RenderShared> weak = shared;
    for (int i = 0; i < toStart; ++i) {
        const bool queued = m_workers->submit([shared, workers] { RenderShared::runOne(shared, workers); },
                                              [weak] {
                                                  if (const auto s = weak.lock())
                                                      s->cancelAll();
                                              });
        if (!queued) {
            // The engine has shut down: nothing more will render.
            std::lock_guard lock(m_shared->mutex);
            m_shared->queuedTasks -= toStart - i;
            m_shared->pending.clear();
            break;
        }
    }
}

void RenderScheduler::deliver(const Result& result) {
    auto& inFlight = m_inFlight[result.client];
    auto it = inFlight.find(result.key);
    if (it != inFlight.end() && it.value() == result.cookie)
        inFlight.erase(it);
    if (result.generation != m_generation)
        return;
    if (result.failed) {
        if (!m_failedPages.contains(result.key.page)) {
            m_failedPages.insert(result.key.page);
            emit pageFailed(result.key.page);
        }
        return;
    }
    if (!result.image.isNull())
        emit tileReady(result.client, result.key, result.image);
}
