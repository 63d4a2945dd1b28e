/*
 * Builds the toolbar's widget tree once in the constructor; refresh() then re-derives every part
 * that varies. Each button made through makeButton is recorded twice: in m_buttons for lookup by
 * identifier, and in m_commands with its help prefix and optional shortcut action. From
 * m_commands, refresh() rebuilds tool tips from the current shortcut configuration and sets
 * enabled states through PDFViewerCommands::canPerform. Button closures hold the model weakly, so
 * a click after the model is destroyed does nothing. The widget paints its own background and
 * bottom border.
 */
#include "feature/ui/PDFViewerToolbar.h"

#include "feature/shortcuts/PDFViewerFixedShortcuts.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFRecentMenu.h"
#include "feature/ui/PDFSearchField.h"
#include "feature/ui/PDFShortcutText.h"
#include "feature/ui/PDFToolbarButton.h"
#include "feature/ui/PDFToolbarGroup.h"
#include "feature/ui/PDFViewerCommands.h"
#include "feature/ui/PDFViewerStyle.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

// Left and right margin of the whole row.
constexpr int kHorizontalPadding = 10;
constexpr int kSpacing = 8;
// Smallest width of the flexible spacer that pushes the search field to the right end.
constexpr int kMinimumGap = 4;
// Design width of the page field, which is also the lower bound returned by pageFieldWidth.
constexpr int kPageFieldWidth = 34;
// QLineEdit keeps 2 pixels free on either side of its text; 3 more each side
// keep the digits off the field's edges.
constexpr int kPageFieldTextMargins = 10;
constexpr int kZoomReadoutWidth = 42;

// A 1-point line in the panel border colour, 18 high, with 1 point on each side.
class ToolbarDivider : public QWidget {
public:
    // Clicks over the divider pass through to the widget behind it.
    explicit ToolbarDivider(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(3, 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Draws only the middle column (x = 1), so the line has one empty column on each side.
        painter.fillRect(QRect(1, 0, 1, height()), pdfPanelBorder(palette()));
    }
};

// Plain digits with no locale grouping, so 12345 gives "12345". Its length is the digit count
// pageFieldWidth relies on.
QString decimal(int value) {
    return QString::number(value);
}

} // namespace

