/*
 * Runs a page-by-page comparison of two documents from the main thread. The constructor queues
 * every index up to the larger page count. scheduleNext() then, in a later event-loop turn,
 * settles pages that exist in only one document and hands the first page found in both to
 * startPage(), so only one ComparePageJob runs at a time. The job's result comes back through the
 * workers' delivery to applyResult(), which keeps it only if the generation and running page still
 * match. cancel() and setManualAlignment() raise m_generation to make a result already on its way
 * stale.
 */
#include "platform/compare/RevisionComparison.h"

#include "platform/WorkerThreads.h"
#include "platform/compare/ComparePageJob.h"
#include "platform/pdf/PdfDocument.h"

#include <QPointer>
#include <QTimer>

RevisionComparison::RevisionComparison(std::shared_ptr<PdfDocument> shown, std::shared_ptr<PdfDocument> other,
                                       QObject* parent)
    : QObject(parent), m_shown(std::move(shown)), m_other(std::move(other)) {
    const int shownPages = m_shown ? m_shown->pageCount() : 0;
    const int otherPages = m_other ? m_other->pageCount() : 0;
    // Pages pair by index, so 5 shown and 3 other pages give 5 entries, and indexes 3 and 4 later
    // become OnlyInShown. A null document counts as zero pages.
    const int n = std::max(shownPages, otherPages);
    m_pages.reserve(n);
    for (int i = 0; i < n; ++i) {
        PageComparison p;
        p.page = i;
        m_pages.append(p);
        m_queue.append(i);
    }
}

RevisionComparison::~RevisionComparison() {
    // A result still being delivered finds the QPointer guard cleared and is dropped.
    if (m_running)
        m_running->cancel();
}

void RevisionComparison::start() {
    if (m_started || m_cancelled)
        return;
    m_started = true;
    scheduleNext();
}

void RevisionComparison::setFirstPage(int page) {
    // Pages already started or done are not in the queue, so they are neither moved nor compared
    // again.
    if (page < 0 || page >= m_pages.size() || !m_queue.contains(page))
        return;
    m_queue.removeOne(page);
    m_queue.prepend(page);
}

void RevisionComparison::cancel() {
    m_cancelled = true;
    // A raised generation makes any result already on its way fail the check in applyResult().
    ++m_generation;
    m_queue.clear();
    if (m_running)
        m_running->cancel();
    m_running.reset();
    m_runningPage = -1;
}

void RevisionComparison::setManualAlignment(int page, const CompareAlignment& alignment) {
    if (m_cancelled || page < 0 || page >= m_pages.size() || !m_shown || !m_other ||
        page >= m_shown->pageCount() || page >= m_other->pageCount())
        return;
    CompareAlignment manual = alignment;
    manual.manual = true;
    m_manual.insert(page, manual);
    // Only a job on this same page is stale. A job on another page keeps running, and this page
    // follows it because it is prepended to the queue.
    if (m_runningPage == page) {
        ++m_generation; // the running result is stale
        m_running->cancel();
        m_running.reset();
        m_runningPage = -1;
    }
    // A Pending entry replaces the old result, so pagesDone() drops by one and isFinished() is
    // false until the page is compared again.
    PageComparison pending;
    pending.page = page;
    pending.alignment = manual;
    m_pages[page] = pending;
    m_queue.removeOne(page);
    m_queue.prepend(page);
    m_finishedSent = false;
    if (m_started)
        scheduleNext();
}

int RevisionComparison::pageCount() const {
    return int(m_pages.size());
}

int RevisionComparison::pagesDone() const {
    return int(std::count_if(m_pages.cbegin(), m_pages.cend(), [](const PageComparison& p) {
        return p.status != PageComparison::Status::Pending;
    }));
}

const PageComparison& RevisionComparison::page(int index) const {
    static const PageComparison none;
    // An out-of-range index reads this static entry, with page -1 and status Pending.
    return index >= 0 && index < m_pages.size() ? m_pages[index] : none;
}

QList<ChangedRegion> RevisionComparison::regions() const {
    QList<ChangedRegion> all;
    for (const PageComparison& p : m_pages)
        all += p.regions;
    return all;
}

bool RevisionComparison::isFinished() const {
    return m_started && !m_cancelled && !m_running && m_queue.isEmpty() && pagesDone() == pageCount();
}

// Runs in its own event-loop turn, so start() and setManualAlignment() never
// emit from inside the caller.
void RevisionComparison::scheduleNext() {
    // Several calls in one turn share a single queued lambda.
    if (m_scheduleQueued)
        return;
    m_scheduleQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduleQueued = false;
        // A running page is followed up by applyResult(), which schedules again itself.
        if (m_cancelled || m_running)
            return;
        while (!m_queue.isEmpty()) {
            const int page = m_queue.takeFirst();
            const bool inShown = page < (m_shown ? m_shown->pageCount() : 0);
            const bool inOther = page < (m_other ? m_other->pageCount() : 0);
            if (inShown && inOther) {
                startPage(page);
                return;
            }
            // A one-sided page needs no job, so several such pages can be settled within one turn.
            m_pages[page].status =
                inShown ? PageComparison::Status::OnlyInShown : PageComparison::Status::OnlyInOther;
            settle(page);
            if (m_cancelled || m_running)
                return; // a slot cancelled, or started a page itself
        }
        if (!m_finishedSent && isFinished()) {
            m_finishedSent = true;
            emit finished();
        }
    });
}

void RevisionComparison::startPage(int page) {
    ComparePageJob::Input input;
    input.shown = m_shown;
    input.other = m_other;
    input.page = page;
    if (m_manual.contains(page))
        input.manual = m_manual.value(page);
    // The weak pointer taken below lets the delivery callback do nothing once the workers are
    // gone.
    input.workers = m_shown->renderWorkers();
    input.listSource = m_listSource;
    const std::weak_ptr<WorkerThreads> workers = input.workers;
    const quint64 generation = m_generation;
    QPointer<RevisionComparison> guard(this);
    bool accepted = false;
    m_runningPage = page;
    m_running = ComparePageJob::start(
        std::move(input),
        // On a worker thread: hand the page to the main thread.
        [workers, guard, generation](PageComparison result) {
            if (auto w = workers.lock())
                w->deliver([guard, generation, result = std::move(result)]() mutable {
                    if (guard)
                        guard->applyResult(generation, std::move(result));
                });
        },
        &accepted);
    if (!accepted) {
        // The engine is shutting down: nothing more will be compared.
        m_running.reset();
        m_runningPage = -1;
        m_pages[page].status = PageComparison::Status::Failed;
        settle(page);
        scheduleNext();
    }
}

void RevisionComparison::applyResult(quint64 generation, PageComparison result) {
    if (m_cancelled || generation != m_generation || result.page != m_runningPage)
        return; // stale: cancelled, or the page was restarted with another alignment
    m_running.reset();
    m_runningPage = -1;
    const int page = result.page;
    // The flag comes from m_manual, so a page with a user alignment reports it as manual whatever
    // the job returned.
    if (m_manual.contains(page)) {
        result.alignment.manual = true;
    }
    m_pages[page] = std::move(result);
    settle(page);
    // A slot reached through pageCompared or progress may have called cancel().
    if (!m_cancelled)
        scheduleNext();
}

void RevisionComparison::settle(int page) {
    emit pageCompared(page);
    // A slot reacting to pageCompared may call cancel(); progress is then skipped.
    if (m_cancelled)
        return;
    emit progress(pagesDone(), pageCount());
}
