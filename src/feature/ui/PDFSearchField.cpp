/*
 * Builds the toolbar's search control: a painted rounded panel with a faint shadow that holds the
 * glass slot, the query field, a spinner, the result label and the previous/next buttons in one
 * row. User input reaches the model through lambdas guarded by a weak pointer. Edits set the
 * search text, Return performs the search, and the buttons step through the results. The model's
 * searchTextChanged is turned back into searchTextDidChange. refresh() pulls state the other way:
 * it syncs the text and decides what is shown and enabled. PDFSpinner animates only while visible,
 * using a widget timer.
 */
#include "feature/ui/PDFSearchField.h"

#include "feature/shortcuts/PDFViewerFixedShortcuts.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFShortcutText.h"
#include "feature/ui/PDFTypography.h"
#include "feature/ui/PDFViewerStyle.h"
#include "feature/ui/SymbolIcons.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QToolButton>

namespace {

// Height of the painted panel; the widget adds kShadowMargin above and below, so it is 36 high.
constexpr int kHeight = 32;
constexpr int kHorizontalPadding = 9;
constexpr int kSpacing = 6;
constexpr qreal kCornerRadius = 9;
constexpr int kFieldMinimumWidth = 76;
constexpr int kFieldMaximumWidth = 170;
// Room around the panel for the shadow, which is drawn 1 pixel lower; the layout margins include
// it.
constexpr int kShadowMargin = 2;

class SearchLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Asks for the most it may take: the toolbar's spacer yields first, so the
    // field grows up to 170 while there is room and shrinks towards its
    // minimum (through its ideal 126) only when the toolbar is tight.
    QSize sizeHint() const override { return QSize(kFieldMaximumWidth, QLineEdit::sizeHint().height()); }
    // The 76 minimum lets the toolbar squeeze the field down to it before anything else has to
    // give way.
    QSize minimumSizeHint() const override {
        return QSize(kFieldMinimumWidth, QLineEdit::minimumSizeHint().height());
    }
};

// The icon is not set here: the symbol name is kept in the "pdfSymbol" property so updateStepIcons
// can tint it for the current palette. Buttons start without a parent and the layout adopts them.
QToolButton* makeStepButton(const QString& symbol, const QString& toolTip, const QString& accessibleName,
                            const QString& identifier) {
    auto* button = new QToolButton;
    button->setObjectName(identifier);
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setAccessibleName(accessibleName);
    button->setFixedSize(20, 20);
    button->setIconSize(QSize(12, 12));
    button->setProperty("pdfSymbol", symbol);
    return button;
}

} // namespace

PDFSpinner::PDFSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(14, 14);
}

void PDFSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel inset leaves a 10 × 10 circle inside the 14 × 14 widget, so the 1.6 pen is not
    // clipped.
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(pdfWithOpacity(pdfSecondaryText(palette()), 0.35), 1.6));
    painter.drawEllipse(circle);
    painter.setPen(QPen(pdfSecondaryText(palette()), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt measures angles in sixteenths of a degree, counter-clockwise; negating m_angle makes the
    // 100° arc advance clockwise as m_angle grows.
    painter.drawArc(circle, -m_angle * 16, 100 * 16);
}

void PDFSpinner::timerEvent(QTimerEvent* event) {
    // Only the spinner's own timer advances the angle; any other timer event is ignored.
    if (event->timerId() != m_timer)
        return;
    // 30° every 80 ms: the arc turns once in 12 ticks, or 960 ms, and the modulo keeps the angle
    // in 0–330.
    m_angle = (m_angle + 30) % 360;
    update();
}

void PDFSpinner::showEvent(QShowEvent*) {
    // The guard stops a second show from starting a second timer.
    if (!m_timer)
        m_timer = startTimer(80);
}

void PDFSpinner::hideEvent(QHideEvent*) {
    // Stopping the timer while hidden keeps a hidden spinner from repainting; resetting the id
    // lets the next show start a fresh one, and the angle carries on from where it stopped.
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

PDFSearchField::PDFSearchField(PDFViewerModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("pdf-search"));
    // The tool tip joins the fixed focus-search shortcut's display text to the description in
    // full-width brackets.
    setToolTip(pdfCommandHelpText(QStringLiteral("搜索当前 PDF"),
                                  PDFViewerFixedShortcuts::focusSearch().displayText()));
    // 32 + 2 × 2 = 36 pixels.
    setFixedHeight(kHeight + 2 * kShadowMargin);
    // Maximum keeps the widget from growing past its size hint while still letting it shrink.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    // An empty child that only reserves layout space; paintEvent draws the glass at its geometry,
    // and mouse events pass through it.
    m_glass = new QWidget; // the magnifying glass is painted by the field into this slot
    m_glass->setFixedSize(13, 13);
    m_glass->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_lineEdit = new SearchLineEdit;
    m_lineEdit->setObjectName(QStringLiteral("pdf-search-field"));
    m_lineEdit->setAccessibleName(QStringLiteral("搜索 PDF"));
    m_lineEdit->setPlaceholderText(QStringLiteral("搜索 PDF"));
    m_lineEdit->setFrame(false);
    m_lineEdit->setAcceptDrops(false); // dropped files belong to the window
    m_lineEdit->setFont(pdfBodyFont());
    // These limits match SearchLineEdit's hints, so the field stays between 76 and 170 wide.
    m_lineEdit->setMinimumWidth(kFieldMinimumWidth);
    m_lineEdit->setMaximumWidth(kFieldMaximumWidth);
    m_lineEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A transparent background lets the panel painted by PDFSearchField show through the frameless
    // field.
    m_lineEdit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));

    m_spinner = new PDFSpinner;
    m_spinner->setObjectName(QStringLiteral("pdf-search-progress"));
    m_spinner->setAccessibleName(QStringLiteral("正在搜索"));

    m_resultLabel = new QLabel;
    m_resultLabel->setObjectName(QStringLiteral("pdf-search-result"));
    m_resultLabel->setFont(pdfCaption2Font());
    m_resultLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_previous = makeStepButton(QStringLiteral("chevron.up"), QStringLiteral("上一处"),
                                QStringLiteral("上一处搜索结果"), QStringLiteral("pdf-search-previous"));
    m_next = makeStepButton(QStringLiteral("chevron.down"), QStringLiteral("下一处"),
                            QStringLiteral("下一处搜索结果"), QStringLiteral("pdf-search-next"));

    auto* layout = new QHBoxLayout(this);
    // Horizontal margins are 9 + 2 = 11 and vertical ones 2, so children sit inside the panel
    // rather than in the shadow band.
    layout->setContentsMargins(kHorizontalPadding + kShadowMargin, kShadowMargin,
                               kHorizontalPadding + kShadowMargin, kShadowMargin);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_glass, 0, Qt::AlignVCenter);
    // Stretch 1 gives the field any width left over in the row.
    layout->addWidget(m_lineEdit, 1, Qt::AlignVCenter);
    layout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    layout->addWidget(m_resultLabel, 0, Qt::AlignVCenter);
    layout->addWidget(m_previous, 0, Qt::AlignVCenter);
    layout->addWidget(m_next, 0, Qt::AlignVCenter);

    // Tints the icons for the starting palette; changeEvent repeats this on each palette change.
    updateStepIcons();

    const QPointer<PDFViewerModel> weakModel(model);
    // textEdited fires only for user edits, not for setText, so refresh() writing the model's text
    // into the field does not feed back into setSearchText.
    connect(m_lineEdit, &QLineEdit::textEdited, this, [weakModel](const QString& text) {
        if (weakModel)
            weakModel->setSearchText(text);
    });
    connect(m_lineEdit, &QLineEdit::returnPressed, this, [weakModel] {
        if (weakModel)
            weakModel->performSearch();
    });
    connect(m_previous, &QToolButton::clicked, this, [weakModel] {
        if (weakModel)
            weakModel->selectPreviousSearchResult();
    });
    connect(m_next, &QToolButton::clicked, this, [weakModel] {
        if (weakModel)
            weakModel->selectNextSearchResult();
    });
    // Connected only with a model; using this as context drops the connection when the field is
    // destroyed.
    if (model) {
        // Every change of the query, typed here or written by the model, is
        // reported once after it happened.
        connect(model, &PDFViewerModel::searchTextChanged, this, [weakModel] {
            if (weakModel)
                weakModel->searchTextDidChange();
        });
    }
}

