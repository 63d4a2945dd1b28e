#include "platform/view/RenderScheduler.h"

#include "platform/LaunchTrace.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfAlignedRender.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/view/DisplayListCache.h"
#include "platform/view/TileComparison.h"

#include <QPointer>
#include <algorithm>
#include <ctime>
#include <deque>
#include <list>
#include <mutex>
#include <vector>

namespace {
// Anti-aliasing of the other revision's ink in an overlay tile: full where
// a line is a pixel or two wide, none from 200 % on, where strokes are
// several pixels wide and the steps of their edges are too small to see;
// drawing without it keeps a compared sheet at 800 % nearly as quick as one.
int overlayAntialiasBits(double deviceScale) {
    return deviceScale >= 2.0 ? 0 : 8;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Job {
    RenderScheduler::Client client;
    RenderRequest request;
    std::shared_ptr<PdfCookie> cookie;
    quint64 generation = 0;
    quint64 otherGeneration = 0; // of the comparison document's lists
    int otherPageCount = 0;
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
    // Thumbnails wait for the drawing view: until it has said what it wants
    // for the current document and while any of its jobs is queued or running.
    // A thumbnail replays the whole page, which on a dense sheet costs as much
    // as the view's share of the first screen.
    bool viewAsked = false;
    int viewRunning = 0;
    RenderScheduler* receiver = nullptr;
    // Results not yet handed to the main thread, in the order they ended.
    // Each is followed by a queued call that hands over whatever is here then,
    // so a paint may take them sooner (RenderScheduler::deliverFinished).
    std::deque<RenderScheduler::Result> finished;
    DisplayListCache lists;
    // What `lists` hold lists of (for displayListSource): the document, their
    // generation and the document's content revision when they were reset.
    // Guarded by `mutex`.
    const PdfDocument* listDocument = nullptr;
    quint64 listGeneration = 0;
    quint64 listRevision = 0;
    DisplayListCache otherLists; // of the comparison document, if any

    // One task: the most urgent job that may start when it starts (none: the
    // task ends, and the held-back thumbnails get tasks again once the view's
    // last job has ended). One job per task lets the engine's threads take
    // turns between the views that share them.
    static void runOne(const std::shared_ptr<RenderShared>& self, WorkerThreads* workers) {
        Job job;
        std::list<std::shared_ptr<PdfCookie>>::iterator mark;
        {
            std::lock_guard lock(self->mutex);
            --self->queuedTasks;
            const auto next = self->receiver ? self->nextJob() : self->pending.end();
            if (next == self->pending.end())
                return;
            job = std::move(*next);
            self->pending.erase(next);
            mark = self->running.insert(self->running.end(), job.cookie);
            if (job.client == RenderScheduler::ViewClient)
                ++self->viewRunning;
        }
        RenderScheduler::Result result = run(*self, job, workers);
        bool thumbnailsMayStart = false;
        {
            std::lock_guard lock(self->mutex);
            self->running.erase(mark);
            if (job.client == RenderScheduler::ViewClient) {
                --self->viewRunning;
                thumbnailsMayStart = !self->viewBusy() && !self->pending.empty();
            }
        }
        self->post(std::move(result));
        if (thumbnailsMayStart)
            submitTasks(self, workers);
    }

    // Queues one task for every pending job that has none. Any thread.
    static void submitTasks(const std::shared_ptr<RenderShared>& self, WorkerThreads* workers) {
        int toStart = 0;
        {
            std::lock_guard lock(self->mutex);
            if (!self->receiver)
                return;
            toStart = std::max(0, int(self->pending.size()) - self->queuedTasks);
            self->queuedTasks += toStart;
        }
        const std::weak_ptr<RenderShared> weak = self;
        for (int i = 0; i < toStart; ++i) {
            const bool queued = workers->submit([self, workers] { runOne(self, workers); },
                                                [weak] {
                                                    if (const auto s = weak.lock())
                                                        s->cancelAll();
                                                });
            if (!queued) {
                // The engine has shut down: nothing more will render.
                std::lock_guard lock(self->mutex);
                self->queuedTasks -= toStart - i;
                self->pending.clear();
                break;
            }
        }
    }

    // The drawing view has not yet asked for the current document, or has
    // work queued or running. Under `mutex`.
    bool viewBusy() const {
        return !viewAsked || viewRunning > 0 || std::any_of(pending.begin(), pending.end(), [](const Job& j) {
                   return j.client == RenderScheduler::ViewClient;
               });
    }

    // The most urgent job that may start now; pending.end() if none. Under `mutex`.
    std::vector<Job>::iterator nextJob() {
        const bool busy = viewBusy();
        return std::find_if(pending.begin(), pending.end(), [&](const Job& j) {
            return j.client == RenderScheduler::ViewClient || !busy;
        });
    }

    static RenderScheduler::Result run(RenderShared& shared, const Job& job, WorkerThreads* workers) {
        RenderScheduler::Result result{job.client, job.request.key, job.cookie, job.generation, {}, false};
        if (job.cookie->isCancelled())
            return result;
        bool failed = false;
        // A comparison tile needs the other revision's list too: every other
        // tile asks for that one first, so the two threads record both lists
        // at once instead of one after the other.
        const TileKey& asked = job.request.key;
        if (asked.compareMode != TileComparison::None && asked.page < job.otherPageCount &&
            ((asked.rect.x() + asked.rect.y()) / 512) % 2 == 1) {
            bool otherFailed = false;
            shared.otherLists.acquire(job.otherGeneration, asked.page, &otherFailed);
        }
        const PdfDisplayList list = shared.lists.acquire(job.generation, job.request.key.page, &failed);
        if (list.isNull()) {
            result.failed = failed;
            return result;
        }
        if (const std::function<void()> hook = workers->testHook())
            hook();
        const TileKey& key = job.request.key;
        if (key.compareMode != TileComparison::None)
            return runComparison(shared, job, list, std::move(result));
        const bool tracing = LaunchTrace::enabled();
        const QString what = tracing ? QStringLiteral("client %1 page %2 %3 %4x%5+%6+%7 scale %8")
                                           .arg(int(job.client))
                                           .arg(key.page)
                                           .arg(key.isPreview() ? QStringLiteral("preview") : QStringLiteral("tile"))
                                           .arg(key.rect.width())
                                           .arg(key.rect.height())
                                           .arg(key.rect.x())
                                           .arg(key.rect.y())
                                           .arg(job.request.deviceScale)
                                     : QString();
        LaunchTrace::mark("render-begin", what);
        const double cpuBefore = tracing ? threadCpuMs() : 0.0;
        if (key.isPreview() || key.rect.isEmpty()) {
            result.image = renderPage(list, job.request.box, job.request.deviceScale, key.rotation,
                                      job.cookie.get(), job.request.minimumLineWidth);
        } else {
            result.image = renderTile(list, job.request.box, job.request.deviceScale, key.rotation, key.rect,
                                      job.cookie.get(), job.request.minimumLineWidth);
        }
        result.failed = result.image.isNull() && !job.cookie->isCancelled();
        if (tracing) // the thread's own CPU time: the rest of the wall time it waited for a core
            LaunchTrace::mark("render-end", what + QStringLiteral(" cpu %1 ms").arg(threadCpuMs() - cpuBefore, 0, 'f', 1));
        return result;
    }

    // A comparison tile: the shown page's tile, the other revision's page
    // drawn into the same pixels through the alignment, then composed.
    // A page the other file lacks (or cannot draw) counts as blank paper.
    static RenderScheduler::Result runComparison(RenderShared& shared, const Job& job, const PdfDisplayList& list,
                                                 RenderScheduler::Result result) {
        const TileKey& key = job.request.key;
        const QRectF frame = list.boundsForBox(job.request.box);
        const QRect tile = key.isPreview() || key.rect.isEmpty()
                               ? PdfGeometry::deviceRect(frame, key.rotation, job.request.deviceScale)
                               : key.rect;
        QImage other;
        if (key.page < job.otherPageCount) {
            bool otherFailed = false;
            const PdfDisplayList otherList = shared.otherLists.acquire(job.otherGeneration, key.page, &otherFailed);
            if (otherList.isNull() && !otherFailed)
                return result; // cancelled or stale: nothing to deliver
            if (!otherList.isNull()) {
                if (key.compareMode == TileComparison::OtherOnly) {
                    other = renderTileInFrame(otherList, job.request.otherToShown, frame, key.rotation,
                                              job.request.deviceScale, tile, job.cookie.get(),
                                              job.request.minimumLineWidth);
                } else {
                    // Only its ink counts in the overlay: drawn in grey, which is quicker.
                    const QTransform toDevice =
                        job.request.otherToShown * PdfGeometry::pageToDevice(frame, key.rotation, job.request.deviceScale);
                    other = renderGrayTile(otherList, toDevice, tile, job.cookie.get(), job.request.minimumLineWidth,
                                           overlayAntialiasBits(job.request.deviceScale));
                }
            }
            if (job.cookie->isCancelled())
                return result;
        }
        if (key.compareMode == TileComparison::OtherOnly) {
            if (other.isNull()) {
                other = QImage(tile.size(), QImage::Format_RGB32);
                other.fill(Qt::white);
            }
            result.image = other;
            return result;
        }
        const QImage shown = job.request.shownTile.size() == tile.size()
                                 ? job.request.shownTile
                                 : renderTile(list, job.request.box, job.request.deviceScale, key.rotation, tile,
                                              job.cookie.get(), job.request.minimumLineWidth);
        if (shown.isNull()) {
            result.failed = !job.cookie->isCancelled();
            return result;
        }
        result.image = TileComparison::composeOverlay(shown, other);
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
        otherLists.cancelAll();
    }

    void post(RenderScheduler::Result result) {
        std::lock_guard lock(mutex);
        if (!receiver)
            return;
        finished.push_back(std::move(result));
        QPointer<RenderScheduler> guard(receiver);
        QMetaObject::invokeMethod(
            receiver,
            [guard] {
                if (guard)
                    guard->deliverFinished();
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
        m_shared->finished.clear();
    }
    cancelInFlight();
    m_shared->lists.cancelAll();
    m_shared->otherLists.cancelAll();
    // The lists and the document go to the engine's chores thread; a task
    // still running keeps the shared state until it ends. Nothing is waited for.
    m_shared->lists.reset(nullptr, m_generation + 1);
    m_shared->otherLists.reset(nullptr, m_otherGeneration + 1);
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
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->viewAsked = false;
        m_shared->listDocument = m_document.get();
        m_shared->listGeneration = m_generation;
        m_shared->listRevision = m_document ? m_document->contentRevision() : 0;
    }
    m_shared->lists.reset(m_document, m_generation);
}

RenderScheduler::DisplayListSource RenderScheduler::displayListSource() const {
    const std::weak_ptr<RenderShared> weak = m_shared;
    return [weak](const std::shared_ptr<PdfDocument>& document, int page, PdfCookie* cookie) -> PdfDisplayList {
        if (!document)
            return {};
        // Dropped at the end of this call, on the calling (render) thread.
        if (const std::shared_ptr<RenderShared> shared = weak.lock()) {
            bool current = false;
            quint64 generation = 0;
            {
                std::lock_guard lock(shared->mutex);
                current = shared->receiver && shared->listDocument == document.get() &&
                          shared->listRevision == document->contentRevision();
                generation = shared->listGeneration;
            }
            if (current && !(cookie && cookie->isCancelled())) {
                bool failed = false;
                PdfDisplayList list = shared->lists.acquire(generation, page, &failed);
                if (!list.isNull() || failed)
                    return list;
            }
        }
        return document->buildDisplayList(page, cookie);
    };
}

int RenderScheduler::displayListCount() const {
    return m_shared->lists.count();
}

qint64 RenderScheduler::displayListBytes() const {
    return m_shared->lists.byteSize();
}

void RenderScheduler::setComparisonDocument(std::shared_ptr<PdfDocument> other) {
    if (other == m_other)
        return;
    // Comparison tiles of the previous document are not wanted any more;
    // the caller asks for new keys (their compareRevision changes).
    m_other = std::move(other);
    ++m_otherGeneration;
    m_shared->otherLists.reset(m_other, m_otherGeneration);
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
        if (client == ViewClient)
            m_shared->viewAsked = true;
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
            pending.push_back(Job{client, request, cookie, m_generation, m_otherGeneration,
                                  m_other ? m_other->pageCount() : 0});
        }
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Job& a, const Job& b) { return a.request.priority < b.request.priority; });
    }
    startWorkers();
}

void RenderScheduler::setNearPages(Client client, int first, int last) {
    m_shared->lists.setNearRange(client, first, last);
    m_shared->otherLists.setNearRange(client, first, last);
}

void RenderScheduler::startWorkers() {
    if (m_workers)
        RenderShared::submitTasks(m_shared, m_workers.get());
}

void RenderScheduler::deliverFinished(std::optional<Client> only) {
    std::vector<Result> taken;
    {
        std::lock_guard lock(m_shared->mutex);
        auto& finished = m_shared->finished;
        for (auto it = finished.begin(); it != finished.end();) {
            if (!only || it->client == *only) {
                taken.push_back(std::move(*it));
                it = finished.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Result& result : taken)
        deliver(result);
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
