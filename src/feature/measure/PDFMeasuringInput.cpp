// The measuring tools' pointer and key handling (see PDFMeasuring.h).

#include "feature/measure/PDFMeasureGeometry.h"
#include "feature/measure/PDFMeasureTexts.h"
#include "feature/measure/PDFMeasuring.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/SnapIndexCache.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QRegion>
#include <QTimer>
#include <algorithm>

// Filters the viewport's mouse events while a tool is active. Returning true consumes the event so
// the view never sees it; false passes it on, which happens for buttons other than the left one,
// for Leave and for every other event type.
bool PDFMeasuring::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false; // other buttons (back) keep their meaning
        // A press only records where it started. The moves and the release that follow decide
        // whether it becomes a click that places a point or a drag that pans.
        m_pressed = true;
        m_panning = false;
        m_pressPosition = mouse->position();
        m_panLast = mouse->position();
        // Focus moves to the view, so the tool's keys (Esc, Backspace, Enter) reach the view after
        // a click on the drawing.
        if (m_view)
            m_view->setFocus(Qt::MouseFocusReason);
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // With the button held, a move stays a possible click until it travels the drag distance.
        // With a drag distance of 10, a move by (4, 5) has a Manhattan length of 9, so it is
        // swallowed and the release still places a point.
        if (m_pressed && (mouse->buttons() & Qt::LeftButton)) {
            // A drag pans the drawing as it does without a tool; within the
            // drag distance it may still be a click.
            if (!m_panning &&
                (mouse->position() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
                return true;
            // The first move past the threshold turns the gesture into a pan for good, and the
            // cursor is updated only on that change.
            if (!m_panning) {
                m_panning = true;
                applyCursor();
            }
            // The pan applies only the step since the previous move, so m_panLast has to advance
            // on every move; using the press position instead would pan by an ever-growing offset.
            if (m_view)
                m_view->applyPanTranslation(mouse->position() - m_panLast);
            m_panLast = mouse->position();
            // Hovering while panning keeps the candidate under the pointer while the drawing
            // slides beneath it.
            hover(mouse->position(), mouse->modifiers());
            return true;
        }
        // The left button is no longer held but m_pressed is still set, so the release was
        // delivered elsewhere. The press state is reset here so a later release is not taken as a
        // click.
        if (m_pressed) { // the release went elsewhere
            m_pressed = false;
            m_panning = false;
            applyCursor();
        }
        hover(mouse->position(), mouse->modifiers());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // This is read before m_pressed is cleared, and a gesture that became a pan never places a
        // point.
        const bool wasClick = m_pressed && !m_panning;
        m_pressed = false;
        if (m_panning) {
            m_panning = false;
            applyCursor();
        }
        // The point goes where the button went down, not where it came up, so a small movement
        // below the threshold does not shift it.
        if (wasClick)
            click(m_pressPosition, mouse->modifiers());
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (m_tool == Tool::Polyline || m_tool == Tool::Area) {
            // The first click of the pair placed the last point.
            m_pressed = false;
            // Clearing m_pressed before finishing means the release that follows the double-click
            // is not a click and adds no extra point.
            finishMeasurement();
            return true;
        }
        // Distance and calibration take it as one more press.
        m_pressed = true;
        // For Distance and Calibrate this sets up the same state as an ordinary press. Its release
        // then counts as a second click, so a fast pair of clicks still places two points.
        m_panning = false;
        m_pressPosition = mouse->position();
        m_panLast = mouse->position();
        return true;
    }
    case QEvent::Leave:
        // With m_pointer gone, updateCandidate clears the candidate and repaints the old tip.
        // Returning false lets the view see Leave too.
        m_pointer.reset();
        updateCandidate();
        return false;
    default:
        return false;
    }
}

