#include "platform/compare/ComparePageJob.h"

#include "platform/WorkerThreads.h"
#include "platform/compare/CompareRaster.h"
#include "platform/compare/CompareText.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfTextLayout.h"

#include <algorithm>
#include <cmath>

namespace {

using CompareSettings::kPointsPerMillimetre;

// Strokes are drawn at least one grid pixel wide in both revisions, so a
// hairline that is deleted is ink that goes, not a faint grey.
constexpr double kMinimumLineWidth = 1.0;
// No anti-aliasing: every pixel is ink or paper. A dense sheet draws about
// nine times quicker so, and the one-pixel tolerance of the difference
// absorbs the stair-steps of edges that anti-aliasing would have smoothed.
constexpr int kAntialiasBits = 0;
// Whole pixels searched around the estimated alignment.
constexpr int kShiftRadius = 2;
// Rows of the grid per task when the other page is drawn onto it, and per
// grey buffer a drawing goes through on its way into a mask.
constexpr int kBandRows = 512;
constexpr int kGreyBandRows = 256;
// Words within this of a region belong to it (millimetres on paper).
constexpr double kWordMarginMm = 0.5;
// A word counts as unchanged when the other revision has the same word with
// its centre this close (millimetres on paper).
constexpr double kWordToleranceMm = 1.0;
// Fewer changed pixels than this in a cluster are noise.
constexpr int kMinimumChangedPixels = 3;
// Past this many regions on a page they are not merged by their rectangles.
constexpr qsizetype kMaximumRegionsMerged = 400;

QRectF toPage(const QRect& pixels, double scale) {
    return QRectF(pixels.x() / scale, pixels.y() / scale, pixels.width() / scale, pixels.height() / scale);
}

QSize gridSize(const QSizeF& page, double scale) {
    return QSize(std::max(1, int(std::ceil(page.width() * scale))),
                 std::max(1, int(std::ceil(page.height() * scale))));
}

} // namespace

double ComparePageJob::pixelsPerPoint(const QSizeF& size) {
    const double fine = 1.0 / (CompareSettings::kMillimetresPerPixel * kPointsPerMillimetre);
    const double area = std::max(1.0, size.width()) * std::max(1.0, size.height());
    if (area * fine * fine <= double(CompareSettings::kMaximumPixels))
        return fine;
    // Coarser, so that the rounded-up grid still fits.
    return std::sqrt(double(CompareSettings::kMaximumPixels) / area) * 0.998;
}

ComparePageJob::ComparePageJob(Input input, Done done) : m_in(std::move(input)), m_done(std::move(done)) {}

std::shared_ptr<ComparePageJob> ComparePageJob::start(Input input, Done done, bool* accepted) {
    std::shared_ptr<ComparePageJob> job(new ComparePageJob(std::move(input), std::move(done)));
    const PdfPage* page = job->m_in.shown ? job->m_in.shown->page(job->m_in.page) : nullptr;
    const QSizeF shownSize = page ? page->boundsForBox(PdfDisplayBox::Crop).size() : QSizeF(1, 1);
    job->m_scale = pixelsPerPoint(shownSize);
    job->m_otherScale = job->m_scale;
    const PdfPage* otherPage = job->m_in.other ? job->m_in.other->page(job->m_in.page) : nullptr;
    if (otherPage && page) {
        const QSizeF otherSize = otherPage->boundsForBox(PdfDisplayBox::Crop).size();
        const bool across = (otherPage->fileRotation() - page->fileRotation()) % 180 != 0;
        const QSizeF turned = across ? otherSize.transposed() : otherSize;
        const double ratio =
            std::sqrt(shownSize.width() * shownSize.height() / (turned.width() * turned.height()));
        const double capScale =
            std::sqrt(double(CompareSettings::kMaximumPixels) / (otherSize.width() * otherSize.height())) *
            0.998;
        if (std::abs(ratio - 1.0) > 1e-3)
            job->m_otherScale = std::min(job->m_scale * ratio, capScale);
    }
    job->m_pending = 2;
    bool ok = job->m_in.workers != nullptr;
    for (Side side : {Shown, Other}) {
        if (!ok)
            break;
        ok = job->submit([job, side] { job->prepare(side); });
    }
    if (!ok)
        job->cancel();
    if (accepted)
        *accepted = ok;
    return job;
}

void ComparePageJob::cancel() {
    m_cancelled.store(true, std::memory_order_release);
    std::lock_guard guard(m_cookiesMutex);
    for (const auto& weak : m_cookies)
        if (auto cookie = weak.lock())
            cookie->cancel();
}

