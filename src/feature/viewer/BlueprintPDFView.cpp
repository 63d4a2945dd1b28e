#include "feature/viewer/BlueprintPDFView.h"
#include "platform/view/PdfViewStandIn.h"

#include "platform/Pasteboard.h"
#include "platform/view/PageTextCache.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QWheelEvent>
#include <cmath>

// The application-wide wheel monitor. It sees every wheel event before normal
// dispatch and holds the view weakly: once the view is gone, events pass.
class BlueprintPDFView::ScrollMonitor : public QObject {
public:
    explicit ScrollMonitor(BlueprintPDFView* view) : m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel || !m_view)
            return false;
        return m_view->handleMonitoredWheel(watched, static_cast<QWheelEvent*>(event));
    }

private:
    QPointer<BlueprintPDFView> m_view;
};

namespace {

double clampedScale(double scale) {
    if (scale <= BlueprintPDFView::kMinimumScale)
        return BlueprintPDFView::kMinimumScale;
    if (scale > BlueprintPDFView::kMaximumScale)
        return BlueprintPDFView::kMaximumScale;
    return scale;
}

} // namespace

BlueprintPDFView::BlueprintPDFView(QWidget* parent) : PdfView(parent) {
    setAccessibleName(QStringLiteral("PDF 页面"));
    viewport()->setCursor(Qt::OpenHandCursor);
    setBackgroundColor(windowBackgroundColor(this));
    updateScrollMonitor();
    setupLinks();
    m_pasteboard = std::make_shared<SystemPasteboard>();
    connect(textCache(), &PageTextCache::loaded, this, [this] {
        if (m_shiftHeld)
            updateCursor();
    });
}

BlueprintPDFView::~BlueprintPDFView() {
    endPan();
    removeScrollMonitor();
}

std::unique_ptr<BlueprintPDFView> BlueprintPDFView::makeConfigured() {
    auto view = std::make_unique<BlueprintPDFView>();
    view->setMinScaleFactor(kMinimumScale);
    view->setMaxScaleFactor(kMaximumScale);
    view->setAutoScales(true);
    view->setDisplayMode(PdfDisplayMode::SinglePageContinuous);
    view->setDisplayDirection(PdfDisplayDirection::Vertical);
    view->setDisplaysPageBreaks(true);
    view->setPageBreakMargins(
        QMarginsF(kPageBreakMargin, kPageBreakMargin, kPageBreakMargin, kPageBreakMargin));
    view->setBackgroundColor(windowBackgroundColor(view.get()));
    return view;
}

QColor BlueprintPDFView::windowBackgroundColor(const QWidget* widget) {
    return widget->palette().color(QPalette::Active, QPalette::Window);
}

// --- the wheel monitor ---------------------------------------------------------

bool BlueprintPDFView::isInWindow() const {
    return parentWidget() != nullptr || (isWindow() && isVisible());
}

void BlueprintPDFView::installScrollMonitorIfNeeded() {
    if (m_scrollEventMonitor || !qApp)
        return;
    m_scrollEventMonitor = std::make_unique<ScrollMonitor>(this);
    qApp->installEventFilter(m_scrollEventMonitor.get());
}

void BlueprintPDFView::removeScrollMonitor() {
    if (!m_scrollEventMonitor)
        return;
    if (qApp)
        qApp->removeEventFilter(m_scrollEventMonitor.get());
    m_scrollEventMonitor.reset();
}

void BlueprintPDFView::updateScrollMonitor() {
    if (isInWindow())
        installScrollMonitorIfNeeded();
    else
        removeScrollMonitor();
}