bool PDFMeasuring::viewKeyEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control) {
        // The constraint or snapping changes under a still pointer.
        if (event->type() != QEvent::ShortcutOverride && m_pointer) {
            // No mouse move arrives when only a modifier changes, so the modifiers are taken from
            // the key event. ShortcutOverride is skipped so each press or release updates the
            // candidate only once.
            m_modifiers = event->modifiers();
            updateCandidate();
            QPointer<PDFMeasuring> self(this);
            // This is deferred to the next event-loop turn so it runs after the view has set its
            // own cursor for Shift. The QPointer drops the call if the object is destroyed first.
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->applyCursor(); // the view sets its own on Shift
            });
        }
        return false;
    }
    // Only these four keys with no modifier other than the keypad one are taken, so keypad Enter
    // counts while Shift+Esc or Ctrl+Enter pass through.
    const bool handled = (key == Qt::Key_Escape || key == Qt::Key_Backspace || key == Qt::Key_Return ||
                          key == Qt::Key_Enter) &&
                         (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!handled)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key to the view as a KeyPress instead of
        // firing a window shortcut bound to the same key.
        event->accept(); // ours while a tool is active, before any window shortcut
        return true;
    }
    // Releases and other event types for these keys are consumed without acting, so only the press
    // triggers the action.
    if (event->type() != QEvent::KeyPress)
        return true;
    switch (key) {
    case Qt::Key_Escape:
        escape();
        break;
    case Qt::Key_Backspace:
        removeLastPoint();
        break;
    // Return and Enter both land here.
    default:
        finishMeasurement();
        break;
    }
    return true;
}

void PDFMeasuring::hover(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers) {
    m_pointer = viewPoint;
    m_modifiers = modifiers;
    updateCandidate();
}

// Recomputes where a click would place the next point from m_pointer, m_modifiers and the tool,
// refreshes the status, then repaints only the tip that changed. The candidate stays empty without
// a tool, a pointer, a view or a document, or when the page is not laid out.
void PDFMeasuring::updateCandidate() {
    const QRect before = liveTipRect();
    m_candidate.reset();
    m_candidateSnap = SnapKind::None;
    m_candidatePage = -1;
    const std::shared_ptr<PdfDocument> shown = document();
    PdfPage* page = nullptr;
    // Before the first point, the page under the pointer decides. After it, every point stays on
    // m_page, so a pointer over another page is mapped into m_page's space and clamped to its box.
    if (m_tool != Tool::None && m_pointer && m_view && shown)
        page = m_points.isEmpty() ? m_view->pageForPoint(*m_pointer) : shown->page(m_page);
    if (page && m_view->layout().isPageLaidOut(page->index())) {
        const int index = page->index();
        QPointF point = m_view->convertRectToPage(QRectF(*m_pointer, QSizeF(0, 0)), page).topLeft();
        const QRectF box = page->boundsForBox(m_view->displayBox());
        // For example, a pointer past the right edge of the displayed box gets x = box.right(), so
        // no point lies outside the page.
        point.setX(std::clamp(point.x(), box.left(), box.right()));
        point.setY(std::clamp(point.y(), box.top(), box.bottom()));
        const std::optional<QPointF> previous =
            m_points.isEmpty() ? std::nullopt : std::optional<QPointF>(m_points.last());
        SnapKind kind = SnapKind::None;
        if (!(m_modifiers & Qt::ControlModifier)) {
            if (const SnapIndex* snaps = m_snaps->index(shown, index)) {
                // Converts the pixel radius to page points: at a scale factor of 2, 10 pixels
                // become 5 points. The 1e-6 floor avoids dividing by zero.
                const double radius = kSnapRadiusPixels / std::max(m_view->scaleFactor(), 1e-6);
                const SnapResult snapped = snaps->snap(point, radius, previous);
                if (snapped.kind != SnapKind::None) {
                    kind = snapped.kind;
                    point = snapped.point;
                }
            }
        }
        // Shift is applied after snapping. The snap kind survives only when the snapped target
        // already lies on the 15° ray from the previous point (within 1e-9); otherwise the marker
        // shows no snap.
        if ((m_modifiers & Qt::ShiftModifier) && previous) {
            const QPointF constrained = PDFMeasureGeometry::constrainedTo15Degrees(*previous, point);
            if (QLineF(constrained, point).length() > 1e-9)
                kind = SnapKind::None; // the target is off the constrained ray
            point = constrained;
        }
        m_candidate = point;
        m_candidatePage = index;
        m_candidateSnap = kind;
        // The result is unused here; the call only starts reading the page's scale data.
        pageMeasures(index); // read ahead for the status and the first point
    }
    refreshStatus();
    // Only what the move changed is painted again: the old and the new tip.
    const QRect after = liveTipRect();
    // Repaints the union of the old and new tip so the old marker is erased, and skips the repaint
    // when both rects are empty.
    if (m_viewport && (before != after || !after.isEmpty())) {
        QRegion damage;
        damage += before;
        damage += after;
        if (!damage.isEmpty())
            m_viewport->update(damage);
    }
}