std::shared_ptr<PdfCookie> ComparePageJob::newCookie() {
    auto cookie = std::make_shared<PdfCookie>();
    std::lock_guard guard(m_cookiesMutex);
    std::erase_if(m_cookies, [](const std::weak_ptr<PdfCookie>& w) { return w.expired(); });
    m_cookies.push_back(cookie);
    if (isCancelled())
        cookie->cancel();
    return cookie;
}

bool ComparePageJob::drawInto(const PdfDisplayList& list, const QTransform& toDevice,
                              CompareRaster::InkMask& mask, const QRect& rows) {
    const int width = mask.width();
    QImage band(width, std::min(kGreyBandRows, rows.height()), QImage::Format_Grayscale8);
    if (band.isNull())
        return false;
    for (int y = rows.top(); y <= rows.bottom(); y += kGreyBandRows) {
        const QRect tile(0, y, width, std::min(kGreyBandRows, rows.bottom() + 1 - y));
        const auto cookie = newCookie();
        if (!renderGrayInto(list, toDevice, tile, band.bits(), band.bytesPerLine(), cookie.get(),
                            kMinimumLineWidth, kAntialiasBits))
            return false;
        mask.setBand(y, band.constBits(), band.bytesPerLine(), tile.height());
    }
    return true;
}

void ComparePageJob::prepare(Side side) {
    if (isCancelled())
        return;
    Revision& rev = m_rev[side];
    const std::shared_ptr<PdfDocument>& doc = side == Shown ? m_in.shown : m_in.other;
    const PdfPage* page = doc ? doc->page(m_in.page) : nullptr;
    // A file rewritten in place since it was opened (a plot replaced while
    // comparing, a truncated copy) would be read half old, half new: the
    // page is not compared rather than shown with changes of neither file.
    if (!page || doc->fileChangedOnDisk()) {
        rev.failed = true;
    } else {
        rev.pageSize = page->boundsForBox(PdfDisplayBox::Crop).size();
        rev.rotation = page->fileRotation();
        {
            const auto cookie = newCookie();
            rev.list = m_in.listSource ? m_in.listSource(doc, m_in.page, cookie.get())
                                       : doc->buildDisplayList(m_in.page, cookie.get());
        }
        if (isCancelled())
            return;
        rev.failed = rev.list.isNull();
    }
    if (!rev.failed) {
        {
            const auto cookie = newCookie();
            rev.text = textLayoutFromList(rev.list, cookie.get());
        }
        if (isCancelled())
            return;
        // The other page's own drawing serves to measure its ink (and as the
        // comparison bitmap when the alignment is a whole-pixel shift); a
        // manual alignment needs neither. It is drawn in bands, each a task
        // of its own: both threads share the work, and a view's tiles queued
        // meanwhile wait for one band at most, never for a whole sheet.
        if (side == Shown || !m_in.manual) {
            rev.ownScale = side == Shown ? m_scale : m_otherScale;
            const QSize size = gridSize(rev.pageSize, rev.ownScale);
            rev.own = CompareRaster::InkMask(size.width(), size.height());
            const QTransform toDevice = QTransform::fromScale(rev.ownScale, rev.ownScale);
            const int bands = (size.height() + kBandRows - 1) / kBandRows;
            m_sidePending[side] = bands;
            auto self = shared_from_this();
            for (int b = 0; b < bands; ++b) {
                const QRect band(0, b * kBandRows, size.width(),
                                 std::min(kBandRows, size.height() - b * kBandRows));
                if (!submit([self, side, band, toDevice] {
                        Revision& r = self->m_rev[side];
                        if (!self->isCancelled() && !self->drawInto(r.list, toDevice, r.own, band) &&
                            !self->isCancelled())
                            self->m_sideFailed[side] = true;
                        self->ownBandDrawn(side);
                    })) {
                    cancel(); // the workers stop: no result
                    return;
                }
            }
            return;
        }
    }
    sideDone();
}

void ComparePageJob::ownBandDrawn(Side side) {
    if (m_sidePending[side].fetch_sub(1, std::memory_order_acq_rel) != 1 || isCancelled())
        return;
    Revision& rev = m_rev[side];
    if (m_sideFailed[side]) {
        rev.failed = true;
    } else {
        const QRect ink = CompareRaster::inkBounds(rev.own);
        rev.ink = ink.isNull() ? QRectF() : toPage(ink, rev.ownScale);
    }
    sideDone();
}

void ComparePageJob::sideDone() {
    if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
        align();
}

