/*
 * Builds the document area: a stacked layout switching between the empty state and a splitter
 * holding the tabbed sidebar and a drawing column. The drawing view belongs to the model;
 * PDFDrawingHost only reparents it in and sizes it to fill, and on release it hides and unparents
 * the view. refresh() is the single entry from the window: it picks the stack page, points the
 * thumbnails and the outline at the current view, and hosts that view unless another place shows
 * it. Comparison widgets extend the area through addAboveDrawing() and addSidebarTab().
 */
#include "feature/ui/PDFDocumentArea.h"

#include "feature/ui/PDFEmptyState.h"
#include "feature/ui/PDFOutlinePane.h"
#include "feature/viewer/BlueprintPDFView.h"

#include <QEvent>
#include <QProxyStyle>
#include <QSplitter>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

AppearanceAwarePDFThumbnailView::AppearanceAwarePDFThumbnailView(QWidget* parent) : PdfThumbnailView(parent) {
    setThumbnailSize(QSize(112, 148));
    setAccessibleName(QStringLiteral("页面缩略图"));
    setBackgroundColor(controlBackgroundColor(this));
}

void AppearanceAwarePDFThumbnailView::changeEvent(QEvent* event) {
    // The base class handles the event first; the background is then re-read from the new palette
    // or style, and the viewport is repainted because the thumbnails draw there.
    PdfThumbnailView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        setBackgroundColor(controlBackgroundColor(this));
        viewport()->update();
    }
}

PDFDrawingHost::PDFDrawingHost(QWidget* parent) : QWidget(parent) {}

void PDFDrawingHost::showDrawing(BlueprintPDFView* view) {
    // A different view makes the host hand back the old one first, and the same view again is only
    // refitted. A null view releases the current one and hosts nothing.
    if (m_view && m_view != view)
        releaseDrawing();
    m_view = view;
    if (!view)
        return;
    if (view->parentWidget() != this)
        view->setParent(this);
    view->setGeometry(rect());
    view->show();
}

void PDFDrawingHost::releaseDrawing() {
    if (!m_view)
        return;
    // Only a view still parented here is hidden and unparented; a view taken elsewhere is left as
    // it is and only forgotten.
    if (m_view->parentWidget() == this) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
    m_view = nullptr;
}

void PDFDrawingHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the view, so it is refitted by hand on every resize, but only while it is
    // still parented here.
    if (m_view && m_view->parentWidget() == this)
        m_view->setGeometry(rect());
}

namespace {

// The sidebar's tabs with half the style's room beside their titles, so
// three or four short Chinese titles fit the sidebar's narrow width before
// the bar needs scroll arrows. Everything else is the application's style.
class CompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Only the horizontal room beside a tab title is halved, for example 12 becomes 6; every
        // other metric passes through unchanged.
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

} // namespace

PDFDocumentArea::PDFDocumentArea(std::function<void()> choose, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pdf-document-area"));
    m_emptyState = new PDFEmptyState(std::move(choose));

    m_thumbnails = new AppearanceAwarePDFThumbnailView;
    m_outline = new PDFOutlinePane;
    m_sidebar = new QTabWidget;
    m_sidebar->setObjectName(QStringLiteral("pdf-sidebar"));
    m_sidebar->setAccessibleName(QStringLiteral("侧栏"));
    // Document mode: no frame, so each tab's page is as wide as the sidebar.
    m_sidebar->setDocumentMode(true);
    m_sidebar->addTab(m_thumbnails, QStringLiteral("缩略图"));
    m_sidebar->addTab(m_outline, QStringLiteral("目录"));
    // Expanding tabs share the bar's whole width instead of packing to the left.
    m_sidebar->tabBar()->setExpanding(true);
    auto* compact = new CompactTabStyle;
    compact->setParent(m_sidebar->tabBar()); // a widget does not own its style
    m_sidebar->tabBar()->setStyle(compact);
    m_sidebar->setMinimumWidth(kThumbnailMinimumWidth);
    m_sidebar->setMaximumWidth(kThumbnailMaximumWidth);
    connect(m_outline, &PDFOutlinePane::outlineChanged, this, &PDFDocumentArea::updateOutlineTab);
    // The call runs once at construction, so the outline tab's enabled state matches the pane from
    // the start.
    updateOutlineTab();
    m_drawingHost = new PDFDrawingHost;
    m_drawingHost->setObjectName(QStringLiteral("pdf-drawing"));
    m_drawingColumn = new QWidget;
    auto* column = new QVBoxLayout(m_drawingColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stretch 1 gives the host all spare height, while bars inserted before it get only their own
    // height.
    column->addWidget(m_drawingHost, 1);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("pdf-document-split"));
    // Neither side can be collapsed to zero, so the sidebar always stays visible within its width
    // limits.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_drawingColumn);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kThumbnailIdealWidth, 100000});

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_emptyState);
    m_stack->addWidget(m_splitter);
}

void PDFDocumentArea::updateOutlineTab() {
    const bool has = m_outline->hasOutline();
    m_sidebar->setTabEnabled(kOutlineTab, has);
    m_sidebar->setTabToolTip(kOutlineTab, has ? QString() : QStringLiteral("此文件没有目录"));
    // A disabled tab that is current would stay on screen, so the selection falls back to the
    // thumbnails.
    if (!has && m_sidebar->currentIndex() == kOutlineTab)
        m_sidebar->setCurrentIndex(kThumbnailsTab);
}

void PDFDocumentArea::addAboveDrawing(QWidget* bar) {
    auto* column = static_cast<QVBoxLayout*>(m_drawingColumn->layout());
    // The drawing host is always the column's last item, so inserting at count() - 1 puts each new
    // bar below the earlier bars and directly above the drawing.
    column->insertWidget(column->count() - 1, bar);
}

int PDFDocumentArea::addSidebarTab(QWidget* page, const QString& title) {
    return m_sidebar->addTab(page, title);
}

bool PDFDocumentArea::isShowingEmptyState() const {
    return m_stack->currentWidget() == m_emptyState;
}

void PDFDocumentArea::refresh(bool hasDocument, BlueprintPDFView* view, bool isDropTargeted,
                              bool hostsDrawing) {
    m_emptyState->refresh(isDropTargeted);
    m_stack->setCurrentWidget(hasDocument ? static_cast<QWidget*>(m_splitter)
                                          : static_cast<QWidget*>(m_emptyState));
    m_thumbnails->setPdfView(view);
    m_outline->setPdfView(view);
    // With no document, or while another place shows the view, the host keeps whatever view it
    // already held.
    if (hasDocument && hostsDrawing)
        m_drawingHost->showDrawing(view);
}
