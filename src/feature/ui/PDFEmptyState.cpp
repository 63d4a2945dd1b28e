/*
 * Draws the empty state shown while no document is open: a centred column with a symbol slot, a
 * title, a hint line and a filled button that calls the injected callback. refresh() switches
 * between the idle look and the drop-targeted look. The title text changes at once, while the
 * symbol and the dashed frame are painted by paintEvent() from symbolColour() and frameColour().
 * For that reason refresh() asks for a repaint only when the drop state flips. The symbol is
 * painted by this widget into the geometry of an empty, mouse-transparent placeholder that holds
 * its place in the layout.
 */
#include "feature/ui/PDFEmptyState.h"

#include "feature/ui/PDFKeyboardFocusButton.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFViewerStyle.h"
#include "feature/ui/SymbolIcons.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kSpacing = 16;
constexpr int kSymbolSize = 58;
// The drop frame's inset from the widget edge, its corner radius and its stroke width.
constexpr qreal kFrameInset = 24;
constexpr qreal kFrameRadius = 16;
constexpr qreal kFrameLineWidth = 2;

// The filled, accent-coloured push button of the empty state.
class ProminentButton : public PDFKeyboardFocusButton {
public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr) : PDFKeyboardFocusButton(parent) {
        setText(text);
        setAccessibleName(text);
        setFont(pdfBodyFont(QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        // Only Tab gives the button focus, so a mouse click does not leave a focus ring behind.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The size is the text width plus 14 on each side, and 30 high; the fixed size policy
        // keeps exactly this size.
        return QSize(metrics.horizontalAdvance(text()) + 28, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        QColor fill = pdfAccent(palette());
        // While pressed, the accent fill is drawn 15% darker.
        if (isDown())
            fill = fill.darker(115);
        painter.fillPath(shape, fill);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
        // Reached by Tab: a ring inside the filled face (white, so it shows
        // on the accent colour) says where the keyboard is.
        if (showsFocusRing()) {
            QPainterPath ring;
            ring.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
            painter.strokePath(ring, QPen(QColor(255, 255, 255, 230), 1.5));
        }
    }
};

} // namespace

PDFEmptyState::PDFEmptyState(std::function<void()> choose, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pdf-empty-state"));
    m_symbol = new QWidget; // painted by the empty state into this slot
    m_symbol->setFixedSize(kSymbolSize, kSymbolSize);
    // The placeholder lets mouse events through to the empty state beneath it.
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("pdf-empty-title"));
    m_title->setFont(pdfTitle2Font(QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);

    m_line = new QLabel(QStringLiteral("双指移动 · 捏合或鼠标滚轮缩放 · 所有文档只在本机处理"));
    m_line->setObjectName(QStringLiteral("pdf-empty-hint"));
    m_line->setFont(pdfBodyFont());
    m_line->setAlignment(Qt::AlignCenter);

    m_choose = new ProminentButton(QStringLiteral("选择 PDF"));
    m_choose->setObjectName(QStringLiteral("pdf-choose"));
    connect(m_choose, &QAbstractButton::clicked, this, [choose = std::move(choose)] {
        if (choose)
            choose();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(kSpacing);
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_line, 0, Qt::AlignHCenter);
    layout->addWidget(m_choose, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Applies the idle title and the text colours at construction.
    refresh(false);
}

void PDFEmptyState::refresh(bool isDropTargeted) {
    // The new state is compared before it is stored, so only a flip asks for a repaint; the text
    // and the colours are set on every call, which picks up a palette change too.
    const bool changed = isDropTargeted != m_isDropTargeted;
    m_isDropTargeted = isDropTargeted;
    m_title->setText(isDropTargeted ? QStringLiteral("松开即可打开") : QStringLiteral("把 PDF 拖到这里"));
    pdfSetTextColour(m_title, pdfPrimaryText(palette()));
    pdfSetTextColour(m_line, pdfSecondaryText(palette()));
    if (changed)
        update();
}

QColor PDFEmptyState::symbolColour() const {
    return m_isDropTargeted ? pdfAccent(palette()) : pdfSecondaryText(palette());
}

QColor PDFEmptyState::frameColour() const {
    // A transparent frame has alpha 0, which makes paintEvent() skip the frame entirely.
    return m_isDropTargeted ? pdfAccent(palette()) : QColor(Qt::transparent);
}

void PDFEmptyState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor frame = frameColour();
    if (frame.alpha() > 0) {
        // Stroked inside the shape: the outline is inset by half the line width.
        const qreal half = kFrameLineWidth / 2;
        const QRectF outline = QRectF(rect()).adjusted(kFrameInset + half, kFrameInset + half,
                                                       -kFrameInset - half, -kFrameInset - half);
        QPainterPath shape;
        // The radius is reduced by the same half width, so the stroke's outer edge keeps
        // kFrameRadius: with width 2 the path is inset 25 and rounded 15.
        shape.addRoundedRect(outline, kFrameRadius - half, kFrameRadius - half);
        QPen pen(frame, kFrameLineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt dash lengths are in units of the line width: 8 points on, 8 off.
        pen.setDashPattern({8 / kFrameLineWidth, 8 / kFrameLineWidth});
        pen.setDashOffset(0);
        pen.setMiterLimit(10);
        painter.strokePath(shape, pen);
    }
    // The symbol is painted after the frame, into the placeholder's geometry, which is already in
    // this widget's coordinates because the placeholder is its child.
    pdfPaintSymbol(painter, QStringLiteral("doc.richtext"), QRectF(m_symbol->geometry()), symbolColour());
}
