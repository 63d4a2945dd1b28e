// Drawing the measurements over the pages (see PDFMeasuring.h). Everything
// is drawn in view space from page-space points mapped through the view, so
// it follows zoom, scroll and rotation; pens are cosmetic, so widths stay
// the same on screen at every zoom.

#include "feature/measure/PDFMeasuring.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>

namespace {

// Half-size of the snap marker in view pixels; it also pads the damage rect around each point.
constexpr double kMarkerRadius = 6.0;
constexpr double kLabelPadding = 4.0;
constexpr double kLabelOffset = 10.0;
// Extra pixels on every damage and intersection rect, so antialiased edges and wider pens are
// fully repainted.
constexpr int kDamageMargin = 4;

const QColor kTakenColour(214, 40, 40);
const QColor kSelectedColour(234, 120, 0);
const QColor kLiveColour(30, 100, 230);

// A cosmetic pen keeps `width` in device pixels whatever the painter's transform is.
QPen linePen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    return pen;
}

// Where a label with `text` sits for a value anchored at `anchor`: above and
// to the right of it.
QRectF labelRect(const QFontMetricsF& metrics, const QPointF& anchor, const QString& text) {
    // Measured against a large box so line breaks are honoured, as for a value with a perimeter
    // line below it.
    const QRectF textRect = metrics.boundingRect(QRectF(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, text);
    const QSizeF size(textRect.width() + 2 * kLabelPadding, textRect.height() + 2 * kLabelPadding);
    // For example, 60×16 text gives a 68×24 label; at anchor (100, 100) its top-left corner is
    // (110, 66), just above and to the right.
    return QRectF(anchor + QPointF(kLabelOffset, -kLabelOffset - size.height()), size);
}

void drawLabel(QPainter& painter, const QRectF& rect, const QString& text, const QColor& colour) {
    painter.setPen(linePen(colour, 1));
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRoundedRect(rect, 3, 3);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(rect.adjusted(kLabelPadding, kLabelPadding, -kLabelPadding, -kLabelPadding),
                     Qt::AlignLeft | Qt::AlignTop, text);
}

// A small mark per snap kind: square (endpoint), cross (intersection),
// triangle (midpoint), right angle (perpendicular foot), diamond (nearest
// point), ring (no snap).
void drawMarker(QPainter& painter, const QPointF& at, SnapKind kind, const QColor& colour) {
    const double r = kMarkerRadius;
    painter.setPen(linePen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case SnapKind::Endpoint:
        painter.drawRect(QRectF(at - QPointF(r, r), QSizeF(2 * r, 2 * r)));
        break;
    case SnapKind::Intersection:
        painter.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
        painter.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
        break;
    case SnapKind::Midpoint:
        painter.drawPolygon(QPolygonF({at + QPointF(0, -r), at + QPointF(r, r * 0.8), at + QPointF(-r, r * 0.8)}));
        break;
    case SnapKind::Perpendicular:
        // A right-angle sign: an L along the bottom and left edges, plus the small inner corner
        // square.
        painter.drawLine(at + QPointF(-r, r), at + QPointF(r, r));
        painter.drawLine(at + QPointF(-r, r), at + QPointF(-r, -r));
        painter.drawLine(at + QPointF(-r, 0), at + QPointF(0, 0));
        painter.drawLine(at + QPointF(0, 0), at + QPointF(0, r));
        break;
    case SnapKind::Nearest:
        painter.drawPolygon(
            QPolygonF({at + QPointF(0, -r), at + QPointF(r, 0), at + QPointF(0, r), at + QPointF(-r, 0)}));
        break;
    case SnapKind::None:
        painter.drawEllipse(at, r * 0.6, r * 0.6);
        break;
    }
}

// Rounds outward to whole pixels, then adds kDamageMargin on each side.
QRect grown(const QRectF& rect) {
    return rect.toAlignedRect().adjusted(-kDamageMargin, -kDamageMargin, kDamageMargin, kDamageMargin);
}

} // namespace

// Maps a page-space point to viewport coordinates through the view, giving (0, 0) when the shown
// document has no such page.
QPointF PDFMeasuring::toView(int page, const QPointF& pagePoint) const {
    const std::shared_ptr<PdfDocument> shown = document();
    const PdfPage* target = shown ? shown->page(page) : nullptr;
    if (!target)
        return {};
    return m_view->convertRectFromPage(QRectF(pagePoint, QSizeF(0, 0)), target).topLeft();
}

// Covers every placed point, the candidate marker and the live label. damageLive uses it when
// points are added or removed, and it is empty without a view or a tool.
QRect PDFMeasuring::liveDamageRect() const {
    if (!m_view || m_tool == Tool::None)
        return {};
    QRectF bounds;
    const auto include = [&bounds](const QRectF& rect) { bounds = bounds.isEmpty() ? rect : bounds.united(rect); };
    const auto laidOut = [this](int page) { return page >= 0 && m_view->layout().isPageLaidOut(page); };
    if (laidOut(m_page)) {
        for (const QPointF& point : m_points)
            include(QRectF(toView(m_page, point), QSizeF(0, 0)).adjusted(-kMarkerRadius, -kMarkerRadius,
                                                                         kMarkerRadius, kMarkerRadius));
    }
    // The label is included only under the same condition paintOverlay uses to draw it: points
    // exist and a value is shown.
    if (m_candidate && laidOut(m_candidatePage)) {
        const QPointF at = toView(m_candidatePage, *m_candidate);
        include(QRectF(at, QSizeF(0, 0)).adjusted(-kMarkerRadius, -kMarkerRadius, kMarkerRadius, kMarkerRadius));
        if (!m_points.isEmpty() && !m_valueText.isEmpty())
            include(labelRect(QFontMetricsF(m_view->font()), at, liveLabelText()));
    }
    return bounds.isNull() ? QRect() : grown(bounds);
}

