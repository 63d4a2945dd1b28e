#include "platform/pdf/PdfDocument.h"

#include "platform/pdf/MupdfEngine.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfDocumentPrivate.h"
#include "platform/pdf/PdfGeometry.h"

#include <cmath>

using namespace mupdf_glue;

PdfDocumentPrivate::~PdfDocumentPrivate() {
    prefetched.reset(); // before the document it was recorded from
    if (doc)
        closeDocument(core->context(), doc);
}

namespace {

QRectF toQt(const fz_rect& r) {
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}

// Crop box: (0, 0, w, h) with each side clamped into the accepted range.
// Media box: clamped the same way and made to contain the crop box.
void saneBoxes(const RawPageInfo& raw, QRectF* media, QRectF* crop) {
    using namespace PdfGeometry;
    const auto side = [](double v) {
        return std::clamp(std::isfinite(v) ? v : 0.0, kMinPageSide, kMaxPageSide);
    };
    QRectF c = toQt(raw.crop);
    if (!isUsableBox(c))
        c = QRectF(0, 0, kFallbackWidth, kFallbackHeight);
    *crop = QRectF(0, 0, side(c.width()), side(c.height()));
    QRectF m = toQt(raw.media);
    if (!isUsableBox(m))
        m = *crop;
    // Around the crop box, at most kMaxPageSide per side.
    const double left = std::clamp(m.left(), crop->right() - kMaxPageSide, 0.0);
    const double top = std::clamp(m.top(), crop->bottom() - kMaxPageSide, 0.0);
    const double right = std::clamp(m.right(), crop->right(), left + kMaxPageSide);
    const double bottom = std::clamp(m.bottom(), crop->bottom(), top + kMaxPageSide);
    *media = QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

PdfDocument::PdfDocument() : m_d(std::make_unique<PdfDocumentPrivate>()) {}

PdfDocument::~PdfDocument() {
    // Pages first: they point at the document.
    m_pages.clear();
}

namespace {
// Hands the document to the chores thread; frees it here when the engine no
// longer takes work.
void releaseDocument(const std::shared_ptr<WorkerThreads>& chores, PdfDocument* document) {
    if (!chores || !chores->submit([document] { delete document; }))
        delete document;
}
} // namespace

PdfLoadResult PdfDocument::load(const PdfEngine& engine, const QString& path) {
    return load(engine, PdfFile::open(path), path);
}

PdfLoadResult PdfDocument::load(const PdfEngine& engine, PdfFile file, const QString& path) {
    PdfLoadResult result;
    const std::shared_ptr<PdfEngineCore> core = engine.core();
    fz_context* ctx = core ? core->context() : nullptr;
    if (!ctx || !file.isValid())
        return result;
    OpenedDocument opened{};
    const int status = openDocument(ctx, file.descriptor(), &opened);
    if (status == OpenLocked) {
        result.error = PdfLoadError::Locked;
        return result;
    }
    if (status != OpenOk)
        return result;

    const std::shared_ptr<WorkerThreads> chores = core->chores;
    std::shared_ptr<PdfDocument> document(new PdfDocument(),
                                          [chores](PdfDocument* d) { releaseDocument(chores, d); });
    document->m_d->core = core;
    document->m_path = path;
    document->m_file = std::move(file); // before the engine document: it reads through it
    document->m_d->doc = opened.doc;    // owned from here on
    document->m_encrypted = opened.encrypted != 0;
    document->m_repaired = opened.repaired != 0;

    std::vector<RawPageInfo> infos(size_t(opened.pageCount));
    if (opened.pageCount > 0 && !readPageInfos(ctx, opened.doc, opened.pageCount, infos.data()))
        return result;
    document->m_pages.reserve(infos.size());
    for (int i = 0; i < opened.pageCount; ++i) {
        QRectF media, crop;
        saneBoxes(infos[size_t(i)], &media, &crop);
        document->m_pages.push_back(std::make_unique<PdfPage>(
            document.get(), i, media, crop, PdfGeometry::normalizedRotation(infos[size_t(i)].rotate)));
    }
    document->readLayers();
    result.document = std::move(document);
    result.error = PdfLoadError::None;
    return result;
}

std::shared_ptr<WorkerThreads> PdfDocument::renderWorkers() const {
    return m_d->core->render;
}

std::shared_ptr<WorkerThreads> PdfDocument::choreWorkers() const {
    return m_d->core->chores;
}

std::shared_ptr<WorkerThreads> PdfDocument::documentStateWorkers() const {
    return m_d->core->documentState;
}

std::shared_ptr<WorkerThreads> PdfDocument::printWorkers() const {
    return m_d->core->print;
}

PdfPage* PdfDocument::page(int index) const {
    if (index < 0 || index >= pageCount())
        return nullptr;
    return m_pages[size_t(index)].get();
}

int PdfDocument::indexForPage(const PdfPage* page) const {
    if (!page || page->document() != this)
        return -1;
    return page->index();
}

PdfDisplayList PdfDocument::buildDisplayList(int pageIndex, PdfCookie* cookie) const {
    if (!page(pageIndex) || (cookie && cookie->isCancelled()))
        return {};
    std::lock_guard guard(m_d->lock);
    if (m_d->prefetched && m_d->prefetched->pageIndex == pageIndex)
        return PdfDisplayList(std::move(m_d->prefetched));
    return PdfDisplayList(recordLocked(pageIndex, cookie));
}

void PdfDocument::prefetchDisplayList(int pageIndex, PdfCookie* cookie) const {
    if (!page(pageIndex) || (cookie && cookie->isCancelled()))
        return;
    std::lock_guard guard(m_d->lock);
    if (m_d->prefetched && m_d->prefetched->pageIndex == pageIndex)
        return;
    m_d->prefetched = recordLocked(pageIndex, cookie);
}

std::shared_ptr<PdfDisplayListPrivate> PdfDocument::recordLocked(int pageIndex, PdfCookie* cookie) const {
    const PdfPage* p = page(pageIndex);
    fz_context* ctx = m_d->core->context();
    if (!p || !ctx)
        return {};
    const QRectF media = p->boundsForBox(PdfDisplayBox::Media);
    const fz_rect bounds =
        fz_make_rect(float(media.left()), float(media.top()), float(media.right()), float(media.bottom()));
    long long listBytes = 0;
    fz_display_list* list = recordPage(ctx, m_d->doc, pageIndex, bounds,
                                       cookie ? &cookie->d()->cookie : nullptr, &listBytes);
    if (!list)
        return {};
    auto d = std::make_shared<PdfDisplayListPrivate>();
    d->core = m_d->core;
    d->list = list;
    d->pageIndex = pageIndex;
    d->media = bounds;
    const QRectF crop = p->boundsForBox(PdfDisplayBox::Crop);
    d->crop = fz_make_rect(float(crop.left()), float(crop.top()), float(crop.right()), float(crop.bottom()));
    // What the recording itself allocated (see recordPage); fonts and images
    // live in the engine's shared, separately bounded store.
    d->bytes = qint64(std::max(0LL, listBytes));
    return d;
}
