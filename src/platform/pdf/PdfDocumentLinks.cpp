// The links of a PdfDocument's pages, read with their targets resolved.

#include "platform/pdf/MupdfLinks.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocumentPrivate.h"

#include <cmath>

using namespace mupdf_glue;

namespace {

bool isWebAddress(const QString& uri) {
    const QString lower = uri.trimmed().toLower();
    return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")) ||
           lower.startsWith(QLatin1String("mailto:"));
}

// The link's rectangle made sane: finite and clipped to the media box. A
// rectangle reaching further beyond the page than the page's own size is
// not a link anyone drew on purpose (it would turn the whole sheet into a
// link): none.
std::optional<QRectF> saneRect(const fz_rect& r, const QRectF& media) {
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1))
        return std::nullopt;
    const QRectF rect = QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)).normalized();
    const QRectF reach = media.adjusted(-media.width(), -media.height(), media.width(), media.height());
    if (!reach.contains(rect))
        return std::nullopt;
    const QRectF clipped = rect.intersected(media);
    if (clipped.isEmpty())
        return std::nullopt;
    return clipped;
}

} // namespace

QList<PdfLink> PdfDocument::links(int pageIndex) const {
    QList<PdfLink> out;
    const PdfPage* p = page(pageIndex);
    fz_context* ctx = m_d->core->context();
    if (!p || !ctx)
        return out;
    RawLink* raw = nullptr;
    int count = 0;
    QRectF media;
    {
        std::lock_guard guard(m_d->lock);
        if (!loadLinks(ctx, m_d->doc, pageIndex, PdfLink::kMaximumPerPage, &raw, &count))
            return out;
        media = engineMediaBoxLocked(pageIndex);
    }
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const RawLink& r = raw[i];
        const std::optional<QRectF> rect = saneRect(r.rect, media);
        if (!rect)
            continue;
        PdfLink link;
        link.rect = *rect;
        link.uri = QString::fromUtf8(r.uri);
        if (r.kind == RawLinkInternal) {
            link.kind = r.targetPage >= 0 && r.targetPage < pageCount() ? PdfLink::Kind::Page
                                                                        : PdfLink::Kind::Broken;
            link.targetPage = link.kind == PdfLink::Kind::Page ? r.targetPage : -1;
            if (link.kind == PdfLink::Kind::Page && r.hasTargetPoint)
                link.targetPoint = QPointF(r.targetPoint.x, r.targetPoint.y);
        } else {
            link.kind = isWebAddress(link.uri) ? PdfLink::Kind::Web : PdfLink::Kind::Blocked;
        }
        out.append(link);
    }
    freeRawLinks(raw, count);
    return out;
}