QRect PDFMeasuring::liveTipRect() const {
    if (!m_view || m_tool == Tool::None || !m_candidate || m_candidatePage < 0 ||
        !m_view->layout().isPageLaidOut(m_candidatePage))
        return {};
    const QPointF at = toView(m_candidatePage, *m_candidate);
    // The rubber segment from the last point (and an area's closing one back
    // to the first, with the fill between them).
    QPolygonF corners({at});
    // Rubber segments exist only when the candidate is on the measurement's page, the same
    // condition paintOverlay uses.
    if (!m_points.isEmpty() && m_page == m_candidatePage) {
        corners.append(toView(m_page, m_points.last()));
        // An area also has the closing segment back to the first point, and the fill triangle
        // spans tip, last and first.
        if (m_tool == Tool::Area)
            corners.append(toView(m_page, m_points.first()));
    }
    QRectF bounds = corners.boundingRect().adjusted(-kMarkerRadius, -kMarkerRadius, kMarkerRadius, kMarkerRadius);
    if (!m_points.isEmpty() && m_page == m_candidatePage) {
        if (!m_valueText.isEmpty())
            bounds = bounds.united(labelRect(QFontMetricsF(m_view->font()), at, liveLabelText()));
    }
    return grown(bounds);
}

QString PDFMeasuring::liveLabelText() const {
    // The perimeter, when present, becomes a second line of the label.
    return m_valueDetail.isEmpty() ? m_valueText : m_valueText + QLatin1Char('\n') + m_valueDetail;
}

void PDFMeasuring::damageLive() {
    if (m_viewport) {
        const QRect rect = liveDamageRect();
        if (!rect.isEmpty())
            m_viewport->update(rect);
    }
}

// Draws the taken measurements first, then the one in progress on top. Only the region's bounding
// rect is used, and it decides which taken measurements are drawn at all.
void PDFMeasuring::paintOverlay(QPainter& painter, const QRegion& region) const {
    if (!m_view || !document())
        return;
    const QRect area = region.boundingRect();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(m_view->font());
    const QFontMetricsF metrics(painter.font());

    for (int i = 0; i < m_list.count(); ++i) {
        const PDFMeasurement& item = m_list.at(i);
        if (item.points.isEmpty() || !m_view->layout().isPageLaidOut(item.page))
            continue;
        QPolygonF shape;
        for (const QPointF& point : item.points)
            shape.append(toView(item.page, point));
        const bool isArea = item.kind == PDFMeasurement::Kind::Area;
        const QString text = item.perimeterText.isEmpty()
                                 ? item.valueText
                                 : item.valueText + QLatin1Char('\n') + QStringLiteral("周长 ") + item.perimeterText;
        // The label anchor is the bounding-box centre for an area, the midpoint for a two-point
        // measurement, and the last point of a polyline.
        const QPointF anchor = isArea ? shape.boundingRect().center()
                               : item.points.size() == 2 ? (shape[0] + shape[1]) / 2.0
                                                         : shape.last();
        const QRectF label = labelRect(metrics, anchor, text);
        // A measurement whose shape and label, grown by the margin, miss the repainted area is
        // skipped.
        if (!grown(shape.boundingRect().united(label)).intersects(area))
            continue;
        const QColor colour = i == m_selected ? kSelectedColour : kTakenColour;
        painter.setPen(linePen(colour, i == m_selected ? 3 : 2));
        if (isArea) {
            QColor fill = colour;
            fill.setAlpha(40);
            painter.setBrush(fill);
            painter.drawPolygon(shape);
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(shape);
        }
        // Vertex dots are filled with no outline, in the measurement's colour.
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        for (const QPointF& point : shape)
            painter.drawEllipse(point, 2.5, 2.5);
        drawLabel(painter, label, text, colour);
    }

    // Without an active tool, nothing live is drawn, even if a candidate or points remain.
    if (m_tool == Tool::None)
        return;
    const bool hasPoints = !m_points.isEmpty() && m_view->layout().isPageLaidOut(m_page);
    std::optional<QPointF> tip;
    if (m_candidate && m_view->layout().isPageLaidOut(m_candidatePage))
        tip = toView(m_candidatePage, *m_candidate);
    if (hasPoints) {
        QPolygonF shape;
        for (const QPointF& point : m_points)
            shape.append(toView(m_page, point));
        // The rubber part appears only when the tip is on the same page as the points; over
        // another page, only the placed points show.
        const bool rubber = tip && m_candidatePage == m_page;
        // The live fill is the placed points plus the tip, and needs two placed points so it forms
        // at least a triangle.
        if (m_tool == Tool::Area && rubber && shape.size() >= 2) {
            QColor fill = kLiveColour;
            fill.setAlpha(32);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawPolygon(QPolygonF(shape) << *tip);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(linePen(kLiveColour, 2));
        painter.drawPolyline(shape);
        if (rubber) {
            painter.setPen(linePen(kLiveColour, 2, Qt::DashLine));
            painter.drawLine(shape.last(), *tip);
            if (m_tool == Tool::Area && shape.size() >= 2)
                painter.drawLine(*tip, shape.first());
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(kLiveColour);
        for (const QPointF& point : shape)
            painter.drawEllipse(point, 2.5, 2.5);
    }
    if (tip) {
        drawMarker(painter, *tip, m_candidateSnap, kLiveColour);
        // The live label follows the tip, and only once a first point exists and a value is shown.
        if (hasPoints && !m_valueText.isEmpty())
            drawLabel(painter, labelRect(metrics, *tip, liveLabelText()), liveLabelText(), kLiveColour);
    }
}
