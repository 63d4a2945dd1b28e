/*
 * Builds the comparison bar from groups of labels and tool buttons that wrap as whole lines, and
 * keeps it in step with a PDFComparisonSession. The constructor wires each mode and stepping
 * button to the session through a QPointer, and connects the session's changed and activeChanged
 * signals to refresh(). refresh() is the one place where the texts, the checked mode and the
 * enabled stepping are read back from the session, so a click takes visible effect once the
 * session signals. setPrompt() puts a manual-alignment prompt in the alignment label's place.
 */
#include "feature/ui/PDFCompareBar.h"

#include "feature/ui/PDFFlowLayout.h"

#include "feature/viewer/PDFComparisonSession.h"
#include "feature/viewer/PDFComparisonTexts.h"
#include "platform/view/TileComparison.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

// Shared look of every bar button: text only and flat until hovered (auto-raise). The visible text
// doubles as the accessible name, and the identifier becomes the object name, so findChild() can
// locate the button by it.
QToolButton* makeButton(const QString& text, const QString& identifier, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setObjectName(identifier);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

// One entry of the legend: a swatch of the ink's colour and what it means.
QWidget* legendEntry(const QColor& colour, const QString& text, QWidget* parent) {
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* swatch = new QLabel(entry);
    // The swatch is a 12×12 pixmap filled once, at construction, with the ink colour, so the
    // legend shows the ink colours as they were when the bar was built.
    QPixmap square(12, 12);
    square.fill(colour);
    swatch->setPixmap(square);
    row->addWidget(swatch);
    auto* label = new QLabel(text, entry);
    row->addWidget(label);
    // The entry's accessible name is its meaning only, because the swatch carries no text of its
    // own.
    entry->setAccessibleName(text);
    return entry;
}

} // namespace

PDFCompareBar::PDFCompareBar(PDFComparisonSession* session, std::function<void()> onEnd,
                             std::function<void()> onManualAlignment, QWidget* parent)
    : QWidget(parent), m_session(session) {
    using namespace PDFComparisonTexts;
    setObjectName(QStringLiteral("pdf-compare-bar"));
    setAccessibleName(bar());
    setAutoFillBackground(true);

    // Groups that stay together on one line; the lines wrap when the window
    // is too narrow for all of them (a large scale factor, a small screen).
    auto* flow = new PDFFlowLayout(this, 6);
    // Groups are 6 apart, and the bar keeps 8 at the sides and 3 above and below.
    flow->setContentsMargins(8, 3, 8, 3);
    // Each group is one widget with its own horizontal layout, so the flow layout wraps whole
    // groups and never separates, for example, the counter from its stepping buttons.
    const auto group = [this](std::initializer_list<QWidget*> members) {
        auto* box = new QWidget(this);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        for (QWidget* member : members)
            line->addWidget(member);
        return box;
    };
    auto* title = new QLabel(bar(), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_files = new QLabel(this);
    m_files->setObjectName(QStringLiteral("pdf-compare-files"));
    m_files->setTextInteractionFlags(Qt::TextSelectableByMouse);
    flow->addWidget(group({title, m_files}));

    m_overlay = makeButton(overlayMode(), QStringLiteral("pdf-compare-overlay"), this);
    m_shownOnly = makeButton(shownOnlyMode(), QStringLiteral("pdf-compare-shown-only"), this);
    m_otherOnly = makeButton(otherOnlyMode(), QStringLiteral("pdf-compare-other-only"), this);
    // An exclusive group (QButtonGroup's default) unchecks the other modes on a click, but
    // refresh() sets all three checked states from the session's mode regardless.
    auto* modes = new QButtonGroup(this);
    for (QToolButton* b : {m_overlay, m_shownOnly, m_otherOnly}) {
        b->setCheckable(true);
        modes->addButton(b);
    }
    flow->addWidget(group({m_overlay, m_shownOnly, m_otherOnly}));
    // Each lambda captures this QPointer rather than the raw pointer and tests it on every click,
    // so a click after the session is destroyed does nothing.
    const QPointer<PDFComparisonSession> weak(session);
    connect(m_overlay, &QToolButton::clicked, this, [weak] {
        if (weak)
            weak->setMode(PDFComparisonSession::Mode::Overlay);
    });
    connect(m_shownOnly, &QToolButton::clicked, this, [weak] {
        if (weak)
            weak->setMode(PDFComparisonSession::Mode::ShownOnly);
    });
    connect(m_otherOnly, &QToolButton::clicked, this, [weak] {
        if (weak)
            weak->setMode(PDFComparisonSession::Mode::OtherOnly);
    });

    // The legend is one widget added directly to the flow, in the order shown ink, other ink,
    // common ink.
    auto* legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("pdf-compare-legend"));
    legend->setAccessibleName(QStringLiteral("图例"));
    auto* legendRow = new QHBoxLayout(legend);
    legendRow->setContentsMargins(6, 0, 6, 0);
    legendRow->setSpacing(8);
    legendRow->addWidget(legendEntry(TileComparison::shownInk(), legendShown(), legend));
    legendRow->addWidget(legendEntry(TileComparison::otherInk(), legendOther(), legend));
    legendRow->addWidget(legendEntry(TileComparison::commonInk(), legendBoth(), legend));
    flow->addWidget(legend);

    m_alignment = new QLabel(this);
    m_alignment->setObjectName(QStringLiteral("pdf-compare-alignment"));
    m_pageState = new QLabel(this);
    m_pageState->setObjectName(QStringLiteral("pdf-compare-page-state"));
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("pdf-compare-prompt"));
    // The prompt starts hidden; setPrompt() shows either it or the alignment label, never both.
    m_prompt->hide();
    flow->addWidget(group({m_alignment, m_pageState, m_prompt}));
    m_manual = makeButton(manualAlignment(), QStringLiteral("pdf-compare-manual-alignment"), this);
    // The callback is moved into the lambda and tested there, so an empty std::function makes the
    // button do nothing instead of throwing std::bad_function_call.
    connect(m_manual, &QToolButton::clicked, this, [onManualAlignment = std::move(onManualAlignment)] {
        if (onManualAlignment)
            onManualAlignment();
    });
    flow->addWidget(m_manual);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("pdf-compare-counter"));
    m_previous = makeButton(previousChange(), QStringLiteral("pdf-compare-previous"), this);
    m_next = makeButton(nextChange(), QStringLiteral("pdf-compare-next"), this);
    connect(m_previous, &QToolButton::clicked, this, [weak] {
        if (weak)
            weak->goToPrevious();
    });
    connect(m_next, &QToolButton::clicked, this, [weak] {
        if (weak)
            weak->goToNext();
    });
    m_end = makeButton(endComparison(), QStringLiteral("pdf-compare-end"), this);
    // A shortcut of a visible button only: presentation (its own Esc) hides the bar.
    m_end->setShortcut(QKeySequence(Qt::Key_Escape));
    m_end->setToolTip(QStringLiteral("%1（Esc）").arg(endComparison()));
    connect(m_end, &QToolButton::clicked, this, [onEnd = std::move(onEnd)] {
        if (onEnd)
            onEnd();
    });
    flow->addWidget(group({m_counter, m_previous, m_next, m_end}));

    // With a null session nothing is connected, and refresh() always hides the bar.
    if (session) {
        connect(session, &PDFComparisonSession::changed, this, &PDFCompareBar::refresh);
        connect(session, &PDFComparisonSession::activeChanged, this, &PDFCompareBar::refresh);
    }
    // The first state comes from the same refresh() the signals trigger, so a bar built while a
    // comparison is already running shows at once.
    refresh();
}

