// Scales, values and status texts of the measuring tools (see PDFMeasuring.h).

#include "feature/measure/PDFMeasureTexts.h"
#include "feature/measure/PDFMeasuring.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/FileAccess.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/view/DocumentStateWorker.h"
#include "platform/view/SnapIndexCache.h"

#include <QPolygonF>

namespace {

// Pages whose measurement properties are kept; far more than a window shows.
constexpr int kMaximumMeasuredPages = 64;

} // namespace

// Returns the page's cached measurement properties, or null while they are not known yet. A miss
// queues one background read for the page, so callers must treat null as pending and rely on the
// completion callback to refresh them.
const PdfPageMeasures* PDFMeasuring::pageMeasures(int page) {
    const auto found = m_pageMeasures.constFind(page);
    if (found != m_pageMeasures.constEnd())
        return &*found;
    const std::shared_ptr<PdfDocument> shown = document();
    // No read starts without a document, a view or a non-negative page, or when one is already
    // outstanding for the page, so a repeated request just returns null again.
    if (!shown || !m_view || page < 0 || m_measuresPending.contains(page))
        return nullptr;
    // The whole cache is dropped once cached plus pending pages reach the limit, rather than one
    // page being evicted. Pending marks survive, so with 60 cached and 4 pending the cache is
    // emptied before the new page is queued.
    if (m_pageMeasures.size() + m_measuresPending.size() >= kMaximumMeasuredPages)
        m_pageMeasures.clear();
    m_measuresPending.insert(page);
    // The guarded pointer lets the completion callback notice that this object was destroyed while
    // the read was running.
    QPointer<PDFMeasuring> self(this);
    m_view->documentStateWorker()->run<PdfPageMeasures>(
        *shown, [shown, page] { return shown->pageMeasures(page); },
        [self, shown, page](PdfPageMeasures measures) {
            // Comparing against the captured document drops a result that arrives after another
            // document was shown, instead of filling that document's cache.
            if (!self || self->m_document != shown)
                return; // another document by now
            self->m_measuresPending.remove(page);
            self->m_pageMeasures.insert(page, std::move(measures));
            // Measurements taken while this page's scale was unknown are recomputed before the
            // status refresh, so the status shows their new values.
            self->rescalePending(page);
            if (self->m_tool != Tool::None)
                self->refreshStatus();
        });
    return nullptr;
}

// Reads still in flight will insert their results when they finish, because the callback checks
// only the document and not these containers.
void PDFMeasuring::forgetPageMeasures() {
    m_pageMeasures.clear();
    m_measuresPending.clear();
}

// Chooses the scale for a point in this order: a scaled file viewport containing the point, then
// the page's calibration, then paper units in the page's user unit. The user unit is 1.0 while the
// page's properties are pending.
PDFMeasuring::ResolvedScale PDFMeasuring::scaleAt(int page, const QPointF& point) {
    ResolvedScale resolved;
    const PdfPageMeasures* measures = pageMeasures(page);
    const double userUnit = measures ? measures->userUnit : 1.0;
    resolved.scale = MeasureScale::paper(userUnit);
    // The pending flag marks the result as provisional, so rescalePending can recompute the
    // measurement once the page's properties arrive.
    resolved.pending = !measures;
    if (const PdfViewport* viewport = measures ? measures->viewportAt(point) : nullptr) {
        // A file viewport covering the point wins even when its scale is unusable. An invalid or
        // unsupported viewport yields paper units with an explaining text rather than falling back
        // to the calibration.
        if (viewport->kind == PdfViewport::Kind::Scaled) {
            const MeasureScale scale = MeasureScale::fromViewport(*viewport, userUnit);
            if (scale.isValid()) {
                resolved.scale = scale;
                resolved.text = PDFMeasureTexts::scale(scale.ratioText());
                resolved.fromFile = true;
                return resolved;
            }
            resolved.text = PDFMeasureTexts::invalidScale();
            return resolved;
        }
        if (viewport->kind == PdfViewport::Kind::Unsupported) {
            resolved.text = PDFMeasureTexts::unsupportedScale(viewport->name);
            return resolved;
        }
        resolved.text = PDFMeasureTexts::invalidScale();
        return resolved;
    }
    // Outside every file viewport: the page's calibration, if any.
    const auto calibration = m_calibrations.constFind(page);
    if (calibration != m_calibrations.constEnd()) {
        // The calibration is turned into a scale with the page's user unit; an invalid result
        // falls through to paper units.
        const MeasureScale scale = calibration->scale(userUnit);
        if (scale.isValid()) {
            resolved.scale = scale;
            resolved.text = PDFMeasureTexts::calibratedScale(scale.ratioText());
            return resolved;
        }
    }
    // The page's invalid flag is reported only when neither a viewport nor a calibration applied.
    resolved.text = measures && measures->invalid ? PDFMeasureTexts::invalidScale() : PDFMeasureTexts::paperUnits();
    return resolved;
}

