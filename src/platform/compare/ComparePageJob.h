#pragma once

#include "platform/compare/CompareRaster.h"
#include "platform/compare/CompareTypes.h"
#include "platform/pdf/PdfDisplayList.h"

#include <QImage>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PdfCookie;
class PdfDocument;
class WorkerThreads;
struct PdfTextLayout;

// The comparison of one page pair, run on the render workers (never on the
// main thread). RevisionComparison runs one at a time.
//
// Steps, each a task on `workers` (the shown document's two render threads):
//   1. both revisions at once, one task each: record the page's display list
//      and read its text from the list; then draw it (in bands of 512 rows,
//      a task each) in its own page space at the comparison resolution (the
//      shown page's drawing is the comparison grid) and measure its ink's
//      extent;
//   2. (on whichever thread finished the last band of step 1) the alignment: quarter
//      turns from the pages' /Rotate, scale and offset from the ink extents;
//      when that is a whole-pixel shift of the other page's own drawing, the
//      drawing is reused, else
//   3. the other page is drawn again through the alignment onto the shown
//      page's grid, in bands spread over both threads;
//   4. (on the thread that drew the last band) a search of whole-pixel
//      shifts around the estimate, the difference with its one-pixel
//      tolerance, the clustering into regions, the text of each region and
//      regions for words that changed with little ink. Bitmaps and lists are
//      dropped before the result is handed on.
//
// Memory: two ink masks of the grid (one bit a pixel: 2 MB for an A0 sheet,
// 5 MB at the 40 Mpx cap), a grey band per drawing thread (256 rows) and the
// two display lists, for one page at a time.
//
// Cancellation: cancel() (any thread) stops every step at its next check and
// aborts the engine calls running through their cookies; `done` is then
// never called. Ownership: the tasks hold the job (shared); the caller keeps
// a handle only to cancel it.
class ComparePageJob : public std::enable_shared_from_this<ComparePageJob> {
public:
    struct Input {
        std::shared_ptr<PdfDocument> shown;
        std::shared_ptr<PdfDocument> other;
        int page = -1;                          // present in both documents
        std::optional<CompareAlignment> manual; // used instead of the automatic alignment
        std::shared_ptr<WorkerThreads> workers; // where every step runs
        // Display lists of either document (any thread); empty: each records its own.
        std::function<PdfDisplayList(const std::shared_ptr<PdfDocument>&, int, PdfCookie*)> listSource;
    };
    // Called once, on a worker thread, with the finished page (Same, Changed
    // or Failed); never after cancel().
    using Done = std::function<void(PageComparison)>;

    // Queues step 1. False when the workers refuse work (they stop): nothing runs then.
    static std::shared_ptr<ComparePageJob> start(Input input, Done done, bool* accepted = nullptr);
    void cancel();
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    // Pixels per point of the comparison grid for a shown page of `size`
    // (points): kMillimetresPerPixel, coarsened so the grid stays within
    // kMaximumPixels.
    static double pixelsPerPoint(const QSizeF& size);

private:
    enum Side { Shown = 0, Other = 1 };
    struct Revision {
        PdfDisplayList list;
        std::shared_ptr<const PdfTextLayout> text;
        CompareRaster::InkMask own; // its own page space at `ownScale`
        double ownScale = 0;
        QRectF ink;       // page space of this revision; null when blank
        QSizeF pageSize;  // crop box, points
        int rotation = 0; // the file's /Rotate
        bool failed = false;
    };

    ComparePageJob(Input input, Done done);
    std::shared_ptr<PdfCookie> newCookie();
    void prepare(Side side);
    void align();
    // A band of a revision's own drawing is done; the last one measures its ink.
    void ownBandDrawn(Side side);
    // A revision is ready (or failed); the second one goes on to align().
    void sideDone();
    void bandDrawn();
    // Queues `task` on the workers; stopping workers cancel the job.
    bool submit(std::function<void()> task);
    // Draws `list` through `toDevice` into `mask` (rows [rows.top(),
    // rows.bottom()]) band by band through a small grey buffer. False when
    // cancelled or on an engine error.
    bool drawInto(const PdfDisplayList& list, const QTransform& toDevice, CompareRaster::InkMask& mask,
                  const QRect& rows);
    void finish();
    void fail();

    Input m_in;
    Done m_done;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_cookiesMutex;
    std::vector<std::weak_ptr<PdfCookie>> m_cookies;

    Revision m_rev[2];
    std::atomic<int> m_pending{0};
    std::atomic<int> m_sidePending[2] = {0, 0};
    std::atomic<bool> m_sideFailed[2] = {false, false};
    double m_scale = 1; // pixels per point of the grid
    // Pixels per point of the other page's own drawing: the grid's, times
    // the ratio of the page sizes, so its ink is measured as finely as the
    // shown page's (within the pixel cap).
    double m_otherScale = 1;
    CompareAlignment m_alignment;
    CompareRaster::InkMask m_aligned; // the other page on the grid (or its own drawing when reused)
    QPoint m_shift;                   // whole-pixel shift of m_aligned onto the grid
    std::atomic<bool> m_bandFailed{false};
};