// Hovering first makes the candidate reflect this position and these modifiers, not those of the
// last move.
void PDFMeasuring::click(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers) {
    hover(viewPoint, modifiers);
    if (!m_candidate || m_askingCalibration)
        return;
    const QPointF point = *m_candidate;
    if (m_points.isEmpty()) {
        m_page = m_candidatePage;
        m_points.append(point);
        damageLive();
        refreshStatus();
        return;
    }
    if (m_tool == Tool::Area && m_points.size() >= 3) {
        // A click on the first point closes the outline.
        const QLineF toFirst(toView(m_page, m_points.first()), viewPoint);
        // The outline closes on either an exact snap to the first point or a click within
        // kSnapRadiusPixels of its on-screen position. The clicked point itself is not added.
        if (point == m_points.first() || toFirst.length() <= kSnapRadiusPixels) {
            commit();
            return;
        }
    }
    // For example, clicking twice on the same snapped endpoint adds nothing and leaves the status
    // unchanged.
    if (point == m_points.last())
        return; // the same point twice adds no segment
    m_points.append(point);
    damageLive();
    if (m_tool == Tool::Distance && m_points.size() == 2) {
        commit();
        return;
    }
    // The two calibration points stay placed and drawn while the length is asked for; clicks are
    // ignored until the answer comes (m_askingCalibration).
    if (m_tool == Tool::Calibrate && m_points.size() == 2) {
        askCalibration();
        return;
    }
    refreshStatus();
}

void PDFMeasuring::askCalibration() {
    if (m_askingCalibration)
        return;
    // While set, click() places nothing and a second ask is ignored; only the answer callback
    // clears it.
    m_askingCalibration = true;
    // The length in page points, the page and the document are captured now, so the answer applies
    // to what was picked even if the pointer, the points or the document change before it arrives.
    const double pagePoints = QLineF(m_points[0], m_points[1]).length();
    const int page = m_page;
    QPointer<PDFMeasuring> self(this);
    const std::shared_ptr<PdfDocument> shown = document();
    m_askCalibration(m_view, [self, pagePoints, page, shown](std::optional<CalibrationAnswer> answer) {
        if (!self)
            return;
        self->m_askingCalibration = false;
        // The area is damaged before the points are cleared, so the picked points are repainted
        // away.
        self->damageLive();
        self->m_points.clear();
        self->m_page = -1;
        // A calibration is stored only for an answer, while the same document is still shown, and
        // for a non-zero picked length.
        if (answer && self->document() == shown && pagePoints > 0) {
            const PDFMeasureCalibrations::Calibration calibration{pagePoints, answer->trueLength, answer->unit};
            // Uses the page's userUnit when its scale data has been read, and 1.0 otherwise.
            const double userUnit = self->pageMeasures(page) ? self->pageMeasures(page)->userUnit : 1.0;
            const MeasureScale scale = calibration.scale(userUnit);
            if (scale.isValid()) {
                self->m_calibrations.insert(page, calibration);
                self->saveCalibrations();
                self->setTool(self->m_toolBeforeCalibration);
                self->m_remark = PDFMeasureTexts::calibrated(scale.ratioText());
                self->refreshStatus();
                emit self->calibrationChanged();
                return;
            }
        }
        // When cancelled, for another document, or on an invalid scale, the tool stays Calibrate
        // with no points, and the status and tip are refreshed.
        self->updateCandidate();
    });
}
