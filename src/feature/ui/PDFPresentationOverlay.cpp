/*
 * Builds the black full-screen presentation layer: a PDFDrawingHost covering the whole widget with
 * the drawing view, and an exit button pinned to the top-right corner above it. The button,
 * pressed by click or Esc, calls exitPresentation, which restores the reading layout in the model
 * and then leaves full screen. showDrawing hands the view to the host and moves focus to it.
 * layoutChildren runs at construction and on each resize, and raises the button over the host.
 */
#include "feature/ui/PDFPresentationOverlay.h"

#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFShortcutText.h"
#include "feature/ui/PDFViewerStyle.h"
#include "feature/ui/SymbolIcons.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kInset = 16;
constexpr int kShadowMargin = 10; // room for the shadow around the face
constexpr int kFaceHeight = 32;
constexpr int kPadding = 12;
constexpr int kSpacing = 6;
constexpr int kSymbolSize = 13;
constexpr qreal kCornerRadius = 10;

// The face: symbol, "退出投影" and a faint monospaced "Esc" on the brand fill.
class ExitButton : public QAbstractButton {
public:
    explicit ExitButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText(QStringLiteral("退出投影"));
        setAccessibleName(QStringLiteral("退出投影"));
        setFont(pdfCaptionFont(QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        const int key = QFontMetrics(pdfMonospacedCaption2Font()).horizontalAdvance(QStringLiteral("Esc"));
        // Sums the padding, symbol, two gaps, caption and Esc key; the shadow margin is then added
        // on both sides of both dimensions.
        const int face = kPadding + kSymbolSize + kSpacing + textWidth + kSpacing + key + kPadding;
        return QSize(face + 2 * kShadowMargin, kFaceHeight + 2 * kShadowMargin);
    }
    QRectF faceRect() const {
        return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    }
    // Clicks in the shadow margin do not count, so only the visible face presses the button.
    bool hitButton(const QPoint& position) const override { return faceRect().contains(position); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face = faceRect();
        // Shadow: black 20 %, blur 8, 3 down (approximated by a few widening rings).
        for (int ring = 4; ring >= 1; --ring) {
            QPainterPath blur;
            const qreal grow = ring * 1.5;
            blur.addRoundedRect(face.translated(0, 3).adjusted(-grow, -grow, grow, grow),
                                kCornerRadius + grow, kCornerRadius + grow);
            painter.fillPath(blur, QColor(0, 0, 0, 13));
        }
        QPainterPath shape;
        shape.addRoundedRect(face, kCornerRadius, kCornerRadius);
        // While pressed, darker(115) divides the fill's brightness by 1.15.
        painter.fillPath(shape, isDown() ? pdfBrandFill().darker(115) : pdfBrandFill());
        painter.strokePath(shape, QPen(QColor::fromRgbF(1, 1, 1, 0.18), 0.75));

        qreal x = face.left() + kPadding;
        // The symbol is centred vertically on the face.
        const QRectF symbol(x, face.center().y() - kSymbolSize / 2.0, kSymbolSize, kSymbolSize);
        pdfPaintSymbol(painter, QStringLiteral("rectangle.arrowtriangle.2.outward"), symbol, Qt::white);
        x = symbol.right() + kSpacing;
        painter.setFont(font());
        painter.setPen(Qt::white);
        // Measured the same way as in sizeHint, so the Esc key lands in the width reserved for it.
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        painter.drawText(QRectF(x, face.top(), textWidth, face.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        x += textWidth + kSpacing;
        painter.setFont(pdfMonospacedCaption2Font());
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.72));
        // The Esc key takes whatever width is left up to the face's right edge.
        painter.drawText(QRectF(x, face.top(), face.right() - x, face.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Esc"));
    }
};

} // namespace

PDFPresentationOverlay::PDFPresentationOverlay(PDFViewerModel* model, PDFViewerShortcutStore* shortcuts,
                                               QWidget* parent)
    : QWidget(parent), m_model(model), m_shortcuts(shortcuts) {
    setObjectName(QStringLiteral("pdf-presentation-layout"));
    m_drawingHost = new PDFDrawingHost(this);
    m_drawingHost->setObjectName(QStringLiteral("pdf-presentation-drawing"));
    m_exit = new ExitButton(this);
    m_exit->setObjectName(QStringLiteral("pdf-exit-presentation"));
    // Esc presses the button even though it never takes focus, since a button shortcut works
    // across its window.
    m_exit->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_exit, &QAbstractButton::clicked, this, &PDFPresentationOverlay::exitPresentation);
    layoutChildren();
}

void PDFPresentationOverlay::refresh() {
    // Without a shortcut store the tooltip stays unset.
    if (!m_shortcuts)
        return;
    m_exit->setToolTip(
        QStringLiteral("退出全屏并恢复分页（Esc 或 ") +
        pdfShortcutText(m_shortcuts->configuration(), PDFViewerShortcutAction::togglePresentation) +
        QStringLiteral("）"));
}

void PDFPresentationOverlay::showDrawing(BlueprintPDFView* view) {
    // Focus moves only when the view is new to the host, so showing the same view again leaves
    // focus where it was.
    const bool takenOver = view && m_drawingHost->drawing() != view;
    m_drawingHost->showDrawing(view);
    // Keeps the button stacked above whatever the host now shows.
    m_exit->raise();
    // The sheet is all there is to use: its keys (Page Down, →, Space, Home…)
    // change the sheet without a click first.
    if (takenOver)
        view->setFocus(Qt::OtherFocusReason);
}

void PDFPresentationOverlay::exitPresentation() {
    // Does nothing outside presentation mode.
    if (!m_model || !m_model->isPresentationMode())
        return;
    // Restoring first means the full-screen exit that follows finds the mode already off.
    m_model->restoreReadingLayout();
    BlueprintPDFView* view = m_model->pdfView();
    QWidget* window = view ? view->window() : nullptr;
    // Changes only a top-level window that is in full screen, and clears only the WindowFullScreen
    // flag, keeping its other state flags.
    if (window && window->isWindow() && window->windowState().testFlag(Qt::WindowFullScreen))
        window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
}

void PDFPresentationOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The black fill shows wherever the drawing host draws nothing.
    painter.fillRect(rect(), Qt::black);
}

void PDFPresentationOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void PDFPresentationOverlay::layoutChildren() {
    m_drawingHost->setGeometry(rect());
    const QSize button = m_exit->sizeHint();
    // Adding kShadowMargin on the right and subtracting it at the top puts the visible face, not
    // its shadow, kInset from the corner. With width 1920 and a 200 × 52 hint, the button's
    // geometry starts at x 1714, y 6.
    m_exit->setGeometry(width() - kInset - button.width() + kShadowMargin, kInset - kShadowMargin,
                        button.width(), button.height());
    m_exit->raise();
}
