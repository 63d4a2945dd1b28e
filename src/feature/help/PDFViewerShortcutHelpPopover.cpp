/*
 * Builds the help window's content from top to bottom: the card, a divider, and a button bar. The
 * card is rebuilt from the store's configuration at construction and again on each
 * configurationChanged signal. The copy button renders that same configuration through
 * PDFViewerShortcutHelpRenderer and shows the outcome as its title. The store is watched through a
 * QPointer: once it is destroyed, refresh() leaves the card as it was, and copy() reports failure
 * without touching the pasteboard.
 */
#include "feature/help/PDFViewerShortcutHelpPopover.h"

#include "feature/help/PDFViewerShortcutHelpCard.h"
#include "feature/help/PDFViewerShortcutHelpRenderer.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFDividerLine.h"
#include "platform/Pasteboard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

PDFViewerShortcutHelpPopover::PDFViewerShortcutHelpPopover(
    PDFViewerShortcutStore& shortcuts, std::function<void()> onShowSettings, std::function<void()> onDismiss,
    const QString& copyFeedback, std::shared_ptr<Pasteboard> pasteboard, QWidget* parent)
    : QWidget(parent), m_shortcuts(&shortcuts), m_onShowSettings(std::move(onShowSettings)),
      m_onDismiss(std::move(onDismiss)), m_copyFeedback(copyFeedback), m_pasteboard(std::move(pasteboard)) {
    setFixedSize(width, height);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_card = new PDFViewerShortcutHelpCard(shortcuts.configuration(), this);
    column->addWidget(m_card);

    column->addWidget(new PDFDividerLine(Qt::Horizontal, this));

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pdf-help-button-bar"));
    bar->setFixedHeight(buttonBarHeight);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);

    auto* settingsButton = new QPushButton(QStringLiteral("前往功能快捷键"), bar);
    settingsButton->setObjectName(QStringLiteral("pdf-help-open-shortcut-manager"));
    // Either callback may be empty; an empty callback makes its button do nothing.
    connect(settingsButton, &QPushButton::clicked, this, [this] {
        if (m_onShowSettings)
            m_onShowSettings();
    });
    m_copyButton = new QPushButton(bar);
    m_copyButton->setObjectName(QStringLiteral("pdf-help-copy-image"));
    connect(m_copyButton, &QPushButton::clicked, this, &PDFViewerShortcutHelpPopover::copy);
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), bar);
    closeButton->setObjectName(QStringLiteral("pdf-help-close"));
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    // Escape is the window's cancel key: it presses "关闭".
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, closeButton, &QPushButton::click,
                                 Qt::WidgetWithChildrenShortcut);
    // The shortcut is owned by this widget, so the local pointer is only needed here.
    // WidgetWithChildrenShortcut fires it whenever focus is anywhere inside the popover.
    Q_UNUSED(escape);

    row->addWidget(settingsButton, 0, Qt::AlignVCenter);
    row->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(closeButton, 0, Qt::AlignVCenter);
    column->addWidget(bar);

    // Each change lays the card out anew through refresh(); the call below fills the card and
    // gives the copy button its first title, the constructor's copyFeedback.
    connect(&shortcuts, &PDFViewerShortcutStore::configurationChanged, this,
            &PDFViewerShortcutHelpPopover::refresh);
    refresh();
}

PDFViewerShortcutHelpPopover::~PDFViewerShortcutHelpPopover() = default;

// Also resets the copy button's title from m_copyFeedback, so a configuration change keeps the
// last copy's outcome instead of clearing it.
void PDFViewerShortcutHelpPopover::refresh() {
    if (m_shortcuts)
        m_card->setConfiguration(m_shortcuts->configuration());
    m_copyButton->setText(m_copyFeedback);
}

void PDFViewerShortcutHelpPopover::copy() {
    // The && chain short-circuits: without a store or a pasteboard nothing is rendered, the
    // pasteboard is left as it was, and the failure text is shown.
    const bool ok =
        m_shortcuts && m_pasteboard &&
        PDFViewerShortcutHelpRenderer::copyToPasteboard(m_shortcuts->configuration(), *m_pasteboard);
    m_copyFeedback = ok ? QStringLiteral("已复制 ✓") : QStringLiteral("复制失败");
    m_copyButton->setText(m_copyFeedback);
}
