/*
 * Builds and updates one row of the shortcut settings. The constructor lays out a column: a line
 * with the command name over a default label, a stretch, a reset button, a recorder button and a
 * disabled delete button, with a feedback label below. Object names carry the command's
 * identifier. The reset button's click and the recorder's results go to the row's public
 * callbacks, which the owner sets. refresh() reads the configured and default shortcut of the
 * row's command and decides what is shown: the default label and reset button only when they
 * differ, the recorder's text, and the feedback label with its colour.
 */
#include "feature/shortcuts/PDFShortcutSettingsRow.h"

#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFTypography.h"
#include "feature/ui/SymbolIcons.h"
#include "platform/Appearance.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}
} // namespace

QString PDFShortcutSettingsRow::shortcutText(const PDFViewerShortcut& shortcut) {
    // The unassigned marker has an empty key and no modifiers, so its display text would be empty;
    // it shows as "未设置" instead.
    return shortcut.isUnassigned() ? QStringLiteral("未设置") : shortcut.displayText();
}

QColor PDFShortcutSettingsRow::secondaryColour(const QPalette& appearance) {
    // Returns the window text colour at half opacity, or a little more (0.55) on a dark
    // appearance.
    return pdfWithOpacity(appearance.color(QPalette::WindowText),
                          Appearance::isDark(appearance) ? 0.55 : 0.5);
}

QColor PDFShortcutSettingsRow::warningColour(const QPalette& appearance) {
    return Appearance::isDark(appearance) ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

PDFShortcutSettingsRow::PDFShortcutSettingsRow(PDFViewerShortcutAction action,
                                               AccessibilityAnnouncer& announcer, SystemAlert& alert,
                                               QWidget* parent)
    : QWidget(parent), m_action(action) {
    const QString id = action.rawValue();
    const QString name = action.displayName();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* line = new QHBoxLayout();
    line->setContentsMargins(12, 0, 12, 0);
    line->setSpacing(12);
    auto* lineHolder = new QWidget(this);
    lineHolder->setLayout(line);
    lineHolder->setMinimumHeight(52);
    column->addWidget(lineHolder);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_name = new QLabel(name, lineHolder);
    m_name->setFont(pdfSystemFont(13, QFont::Medium));
    m_default = new QLabel(lineHolder);
    m_default->setFont(pdfSystemFont(10));
    texts->addWidget(m_name);
    texts->addWidget(m_default);
    line->addLayout(texts);
    line->addStretch(1);

    m_reset = new QToolButton(lineHolder);
    m_reset->setAutoRaise(true);
    m_reset->setObjectName(QStringLiteral("pdf-shortcut-reset-%1").arg(id));
    m_reset->setAccessibleName(QStringLiteral("恢复“%1”默认快捷键").arg(name));
    m_reset->setToolTip(QStringLiteral("恢复默认快捷键"));
    m_reset->setFocusPolicy(Qt::TabFocus);
    connect(m_reset, &QToolButton::clicked, this, [this] {
        if (onReset)
            onReset();
    });
    line->addWidget(m_reset);

    // Like the reset button's lambda, these read the row's callbacks when they are called. The
    // owner may therefore set them after construction, and an unset callback does nothing.
    PDFShortcutRecorder wrapper{QString(), name,
                                [this](const QString& m) {
                                    if (onRecorderFeedback)
                                        onRecorderFeedback(m);
                                },
                                [this](const PDFViewerShortcut& s) {
                                    if (onShortcut)
                                        onShortcut(s);
                                }};
    m_recorder = wrapper.make(announcer, alert, lineHolder);
    m_recorder->setObjectName(QStringLiteral("pdf-shortcut-recorder-%1").arg(id));
    m_recorder->setFixedSize(142, 30);
    line->addWidget(m_recorder);

    m_delete = new QToolButton(lineHolder);
    m_delete->setAutoRaise(true);
    m_delete->setObjectName(QStringLiteral("pdf-shortcut-delete-%1").arg(id));
    m_delete->setAccessibleName(QStringLiteral("删除“%1”快捷键").arg(name));
    m_delete->setToolTip(QStringLiteral("内置功能，可修改按键，不能删除。"));
    m_delete->setFixedSize(24, 24);
    // The button is always disabled and faded to 35% opacity. Its tool tip says that built-in
    // commands can be rebound but not deleted.
    m_delete->setEnabled(false);
    auto* faded = new QGraphicsOpacityEffect(m_delete);
    faded->setOpacity(0.35);
    m_delete->setGraphicsEffect(faded);
    line->addWidget(m_delete);

    m_feedback = new QLabel(this);
    m_feedback->setObjectName(QStringLiteral("pdf-shortcut-feedback-%1").arg(id));
    m_feedback->setFont(pdfSystemFont(10));
    m_feedback->setWordWrap(true);
    m_feedback->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_feedback->setContentsMargins(12, 0, 12, 9);
    column->addWidget(m_feedback);
}

void PDFShortcutSettingsRow::refresh(const PDFViewerShortcutConfiguration& configuration,
                                     const std::optional<QString>& feedback) {
    const PDFViewerShortcut current = configuration.shortcut(m_action);
    const PDFViewerShortcut fallback = PDFViewerShortcutPolicy::shortcut(m_action).shortcut;
    // customised compares the configured shortcut with the policy default. Only a changed command
    // shows the default label and the reset button.
    const bool customised = current != fallback;
    const QColor secondary = secondaryColour(palette());

    m_default->setVisible(customised);
    m_default->setText(QStringLiteral("默认：%1").arg(shortcutText(fallback)));
    setTextColour(m_default, secondary);

    m_reset->setVisible(customised);
    // The icons are rebuilt from the current palette on each refresh, so they follow an appearance
    // change once refresh is called again.
    m_reset->setIcon(pdfSymbolIcon(QStringLiteral("arrow.uturn.backward"), pdfAccent(palette())));
    m_delete->setIcon(pdfSymbolIcon(QStringLiteral("trash"), secondary));

    m_recorder->setDisplayText(shortcutText(current));
    m_recorder->setActionName(m_action.displayName());

    // Without feedback, the label is hidden and keeps its last text.
    m_feedback->setVisible(feedback.has_value());
    if (feedback) {
        m_feedback->setText(*feedback);
        m_feedback->setAccessibleName(*feedback);
        // Texts beginning with 已, such as the recorder's "已取消录制。", use the secondary colour. Any
        // other feedback is warning orange.
        setTextColour(m_feedback, feedback->startsWith(u'已') ? secondary : warningColour(palette()));
    }
}
