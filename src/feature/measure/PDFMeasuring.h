#pragma once

#include "feature/measure/MeasurementList.h"
#include "feature/measure/PDFMeasureCalibrations.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/MeasureScale.h"
#include "platform/pdf/PdfMeasure.h"
#include "platform/view/SnapIndex.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class PDFViewerModel;
class Pasteboard;
class PdfDocument;
class PreferenceSuite;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QRegion;
class SnapIndexCache;

// Measuring on the drawing of one viewer window: the tools (distance,
// polyline length, area, calibration), the measurements taken, the scale
// each one uses and what the status bar and the results panel show.
//
// Input: while a tool is active the controller filters the drawing view's
// mouse and key events (an event filter on the view and its viewport; the
// view itself is not changed). A press and release within the platform's
// drag distance is a click and places a point; a longer drag pans as it
// always does, and the wheel keeps zooming (the view's own wheel monitor).
// Distance: two clicks. Polyline: clicks, ended by a double-click or Enter.
// Area: clicks, closed by a double-click, Enter or a click on the first
// point. Backspace removes the last point; Esc cancels the measurement in
// progress, a second Esc leaves the tool. Shift constrains the segment from
// the previous point to a multiple of 15°; Ctrl held places the pointer's
// own position instead of a snap target.
//
// Geometry: every point is in the page space of one page (points,
// unrotated, y down). Snap targets come from the page's own vector geometry
// through SnapIndexCache, within kSnapRadiusPixels logical pixels of the
// pointer (converted to points by the view's scale). Lengths and areas are
// computed from those page-space points and converted by the scale: the
// file's viewport under the first point (PdfPageMeasures::viewportAt), else
// the page's calibration, else paper millimetres; the screen never enters.
//
// Scale data: a page's measurement dictionaries are read on the drawing
// view's document-state worker (never this thread); a result for a document
// no longer shown is dropped.
//
// Lifetime: one per window, for the window's life (owned by its facade);
// it follows the model's drawing view as the model replaces it. Opening
// another file or "清除测量" clears the measurements; a reload keeps them
// (those on pages the new version lacks go).
//
// Calibration: "校准比例…" picks two points, then asks for their true length
// (setCalibrationAsker; a dialog by default). The calibrated scale applies to
// the whole page outside any file viewport and is remembered per file
// (PDFMeasureCalibrations).
//
// Thread: main thread only.
class PDFMeasuring : public QObject {
    Q_OBJECT

public:
    enum class Tool { None, Distance, Polyline, Area, Calibrate };
    static constexpr double kSnapRadiusPixels = 10.0;

    PDFMeasuring(PDFViewerModel& model, std::shared_ptr<PreferenceSuite> defaults, const QString& calibrationsKey,
                 QObject* parent = nullptr);
    ~PDFMeasuring() override;

    // --- tools -----------------------------------------------------------------
    Tool tool() const { return m_tool; }
    // Switches to `tool` (None leaves the active one); the measurement in
    // progress is dropped. Ignored (None) without a document shown.
    void setTool(Tool tool);
    // A document is shown, so a tool can be used.
    bool canMeasure() const;

    // --- the measurement in progress ---------------------------------------------
    const QList<QPointF>& points() const { return m_points; }
    int activePage() const { return m_page; }
    // Where a click would place the next point now (page space of
    // candidatePage()), and what it snapped to.
    std::optional<QPointF> candidate() const { return m_candidate; }
    int candidatePage() const { return m_candidatePage; }
    SnapKind candidateSnap() const { return m_candidateSnap; }
    // Finishes a polyline (2+ points) or area (3+ points) as Enter does.
    bool finishMeasurement();
    // Esc: cancels the measurement in progress, or leaves the tool when none is.
    void escape();
    // Backspace: removes the last point.
    void removeLastPoint();

    // --- measurements ---------------------------------------------------------------
    MeasurementList& measurements() { return m_list; }
    const MeasurementList& measurements() const { return m_list; }
    void clearMeasurements();
    void removeMeasurement(int index);
    // Shows measurement `index`: its page, centred, drawn highlighted.
    void showMeasurement(int index);
    int selectedMeasurement() const { return m_selected; }
    // The list as copyText() on the pasteboard (text/plain); false when empty.
    bool copyMeasurements();
    void setPasteboard(std::shared_ptr<Pasteboard> pasteboard);

