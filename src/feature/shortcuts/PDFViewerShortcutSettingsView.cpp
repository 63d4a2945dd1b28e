/*
 * Builds the shortcut settings screen once and then keeps it in step with PDFViewerShortcutStore.
 * The constructor lays out the header, the scrollable group cards and the footer. refresh() then
 * derives every label, colour and visibility from the store's configuration and the two feedback
 * fields. Row callbacks lead to recorderShortcut, recorderFeedback and resetRow, and the header
 * buttons lead to resetAll and restoreDeleted; each calls the store, whose configurationChanged
 * signal triggers refresh, and then setFeedback stores the message and refreshes again. Feedback
 * tied to an action shows in that action's row, while feedback without one goes to the footer.
 */
#include "feature/shortcuts/PDFViewerShortcutSettingsView.h"

#include "feature/shortcuts/PDFShortcutSettingsRow.h"
#include "feature/shortcuts/PDFViewerAccessibilityAnnouncer.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFTypography.h"
#include "feature/ui/SymbolIcons.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>

namespace {

using A = PDFViewerShortcutAction;

// A one-pixel separator line in the panel border colour.
class Divider : public QWidget {
public:
    // leadingPadding indents the line from the left edge: a padding of 4 on a 300-pixel-wide
    // divider fills 296 pixels, from x 4 to x 299.
    explicit Divider(QWidget* parent, int leadingPadding = 0) : QWidget(parent), m_leading(leadingPadding) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(m_leading, 0, width() - m_leading, 1), pdfPanelBorder(palette()));
    }

private:
    // Left inset in pixels, fixed for the divider's whole life.
    int m_leading;
};

// The rounded card behind a group's rows: control background at 42 %, and a
// hairline of the primary colour at 8 %.
class GroupCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting by half of the 0.75-pixel pen width keeps the antialiased stroke inside the
        // widget rect, so its edges are not clipped.
        const QRectF bounds = QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375);
        QPainterPath path;
        path.addRoundedRect(bounds, 10, 10);
        painter.fillPath(path, pdfWithOpacity(palette().color(QPalette::Base), 0.42));
        painter.setPen(QPen(pdfWithOpacity(palette().color(QPalette::WindowText), 0.08), 0.75));
        painter.drawPath(path);
    }
};

// The footer's band: control background at 50 %.
class FooterBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), pdfWithOpacity(palette().color(QPalette::Base), 0.5));
    }
};

// Copies the widget's current palette and replaces only WindowText, which QLabel uses for its
// text; refresh() calls this each time, so the colours follow palette changes.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Uses the row's formatter, so a confirmation message writes a combination in the same form as the
// row shows it.
QString shortcutText(const PDFViewerShortcut& shortcut) {
    return PDFShortcutSettingsRow::shortcutText(shortcut);
}

} // namespace

// The store, announcer and alert are not owned; m_shortcuts is a QPointer, and every handler
// checks it before use.
PDFViewerShortcutSettingsView::PDFViewerShortcutSettingsView(PDFViewerShortcutStore& shortcuts, bool embedded,
                                                             AccessibilityAnnouncer& announcer,
                                                             SystemAlert& alert, QWidget* parent)
    : QWidget(parent), m_shortcuts(&shortcuts), m_embedded(embedded), m_announcer(announcer), m_alert(alert) {
    // Must be filled before buildContent, which makes one section per group and one row per
    // action; the 2 + 4 + 3 + 1 actions give the ten that refresh() counts against.
    m_groups = {
        {QStringLiteral("翻页"), {A::previousPage, A::nextPage}},
        {QStringLiteral("缩放"), {A::zoomOut, A::zoomIn, A::actualSize, A::fitPage}},
        {QStringLiteral("方向"), {A::rotateLeft, A::rotateRight, A::resetRotation}},
        {QStringLiteral("投影"), {A::togglePresentation}},
    };
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    // Zero margins and spacing let the dividers and the footer band run edge to edge.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildHeader(root);
    root->addWidget(new Divider(this));
    buildContent(root);
    root->addWidget(new Divider(this));
    buildFooter(root);

    if (embedded)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    else
        setFixedSize(620, 720);

    // Connected only after every widget exists; the explicit refresh then fills the first texts,
    // since the store has not signalled yet.
    connect(&shortcuts, &PDFViewerShortcutStore::configurationChanged, this,
            &PDFViewerShortcutSettingsView::refresh);
    refresh();
}