// The scale found at the first point is used for the whole shape. An empty list yields a
// measurement with only kind, page and points set.
PDFMeasurement PDFMeasuring::measurementFrom(const QList<QPointF>& points, int page, Tool tool) {
    PDFMeasurement measurement;
    // Any tool other than Area or Polyline, Calibrate included, is measured as a distance.
    measurement.kind = tool == Tool::Area       ? PDFMeasurement::Kind::Area
                       : tool == Tool::Polyline ? PDFMeasurement::Kind::Polyline
                                                : PDFMeasurement::Kind::Distance;
    measurement.page = page;
    measurement.points = points;
    if (points.isEmpty())
        return measurement;
    const ResolvedScale resolved = scaleAt(page, points.first());
    measurement.scaleText = resolved.text;
    measurement.scalePending = resolved.pending;
    const QPolygonF polygon(points);
    MeasuredValue value;
    // An area also gets the closed path length as its perimeter text. Exactly two points give a
    // straight distance; one point, or three and more, give an open path length.
    if (measurement.kind == PDFMeasurement::Kind::Area) {
        value = resolved.scale.area(polygon);
        measurement.perimeterText = resolved.scale.pathLength(polygon, true).text;
    } else if (points.size() == 2) {
        value = resolved.scale.distance(points[0], points[1]);
    } else {
        value = resolved.scale.pathLength(polygon, false);
    }
    measurement.value = value.value;
    measurement.valueText = value.text;
    measurement.unit = value.unit;
    return measurement;
}

// Recomputes each stored measurement of the page that was made with a pending scale, keeping its
// points, page and kind.
void PDFMeasuring::rescalePending(int page) {
    for (int i = 0; i < m_list.count(); ++i) {
        const PDFMeasurement& item = m_list.at(i);
        if (!item.scalePending || item.page != page)
            continue;
        const Tool tool = item.kind == PDFMeasurement::Kind::Area       ? Tool::Area
                          : item.kind == PDFMeasurement::Kind::Polyline ? Tool::Polyline
                                                                        : Tool::Distance;
        const PDFMeasurement valued = measurementFrom(item.points, item.page, tool);
        // The last entry also updates the shown last result, but only while that result still
        // carries this entry's old text. The match is by text alone, so another result with the
        // same text is replaced too.
        if (i == m_list.count() - 1 && m_lastValueText == item.valueText)
            setLastResult(valued);
        m_list.replace(i, valued);
    }
}

// The detail text is empty unless the measurement has a perimeter.
void PDFMeasuring::setLastResult(const PDFMeasurement& measurement) {
    m_lastValueText = measurement.valueText;
    m_lastValueDetail =
        measurement.perimeterText.isEmpty() ? QString() : PDFMeasureTexts::perimeter(measurement.perimeterText);
}

// Recomputes the value, detail, scale, snap and notice texts and emits statusChanged only when one
// of them differs, so repeated calls cost listeners nothing.
void PDFMeasuring::refreshStatus() {
    QString value = m_lastValueText;
    QString detail = m_lastValueDetail;
    QString scaleText;
    QString snapText;
    QString notice = m_remark;
    // Without an active tool the status shows only the last result and the remark.
    if (m_tool != Tool::None) {
        // The scale where the pointer is (or where the measurement began).
        if (!m_points.isEmpty())
            scaleText = scaleAt(m_page, m_points.first()).text;
        else if (m_candidate)
            scaleText = scaleAt(m_candidatePage, *m_candidate).text;
        if (m_candidate)
            snapText = snapKindText(m_candidateSnap);
        // A truncated snap index on the candidate's page replaces the remark with a notice.
        if (m_candidate && m_candidatePage >= 0 && m_snaps->truncated(m_candidatePage))
            notice = PDFMeasureTexts::snapTruncated();
        QList<QPointF> live = m_points;
        // The pointer candidate joins the live shape as a provisional last point, but only on the
        // measured page and when it is not already the last point. One fixed point plus a
        // candidate thus gives a live distance.
        if (m_candidate && !live.isEmpty() && m_candidatePage == m_page && live.last() != *m_candidate)
            live.append(*m_candidate);
        // Calibration shows no live value; the other tools need at least two points.
        const bool measuring = m_tool != Tool::Calibrate && (live.size() >= 2);
        if (measuring) {
            const PDFMeasurement current = measurementFrom(live, m_page, m_tool);
            value = current.valueText;
            detail = current.perimeterText.isEmpty() ? QString() : PDFMeasureTexts::perimeter(current.perimeterText);
        }
    }
    if (value == m_valueText && detail == m_valueDetail && scaleText == m_scaleText && snapText == m_snapText &&
        notice == m_noticeText)
        return;
    m_valueText = value;
    m_valueDetail = detail;
    m_scaleText = scaleText;
    m_snapText = snapText;
    m_noticeText = notice;
    emit statusChanged();
}

// --- calibrations ---------------------------------------------------------------------

void PDFMeasuring::loadCalibrations() {
    // Clearing first means a file without stored calibrations, or whose identity cannot be made,
    // starts with none. calibrationChanged is emitted on every path.
    m_calibrations.clear();
    if (m_fileURL.isEmpty()) {
        emit calibrationChanged();
        return;
    }
    // Stored calibrations are keyed by an identity made from the file's path, not by the URL.
    if (const auto identity = PDFMeasureCalibrations::FileIdentity::of(FileAccess::path(m_fileURL)))
        m_calibrations = m_store.load(*identity);
    emit calibrationChanged();
}

// Does nothing without a file or when no identity can be made for it.
void PDFMeasuring::saveCalibrations() {
    if (m_fileURL.isEmpty())
        return;
    if (const auto identity = PDFMeasureCalibrations::FileIdentity::of(FileAccess::path(m_fileURL)))
        m_store.save(*identity, m_calibrations);
}

// With no calibrations stored, nothing is saved, no remark is set and no signal is emitted.
void PDFMeasuring::resetCalibration() {
    if (m_calibrations.isEmpty())
        return;
    m_calibrations.clear();
    saveCalibrations();
    m_remark = PDFMeasureTexts::calibrationReset();
    refreshStatus();
    emit calibrationChanged();
}
