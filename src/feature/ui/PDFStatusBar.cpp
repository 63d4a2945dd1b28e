/*
 * Builds the window's status bar: a painted symbol slot, a status label that elides, a shortcut
 * hint, the version text and a help capsule, laid out in one row. refresh() pulls from the model
 * and the shortcut store. It picks a warning or document symbol depending on whether errorText is
 * set, prefers the link-target text over the status text, and builds the hint from the configured
 * shortcuts only while a document is open. The model's linkTargetTextChanged calls refresh()
 * directly. The help capsule runs a callback passed in at construction, and paintEvent draws a
 * translucent background and the chosen symbol.
 */
#include "feature/ui/PDFStatusBar.h"

#include "feature/help/PDFHelpPalette.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFKeyboardFocusButton.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFShortcutText.h"
#include "feature/ui/PDFViewerStyle.h"
#include "feature/ui/SymbolIcons.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSpacing = 8;
constexpr int kHorizontalPadding = 12;
// Shared by the status symbol slot and the help capsule's question-mark symbol.
constexpr int kSymbolSize = 12;

// "帮助" after a question-mark symbol in the accent colour on a faint accent
// capsule (radius 6, 22 high, 8 padding).
class HelpButton : public PDFKeyboardFocusButton {
public:
    explicit HelpButton(QWidget* parent = nullptr) : PDFKeyboardFocusButton(parent) {
        setText(QStringLiteral("帮助"));
        setAccessibleName(QStringLiteral("帮助"));
        setFont(pdfCaptionFont(QFont::DemiBold));
        // TabFocus: the capsule can be reached with Tab but does not take focus from a click.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // Worked example: with text 24 pixels wide the capsule is 8 + 12 + 4 + 24 + 8 = 56 wide
        // and 22 high.
        return QSize(8 + kSymbolSize + 4 + metrics.horizontalAdvance(text()) + 8, 22);
    }
    // With the minimum equal to the preferred size, the layout never squeezes the capsule.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = pdfAccent(palette());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        // A press doubles the fill opacity from 0.08 to 0.16.
        painter.fillPath(shape, pdfWithOpacity(accent, isDown() ? 0.16 : 0.08));
        // At a height of 22 the 12-pixel symbol sits at y 5, 8 pixels from the left edge.
        const QRectF symbol(8, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize);
        pdfPaintSymbol(painter, QStringLiteral("questionmark.circle"), symbol, accent);
        painter.setPen(accent);
        painter.setFont(font());
        // The text starts 4 pixels past the symbol, at x 24, and is vertically centred in the rest
        // of the capsule.
        painter.drawText(QRectF(symbol.right() + 4, 0, width() - symbol.right() - 4, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        // Reached by Tab: the capsule's outline in the accent colour, as the
        // toolbar buttons draw theirs.
        if (showsFocusRing()) {
            QPainterPath ring;
            // The 0.75 inset is half the 1.5 pen width, so the ring is drawn entirely inside the
            // capsule.
            ring.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
            painter.strokePath(ring, QPen(accent, 1.5));
        }
    }
};

} // namespace