PDFViewerToolbar::PDFViewerToolbar(PDFViewerModel* model, PDFViewerShortcutStore* shortcuts, QWidget* parent)
    : QWidget(parent), m_model(model), m_shortcuts(shortcuts) {
    setObjectName(QStringLiteral("pdf-toolbar"));
    setFixedHeight(kHeight);
    using A = PDFViewerShortcutAction;
    // Once the model is destroyed, this QPointer reads null, and each closure built below checks
    // it before calling anything.
    const QPointer<PDFViewerModel> weakModel(model);
    // Wraps a model member-function pointer in a no-argument closure. Only the open button uses
    // it, for choosePDF.
    auto onModel = [weakModel](void (PDFViewerModel::*operation)()) {
        return [weakModel, operation] {
            if (weakModel)
                (weakModel.data()->*operation)();
        };
    };
    // The ten commands run through the one table a key binding uses too.
    auto command = [weakModel](A action) {
        return [weakModel, action] {
            if (weakModel)
                PDFViewerCommands::perform(*weakModel, action);
        };
    };

    // File group.
    auto* open = makeButton(
        QStringLiteral("打开 PDF"), QStringLiteral("folder"), QStringLiteral("打开"),
        pdfCommandHelpText(QStringLiteral("打开 PDF"), PDFViewerFixedShortcuts::openDocument().displayText()),
        std::nullopt, QStringLiteral("pdf-open"), false, onModel(&PDFViewerModel::choosePDF));
    // The recent-documents menu is refreshed at the end of refresh().
    m_recentMenu = new PDFRecentMenu(model);
    auto* fileGroup = new PDFToolbarGroup({open, new ToolbarDivider, m_recentMenu});

    // Page group.
    auto* previous = makeButton(QStringLiteral("上一页"), QStringLiteral("chevron.left"), std::nullopt,
                                QStringLiteral("上一页"), A::previousPage,
                                QStringLiteral("pdf-previous-page"), false, command(A::previousPage));
    auto* pageBox = new QWidget;
    auto* pageLayout = new QHBoxLayout(pageBox);
    // 5 points on each side and 3 between the field and the "/ n" label.
    pageLayout->setContentsMargins(5, 0, 5, 0);
    pageLayout->setSpacing(3);
    m_pageField = new QLineEdit;
    m_pageField->setObjectName(QStringLiteral("pdf-page-field"));
    m_pageField->setAccessibleName(QStringLiteral("跳转页码"));
    m_pageField->setFrame(false);
    m_pageField->setAlignment(Qt::AlignCenter);
    // Only the starting width: refresh() resets it from pageFieldWidth, so long documents widen
    // the field.
    m_pageField->setFixedWidth(kPageFieldWidth);
    m_pageField->setFont(pdfCaptionFont());
    // Keeps a drag over the field from being taken as text, so the drop reaches the window.
    m_pageField->setAcceptDrops(false); // dropped files belong to the window
    m_pageField->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A transparent background lets the group's background show behind the digits.
    m_pageField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_pageCountLabel = new QLabel;
    m_pageCountLabel->setObjectName(QStringLiteral("pdf-page-count"));
    m_pageCountLabel->setFont(pdfCaptionFont());
    m_pageCountLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pageLayout->addWidget(m_pageField, 0, Qt::AlignVCenter);
    pageLayout->addWidget(m_pageCountLabel, 0, Qt::AlignVCenter);
    auto* next = makeButton(QStringLiteral("下一页"), QStringLiteral("chevron.right"), std::nullopt,
                            QStringLiteral("下一页"), A::nextPage, QStringLiteral("pdf-next-page"), false,
                            command(A::nextPage));
    auto* pageGroup = new PDFToolbarGroup({previous, pageBox, next});

    // Zoom group.
    auto* zoomOut = makeButton(QStringLiteral("缩小"), QStringLiteral("minus.magnifyingglass"), std::nullopt,
                               QStringLiteral("缩小"), A::zoomOut, QStringLiteral("pdf-zoom-out"), false,
                               command(A::zoomOut));
    m_zoomReadout = new QLabel;
    m_zoomReadout->setObjectName(QStringLiteral("pdf-zoom-readout"));
    m_zoomReadout->setFont(pdfCaptionFont(QFont::DemiBold));
    m_zoomReadout->setAlignment(Qt::AlignCenter);
    // A fixed width keeps neighbouring buttons still when the read-out changes, for example from
    // "95%" to "100%".
    m_zoomReadout->setFixedWidth(kZoomReadoutWidth);
    auto* zoomIn = makeButton(QStringLiteral("放大"), QStringLiteral("plus.magnifyingglass"), std::nullopt,
                              QStringLiteral("放大"), A::zoomIn, QStringLiteral("pdf-zoom-in"), false,
                              command(A::zoomIn));
    auto* fit = makeButton(QStringLiteral("适合页面"), QStringLiteral("rectangle.inset.filled"), std::nullopt,
                           QStringLiteral("适合页面"), A::fitPage, QStringLiteral("pdf-fit-page"), false,
                           command(A::fitPage));
    // This button shows the text label "1:1" instead of a symbol image.
    auto* actual = makeButton(QStringLiteral("100% 实际大小"), std::nullopt, QStringLiteral("1:1"),
                              QStringLiteral("100% 实际大小"), A::actualSize,
                              QStringLiteral("pdf-actual-size"), false, command(A::actualSize));
    auto* zoomGroup = new PDFToolbarGroup({zoomOut, m_zoomReadout, zoomIn, new ToolbarDivider, fit, actual});

    // Rotation group.
    auto* rotateLeft =
        makeButton(QStringLiteral("向左旋转 90°"), QStringLiteral("rotate.left"), std::nullopt,
                   QStringLiteral("向左旋转 90°"), A::rotateLeft, QStringLiteral("pdf-rotate-left"), false,
                   command(A::rotateLeft));
    auto* reset =
        makeButton(QStringLiteral("恢复原始方向"), QStringLiteral("arrow.counterclockwise"), std::nullopt,
                   QStringLiteral("恢复原始方向"), A::resetRotation, QStringLiteral("pdf-reset-rotation"),
                   false, command(A::resetRotation));
    auto* rotateRight =
        makeButton(QStringLiteral("向右旋转 90°"), QStringLiteral("rotate.right"), std::nullopt,
                   QStringLiteral("向右旋转 90°"), A::rotateRight, QStringLiteral("pdf-rotate-right"), false,
                   command(A::rotateRight));
    auto* rotationGroup = new PDFToolbarGroup({rotateLeft, reset, rotateRight});

    // The only prominent button. Its help prefix describes what the mode does rather than
    // repeating the title.
    auto* presentation =
        makeButton(QStringLiteral("投影模式"), QStringLiteral("rectangle.on.rectangle"),
                   QStringLiteral("投影"), QStringLiteral("全屏铺满并隐藏分页"), A::togglePresentation,
                   QStringLiteral("pdf-presentation"), true, command(A::togglePresentation));

    m_searchField = new PDFSearchField(model);

    auto* layout = new QHBoxLayout(this);
    // The 1-pixel bottom margin keeps the content above the border line that paintEvent draws on
    // the last row.
    layout->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 1);
    layout->setSpacing(kSpacing);
    // The five groups sit left-aligned in this order, followed by the spacer and the search field.
    for (QWidget* item : {static_cast<QWidget*>(fileGroup), static_cast<QWidget*>(pageGroup),
                          static_cast<QWidget*>(zoomGroup), static_cast<QWidget*>(rotationGroup),
                          static_cast<QWidget*>(presentation)})
        layout->addWidget(item, 0, Qt::AlignVCenter);
    // The flexible gap: at least kMinimumGap, plus the stack spacing on both sides.
    layout->addItem(new QSpacerItem(kMinimumGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_searchField, 0, Qt::AlignVCenter);
}

