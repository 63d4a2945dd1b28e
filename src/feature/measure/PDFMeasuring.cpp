/*
 * Controller of the measuring tools for one viewer model. It follows the model's view, file,
 * reload and page-count signals, and hooks the current view with event filters and an overlay
 * painter. Its state is the shape in progress (m_points on m_page), the committed measurement
 * list, the selected index and the per-page calibrations from the store. setTool always cancels
 * the shape in progress before switching, and commit turns the points into a measurement added to
 * the list. The panel and status widgets re-read its texts when its signals fire.
 */
#include "feature/measure/PDFMeasuring.h"

#include "feature/measure/PDFCalibrationDialog.h"
#include "feature/measure/PDFMeasureTexts.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/FileAccess.h"
#include "platform/Pasteboard.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/RenderScheduler.h"
#include "platform/view/SnapIndexCache.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPolygonF>

PDFMeasuring::PDFMeasuring(PDFViewerModel& model, std::shared_ptr<PreferenceSuite> defaults,
                           const QString& calibrationsKey, QObject* parent)
    : QObject(parent), m_model(model), m_store(std::move(defaults), calibrationsKey),
      m_snaps(new SnapIndexCache(this)), m_pasteboard(std::make_shared<SystemPasteboard>()) {
    // Kept as a function member. The default opens PDFCalibrationDialog and hands on its answer,
    // or nothing.
    m_askCalibration = [](QWidget* parent, std::function<void(std::optional<CalibrationAnswer>)> answer) {
        PDFCalibrationDialog::ask(parent, std::move(answer));
    };
    connect(&model, &PDFViewerModel::pdfViewChanged, this, [this] { attachView(m_model.pdfView()); });
    connect(&model, &PDFViewerModel::fileURLChanged, this, &PDFMeasuring::fileChanged);
    connect(&model, &PDFViewerModel::documentReloaded, this, &PDFMeasuring::documentReloaded);
    // When a reload leaves no pages, the tool is turned off before listeners hear that measuring
    // may have changed.
    connect(&model, &PDFViewerModel::pageCountChanged, this, [this] {
        if (!canMeasure())
            setTool(Tool::None);
        emit canMeasureChanged();
    });
    // Snap indexes arrive later. The candidate is recomputed only while a tool is on, and only for
    // the page the candidate was being looked for on.
    connect(m_snaps, &SnapIndexCache::indexReady, this, [this](int page) {
        if (m_tool != Tool::None && page == m_candidatePage)
            updateCandidate();
    });
    // After the list shrinks, a selection past its end is dropped. The viewport repaints so that
    // removed shapes vanish.
    connect(&m_list, &MeasurementList::changed, this, [this] {
        if (m_selected >= m_list.count()) {
            m_selected = -1;
            emit selectedMeasurementChanged();
        }
        if (m_viewport)
            m_viewport->update();
    });
    // Picks up a view and file the model already has at construction.
    attachView(model.pdfView());
    fileChanged();
}

PDFMeasuring::~PDFMeasuring() {
    detachView();
}

bool PDFMeasuring::canMeasure() const {
    return m_model.pageCount() >= 1 && m_view && m_view->document();
}

std::shared_ptr<PdfDocument> PDFMeasuring::document() const {
    return m_view ? m_view->document() : nullptr;
}

// --- the view ---------------------------------------------------------------------

void PDFMeasuring::attachView(BlueprintPDFView* view) {
    // Re-attaching the same view does nothing, so filters and connections are never installed
    // twice.
    if (view == m_view)
        return;
    detachView();
    m_view = view;
    if (!view)
        return;
    m_viewport = view->viewport();
    // Snapping geometry comes from the display lists the view's tiles are
    // drawn from: a shown page is recorded once for both.
    if (RenderScheduler* scheduler = view->renderScheduler())
        m_snaps->setListSource(scheduler->displayListSource());
    view->installEventFilter(this);
    m_viewport->installEventFilter(this);
    // The overlay callback holds a QPointer, so if this object is destroyed first, painting just
    // skips the overlay.
    QPointer<PDFMeasuring> self(this);
    view->setOverlayPainter([self](QPainter& painter, const QRegion& region) {
        if (self)
            self->paintOverlay(painter, region);
    });
    connect(view, &PdfView::documentChanged, this, &PDFMeasuring::documentChanged);
    connect(view, &PdfView::layoutChanged, this, [this] {
        if (m_tool != Tool::None)
            updateCandidate();
    });
    // Adopts the view's current document at once, rather than waiting for its next
    // documentChanged.
    documentChanged();
}

