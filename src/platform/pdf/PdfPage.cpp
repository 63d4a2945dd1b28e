/*
 * A page's boxes, rotation, text and text layouts. Boxes and rotations are atomics, so
 * adoptFileValues can swap in new file values while other threads read them. Rotation changes bump
 * both the page's and the document's revision counters. Text is parsed under the document's lock.
 * The plain text is cached per page, and the latest layout with boxes is kept on the document.
 */
#include "platform/pdf/PdfPage.h"

#include "platform/pdf/MupdfEngine.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocumentPrivate.h"
#include "platform/pdf/PdfGeometry.h"

using namespace mupdf_glue;

// Both rotations start equal, so the page counts as not turned by the user.
PdfPage::PdfPage(PdfDocument* document, int index, const PdfPageBoxes* boxes, int fileRotation)
    : m_document(document), m_index(index), m_boxes(boxes),
      m_fileRotation(PdfGeometry::normalizedRotation(fileRotation)),
      m_rotation(PdfGeometry::normalizedRotation(fileRotation)) {}

QRectF PdfPage::boundsForBox(PdfDisplayBox box) const {
    // Acquire pairs with the exchange in adoptFileValues, so the boxes' contents are visible. Any
    // box other than Media gives the crop box.
    const PdfPageBoxes* boxes = m_boxes.load(std::memory_order_acquire);
    return box == PdfDisplayBox::Media ? boxes->media : boxes->crop;
}

bool PdfPage::adoptFileValues(const PdfPageBoxes* boxes, int fileRotation) {
    const PdfPageBoxes* old = m_boxes.exchange(boxes, std::memory_order_acq_rel);
    // Only media and crop boxes decide whether the page changed.
    bool changed = old->media != boxes->media || old->crop != boxes->crop;
    const int file = PdfGeometry::normalizedRotation(fileRotation);
    const int oldFile = m_fileRotation.exchange(file, std::memory_order_acq_rel);
    // For example, if the file goes from 0 to 90, a page still at 0 follows to 90, while one the
    // user set to 180 stays at 180.
    if (oldFile != file) {
        changed = true;
        // A page the user has not turned follows the file; a turned one keeps
        // the orientation the user gave it.
        if (rotation() == oldFile)
            setRotation(file);
    }
    return changed;
}

void PdfPage::setRotation(int degrees) {
    const int r = PdfGeometry::normalizedRotation(degrees);
    // Revisions move only on a real change: setRotation(450) on a page at 90 normalizes to 90 and
    // bumps nothing.
    if (m_rotation.exchange(r, std::memory_order_acq_rel) != r) {
        m_rotationRevision.fetch_add(1, std::memory_order_acq_rel);
        m_document->m_rotationRevision.fetch_add(1, std::memory_order_acq_rel);
    }
}

namespace {

// Parses the page's structured text under the document's lock. Returns
// nullptr on failure or cancellation. With `withBoxes` the result is also
// remembered as the document's most recent layout. With `maxGlyphs` > 0 a
// page drawing more glyphs is abandoned part-way (nullptr, `*overBudget`).
std::shared_ptr<const PdfTextLayout> parseLayout(const PdfDocument* document, int index, bool withBoxes, PdfCookie* cookie, qsizetype maxGlyphs = 0,
                                                 bool* overBudget = nullptr) {
    PdfDocumentPrivate* d = document->d();
    fz_context* ctx = d->core->context();
    // A missing context or an already cancelled cookie returns before the lock is taken.
    if (!ctx || (cookie && cookie->isCancelled()))
        return nullptr;
    std::lock_guard guard(d->lock);
    // A hit returns the stored layout whatever the cookie or glyph budget, and it always has
    // boxes, since only those are stored.
    if (d->lastLayout && d->lastLayout->pageIndex == index)
        return d->lastLayout;
    const QRectF media = document->engineMediaBoxLocked(index);
    const fz_rect bounds =
        fz_make_rect(float(media.left()), float(media.top()), float(media.right()), float(media.bottom()));
    int over = 0;
    // The engine cookie inside PdfCookie lets cancellation stop the extraction; `over` reports a
    // page over maxGlyphs.
    fz_stext_page* stext = extractText(ctx, d->doc, index, bounds, cookie ? &cookie->d()->cookie : nullptr,
                                       (long long)maxGlyphs, &over);
    if (overBudget)
        *overBudget = over != 0;
    if (!stext)
        return nullptr;
    auto layout = std::make_shared<PdfTextLayout>(makeTextLayout(stext, index, withBoxes));
    // The structured text page is dropped while the lock is still held, once it has been turned
    // into a layout.
    fz_drop_stext_page(ctx, stext);
    if (withBoxes)
        d->lastLayout = layout;
    return layout;
}

} // namespace