void PDFSearchField::refresh() {
    // Without a model the widgets keep whatever they last showed.
    if (!m_model)
        return;
    const PDFViewerModel& model = *m_model;
    const QString text = model.searchText();
    // setText resets the cursor, selection and undo history, so it runs only when the text really
    // differs, sparing the user's cursor while typing.
    if (m_lineEdit->text() != text)
        m_lineEdit->setText(text);

    const QColor secondary = pdfSecondaryText(palette());
    // Showing and hiding the spinner also starts and stops its animation timer.
    m_spinner->setVisible(model.isSearching());
    const bool hasQuery = !text.isEmpty();
    // An empty query hides the label and both step buttons together.
    m_resultLabel->setVisible(hasQuery);
    m_previous->setVisible(hasQuery);
    m_next->setVisible(hasQuery);
    m_resultLabel->setText(model.searchResultLabel());
    pdfSetTextColour(m_resultLabel, secondary);
    // Stepping needs a finished search with results: while searching, or with a count of 0, both
    // buttons are disabled.
    const bool canStep = !model.isSearching() && model.searchResultCount() != 0;
    m_previous->setEnabled(canStep);
    m_next->setEnabled(canStep);
}

void PDFSearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by the shadow margin on all sides: a 36-high widget gives a 32-high panel.
    const QRectF panel =
        QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    QPainterPath shadow;
    // The shadow has the panel's shape moved 1 pixel down and is painted first, so only a faint
    // strip under the bottom edge stays visible.
    shadow.addRoundedRect(panel.translated(0, 1), kCornerRadius, kCornerRadius);
    painter.fillPath(shadow, QColor(0, 0, 0, 10));
    QPainterPath shape;
    shape.addRoundedRect(panel, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, pdfThinMaterial(palette()));
    painter.strokePath(shape, QPen(pdfPanelBorder(palette()), 0.75));
    // The slot's geometry is already in this widget's coordinates because the slot is a direct
    // child placed by the layout.
    pdfPaintSymbol(painter, QStringLiteral("magnifyingglass"), QRectF(m_glass->geometry()),
                   pdfSecondaryText(palette()));
}

void PDFSearchField::changeEvent(QEvent* event) {
    // Base handling runs first. On a palette change the step icons are rebuilt, because each icon
    // keeps the colour it was made with.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateStepIcons();
}

void PDFSearchField::updateStepIcons() {
    // Each button's symbol name comes back from the property set in makeStepButton.
    for (QToolButton* step : {m_previous, m_next})
        step->setIcon(pdfSymbolIcon(step->property("pdfSymbol").toString(), pdfPrimaryText(palette())));
}