PDFToolbarButton* PDFViewerToolbar::makeButton(const QString& title,
                                               const std::optional<QString>& systemImage,
                                               const std::optional<QString>& label, const QString& helpPrefix,
                                               std::optional<PDFViewerShortcutAction> action,
                                               const QString& identifier, bool isProminent,
                                               std::function<void()> run) {
    // Buttons bound to a shortcut action start with empty help text, because refresh() fills it
    // with the current key. Buttons without one keep helpPrefix as their fixed help text; for
    // open, that prefix is already a complete text including its fixed shortcut. Every button is
    // recorded in both lists.
    auto* button = new PDFToolbarButton(title, systemImage, label, action ? QString() : helpPrefix,
                                        identifier, isProminent, std::move(run));
    m_buttons.append(button);
    m_commands.append({button, helpPrefix, action});
    return button;
}

// Linear search in toolbar order. Returns nullptr for an unknown identifier.
PDFToolbarButton* PDFViewerToolbar::button(const QString& identifier) const {
    for (PDFToolbarButton* candidate : m_buttons) {
        if (candidate->identifier() == identifier)
            return candidate;
    }
    return nullptr;
}

int PDFViewerToolbar::pageFieldWidth(const QFontMetrics& metrics, int pageCount) {
    // Wide enough for the widest page number of the document, so page 12,345
    // of 20,000 is never cut short; never narrower than the 34 points of the
    // design. The widest digit counts, as proportional digits differ.
    int digitAdvance = 0;
    // Measures every digit and keeps the widest advance.
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        digitAdvance = std::max(digitAdvance, metrics.horizontalAdvance(QChar(digit)));
    // Counts the digits of the page count, treating 0 (no document) as one digit. For example,
    // 20000 pages with a widest digit of 7 gives 5 × 7 + 10 = 45, wider than 34. 120 pages gives 3
    // × 7 + 10 = 31, so the result is 34.
    const int digits = int(decimal(std::max(pageCount, 1)).size());
    return std::max(kPageFieldWidth, digits * digitAdvance + kPageFieldTextMargins);
}

void PDFViewerToolbar::refresh() {
    // Returns without touching anything once either the model or the store is gone.
    if (!m_model || !m_shortcuts)
        return;
    const PDFViewerModel& model = *m_model;
    const int pageCount = model.pageCount();
    const int pageIndex = model.pageIndex();
    const bool hasDocument = pageCount > 0;

    // Tool tips are rebuilt on every pass, so a rebound key shows up at the next refresh.
    for (const CommandButton& command : m_commands) {
        if (command.action)
            command.button->setHelpText(pdfCommandHelpText(
                command.helpPrefix, pdfShortcutText(m_shortcuts->configuration(), *command.action)));
        // Open is always available; the ten commands follow their shared rules.
        command.button->setEnabled(!command.action || PDFViewerCommands::canPerform(model, *command.action));
    }

    const QPalette& appearance = palette();
    // With no document the width falls back to one digit, which always yields at least the
    // 34-point design width.
    m_pageField->setFixedWidth(pageFieldWidth(m_pageField->fontMetrics(), hasDocument ? pageCount : 0));
    // The current page shows as a 1-based placeholder (page index 0 shows "1"), so the field's own
    // text stays only what the user types, and submitting can clear it.
    m_pageField->setPlaceholderText(hasDocument ? decimal(pageIndex + 1) : QStringLiteral("—"));
    // Shows "/ 12" for a 12-page document, or "/ —" without one.
    m_pageCountLabel->setText(QStringLiteral("/ ") +
                              (hasDocument ? decimal(pageCount) : QStringLiteral("—")));
    pdfSetTextColour(m_pageCountLabel, pdfSecondaryText(appearance));

    // A zoom of 125 reads "125%". The accessible name carries the same value.
    const QString zoom = decimal(model.zoomPercentage()) + QStringLiteral("%");
    m_zoomReadout->setText(zoom);
    m_zoomReadout->setAccessibleName(QStringLiteral("当前缩放 ") + zoom);
    // The read-out is dimmed to the secondary colour while no document is open.
    pdfSetTextColour(m_zoomReadout, hasDocument ? pdfPrimaryText(appearance) : pdfSecondaryText(appearance));

    // The child widgets read the model themselves, so their refresh() runs here as well.
    m_recentMenu->refresh();
    m_searchField->refresh();
}

void PDFViewerToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills with the ultra-thin material first, then draws the 1-pixel border on the bottom row
    // over it.
    painter.fillRect(rect(), pdfUltraThinMaterial(palette()));
    painter.fillRect(QRect(0, height() - 1, width(), 1), pdfPanelBorder(palette()));
}