void PDFMeasuring::detachView() {
    if (m_view) {
        m_view->removeEventFilter(this);
        m_view->setOverlayPainter({});
        // Drops every connection from the old view, both documentChanged and layoutChanged.
        disconnect(m_view, nullptr, this, nullptr);
    }
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_view = nullptr;
    m_viewport = nullptr;
}

void PDFMeasuring::documentChanged() {
    const std::shared_ptr<PdfDocument> shown = document();
    // The same document pointer keeps the shape in progress and the snap index.
    if (shown == m_document)
        return;
    m_document = shown;
    forgetPageMeasures();
    m_snaps->setDocument(shown);
    cancelInProgress();
    if (!shown)
        setTool(Tool::None);
    emit canMeasureChanged();
}

void PDFMeasuring::fileChanged() {
    const QUrl shown = m_model.fileURL();
    // An unchanged URL keeps the measurements; a reload of the same file goes through
    // documentReloaded instead.
    if (shown == m_fileURL)
        return;
    m_fileURL = shown;
    // Another file (or none): what was measured on the last one goes.
    cancelInProgress();
    m_list.clear();
    m_lastValueText.clear();
    m_lastValueDetail.clear();
    if (m_selected != -1) {
        m_selected = -1;
        emit selectedMeasurementChanged();
    }
    loadCalibrations();
    refreshStatus();
}

void PDFMeasuring::documentReloaded() {
    // The same file in a new version: measurements stay where they were,
    // those on pages it no longer has go; calibrations follow its new identity.
    m_list.keepPagesBelow(m_model.pageCount());
    // Drops calibrations on pages that no longer exist: a 10-page file reloaded with 8 pages loses
    // those of pages 8 and 9.
    m_calibrations.removeIf([this](auto it) { return it.key() >= m_model.pageCount(); });
    saveCalibrations();
    refreshStatus();
}

// --- tools ------------------------------------------------------------------------

void PDFMeasuring::setTool(Tool tool) {
    // A request for a tool while measuring is impossible becomes None.
    if (tool != Tool::None && !canMeasure())
        tool = Tool::None;
    // The same tool with nothing in progress changes nothing; the same tool with points restarts
    // the shape.
    if (tool == m_tool && m_points.isEmpty())
        return;
    // Remembers the tool in use when calibration starts. Choosing Calibrate again while
    // calibrating does not overwrite it with Calibrate.
    if (tool == Tool::Calibrate && m_tool != Tool::Calibrate)
        m_toolBeforeCalibration = m_tool;
    cancelInProgress();
    // Read before m_tool is assigned, so toolChanged fires only on a real switch and not when a
    // shape is merely restarted.
    const bool changed = tool != m_tool;
    m_tool = tool;
    m_remark = tool == Tool::Calibrate ? PDFMeasureTexts::calibratePrompt() : QString();
    applyCursor();
    if (m_tool != Tool::None && m_view) {
        m_view->setFocus(Qt::OtherFocusReason);
        if (m_viewport) {
            m_viewport->setMouseTracking(true);
            // Seeds the pointer from the global cursor when it lies inside the viewport, so a
            // candidate shows before the first mouse move.
            const QPoint pointer = m_viewport->mapFromGlobal(QCursor::pos());
            if (m_viewport->rect().contains(pointer))
                m_pointer = QPointF(pointer);
        }
    }
    updateCandidate();
    if (changed)
        emit toolChanged();
}

void PDFMeasuring::applyCursor() {
    if (!m_viewport)
        return;
    if (m_tool == Tool::None)
        m_viewport->setCursor(Qt::OpenHandCursor);
    else if (m_panning)
        m_viewport->setCursor(Qt::ClosedHandCursor);
    else
        m_viewport->setCursor(Qt::CrossCursor);
}

void PDFMeasuring::cancelInProgress() {
    // Taken before clearing, so the status is refreshed only when there was a shape or a candidate
    // to take away.
    const bool had = !m_points.isEmpty() || m_candidate;
    damageLive();
    m_points.clear();
    m_page = -1;
    m_pressed = false;
    if (m_panning) {
        m_panning = false;
        applyCursor();
    }
    if (had)
        refreshStatus();
}

void PDFMeasuring::escape() {
    // Escape works in two stages: the first drops the shape and keeps the tool, the second turns
    // the tool off.
    if (!m_points.isEmpty()) {
        cancelInProgress();
        updateCandidate();
        return;
    }
    setTool(Tool::None);
}

void PDFMeasuring::removeLastPoint() {
    if (m_points.isEmpty())
        return;
    damageLive();
    m_points.removeLast();
    // With no points left, the page is released, so the next point may start on any page.
    if (m_points.isEmpty())
        m_page = -1;
    updateCandidate();
}