QSize PDFElidedLabel::minimumSizeHint() const {
    // A zero minimum width lets the layout shrink the label completely; paintEvent then elides the
    // text to fit.
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize PDFElidedLabel::sizeHint() const {
    // The preferred width is the full text plus 2, so the label asks for room for everything but
    // accepts less.
    return QSize(fontMetrics().horizontalAdvance(text()) + 2, QLabel::sizeHint().height());
}

void PDFElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // Elides at the right to the contents width, for example turning a long path into its start
    // followed by "…", always on a single line.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

PDFStatusBar::PDFStatusBar(PDFViewerModel* model, PDFViewerShortcutStore* shortcuts,
                           QString applicationVersionText, std::function<void()> onShowHelp, QWidget* parent)
    : QWidget(parent), m_model(model), m_shortcuts(shortcuts) {
    setObjectName(QStringLiteral("pdf-status-bar"));
    setFixedHeight(kHeight);
    setFont(pdfCaptionFont());

    // An empty, mouse-transparent slot that only reserves space; paintEvent draws the symbol at
    // its geometry.
    m_symbol = new QWidget; // painted by the bar into this slot
    m_symbol->setFixedSize(kSymbolSize, kSymbolSize);
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_status = new PDFElidedLabel;
    m_status->setObjectName(QStringLiteral("pdf-status-text"));
    m_status->setFont(pdfCaptionFont());
    // Expanding lets the status text take the space left over by the fixed-size hint, version and
    // help capsule.
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_hint = new QLabel;
    m_hint->setObjectName(QStringLiteral("pdf-status-hint"));
    m_hint->setFont(pdfCaptionFont());
    m_hint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    m_version = new QLabel(std::move(applicationVersionText));
    m_version->setObjectName(QStringLiteral("pdf-version"));
    m_version->setFont(pdfCaptionFont());
    m_version->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    m_help = new HelpButton;
    m_help->setObjectName(QStringLiteral("pdf-status-help"));
    m_help->setToolTip(QStringLiteral("查看使用方法和当前快捷键"));
    // The callback is moved into the lambda; an empty function makes the click do nothing.
    connect(m_help, &QAbstractButton::clicked, this, [onShowHelp = std::move(onShowHelp)] {
        if (onShowHelp)
            onShowHelp();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    layout->addWidget(m_status, 1);
    layout->addWidget(m_hint);
    layout->addWidget(m_version);
    layout->addWidget(m_help, 0, Qt::AlignVCenter);
    // Link-target changes refresh the bar at once, so hovering a link updates the text without
    // waiting for another refresh.
    if (model)
        connect(model, &PDFViewerModel::linkTargetTextChanged, this, &PDFStatusBar::refresh);
}

void PDFStatusBar::refresh() {
    // If either weak pointer is gone, the bar keeps what it last showed.
    if (!m_model || !m_shortcuts)
        return;
    const PDFViewerModel& model = *m_model;
    const QPalette& appearance = palette();
    const QString symbol = model.errorText().isEmpty() ? QStringLiteral("doc.text")
                                                       : QStringLiteral("exclamationmark.triangle.fill");
    // Repaints only when the symbol actually changes; paintEvent reads m_symbolName.
    if (symbol != m_symbolName) {
        m_symbolName = symbol;
        update();
    }
    // While the pointer is over a link the bar tells where it leads.
    const QString status = model.linkTargetText().isEmpty() ? model.statusText() : model.linkTargetText();
    m_status->setText(status);
    m_status->setToolTip(status);
    pdfSetTextColour(m_status, pdfPrimaryText(appearance));

    // The hint is shown only with at least one page, and it is rebuilt only then.
    const bool hasDocument = model.pageCount() >= 1;
    m_hint->setVisible(hasDocument);
    if (hasDocument) {
        const auto& configuration = m_shortcuts->configuration();
        // Each shortcut goes through pdfShortcutText, so an unassigned command shows "未设置" in its
        // place.
        m_hint->setText(QStringLiteral("双指移动  ·  捏合 / 滚轮缩放  ·  ") +
                        pdfShortcutText(configuration, PDFViewerShortcutAction::actualSize) +
                        QStringLiteral(" 实际大小  ·  ") +
                        pdfShortcutText(configuration, PDFViewerShortcutAction::togglePresentation) +
                        QStringLiteral(" 投影"));
    }
    pdfSetTextColour(m_hint, pdfSecondaryText(appearance));
    pdfSetTextColour(m_version, pdfSecondaryText(appearance));
}

void PDFStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), pdfWithOpacity(pdfControlBackground(palette()), 0.72));
    // The colour is chosen from the stored name: the warning triangle is drawn in orange, and
    // anything else in secondary text colour.
    const bool warning = m_symbolName == QLatin1String("exclamationmark.triangle.fill");
    // Before the first refresh the name is still empty, so the document symbol is drawn.
    pdfPaintSymbol(painter, m_symbolName.isEmpty() ? QStringLiteral("doc.text") : m_symbolName,
                   QRectF(m_symbol->geometry()), warning ? pdfWarningOrange() : pdfSecondaryText(palette()));
}
