#pragma once

#include "platform/DesktopLinks.h"
#include "platform/view/PdfView.h"

#include <QPointF>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Pasteboard;
class QRubberBand;
class QWheelEvent;

// The drawing view of every viewer window: a PdfView made comfortable for
// large drawings with a mouse or touchpad.
//  * The mouse wheel zooms instead of scrolling (an application-wide wheel
//    monitor, installed exactly while the view is in a window). Touchpad
//    scrolling keeps scrolling unless Alt is held; mostly horizontal movement
//    always scrolls.
//  * A touchpad pinch zooms with its own gain.
//  * Dragging with the primary button pans the drawing (open hand over the
//    view, closed hand while dragging) and stops at the canvas edges. The pan
//    starts once the pointer has moved the platform's drag distance
//    (QApplication::startDragDistance()); a press and release within it is a
//    click, which follows the link under it (BlueprintPDFViewLinks.cpp),
//    unless the link covers more than half of its page (such a link is shown
//    on hover only: a file must not turn every click into a visit).
//  * Over a link the pointer is a pointing hand (an open hand over a link a
//    click does not follow) and linkHovered() tells the link; the mouse's
//    back button returns to where the last link was followed from.
//  * A web or mail address leaves the viewer only after the user said so in
//    a small dialog that names it (PDFLinkConfirmation).
//  * Text (BlueprintPDFViewText.cpp): Shift+drag selects text from the press
//    to the pointer; a double-click selects a word, a triple-click a line; a
//    plain click off the selection, or Esc, clears it. While Shift is held
//    the pointer is an I-beam over text. copy() and selectAll() answer the
//    menu's "复制" and "全选" while the view has the keyboard focus.
//  * The background follows the palette's window colour (light/dark).
// The view changes only its scale and scroll position; it never writes model state.
//
// Qt events stand in for the desktop's: a mouse-wheel notch arrives as
// angleDelta().y() == ±120, which is one line unit of vertical delta. Deltas
// are precise (touchpad) when the event has a non-null pixelDelta(), a scroll
// phase, or comes from a device of type TouchPad: on X11 with libinput a
// two-finger scroll carries only angle deltas and no phase, and only the
// device type tells it from a wheel. Precise deltas are taken in pixels
// (angle-only ones converted at 120 units = 15 pixels). Alt is the modifier
// that turns touchpad scrolling into zoom; a pinch is a QNativeGestureEvent of
// type Qt::ZoomNativeGesture whose value() is the magnification.
//
// The closed hand of a drag is an application-wide override cursor. It is
// popped when the drag ends however it ends: the release, a move that arrives
// without the primary button, a lost grab, a popup taking focus, the view
// hidden or moved, the window deactivated, or the view destroyed.
//
// Thread: main thread only.
class BlueprintPDFView : public PdfView {
    Q_OBJECT

public:
    static constexpr double kMinimumScale = 0.1;
    static constexpr double kMaximumScale = 8.0;
    static constexpr double kLineWheelGain = 0.045;    // per line unit of vertical delta
    static constexpr double kPreciseWheelGain = 0.003; // per pixel of vertical delta
    static constexpr double kPinchGain = 0.35;         // per unit of magnification
    static constexpr double kPageBreakMargin = 12.0;
    static constexpr int kWheelNotch = 120; // angleDelta units of one line
    // Pixels of one notch's worth of angle delta from a touchpad (see scrollingDelta).
    static constexpr double kPixelsPerWheelNotch = 15.0;

    explicit BlueprintPDFView(QWidget* parent = nullptr);
    ~BlueprintPDFView() override;

    // A new view with the viewer's configuration: scale limits 0.1…8.0,
    // automatic scaling on, single page continuous, vertical, page breaks with
    // 12-point margins on every side, the window background colour.
    static std::unique_ptr<BlueprintPDFView> makeConfigured();
    // The window background colour of `widget`'s current palette.
    static QColor windowBackgroundColor(const QWidget* widget);

