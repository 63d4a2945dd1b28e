// The outline and page labels of a PdfDocument, read from the file's own
// dictionaries with bounded walks (MupdfNavigation.cpp).

#include "platform/pdf/MupdfNavigation.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocumentPrivate.h"

using namespace mupdf_glue;

namespace {
// Dictionaries looked at in one walk, entries or not, and the time it may
// take: a file whose destinations are slow to resolve keeps what it read.
constexpr int kMaximumOutlineSteps = PdfOutline::kMaximumEntries + 1000;
constexpr int kMaximumOutlineMillis = 3000;
constexpr int kMaximumLabelNodes = 20000;

// The text without control characters (C0, DEL, C1), which the file may put
// in a title but no list should show.
QString withoutControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            continue;
        out.append(c);
    }
    return out;
}
} // namespace

PdfOutline PdfDocument::outline() const {
    PdfOutline out;
    fz_context* ctx = m_d->core->context();
    if (!ctx)
        return out;
    RawOutline raw;
    {
        std::lock_guard guard(m_d->lock);
        // Titles are cut in UTF-8 bytes first (at most 3 bytes a UTF-16 unit).
        if (!readOutline(ctx, m_d->doc, PdfOutline::kMaximumEntries, PdfOutline::kMaximumDepth,
                         kMaximumOutlineSteps, kMaximumOutlineMillis, PdfOutline::kMaximumTitleCharacters * 3,
                         &raw))
            return out;
    }
    out.truncated = raw.truncated != 0;
    out.entries.reserve(raw.count);
    for (int i = 0; i < raw.count; ++i) {
        const RawOutlineEntry& r = raw.entries[i];
        PdfOutlineEntry e;
        e.title = withoutControls(QString::fromUtf8(r.title)).left(PdfOutline::kMaximumTitleCharacters);
        e.parent = r.parent;
        e.depth = r.depth;
        e.open = r.open != 0;
        if (r.target.uri) {
            e.target.uri = QString::fromUtf8(r.target.uri);
            if (r.target.kind == RawLinkInternal) {
                const bool leads = r.target.targetPage >= 0 && r.target.targetPage < pageCount();
                e.target.kind = leads ? PdfLink::Kind::Page : PdfLink::Kind::Broken;
                e.target.targetPage = leads ? r.target.targetPage : -1;
                if (leads && r.target.hasTargetPoint)
                    e.target.targetPoint = QPointF(r.target.targetPoint.x, r.target.targetPoint.y);
            } else {
                const QString lower = e.target.uri.trimmed().toLower();
                const bool web = lower.startsWith(QLatin1String("http://")) ||
                                 lower.startsWith(QLatin1String("https://")) ||
                                 lower.startsWith(QLatin1String("mailto:"));
                e.target.kind = web ? PdfLink::Kind::Web : PdfLink::Kind::Blocked;
            }
        }
        out.entries.append(std::move(e));
    }
    freeRawOutline(&raw);
    return out;
}

PdfPageLabels PdfDocument::pageLabels() const {
    fz_context* ctx = m_d->core->context();
    if (!ctx)
        return {};
    RawLabelRanges raw;
    {
        std::lock_guard guard(m_d->lock);
        if (!readPageLabelRanges(ctx, m_d->doc, PdfPageLabels::kMaximumRanges, kMaximumLabelNodes,
                                 PdfPageLabels::kMaximumPrefixCharacters * 3, &raw))
            return {};
    }
    QList<PdfPageLabels::Range> ranges;
    ranges.reserve(raw.count);
    for (int i = 0; i < raw.count; ++i) {
        const RawLabelRange& r = raw.ranges[i];
        PdfPageLabels::Range range;
        range.firstPage = r.firstPage;
        range.style = char(r.style);
        range.prefix = withoutControls(QString::fromUtf8(r.prefix)).left(PdfPageLabels::kMaximumPrefixCharacters);
        range.start = r.start;
        ranges.append(range);
    }
    freeRawLabelRanges(&raw);
    return PdfPageLabels::fromRanges(std::move(ranges), pageCount());
}