bool ComparePageJob::submit(std::function<void()> task) {
    const std::weak_ptr<ComparePageJob> weak = weak_from_this();
    return m_in.workers->submit(std::move(task), [weak] {
        if (auto job = weak.lock())
            job->cancel();
    });
}

void ComparePageJob::align() {
    if (isCancelled())
        return;
    if (m_rev[Shown].failed || m_rev[Other].failed) {
        fail();
        return;
    }
    const Revision& shown = m_rev[Shown];
    Revision& other = m_rev[Other];
    const double k = m_scale;
    CompareAlignment a;
    if (m_in.manual) {
        a = *m_in.manual;
    } else {
        a.quarterTurns = (((other.rotation - shown.rotation) / 90) % 4 + 4) % 4;
        QTransform turn;
        turn.rotate(90.0 * a.quarterTurns);
        const QRectF oldPage = turn.mapRect(QRectF(QPointF(0, 0), other.pageSize));
        const double pageScale =
            (shown.pageSize.width() / oldPage.width() + shown.pageSize.height() / oldPage.height()) / 2;
        if (!shown.ink.isNull() && !other.ink.isNull()) {
            const QRectF bo = turn.mapRect(other.ink), bn = shown.ink;
            // A side only a few pixels long says little about the scale.
            const double minimumSide = 20.0 / k;
            const bool useX = bo.width() > minimumSide && bn.width() > minimumSide;
            const bool useY = bo.height() > minimumSide && bn.height() > minimumSide;
            const double sx = useX ? bn.width() / bo.width() : 0, sy = useY ? bn.height() / bo.height() : 0;
            double s = pageScale;
            if (useX && useY && std::abs(sx - sy) <= 0.005 * std::max(sx, sy))
                s = (sx + sy) / 2;
            else if (useX && (!useY || std::abs(sx - pageScale) <= std::abs(sy - pageScale)))
                s = sx; // the content grew on one axis only: trust the other
            else if (useY)
                s = sy;
            // A scale that moves no point of the page by half a pixel is 1.
            const double farthest = std::max(shown.pageSize.width(), shown.pageSize.height()) * k;
            if (std::abs(s - 1.0) * farthest < 0.5)
                s = 1.0;
            a.scale = s;
            a.offset = bn.center() - s * bo.center();
        } else {
            a.scale = pageScale;
            a.offset = -pageScale * oldPage.topLeft();
        }
    }

    const bool reuse =
        !m_in.manual && a.quarterTurns == 0 && a.scale == 1.0 && other.ownScale == k && !other.own.isNull();
    // The shown page's list is done with; the other's only serves to draw it
    // onto the grid.
    m_rev[Shown].list = PdfDisplayList();
    if (reuse)
        other.list = PdfDisplayList();
    if (reuse) {
        m_aligned = std::move(other.own);
        const QPoint around(int(std::lround(a.offset.x() * k)), int(std::lround(a.offset.y() * k)));
        m_shift = CompareRaster::bestShift(shown.own, m_aligned, around, kShiftRadius);
        a.offset = QPointF(m_shift) / k;
        m_alignment = a;
        finish();
        return;
    }

    other.own = CompareRaster::InkMask(); // measured; the grid drawing replaces it
    m_alignment = a;
    m_aligned = CompareRaster::InkMask(shown.own.width(), shown.own.height());
    const QTransform toGrid = a.toTransform() * QTransform::fromScale(k, k);
    const int rows = m_aligned.height(), width = m_aligned.width();
    const int bands = (rows + kBandRows - 1) / kBandRows;
    m_pending = bands;
    auto self = shared_from_this();
    for (int b = 0; b < bands; ++b) {
        const QRect band(0, b * kBandRows, width, std::min(kBandRows, rows - b * kBandRows));
        const bool queued = submit([self, band, toGrid] {
            if (!self->isCancelled() &&
                !self->drawInto(self->m_rev[Other].list, toGrid, self->m_aligned, band) &&
                !self->isCancelled())
                self->m_bandFailed = true;
            self->bandDrawn();
        });
        if (!queued) {
            cancel(); // the workers stop: no result
            return;
        }
    }
}

void ComparePageJob::bandDrawn() {
    if (m_pending.fetch_sub(1, std::memory_order_acq_rel) != 1 || isCancelled())
        return;
    m_rev[Other].list = PdfDisplayList();
    if (m_bandFailed) {
        fail();
        return;
    }
    m_shift = CompareRaster::bestShift(m_rev[Shown].own, m_aligned, QPoint(0, 0), kShiftRadius);
    m_alignment.offset += QPointF(m_shift) / m_scale;
    finish();
}

