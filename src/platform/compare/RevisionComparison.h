#pragma once

#include "platform/compare/CompareTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class ComparePageJob;
class PdfCookie;
class PdfDocument;
class PdfDisplayList;

// Compares the shown document (the new revision) with another one (the old
// revision) page by page, pairing pages by index, in the background.
//
// Thread: a main-thread object. The work runs on the shown document's render
// workers (the two threads every view shares; see ComparePageJob for its
// steps), one page at a time, so the bitmaps of only one page are held at
// once. Nothing here parses, draws or waits on the main thread.
//
// Order: after start(), pages are compared in index order, the page given to
// setFirstPage() (if any) first. A page that exists in one document only is
// OnlyInShown or OnlyInOther at once, without work. pageCompared(page) is
// emitted when page(page) got its result, progress() after each, finished()
// once every page has one. Results come back through the workers' delivery
// to the main thread and are dropped there when they are stale (an older
// generation: after cancel() or setManualAlignment() for that page) or the
// object is gone.
//
// Ownership: both documents are shared and kept open while comparing.
class RevisionComparison : public QObject {
    Q_OBJECT
public:
    RevisionComparison(std::shared_ptr<PdfDocument> shown, std::shared_ptr<PdfDocument> other,
                       QObject* parent = nullptr);
    // Cancels what still runs.
    ~RevisionComparison() override;

    // Starts comparing. Signals arrive from later event-loop turns only.
    void start();
    // Compare `page` first (call before start(), or while running: it is
    // next). Out of range: ignored.
    void setFirstPage(int page);
    // Drops the queued pages and cancels the running one (its engine calls
    // through their cookies). No signal and no result arrive after it.
    void cancel();
    // Uses `alignment` for `page` instead of the automatic one and compares
    // that page again (next, before the remaining ones); finished() comes
    // again once it is done. Ignored for pages not in both documents.
    void setManualAlignment(int page, const CompareAlignment& alignment);

    // Where the pages' display lists come from, called on the render
    // threads: e.g. the shown view's RenderScheduler::displayListSource(), so
    // a page the view has recorded is not recorded (and held) a second time.
    // Without one each document records its own. Set before start().
    using DisplayListSource =
        std::function<PdfDisplayList(const std::shared_ptr<PdfDocument>&, int page, PdfCookie* cookie)>;
    void setDisplayListSource(DisplayListSource source) { m_listSource = std::move(source); }

    // Max of both documents' page counts.
    int pageCount() const;
    // Pages with a result (anything but Pending).
    int pagesDone() const;
    // The page's state; a Pending entry for an index out of range.
    const PageComparison& page(int index) const;
    // Every region so far, in page order, each page's top to bottom, then
    // left to right.
    QList<ChangedRegion> regions() const;
    // Every page has a result (and nothing was cancelled).
    bool isFinished() const;
    bool isCancelled() const { return m_cancelled; }

    const std::shared_ptr<PdfDocument>& shownDocument() const { return m_shown; }
    const std::shared_ptr<PdfDocument>& otherDocument() const { return m_other; }

signals:
    void progress(int done, int total);
    void pageCompared(int page);
    void finished();

private:
    void scheduleNext();
    void startPage(int page);
    void applyResult(quint64 generation, PageComparison result);
    void settle(int page);

    std::shared_ptr<PdfDocument> m_shown;
    std::shared_ptr<PdfDocument> m_other;
    QList<PageComparison> m_pages;
    QList<int> m_queue; // pages still to compare, in order
    QHash<int, CompareAlignment> m_manual;
    DisplayListSource m_listSource;
    std::shared_ptr<ComparePageJob> m_running;
    int m_runningPage = -1;
    quint64 m_generation = 0; // grows with every cancel or restart of the running page
    bool m_started = false;
    bool m_cancelled = false;
    bool m_finishedSent = false;
    bool m_scheduleQueued = false;
};
