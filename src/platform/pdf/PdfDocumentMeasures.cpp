// The measurement properties of a PdfDocument's pages (/VP, /UserUnit),
// read into plain values and checked: anything the scale cannot honestly be
// computed from is marked Invalid rather than guessed at.

#include "platform/pdf/MupdfMeasure.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocumentPrivate.h"

#include <cmath>
#include <memory>

using namespace mupdf_glue;

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8).left(PdfViewport::kMaximumTextLength);
}

bool positiveFinite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// One number-format entry; false when it cannot convert anything (no /C, or
// one that is not a positive finite number).
bool convertFormat(const RawNumberFormat& raw, PdfNumberFormat* out) {
    if (!raw.hasFactor || !positiveFinite(raw.factor))
        return false;
    out->unit = text(raw.unit);
    out->factor = raw.factor;
    switch (raw.style) {
    case RawFraction:
        out->style = PdfNumberFormat::Fraction;
        break;
    case RawRound:
        out->style = PdfNumberFormat::Round;
        break;
    case RawTruncate:
        out->style = PdfNumberFormat::Truncate;
        break;
    default:
        out->style = PdfNumberFormat::Decimal;
        break;
    }
    // A missing or unusable /D takes the format's default: hundredths, or sixteenths.
    out->precision = out->style == PdfNumberFormat::Fraction ? 16 : 100;
    if (raw.hasPrecision && raw.precision >= 1)
        out->precision = raw.precision;
    out->forceDenominator = raw.forceDenominator != 0;
    if (raw.hasThousands)
        out->thousands = text(raw.thousands);
    if (raw.hasDecimal)
        out->decimal = text(raw.decimal);
    if (raw.hasPrefix)
        out->prefix = text(raw.prefix);
    if (raw.hasSuffix)
        out->suffix = text(raw.suffix);
    out->unitPrefix = raw.unitPrefix != 0;
    return true;
}

// A whole array: false when present but unusable (so the scale is).
bool convertArray(const RawFormatArray& raw, std::vector<PdfNumberFormat>* out) {
    out->clear();
    if (!raw.present)
        return true;
    if (!raw.valid)
        return false;
    out->reserve(size_t(raw.count));
    for (int i = 0; i < raw.count; ++i) {
        PdfNumberFormat f;
        if (!convertFormat(raw.entries[i], &f)) {
            out->clear();
            return false;
        }
        out->push_back(f);
    }
    return true;
}

// The viewport's box, made sane like a link rectangle: finite, with an area,
// reaching no further beyond the page than the page's own size, clipped to
// the media box. Nothing for a box no one drew on purpose.
std::optional<QRectF> saneBounds(const fz_rect& r, const QRectF& media) {
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1))
        return std::nullopt;
    const QRectF rect = QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)).normalized();
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return std::nullopt;
    const QRectF reach = media.adjusted(-media.width(), -media.height(), media.width(), media.height());
    if (!reach.contains(rect))
        return std::nullopt;
    const QRectF clipped = rect.intersected(media);
    if (!(clipped.width() > 0) || !(clipped.height() > 0))
        return std::nullopt;
    return clipped;
}

PdfViewport convertViewport(const RawViewport& raw, const QRectF& media, double userUnit) {
    PdfViewport vp;
    vp.kind = PdfViewport::Kind::Invalid;
    if (raw.broken)
        return vp;
    const std::optional<QRectF> bounds = saneBounds(raw.bbox, media);
    if (!bounds)
        return vp;
    vp.bounds = *bounds;
    vp.name = text(raw.name);
    if (raw.measure != RawMeasureRectilinear) {
        vp.kind = PdfViewport::Kind::Unsupported; // no measure, or /GEO and the like
        return vp;
    }
    PdfMeasureScale& s = vp.scale;
    s.ratio = text(raw.ratio);
    s.userUnit = userUnit;
    if (!raw.x.present || !convertArray(raw.x, &s.x) || !convertArray(raw.y, &s.y) ||
        !convertArray(raw.d, &s.distance) || !convertArray(raw.a, &s.area) || raw.cyxBroken ||
        (raw.hasCyx && !positiveFinite(raw.cyx))) {
        vp.scale = PdfMeasureScale();
        return vp;
    }
    if (raw.hasCyx)
        s.cyx = raw.cyx;
    vp.kind = PdfViewport::Kind::Scaled;
    return vp;
}

} // namespace

PdfPageMeasures PdfDocument::pageMeasures(int pageIndex) const {
    PdfPageMeasures out;
    if (!page(pageIndex))
        return out;
    fz_context* ctx = m_d->core->context();
    if (!ctx)
        return out;
    // One entry's worth of raw text at a time (about 20 KB), off the stack.
    const auto raw = std::make_unique<RawViewport>();
    std::lock_guard guard(m_d->lock);
    RawPageMeasures pageRaw;
    openPageMeasures(ctx, m_d->doc, pageIndex, &pageRaw);
    if (!pageRaw.ok)
        return out;
    bool unitUsable = true;
    if (pageRaw.userUnitBroken ||
        (pageRaw.hasUserUnit && !(positiveFinite(pageRaw.userUnit) &&
                                  pageRaw.userUnit <= PdfPageMeasures::kMaximumUserUnit)))
        unitUsable = false;
    if (unitUsable && pageRaw.hasUserUnit)
        out.userUnit = pageRaw.userUnit;
    out.invalid = !unitUsable || pageRaw.state == RawViewportsBroken;
    if (pageRaw.state != RawViewportsArray)
        return out;
    const QRectF media = engineMediaBoxLocked(pageIndex);
    const int count = std::min(pageRaw.count, PdfPageMeasures::kMaximumViewports);
    out.truncated = pageRaw.count > PdfPageMeasures::kMaximumViewports;
    out.viewports.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        readViewport(ctx, &pageRaw, i, raw.get());
        PdfViewport vp = convertViewport(*raw, media, out.userUnit);
        // A page whose /UserUnit is unusable has no trustworthy scale at all.
        if (!unitUsable && vp.kind == PdfViewport::Kind::Scaled) {
            vp.kind = PdfViewport::Kind::Invalid;
            vp.scale = PdfMeasureScale();
        }
        if (vp.kind == PdfViewport::Kind::Invalid)
            out.invalid = true;
        out.viewports.push_back(std::move(vp));
    }
    return out;
}