bool PDFMeasuring::finishMeasurement() {
    // Area needs 3 points and polyline 2. Every other tool needs 0 and therefore always returns
    // false.
    const qsizetype needed = m_tool == Tool::Area ? 3 : m_tool == Tool::Polyline ? 2 : 0;
    if (needed == 0 || m_points.size() < needed)
        return false;
    commit();
    return true;
}

void PDFMeasuring::commit() {
    // Built before m_points is cleared, because it reads the points.
    const PDFMeasurement measurement = measurementFrom(m_points, m_page, m_tool);
    damageLive();
    m_points.clear();
    m_page = -1;
    setLastResult(measurement);
    m_list.add(measurement);
    updateCandidate();
}

// --- measurements --------------------------------------------------------------------

void PDFMeasuring::clearMeasurements() {
    cancelInProgress();
    m_list.clear();
    m_lastValueText.clear();
    m_lastValueDetail.clear();
    if (m_selected != -1) {
        m_selected = -1;
        emit selectedMeasurementChanged();
    }
    updateCandidate();
    refreshStatus();
}

void PDFMeasuring::removeMeasurement(int index) {
    if (index < 0 || index >= m_list.count())
        return;
    // Adjusts the selection before removal so it keeps pointing at the same item. With 3 selected
    // and 1 removed it becomes 2; removing the selected item clears it. This happens before
    // removeAt, so the list's changed handler sees a valid index.
    if (m_selected == index) {
        m_selected = -1;
        emit selectedMeasurementChanged();
    } else if (m_selected > index) {
        --m_selected;
        emit selectedMeasurementChanged();
    }
    m_list.removeAt(index);
}

void PDFMeasuring::showMeasurement(int index) {
    if (index < 0 || index >= m_list.count() || !m_view || !document())
        return;
    if (m_selected != index) {
        m_selected = index;
        emit selectedMeasurementChanged();
    }
    const PDFMeasurement& item = m_list.at(index);
    PdfPage* page = document()->page(item.page);
    if (!page)
        return;
    // Goes to the page only when it is not laid out, then pans so the centre of the shape's
    // bounding box lands in the viewport's centre.
    if (!m_view->layout().isPageLaidOut(item.page))
        m_view->goToPage(page);
    QPolygonF shape;
    for (const QPointF& point : item.points)
        shape.append(toView(item.page, point));
    const QPointF centre = QRectF(m_viewport->rect()).center();
    m_view->applyPanTranslation(centre - shape.boundingRect().center());
    m_viewport->update();
}

bool PDFMeasuring::copyMeasurements() {
    const QString text = m_list.copyText();
    // An empty list, or no pasteboard, copies nothing and returns false.
    if (text.isEmpty() || !m_pasteboard)
        return false;
    m_pasteboard->clearContents();
    m_pasteboard->declareTypes({QStringLiteral("text/plain")});
    const bool done = m_pasteboard->setData(text.toUtf8(), QStringLiteral("text/plain"));
    if (done) {
        // The "copied" remark appears only when setData succeeded.
        m_remark = PDFMeasureTexts::copied(m_list.count());
        refreshStatus();
    }
    return done;
}

void PDFMeasuring::setPasteboard(std::shared_ptr<Pasteboard> pasteboard) {
    m_pasteboard = std::move(pasteboard);
}

QString PDFMeasuring::snapKindText(SnapKind kind) {
    switch (kind) {
    case SnapKind::Endpoint:
        return PDFMeasureTexts::snapEndpoint();
    case SnapKind::Intersection:
        return PDFMeasureTexts::snapIntersection();
    case SnapKind::Midpoint:
        return PDFMeasureTexts::snapMidpoint();
    case SnapKind::Perpendicular:
        return PDFMeasureTexts::snapPerpendicular();
    case SnapKind::Nearest:
        return PDFMeasureTexts::snapNearest();
    case SnapKind::None:
        break;
    }
    return {};
}

bool PDFMeasuring::eventFilter(QObject* watched, QEvent* event) {
    // With no tool active, every event passes on untouched and the view handles it normally.
    if (m_tool == Tool::None)
        return false;
    if (watched == m_viewport)
        return viewportEvent(event);
    if (watched == m_view) {
        switch (event->type()) {
        // ShortcutOverride is routed too, so the tool is consulted before a window shortcut can
        // take the key.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return viewKeyEvent(static_cast<QKeyEvent*>(event));
        default:
            break;
        }
    }
    return false;
}