void PDFViewerShortcutSettingsView::buildHeader(QBoxLayout* root) {
    m_header = new QWidget(this);
    // Embedded uses tighter padding (20/14 against 24/18), matching the 20 against 24 used in
    // buildContent and buildFooter.
    const int hPad = m_embedded ? 20 : 24;
    const int vPad = m_embedded ? 14 : 18;
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_header);
    m_headerLayout->setContentsMargins(hPad, vPad, hPad, vPad);

    m_identity = new QWidget(m_header);
    auto* identity = new QVBoxLayout(m_identity);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(3);
    // Embedded shows the shorter title at 16 points; standalone shows the longer one at 20 points.
    m_title = new QLabel(m_embedded ? QStringLiteral("PDF 浏览器") : QStringLiteral("PDF 浏览器快捷键"),
                         m_identity);
    m_title->setFont(pdfSystemFont(m_embedded ? 16 : 20, QFont::DemiBold));
    m_subtitle = new QLabel(m_identity);
    m_subtitle->setFont(pdfSystemFont(12, QFont::Medium));
    identity->addWidget(m_title);
    identity->addWidget(m_subtitle);

    m_actions = new QWidget(m_header);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    // Text, icon and visibility stay unset here; refresh() fills them from the deleted count.
    m_restoreDeleted = new QPushButton(m_actions);
    m_restoreDeleted->setObjectName(QStringLiteral("pdf-shortcuts-restore-deleted"));
    m_restoreDeleted->setFont(pdfSystemFont(11));
    // With autoDefault off, Return in a surrounding dialog does not press these buttons.
    m_restoreDeleted->setAutoDefault(false);
    connect(m_restoreDeleted, &QPushButton::clicked, this, &PDFViewerShortcutSettingsView::restoreDeleted);
    m_resetAll = new QPushButton(QStringLiteral("全部恢复默认"), m_actions);
    m_resetAll->setObjectName(QStringLiteral("pdf-shortcuts-reset-all"));
    m_resetAll->setFont(pdfSystemFont(11));
    m_resetAll->setAutoDefault(false);
    connect(m_resetAll, &QPushButton::clicked, this, &PDFViewerShortcutSettingsView::resetAll);
    actions->addWidget(m_restoreDeleted);
    actions->addWidget(m_resetAll);

    // Kept as a member so updateHeaderLayout can resize it when the header changes direction.
    m_headerSpacer = new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_headerLayout->addWidget(m_identity);
    m_headerLayout->addSpacerItem(m_headerSpacer);
    m_headerLayout->addWidget(m_actions);
    root->addWidget(m_header);
}