void PDFCompareBar::setPrompt(const QString& prompt) {
    // The prompt and the alignment label share one spot: a non-empty prompt replaces the alignment
    // text, and an empty one brings it back.
    m_prompt->setText(prompt);
    m_prompt->setAccessibleName(prompt);
    m_prompt->setVisible(!prompt.isEmpty());
    m_alignment->setVisible(prompt.isEmpty());
}

void PDFCompareBar::refresh() {
    // An ended or destroyed session hides the bar and clears any prompt, so a leftover picking
    // step does not reappear when the next comparison starts.
    const bool active = m_session && m_session->isActive();
    setVisible(active);
    if (!active) {
        setPrompt(QString());
        return;
    }
    const PDFComparisonSession& s = *m_session;
    // Every visible text is also set as the accessible name, so screen readers hear the current
    // values.
    m_files->setText(s.filesText());
    m_files->setAccessibleName(s.filesText());
    // All three checked states are derived from the session's mode, which undoes any toggle the
    // button group made that the session did not accept.
    m_overlay->setChecked(s.mode() == PDFComparisonSession::Mode::Overlay);
    m_shownOnly->setChecked(s.mode() == PDFComparisonSession::Mode::ShownOnly);
    m_otherOnly->setChecked(s.mode() == PDFComparisonSession::Mode::OtherOnly);
    const QString alignment = s.alignmentText();
    m_alignment->setText(alignment);
    m_alignment->setAccessibleName(alignment);
    const QString pageState = s.pageStateText();
    m_pageState->setText(pageState);
    m_pageState->setAccessibleName(pageState);
    // The page state shows only when the session gives text for it, so the group takes no room on
    // pages that have changes.
    m_pageState->setVisible(!pageState.isEmpty());
    const QString counter = s.counterText();
    m_counter->setText(counter);
    m_counter->setAccessibleName(counter);
    // Enabling follows the session's canGoTo answers, so the bar keeps no notion of its own of the
    // first or last change.
    m_previous->setEnabled(s.canGoToPrevious());
    m_next->setEnabled(s.canGoToNext());
}