void ComparePageJob::finish() {
    if (isCancelled())
        return;
    const double k = m_scale;
    const double pixelsPerMm = k * kPointsPerMillimetre;
    PageComparison result;
    result.page = m_in.page;
    result.alignment = m_alignment;
    result.millimetresPerPixel = 1.0 / pixelsPerMm;
    result.inkAgreement = CompareRaster::inkAgreement(m_rev[Shown].own, m_aligned, m_shift);
    const int cell = std::max(1, int(std::lround(pixelsPerMm)));
    const int gap = std::max(2, int(std::lround(CompareSettings::kMergeGapMillimetres * pixelsPerMm)));
    const int reach = std::max(2, int(std::lround(CompareSettings::kMovedShapeReachMillimetres * pixelsPerMm)));
    const QList<QRect> changed = CompareRaster::joinMovedShapes(
        m_rev[Shown].own, m_aligned, m_shift,
        CompareRaster::changedRegions(m_rev[Shown].own, m_aligned, m_shift, cell, gap, kMinimumChangedPixels),
        reach, std::max(2, int(std::lround(pixelsPerMm))));
    // The bitmaps are done with: free them before the text work.
    m_rev[Shown].own = CompareRaster::InkMask();
    m_aligned = CompareRaster::InkMask();
    if (isCancelled())
        return;

    QList<QRectF> rects;
    for (const QRect& r : changed)
        rects.append(toPage(r, k));

    const QList<CompareWord> newWords =
        m_rev[Shown].text ? CompareText::words(*m_rev[Shown].text) : QList<CompareWord>();
    const QList<CompareWord> oldWords =
        m_rev[Other].text
            ? CompareText::mapped(CompareText::words(*m_rev[Other].text), m_alignment.toTransform())
            : QList<CompareWord>();
    const double margin = kWordMarginMm * kPointsPerMillimetre;
    const double gapPoints = CompareSettings::kMergeGapMillimetres * kPointsPerMillimetre;
    // Words one revision has and the other lacks: a region that meets one
    // takes in the whole word (a note half hidden under other lines is one
    // region, not its visible pieces), and a word whose change barely moved
    // any ink ("3600" -> "3680" in a thin font) becomes a region of its own.
    const double tolerance = std::max(kWordToleranceMm * kPointsPerMillimetre, 2.0 / k);
    QList<QRectF> lonely = CompareText::unmatched(newWords, oldWords, tolerance);
    lonely += CompareText::unmatched(oldWords, newWords, tolerance);
    for (QRectF& r : rects) {
        const QRectF grown = r.adjusted(-margin, -margin, margin, margin);
        for (const QRectF& word : std::as_const(lonely))
            if (grown.intersects(word))
                r = r.united(word);
    }
    for (const QRectF& word : std::as_const(lonely)) {
        const QRectF grown = word.adjusted(-margin, -margin, margin, margin);
        if (std::none_of(rects.cbegin(), rects.cend(), [&](const QRectF& r) { return r.intersects(grown); }))
            rects.append(word);
    }
    // Regions closer than the merge gap are one (the pixel clusters are
    // apart already; grown ones and words may not be). Quadratic: skipped
    // for a page that changed all over.
    if (rects.size() <= kMaximumRegionsMerged)
        rects = CompareRaster::mergeNear(rects, gapPoints);
    std::sort(rects.begin(), rects.end(), [](const QRectF& a, const QRectF& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    for (const QRectF& r : rects) {
        ChangedRegion region;
        region.page = m_in.page;
        region.rect = r;
        region.oldText = CompareText::textIn(oldWords, r, margin);
        region.newText = CompareText::textIn(newWords, r, margin);
        region.textChanged = region.oldText != region.newText;
        result.regions.append(region);
    }
    result.status = result.regions.isEmpty() ? PageComparison::Status::Same : PageComparison::Status::Changed;
    for (Revision& rev : m_rev) {
        rev.list = PdfDisplayList();
        rev.text.reset();
    }
    if (!isCancelled())
        m_done(std::move(result));
}

void ComparePageJob::fail() {
    for (Revision& rev : m_rev) {
        rev.list = PdfDisplayList();
        rev.text.reset();
        rev.own = CompareRaster::InkMask();
    }
    m_aligned = CompareRaster::InkMask();
    if (isCancelled())
        return;
    PageComparison result;
    result.page = m_in.page;
    result.status = PageComparison::Status::Failed;
    m_done(std::move(result));
}