void PDFViewerShortcutSettingsView::buildContent(QBoxLayout* root) {
    // Only vertical scrolling is allowed; widgetResizable sizes the content to the viewport width,
    // so no horizontal bar is needed.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll);
    // Neither the content nor the viewport paints a background, so the view's Window background
    // shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Empty state: shown only when every command is deleted.
    m_emptyState = new QWidget(content);
    m_emptyState->setMinimumHeight(280);
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(24, 24, 24, 24);
    empty->setSpacing(10);
    empty->setAlignment(Qt::AlignCenter);
    auto* symbol = new QLabel(m_emptyState);
    // Object names on the symbol and the hint let refresh() find them with findChild and repaint
    // them for the current palette.
    symbol->setObjectName(QStringLiteral("pdf-shortcuts-empty-symbol"));
    symbol->setFixedSize(36, 36);
    symbol->setScaledContents(true);
    auto* emptyTitle = new QLabel(QStringLiteral("PDF 浏览器快捷键已全部删除"), m_emptyState);
    emptyTitle->setFont(pdfSystemFont(15, QFont::DemiBold));
    auto* emptyHint = new QLabel(QStringLiteral("功能仍然保留；可用菜单和界面按钮操作。"), m_emptyState);
    emptyHint->setObjectName(QStringLiteral("pdf-shortcuts-empty-hint"));
    emptyHint->setFont(pdfSystemFont(12));
    auto* restore = new QPushButton(QStringLiteral("恢复已删除快捷键"), m_emptyState);
    restore->setObjectName(QStringLiteral("pdf-shortcuts-restore-empty"));
    restore->setAutoDefault(false);
    // This button goes to restoreFromEmptyState rather than restoreDeleted, so its feedback keeps
    // the current action and is not announced.
    connect(restore, &QPushButton::clicked, this, &PDFViewerShortcutSettingsView::restoreFromEmptyState);
    for (QWidget* w : {static_cast<QWidget*>(symbol), static_cast<QWidget*>(emptyTitle),
                       static_cast<QWidget*>(emptyHint), static_cast<QWidget*>(restore)})
        empty->addWidget(w, 0, Qt::AlignHCenter);
    column->addWidget(m_emptyState);

    m_groupsContainer = new QWidget(content);
    auto* groups = new QVBoxLayout(m_groupsContainer);
    const int pad = m_embedded ? 20 : 24;
    groups->setContentsMargins(pad, pad, pad, pad);
    groups->setSpacing(20);
    // Each Section records its rows and dividers by index, so refresh() can hide deleted rows and
    // the divider after the last visible one.
    for (const Group& group : m_groups) {
        Section section;
        section.widget = new QWidget(m_groupsContainer);
        // The object name includes the group title, which gives each section its own name.
        section.widget->setObjectName(QStringLiteral("pdf-shortcut-group-%1").arg(group.title));
        auto* stack = new QVBoxLayout(section.widget);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* title = new QLabel(group.title, section.widget);
        title->setObjectName(QStringLiteral("pdf-shortcut-group-title"));
        title->setFont(pdfSystemFont(10, QFont::DemiBold));
        title->setContentsMargins(4, 0, 4, 7);
        stack->addWidget(title);
        auto* card = new GroupCard(section.widget);
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // Every row is followed by its own divider, so rows[i] and dividers[i] pair up; refresh()
        // later hides the one that would trail.
        for (A action : group.actions) {
            auto* row = new PDFShortcutSettingsRow(action, m_announcer, m_alert, card);
            // Each lambda captures the action by value, so a row's callbacks always name that
            // row's command.
            row->onShortcut = [this, action](const PDFViewerShortcut& s) { recorderShortcut(action, s); };
            row->onRecorderFeedback = [this, action](const QString& m) { recorderFeedback(action, m); };
            row->onReset = [this, action] { resetRow(action); };
            auto* divider = new Divider(card, 4);
            rows->addWidget(row);
            rows->addWidget(divider);
            section.rows.append(row);
            section.dividers.append(divider);
        }
        stack->addWidget(card);
        groups->addWidget(section.widget);
        m_sections.append(section);
    }
    column->addWidget(m_groupsContainer);
    // The stretch keeps the groups or the empty state at the top when the content is shorter than
    // the viewport.
    column->addStretch(1);
    scroll->setWidget(content);
    // Stretch factor 1 gives the scroll area all the leftover height between header and footer.
    root->addWidget(scroll, 1);
}

void PDFViewerShortcutSettingsView::buildFooter(QBoxLayout* root) {
    auto* footer = new FooterBand(this);
    // Built last, so m_footerText is set only once every other widget exists; this is the flag
    // refresh() checks before doing anything.
    footer->setFixedHeight(48);
    auto* line = new QHBoxLayout(footer);
    const int hPad = m_embedded ? 20 : 24;
    line->setContentsMargins(hPad, 0, hPad, 0);
    line->setSpacing(10);
    m_footerText = new QLabel(footer);
    m_footerText->setObjectName(QStringLiteral("pdf-shortcuts-footer"));
    m_footerText->setFont(pdfSystemFont(10));
    line->addWidget(m_footerText);
    line->addStretch(1);
    root->addWidget(footer);
}

bool PDFViewerShortcutSettingsView::headerIsHorizontal() const {
    return m_headerLayout->direction() == QBoxLayout::LeftToRight;
}