    // Whether the view is in a window now: it has a parent, or it is itself a
    // shown top-level window.
    bool isInWindow() const;
    // The part of the view not clipped away by its ancestors (view coordinates);
    // empty while hidden.
    QRect visibleRect() const;
    bool hasScrollEventMonitor() const { return m_scrollEventMonitor != nullptr; }
    void installScrollMonitorIfNeeded();
    void removeScrollMonitor();
    // The monitor's decision for one wheel event delivered to `receiver`:
    // true = consumed (the view zoomed), false = pass it on unchanged.
    bool handleMonitoredWheel(QObject* receiver, QWheelEvent* event);

    // Whether `event` carries precise (touchpad) deltas: a pixel delta, a
    // scroll phase, or a touchpad device.
    static bool hasPreciseDeltas(const QWheelEvent& event);
    // The event's delta as the zoom takes it: pixels for precise deltas
    // (angle-only ones at 120 units = 15 pixels), else lines (120 units = 1).
    static QPointF scrollingDelta(const QWheelEvent& event);
    // Switches automatic scaling off and multiplies the scale by
    // e^(deltaY × gain), gain 0.003 for precise deltas, else 0.045; clamped to
    // 0.1…8.0. Returns the scale set.
    double applyScrollZoom(double scrollingDeltaY, bool hasPreciseDeltas);
    // A pinch: with a document, automatic scaling off and scale × e^(m × 0.35),
    // clamped; returns true. Without a document nothing happens (false).
    bool magnify(double magnification);
    // Moves the clip view by −translation (the drawing follows the pointer),
    // constrained to the canvas; the new clip origin, or nothing without a
    // document or scroll view.
    std::optional<QPointF> applyPanTranslation(const QPointF& translation);
    // The scroll view the pan moves (this view's own scroll machinery).
    PdfScrollView* firstScrollView() const;
    bool isPanning() const { return m_panBegan; }

    // --- links ---------------------------------------------------------------
    // What following a link did.
    enum class LinkOutcome {
        MovedToPage,      // a page of this document is shown
        OpenedAddress,    // a web address was handed to the desktop's browser
        AddressNotOpened, // the desktop could not open the web address
        NoBrowser,        // a web address, and the desktop has no browser for it
        Blocked,          // a launch, file or other link: never followed
        Broken,           // an internal destination that leads nowhere
        Asked,            // a web address waits for the user's answer (see ExternalLinkConfirmer)
    };
    // Hands a web address (http, https, mailto) to the desktop and says how it
    // went. The default is DesktopLinks::open (which finds out first whether
    // the desktop has a handler at all); tests put their own.
    using ExternalLinkOpener = std::function<DesktopLinks::OpenResult(const QUrl&)>;
    void setExternalLinkOpener(ExternalLinkOpener opener) { m_openExternalLink = std::move(opener); }
    // Asks whether `url` may be handed to the desktop; `shownAddress` is how
    // to write it (PDFLinkAddress::visible of the address). Calls `answer`
    // once, later, with the user's choice, or never when the question is
    // dropped (the view goes first). The default shows a window-modal
    // PDFLinkConfirmation on this view; tests drive that dialog or put their own.
    using ExternalLinkConfirmer =
        std::function<void(const QUrl& url, const QString& shownAddress, std::function<void(bool)> answer)>;
    void setExternalLinkConfirmer(ExternalLinkConfirmer confirmer) { m_confirmExternalLink = std::move(confirmer); }
    // Follows `link` as a click on it does, remembering the position for goBack()
    // when the view moves; linkFollowed() tells the outcome. A web or mail
    // address is only asked about here (Asked, and no linkFollowed() yet): once
    // the user chose 打开 it is handed to the desktop as PDFLinkAddress::openable
    // gives it and linkFollowed() tells the outcome; after 取消 nothing happens.
    LinkOutcome followLink(const PdfLink& link);
    // Whether a click on `link` of page `pageIndex` follows it: false for a
    // link covering more than half of the page's crop box.
    bool followsOnClick(const PdfLink& link, int pageIndex) const;
    // The link under the pointer now, if any.
    const std::optional<PdfLink>& hoveredLink() const { return m_hoveredLink; }
    bool canGoBack() const { return !m_backStack.empty(); }
    // Returns to the position from which the last link was followed; false
    // when there is none.
    bool goBack();
    // Positions remembered for going back; the oldest go first.
    static constexpr int kMaximumBackPositions = 50;