bool BlueprintPDFView::handleMonitoredWheel(QObject* receiver, QWheelEvent* event) {
    // Only widget deliveries count: the same event also passes through the
    // native window object first, and is judged once it reaches a widget.
    const auto* target = qobject_cast<const QWidget*>(receiver);
    if (!target || !isInWindow() || target->window() != window())
        return false;
    const QPoint local = mapFromGlobal(event->globalPosition()).toPoint();
    if (!visibleRect().contains(local))
        return false;
    const bool precise = hasPreciseDeltas(*event);
    QPointF delta = scrollingDelta(*event);
    // The X11 platform plugin transposes the axes of wheel events while Alt is
    // held (Alt+wheel scrolls sideways in Qt); undo that so the deltas are the
    // device's own again.
    if (event->spontaneous() && (event->modifiers() & Qt::AltModifier) &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        delta = delta.transposed();
    const double dx = delta.x();
    const double dy = delta.y();
    if (std::abs(dx) > std::abs(dy) || dy == 0.0)
        return false;
    if (precise && !(event->modifiers() & Qt::AltModifier))
        return false;
    applyScrollZoom(dy, precise);
    event->accept();
    return true;
}

bool BlueprintPDFView::hasPreciseDeltas(const QWheelEvent& event) {
    if (!event.pixelDelta().isNull() || event.phase() != Qt::NoScrollPhase)
        return true;
    const QPointingDevice* device = event.pointingDevice();
    return device && device->type() == QInputDevice::DeviceType::TouchPad;
}

QPointF BlueprintPDFView::scrollingDelta(const QWheelEvent& event) {
    if (!hasPreciseDeltas(event))
        return QPointF(event.angleDelta()) / double(kWheelNotch);
    if (!event.pixelDelta().isNull())
        return QPointF(event.pixelDelta());
    // A touchpad scroll that carries angle deltas only: the X11 plugin turns
    // the driver's scroll valuator into angle deltas at 120 units per scroll
    // increment, and libinput's increment is 15 (pixel-like) units, so
    // 120 angle units are 15 pixels.
    return QPointF(event.angleDelta()) * (kPixelsPerWheelNotch / double(kWheelNotch));
}

double BlueprintPDFView::applyScrollZoom(double scrollingDeltaY, bool hasPreciseDeltas) {
    if (PdfViewStandIn* standIn = pendingStandInPicture()) {
        // The document is still loading: the picture of it zooms, and the
        // view takes its scale over when the document comes.
        const double current = standIn->scale();
        const double scale =
            clampedScale(current * std::exp(scrollingDeltaY * (hasPreciseDeltas ? kPreciseWheelGain : kLineWheelGain)));
        if (std::isfinite(scale) && current > 0)
            standIn->zoom(scale / current, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
        viewport()->update();
        return standIn->scale();
    }
    setAutoScales(false);
    const double current = scaleFactor();
    double scale = current;
    if (scrollingDeltaY != 0.0)
        scale = current * std::exp(scrollingDeltaY * (hasPreciseDeltas ? kPreciseWheelGain : kLineWheelGain));
    if (!std::isfinite(scale))
        scale = current;
    scale = clampedScale(scale);
    setScaleFactor(scale);
    return scale;
}

bool BlueprintPDFView::magnify(double magnification) {
    if (!document())
        return false;
    setAutoScales(false);
    double scale = scaleFactor() * std::exp(magnification * kPinchGain);
    if (!std::isfinite(scale))
        scale = scaleFactor();
    setScaleFactor(clampedScale(scale));
    return true;
}

QRect BlueprintPDFView::visibleRect() const {
    if (!isVisible())
        return {};
    // The view's rectangle clipped by every ancestor up to its window.
    QRect visible = rect();
    QPoint offset;
    for (const QWidget* w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        visible &= w->parentWidget()->rect().translated(-offset);
    }
    return visible;
}

// --- drag to pan -------------------------------------------------------------------

PdfScrollView* BlueprintPDFView::firstScrollView() const {
    return scrollView();
}

std::optional<QPointF> BlueprintPDFView::applyPanTranslation(const QPointF& translation) {
    if (PdfViewStandIn* standIn = pendingStandInPicture()) {
        standIn->pan(translation); // carried over when the document comes
        viewport()->update();
        return standIn->origin();
    }
    PdfScrollView* scroll = firstScrollView();
    if (!document() || !scroll)
        return std::nullopt;
    PdfClipView* clip = scroll->contentView();
    const QRectF bounds = clip->bounds();
    const QRectF proposed(bounds.x() - translation.x(), bounds.y() - translation.y(), bounds.width(),
                          bounds.height());
    const QPointF origin = clip->constrainBoundsRect(proposed).topLeft();
    clip->scrollToPoint(origin);
    scroll->reflectScrolledClipView(clip);
    return origin;
}

bool BlueprintPDFView::handlePanEvent(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        endPan(); // a drag whose release never came ends at the next press
        if (mouse->button() != Qt::LeftButton || mouse->buttons() != Qt::LeftButton)
            return false;
        m_panArmed = true;
        m_pressPosition = mouse->position();
        m_panLastPosition = mouse->position();
        // Moves without a button reach the view only while it tracks the
        // mouse: one of them tells that the release went elsewhere.
        viewport()->setMouseTracking(true);
        return true;
    case QEvent::MouseMove: {
        if (!m_panArmed)
            return false;
        if (!(mouse->buttons() & Qt::LeftButton)) {
            // The release went elsewhere (a popup or another grab took it).
            endPan();
            return false;
        }
        if ((!document() && !pendingStandInPicture()) || !firstScrollView())
            return true;
        if (!m_panBegan) {
            // Within the drag distance it may still be a click.
            if ((mouse->position() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
                return true;
            m_panBegan = true;
            QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
        }
        const QPointF position = mouse->position();
        applyPanTranslation(position - m_panLastPosition);
        m_panLastPosition = position;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (mouse->button() != Qt::LeftButton || !m_panArmed)
            return false;
        const bool click = !m_panBegan;
        endPan();
        if (click) {
            if (!isOnTextSelection(m_pressPosition))
                clearTextSelection(); // a click elsewhere
            clickAt(m_pressPosition);
        }
        return true;
    }
    default:
        return false;
    }
}

void BlueprintPDFView::endPan() {
    // Mouse tracking stays on: the pointer over a link needs it (setupLinks).
    m_panArmed = false;
    if (m_panBegan) {
        m_panBegan = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

// --- events ------------------------------------------------------------------------

void BlueprintPDFView::appearanceChanged() {
    setBackgroundColor(windowBackgroundColor(this));
    viewport()->update();
}

bool BlueprintPDFView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide: {
        // A view hidden or moved to another host mid-drag gets no release.
        if (event->type() != QEvent::Show)
            endPan();
        const bool result = PdfView::event(event);
        updateScrollMonitor();
        return result;
    }
    case QEvent::ShortcutOverride: {
        // Esc clears a text selection before any window shortcut takes it.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && hasTextSelection()) {
            event->accept();
            return true;
        }
        return PdfView::event(event);
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        handleTextEvent(event);
        return PdfView::event(event);
    case QEvent::WindowDeactivate:
    case QEvent::UngrabMouse:
        // The window lost the pointer (another application, a dialog, a
        // broken grab): the release will not come here.
        endPan();
        return PdfView::event(event);
    case QEvent::FocusOut:
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            endPan(); // a popup opened mid-drag and takes the pointer
        return PdfView::event(event);
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
    case QEvent::StyleChange: {
        const bool result = PdfView::event(event);
        appearanceChanged();
        return result;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && magnify(gesture->value())) {
            event->accept();
            return true;
        }
        return PdfView::event(event);
    }
    default:
        return PdfView::event(event);
    }
}

bool BlueprintPDFView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Leave:
        if (event->type() != QEvent::Leave && event->type() != QEvent::MouseButtonDblClick &&
            handleRegionEvent(event))
            return true;
        if (handleTextEvent(event))
            return true;
        if (handleLinkEvent(event))
            return true;
        if (event->type() == QEvent::MouseMove)
            updateCursor();
        if (event->type() != QEvent::Leave && event->type() != QEvent::MouseButtonDblClick && handlePanEvent(event))
            return true;
        break;
    case QEvent::UngrabMouse:
        endPan();
        break;
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && magnify(gesture->value())) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return PdfView::viewportEvent(event);
}