// Decides whether identity and buttons fit on one line: the width needed is the identity hint + 14
// spacing + 12 spacer + 14 spacing + the actions hint. For example, 180 and 260 need 480; a
// 620-wide view with 24-pixel margins has 572 available and stays horizontal, while at 500 wide
// (452 available) it stacks.
void PDFViewerShortcutSettingsView::updateHeaderLayout() {
    const QMargins margins = m_headerLayout->contentsMargins();
    const int available = width() - margins.left() - margins.right();
    const int horizontal = m_identity->sizeHint().width() + 14 + 12 + 14 + m_actions->sizeHint().width();
    const bool fits = horizontal <= available;
    // Returns early when the direction already matches, so repeated resizes do not reconfigure the
    // layout.
    if (fits == headerIsHorizontal())
        return;
    if (fits) {
        m_headerLayout->setDirection(QBoxLayout::LeftToRight);
        m_headerLayout->setSpacing(14);
        m_headerSpacer->changeSize(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_headerLayout->setAlignment(m_identity, Qt::AlignVCenter);
        m_headerLayout->setAlignment(m_actions, Qt::AlignVCenter);
    } else {
        m_headerLayout->setDirection(QBoxLayout::TopToBottom);
        m_headerLayout->setSpacing(12);
        // In stacked mode the spacer shrinks to zero, so it adds no gap between identity and
        // actions.
        m_headerSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_headerLayout->setAlignment(m_identity, Qt::AlignLeft);
        m_headerLayout->setAlignment(m_actions, Qt::AlignLeft);
    }
    // invalidate makes the layout recompute its geometry with the new direction and spacing.
    m_headerLayout->invalidate();
}

void PDFViewerShortcutSettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Base handling runs first; then the header is checked against the new width.
    updateHeaderLayout();
}

void PDFViewerShortcutSettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // refresh() bakes colours into palettes, icons and pixmaps, so a palette change must run it
    // again.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void PDFViewerShortcutSettingsView::refresh() {
    if (!m_shortcuts || !m_footerText) // palette changes arrive while the view is being built
        return;
    // Copied into a local value so that every row below reads the same configuration.
    const PDFViewerShortcutConfiguration configuration = m_shortcuts->configuration();
    const int deleted = int(configuration.deletedActionIDs.size());
    const QColor secondary = PDFShortcutSettingsRow::secondaryColour(palette());

    // 10 is the number of actions in m_groups; with 3 deleted, the subtitle shows 7.
    m_subtitle->setText(QStringLiteral("PDF 阅读 · %1 条快捷键").arg(10 - deleted));
    setTextColour(m_subtitle, secondary);
    // The button is hidden when nothing is deleted; its label carries the count.
    m_restoreDeleted->setVisible(deleted > 0);
    m_restoreDeleted->setText(QStringLiteral("恢复已删除（%1）").arg(deleted));
    m_restoreDeleted->setIcon(
        pdfSymbolIcon(QStringLiteral("arrow.uturn.backward.circle"), palette().color(QPalette::ButtonText)));
    // hasChanges is false for the empty configuration, so reset-all is disabled when everything is
    // already at its defaults.
    m_resetAll->setEnabled(m_shortcuts->hasChanges());

    // The empty state replaces the group cards only when all ten actions are deleted.
    const bool everythingDeleted = deleted == 10;
    m_emptyState->setVisible(everythingDeleted);
    m_groupsContainer->setVisible(!everythingDeleted);
    // The symbol image is rebuilt on each refresh for the current secondary colour and device
    // pixel ratio.
    if (auto* symbol = m_emptyState->findChild<QLabel*>(QStringLiteral("pdf-shortcuts-empty-symbol")))
        symbol->setPixmap(QPixmap::fromImage(pdfSymbolImage(QStringLiteral("keyboard.badge.ellipsis"),
                                                            QSize(36, 36), secondary, devicePixelRatioF())));
    if (auto* hint = m_emptyState->findChild<QLabel*>(QStringLiteral("pdf-shortcuts-empty-hint")))
        setTextColour(hint, secondary);

    // For each section, this shows the rows whose action is not deleted, remembers the last
    // visible index, and passes the feedback text only to the row whose action owns it.
    for (Section& section : m_sections) {
        int lastVisible = -1;
        for (int i = 0; i < section.rows.size(); ++i) {
            PDFShortcutSettingsRow* row = section.rows[i];
            const bool visible = !configuration.deletedActionIDs.contains(row->action().rawValue());
            row->setVisible(visible);
            if (visible)
                lastVisible = i;
            // mine needs both feedback fields to be set and the action to match this row.
            const bool mine = m_feedbackText && m_feedbackAction && *m_feedbackAction == row->action();
            row->refresh(configuration, mine ? m_feedbackText : std::nullopt);
        }
        // A divider shows only under a visible row that comes before lastVisible. For example,
        // with rows 0–2 and row 2 deleted, lastVisible is 1, so divider 0 shows and dividers 1 and
        // 2 are hidden. isVisibleTo is measured against section.widget, so this works while the
        // window itself is hidden.
        for (int i = 0; i < section.dividers.size(); ++i)
            section.dividers[i]->setVisible(section.rows[i]->isVisibleTo(section.widget) && i < lastVisible);
        // A group whose rows are all deleted is hidden entirely, title included.
        section.widget->setVisible(lastVisible >= 0);
        if (auto* title = section.widget->findChild<QLabel*>(QStringLiteral("pdf-shortcut-group-title")))
            setTextColour(title, secondary);
    }

    // Feedback without an action (reset all, restore deleted) goes to the footer in the accent
    // colour; otherwise the footer shows the fixed recording hint in the secondary colour.
    if (!m_feedbackAction && m_feedbackText) {
        m_footerText->setText(*m_feedbackText);
        setTextColour(m_footerText, pdfAccent(palette()));
    } else {
        m_footerText->setText(QStringLiteral("至少包含 Ctrl、Alt 或 Super · Esc 取消录制"));
        setTextColour(m_footerText, secondary);
    }
    // The count and button texts may have changed width, so the header fit is checked again.
    updateHeaderLayout();
}

