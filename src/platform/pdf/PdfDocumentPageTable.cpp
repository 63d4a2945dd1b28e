// PdfDocument's page table: every page's boxes and rotation, read at load or,
// for a large document, after it is shown (see PdfPageTable).

#include "platform/pdf/PdfDocument.h"

#include "platform/pdf/MupdfEngine.h"
#include "platform/pdf/PdfDocumentPrivate.h"
#include "platform/pdf/PdfGeometry.h"

#include <algorithm>
#include <cmath>

using namespace mupdf_glue;

namespace {
QRectF toQt(const fz_rect& r) {
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}
} // namespace

void saneBoxes(const RawPageInfo& raw, QRectF* media, QRectF* crop) {
    using namespace PdfGeometry;
    const auto side = [](double v) {
        // A non-finite side becomes 0 and is then raised to kMinPageSide.
        return std::clamp(std::isfinite(v) ? v : 0.0, kMinPageSide, kMaxPageSide);
    };
    QRectF c = toQt(raw.crop);
    if (!isUsableBox(c))
        c = QRectF(0, 0, kFallbackWidth, kFallbackHeight);
    *crop = QRectF(0, 0, side(c.width()), side(c.height()));
    QRectF m = toQt(raw.media);
    // An unusable media box falls back to the crop box.
    if (!isUsableBox(m))
        m = *crop;
    // Around the crop box, at most kMaxPageSide per side.
    const double left = std::clamp(m.left(), crop->right() - kMaxPageSide, 0.0);
    // The left and top edges are at most 0, so the media box starts at or before the crop box's
    // origin.
    const double top = std::clamp(m.top(), crop->bottom() - kMaxPageSide, 0.0);
    // Because left is at least crop right minus kMaxPageSide, left plus kMaxPageSide is never
    // below crop right, so this clamp's low bound never exceeds its high bound.
    const double right = std::clamp(m.right(), crop->right(), left + kMaxPageSide);
    const double bottom = std::clamp(m.bottom(), crop->bottom(), top + kMaxPageSide);
    *media = QRectF(QPointF(left, top), QPointF(right, bottom));
}


std::vector<PdfPageFileValues> PdfDocument::readPageTable() {
    std::vector<PdfPageFileValues> table;
    fz_context* ctx = m_d->core->context();
    // An empty table means nothing to adopt: either there is no context or the table is already
    // complete.
    if (!ctx || pageTableComplete())
        return table;
    std::vector<RawPageInfo> infos(static_cast<size_t>(pageCount()));
    {
        std::lock_guard guard(m_d->lock);
        bool treeLoaded = false;
        // A guessed tree is replaced by the real one, and the flag is cleared whatever the result.
        if (m_d->pageTreeGuessed) {
            int guessDiffered = 0;
            treeLoaded = replacePageTreeGuess(ctx, m_d->doc, &guessDiffered) != 0;
            m_d->pageTreeGuessed = false;
            if (guessDiffered)
                contentChangedLocked(); // pages were drawn and read from the wrong objects
        } else {
            treeLoaded = loadPageTree(ctx, m_d->doc) != 0;
        }
        // Any failure returns the empty table.
        if (!treeLoaded || !readPageInfos(ctx, m_d->doc, pageCount(), infos.data()))
            return table;
    }
    // The boxes are made sane after `lock` is released.
    table.resize(infos.size());
    for (size_t i = 0; i < infos.size(); ++i) {
        saneBoxes(infos[i], &table[i].media, &table[i].crop);
        table[i].rotation = PdfGeometry::normalizedRotation(infos[i].rotate);
    }
    return table;
}

bool PdfDocument::adoptPageTable(const std::vector<PdfPageFileValues>& table) {
    // A table whose size does not match m_pages, such as the empty one from a failed read, is
    // rejected.
    if (pageTableComplete() || table.size() != m_pages.size())
        return false;
    // Pages get pointers into m_adoptedBoxes, so it is sized before the loop; a later resize would
    // leave those pointers dangling.
    m_adoptedBoxes.resize(table.size());
    bool changed = false;
    for (size_t i = 0; i < table.size(); ++i) {
        m_adoptedBoxes[i] = PdfPageBoxes{table[i].media, table[i].crop};
        changed |= m_pages[i].adoptFileValues(&m_adoptedBoxes[i], table[i].rotation);
    }
    m_pageTableComplete.store(true, std::memory_order_release);
    return changed;
}

void PdfDocument::engineBoxesLocked(int pageIndex, QRectF* media, QRectF* crop) const {
    const PdfPage* p = page(pageIndex);
    // An invalid index leaves the outputs untouched.
    if (!p)
        return;
    RawPageInfo info{};
    // Until the table is complete, boxes come straight from the engine and are made sane the same
    // way. After that, or if the read fails, the page's own boxes are used.
    if (!pageTableComplete() && readPageInfo(m_d->core->context(), m_d->doc, pageIndex, &info)) {
        saneBoxes(info, media, crop);
        return;
    }
    *media = p->boundsForBox(PdfDisplayBox::Media);
    *crop = p->boundsForBox(PdfDisplayBox::Crop);
}

QRectF PdfDocument::engineMediaBoxLocked(int pageIndex) const {
    // Both boxes start empty, so an invalid page yields an empty media box.
    QRectF media, crop;
    engineBoxesLocked(pageIndex, &media, &crop);
    return media;
}