QString PdfPage::text(PdfCookie* cookie) const {
    bool tooLong = false;
    // With no budget the page is never too long, so the flag is discarded.
    return boundedText(0, cookie, &tooLong); // no budget: never too long
}

QString PdfPage::boundedText(qsizetype maxGlyphs, PdfCookie* cookie, bool* tooLong) const {
    *tooLong = false;
    {
        std::lock_guard guard(m_textMutex);
        // Cached text is returned even when a budget is given.
        if (m_textCached)
            return m_text;
    }
    // Text read while the layer state changes is returned but not kept.
    const quint64 revision = m_document->contentRevision();
    auto layout = parseLayout(m_document, m_index, false, cookie, maxGlyphs, tooLong);
    if (!layout)
        return QString();
    std::lock_guard guard(m_textMutex);
    // Layers changed during the parse, so this text may not match the pixels.
    if (m_document->contentRevision() != revision)
        return layout->text;
    m_text = layout->text;
    m_textCached = true;
    return m_text;
}

bool PdfPage::hasCachedText() const {
    std::lock_guard guard(m_textMutex);
    return m_textCached;
}

void PdfPage::forgetText() {
    std::lock_guard guard(m_textMutex);
    m_text = QString();
    m_textCached = false;
}

std::optional<PdfTextRange> PdfPage::rangeOfString(const QString& query, bool caseInsensitive,
                                                   PdfTextRange within) const {
    // text() parses without cookie or budget and caches the full page text.
    const QString haystack = text();
    if (query.isEmpty() || haystack.isEmpty())
        return std::nullopt;
    // For example, with text of length 10, a range of {8, 5} gives from 8 and to min(13, 10) = 10.
    // A 3-character query then cannot fit and returns nothing.
    const int from = std::clamp(within.location, 0, int(haystack.size()));
    const int to = within.length < 0 ? int(haystack.size())
                                     : int(std::min<qint64>(qint64(from) + within.length, haystack.size()));
    if (to - from < query.size())
        return std::nullopt;
    const QStringView window = QStringView(haystack).mid(from, to - from);
    const qsizetype found =
        window.indexOf(query, 0, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (found < 0)
        return std::nullopt;
    // The offset is made relative to the whole page text, not the window.
    return PdfTextRange{int(from + found), int(query.size())};
}

PdfSelection PdfPage::selectionForRange(PdfTextRange range) const {
    return selectionsForRanges({range}).value(0);
}

QList<PdfSelection> PdfPage::selectionsForRanges(const QList<PdfTextRange>& ranges) const {
    QList<PdfSelection> result;
    result.reserve(ranges.size());
    if (ranges.isEmpty())
        return result;
    // One parse serves all ranges. On failure each range gets an empty selection, so the result
    // keeps one entry per range.
    auto layout = parseLayout(m_document, m_index, true, nullptr);
    for (const PdfTextRange& range : ranges)
        result.append(layout ? layout->selectionForRange(range) : PdfSelection());
    return result;
}

std::shared_ptr<const PdfTextLayout> PdfPage::textLayout(qsizetype maxGlyphs, PdfCookie* cookie, bool* tooLong) const {
    bool over = false;
    auto layout = parseLayout(m_document, m_index, true, cookie, maxGlyphs, &over);
    // Here the flag is optional, unlike boundedText's.
    if (tooLong)
        *tooLong = over;
    return layout;
}