void PDFViewerShortcutSettingsView::setFeedback(std::optional<PDFViewerShortcutAction> action,
                                                const QString& text, bool announce) {
    // Both fields are set before refresh, so refresh sends the text to the right row or to the
    // footer.
    m_feedbackAction = action;
    m_feedbackText = text;
    refresh();
    // Announced after refresh, so the spoken text matches what is now on screen.
    if (announce)
        PDFViewerAccessibilityAnnouncer::announce(m_announcer, text);
}

void PDFViewerShortcutSettingsView::recorderShortcut(PDFViewerShortcutAction action,
                                                     const PDFViewerShortcut& shortcut) {
    if (!m_shortcuts)
        return;
    // Set before the store call: update publishes, and the refresh that configurationChanged
    // triggers already ties the current feedback to this row; setFeedback then supplies the new
    // text and refreshes again.
    m_feedbackAction = action;
    // On error the store changes nothing and the error's description becomes the row's feedback;
    // on success the message names the command and its new combination.
    const auto error = m_shortcuts->update(shortcut, action);
    const QString message =
        error ? error->errorDescription()
              : QStringLiteral("已把“%1”改为 %2。").arg(action.displayName(), shortcutText(shortcut));
    setFeedback(action, message, true);
}

void PDFViewerShortcutSettingsView::recorderFeedback(PDFViewerShortcutAction action, const QString& message) {
    // The recorder has announced the message itself.
    setFeedback(action, message, false);
}

void PDFViewerShortcutSettingsView::resetRow(PDFViewerShortcutAction action) {
    if (!m_shortcuts)
        return;
    m_feedbackAction = action;
    // reset is update with the action's default shortcut, so any error it returns comes from the
    // same validation.
    const auto error = m_shortcuts->reset(action);
    const QString message = error ? error->errorDescription()
                                  : QStringLiteral("已恢复“%1”的默认快捷键。").arg(action.displayName());
    setFeedback(action, message, true);
}

void PDFViewerShortcutSettingsView::resetAll() {
    if (!m_shortcuts)
        return;
    // resetAll returns no error; with no action, the feedback appears in the footer.
    m_shortcuts->resetAll();
    setFeedback(std::nullopt, QStringLiteral("已恢复全部默认快捷键。"), true);
}

void PDFViewerShortcutSettingsView::restoreDeleted() {
    if (!m_shortcuts)
        return;
    // Counted before the call, because restoring brings the deleted commands back and the message
    // must report how many returned.
    const int deleted = int(m_shortcuts->configuration().deletedActionIDs.size());
    m_shortcuts->restoreAllDeleted();
    setFeedback(std::nullopt, QStringLiteral("已恢复 %1 条删除的快捷键。").arg(deleted), true);
}

void PDFViewerShortcutSettingsView::restoreFromEmptyState() {
    if (!m_shortcuts)
        return;
    // Reached only from the empty-state button, which is visible only while all ten commands are
    // deleted.
    m_shortcuts->restoreAllDeleted();
    // The feedback keeps the command it belonged to, and nothing is announced.
    setFeedback(m_feedbackAction, QStringLiteral("已恢复PDF 浏览器默认快捷键。"), false);
}