    // --- scale and calibration --------------------------------------------------------
    struct ResolvedScale {
        MeasureScale scale = MeasureScale::paper();
        QString text;   // "比例 1:100", "比例 1:250（校准）", or why paper units are used
        bool fromFile = false;
        bool pending = false; // the page's scale data is still being read
    };
    // The scale that decides for a measurement starting at `point` of page `page`.
    ResolvedScale scaleAt(int page, const QPointF& point);
    // Page `page` has a calibration (of the file shown).
    bool isCalibrated(int page) const { return m_calibrations.contains(page); }
    bool hasCalibration() const { return !m_calibrations.isEmpty(); }
    // Forgets every calibration of the file shown (also the stored ones).
    void resetCalibration();
    // Asks for the true length of the two points picked; calls `answer` once
    // with the length and unit, or with nothing when the user cancelled.
    struct CalibrationAnswer {
        double trueLength = 0; // in `unit` (feet with fraction for FootInch)
        CalibrationUnit unit = CalibrationUnit::Metre;
    };
    using CalibrationAsker =
        std::function<void(QWidget* parent, std::function<void(std::optional<CalibrationAnswer>)> answer)>;
    void setCalibrationAsker(CalibrationAsker asker) { m_askCalibration = std::move(asker); }

    // --- status ---------------------------------------------------------------------------
    // The live value while measuring, the last result after; empty when none.
    // The "测量值" label shows exactly this.
    QString valueText() const { return m_valueText; }
    // An area's perimeter ("周长 28.70 m"), else empty.
    QString valueDetailText() const { return m_valueDetail; }
    // While a tool is active: the scale under the pointer ("比例 1:100"), or,
    // once a measurement has its first point, the scale that point decided.
    QString scaleText() const { return m_scaleText; }
    // The snap target's name ("端点"…), empty when the point does not snap.
    QString snapText() const { return m_snapText; }
    // A remark: the snap index is partial, the calibration prompt or result.
    QString noticeText() const { return m_noticeText; }
    static QString snapKindText(SnapKind kind);

    SnapIndexCache* snapIndexCache() const { return m_snaps; }
    BlueprintPDFView* view() const { return m_view; }

    // --- painting (called by the drawing view at the end of its paint) -----------------
    void paintOverlay(QPainter& painter, const QRegion& region) const;
    // The part of the viewport the measurement in progress covers now (view space).
    QRect liveDamageRect() const;
    // The part a pointer move changes: the marker, the rubber segment(s) and the live label.
    QRect liveTipRect() const;

signals:
    void toolChanged();
    void canMeasureChanged();
    void statusChanged();
    void selectedMeasurementChanged();
    void calibrationChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // View attachment (PDFMeasuring.cpp).
    void attachView(BlueprintPDFView* view);
    void detachView();
    void documentChanged();
    void fileChanged();
    void documentReloaded();
    std::shared_ptr<PdfDocument> document() const;

    // Input (PDFMeasuringInput.cpp).
    bool viewportEvent(QEvent* event);
    bool viewKeyEvent(QKeyEvent* event);
    void click(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers);
    void doubleClick();
    void hover(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers);
    void updateCandidate();
    void commit();
    void cancelInProgress();
    void askCalibration();
    void applyCursor();

    // Scale data and values (PDFMeasuringScales.cpp).
    const PdfPageMeasures* pageMeasures(int page);
    void forgetPageMeasures();
    // Values again the measurements taken on `page` before its scale data came.
    void rescalePending(int page);
    void refreshStatus();
    void setLastResult(const PDFMeasurement& measurement);
    void loadCalibrations();
    void saveCalibrations();
    PDFMeasurement measurementFrom(const QList<QPointF>& points, int page, Tool tool);

    // Painting (PDFMeasuringOverlay.cpp).
    QPointF toView(int page, const QPointF& pagePoint) const;
    void damageLive();
    QString liveLabelText() const;

    PDFViewerModel& m_model;
    MeasurementList m_list;
    PDFMeasureCalibrations m_store;
    SnapIndexCache* m_snaps; // child
    std::shared_ptr<Pasteboard> m_pasteboard;
    CalibrationAsker m_askCalibration;
    QPointer<BlueprintPDFView> m_view;
    QPointer<QWidget> m_viewport;
    std::shared_ptr<PdfDocument> m_document; // the document the page data below belongs to
    QUrl m_fileURL;

    Tool m_tool = Tool::None;
    Tool m_toolBeforeCalibration = Tool::None;
    QList<QPointF> m_points;
    int m_page = -1;
    std::optional<QPointF> m_candidate;
    int m_candidatePage = -1;
    SnapKind m_candidateSnap = SnapKind::None;
    std::optional<QPointF> m_pointer; // last pointer position, view space
    Qt::KeyboardModifiers m_modifiers;
    bool m_pressed = false;
    bool m_panning = false;
    bool m_askingCalibration = false;
    QPointF m_pressPosition;
    QPointF m_panLast;
    int m_selected = -1;

    QHash<int, PdfPageMeasures> m_pageMeasures;
    QSet<int> m_measuresPending;
    QHash<int, PDFMeasureCalibrations::Calibration> m_calibrations;

    QString m_valueText;
    QString m_valueDetail;
    QString m_scaleText;
    QString m_snapText;
    QString m_noticeText;
    QString m_remark; // the calibration prompt or outcome, a copy's confirmation
    QString m_lastValueText;
    QString m_lastValueDetail;
};