    // --- text -------------------------------------------------------------------
    // Where copy() writes; the desktop clipboard unless a test puts its own.
    void setPasteboard(std::shared_ptr<Pasteboard> pasteboard);
    bool isSelectingText() const { return m_textDragging; }

    // --- a region as a picture (BlueprintPDFViewRegion.cpp) --------------------
    // Ctrl+Shift+drag marks a rectangle; on release copyRegion() takes it.
    static constexpr int kMaximumRegionSide = 8000;
    // Renders the part of one page under `viewRect` (the page under its
    // centre, clipped to it) at twice the screen's resolution, no side over
    // kMaximumRegionSide pixels, on the render threads, and puts it on the
    // pasteboard as image/png; regionCopyStarted() now, regionCopied() once it
    // is there (an empty size when it failed). A newer region or another
    // document drops an older one. False when there is nothing to render.
    bool copyRegion(const QRectF& viewRect);

public slots:
    // The selected text as plain text on the pasteboard; without a selection,
    // the text of the highlighted search hit; with neither, nothing (no beep).
    // True when something was copied.
    bool copy();
    // Selects the text of the current page.
    void selectAll();

signals:
    // The pointer moved onto a link, to another one or off every link (nothing).
    void linkHovered(const std::optional<PdfLink>& link);
    void linkFollowed(const PdfLink& link, BlueprintPDFView::LinkOutcome outcome);
    void canGoBackChanged();
    // goBack() (from the menu, a key or the mouse's back button) showed the
    // position remembered on page `pageIndex` (zero-based) again.
    void wentBack(int pageIndex);
    // A region picture of `width` × `height` pixels is being rendered.
    void regionCopyStarted(int width, int height);
    // The region picture is on the pasteboard (its size), or failed (empty).
    void regionCopied(const QSize& size);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class ScrollMonitor;
    void updateScrollMonitor();
    void appearanceChanged();
    bool handlePanEvent(QEvent* event);
    void endPan();
    // Links (BlueprintPDFViewLinks.cpp).
    struct Position {
        int page = -1;
        QPointF topLeftInPage; // the viewport's top-left corner in the page's space
    };
    Position currentPosition() const;
    void showPosition(int page, std::optional<QPointF> topLeftInPage);
    void clickAt(const QPointF& point);
    void updateHover(const QPointF& point);
    void clearHover();
    bool handleLinkEvent(QEvent* event);
    void setupLinks();
    // Text (BlueprintPDFViewText.cpp): true when the event was taken.
    bool handleTextEvent(QEvent* event);
    // The pointer's shape for `point` with Shift held or not.
    void updateCursor();
    bool handleRegionEvent(QEvent* event);
    void putRegionOnPasteboard(const QByteArray& png, const QSize& size);

    std::unique_ptr<ScrollMonitor> m_scrollEventMonitor;
    bool m_panArmed = false;
    bool m_panBegan = false;
    QPointF m_panLastPosition;
    QPointF m_pressPosition;
    ExternalLinkOpener m_openExternalLink;
    ExternalLinkConfirmer m_confirmExternalLink;
    std::optional<PdfLink> m_hoveredLink;
    std::optional<QPointF> m_hoverPoint;
    std::vector<Position> m_backStack;
    std::shared_ptr<Pasteboard> m_pasteboard;
    bool m_textDragging = false;
    bool m_shiftHeld = false;
    bool m_swallowRelease = false; // the release of a press that selected a line
    qint64 m_lastDoubleClickMs = -1;
    QPointF m_lastDoubleClickPosition;
    bool m_regionDragging = false;
    QPointF m_regionStart;
    QRubberBand* m_regionBand = nullptr; // child of the viewport
    quint64 m_regionRequest = 0;
};
