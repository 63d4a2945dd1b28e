/*
 * Builds the viewer's top-level widget: a stacked layout holding the reading layout (toolbar,
 * divider, document area, divider, status bar) and the presentation overlay. refresh rebuilds
 * every part from the model whenever one of the listed model signals or the shortcut configuration
 * changes. It moves the model-owned drawing view between the document area and the overlay before
 * switching pages, and hides or restores the main window's menu bar. The view also opens the first
 * dropped local file on a later event-loop turn, and watches its window so that leaving full
 * screen returns a presenting model to the reading layout.
 */
#include "feature/ui/PDFViewerRootView.h"

#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFComparisonWidgets.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/ui/PDFPageNumberInput.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFPresentationOverlay.h"
#include "feature/ui/PDFShortcutText.h"
#include "feature/ui/PDFStatusBar.h"
#include "feature/ui/PDFViewerStyle.h"
#include "feature/ui/PDFViewerToolbar.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {

// A horizontal 1-point line in the panel border colour.
class DividerLine : public QWidget {
public:
    explicit DividerLine(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedHeight(1);
        // Exactly 1 high, stretching to the full width.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), pdfPanelBorder(palette()));
    }
};

} // namespace

PDFViewerRootView::PDFViewerRootView(PDFViewerModel* model, PDFViewerShortcutStore* shortcuts,
                                     QString applicationVersionText, std::function<void()> onShowHelp,
                                     QWidget* parent)
    : QWidget(parent), m_model(model), m_shortcuts(shortcuts) {
    setObjectName(QStringLiteral("pdf-root"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Without this, none of the drag and drop handlers below would be called.
    setAcceptDrops(true);

    // The callback checks the weak pointer, so it does nothing once the model is destroyed.
    const QPointer<PDFViewerModel> weakModel(model);
    m_toolbar = new PDFViewerToolbar(model, shortcuts);
    m_documentArea = new PDFDocumentArea([weakModel] {
        if (weakModel)
            weakModel->choosePDF();
    });
    m_statusBar =
        new PDFStatusBar(model, shortcuts, std::move(applicationVersionText), std::move(onShowHelp));
    m_presentation = new PDFPresentationOverlay(model, shortcuts);
    PDFComparisonWidgets::install(m_documentArea, model); // the "对比" bar and the "变化" tab

    m_reading = new QWidget;
    m_reading->setObjectName(QStringLiteral("pdf-reading-layout"));
    auto* reading = new QVBoxLayout(m_reading);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(0);
    reading->addWidget(m_toolbar);
    reading->addWidget(new DividerLine);
    // Stretch 1 gives the document area all extra height; the bars and dividers keep their own
    // heights.
    reading->addWidget(m_documentArea, 1);
    reading->addWidget(new DividerLine);
    reading->addWidget(m_statusBar);

    // Holds the reading layout and the overlay; refresh picks between them by widget, not by
    // index.
    m_layouts = new QStackedLayout(this);
    m_layouts->setContentsMargins(0, 0, 0, 0);
    m_layouts->addWidget(m_reading);
    m_layouts->addWidget(m_presentation);

    connect(m_toolbar->pageField(), &QLineEdit::returnPressed, this, &PDFViewerRootView::submitPage);

    // With a null model nothing is connected, and refresh returns at once.
    if (model) {
        for (auto signal :
             {&PDFViewerModel::fileURLChanged, &PDFViewerModel::pageIndexChanged,
              &PDFViewerModel::pageCountChanged, &PDFViewerModel::recentDocumentsChanged,
              &PDFViewerModel::searchResultCountChanged, &PDFViewerModel::selectedSearchResultChanged,
              &PDFViewerModel::zoomPercentageChanged, &PDFViewerModel::isPresentationModeChanged,
              &PDFViewerModel::isSearchingChanged, &PDFViewerModel::searchTextChanged,
              &PDFViewerModel::statusTextChanged, &PDFViewerModel::errorTextChanged,
              &PDFViewerModel::pdfViewChanged, &PDFViewerModel::standInPictureChanged})
            connect(model, signal, this, &PDFViewerRootView::refresh);
    }
    if (shortcuts)
        connect(shortcuts, &PDFViewerShortcutStore::configurationChanged, this, &PDFViewerRootView::refresh);
    // Brings every part in line with the model before any signal arrives.
    refresh();
}

PDFViewerRootView::~PDFViewerRootView() {
    // The drawing view belongs to the model: hand it back instead of deleting it with our children.
    m_documentArea->drawingHost()->releaseDrawing();
    // Both hosts are released because either may hold the drawing, and the thumbnails drop their
    // view pointer too.
    m_presentation->drawingHost()->releaseDrawing();
    m_documentArea->thumbnails()->setPdfView(nullptr);
    // The filter is removed so the window stops sending events to this destroyed object.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

QString PDFViewerRootView::shortcutText(PDFViewerShortcutAction action) const {
    // Without a shortcut store, every action gets the same fixed placeholder text.
    if (!m_shortcuts)
        return QStringLiteral("未设置");
    return pdfShortcutText(m_shortcuts->configuration(), action);
}

QString PDFViewerRootView::pageInput() const {
    return m_toolbar->pageField()->text();
}

void PDFViewerRootView::submitPage() {
    const QString input = pageInput();
    // Empty input is ignored.
    if (input.isEmpty())
        return;
    // A page label the file gives ("A-101") is taken first, so a sheet set is
    // reached by its sheet names; a number that is no label is a page number.
    if (m_model && m_model->goToPageLabel(input)) {
        m_toolbar->pageField()->clear();
        return;
    }
    const std::optional<qint64> number = parsePageNumberInput(input);
    // Input that is neither a label nor a number leaves the field untouched so it can be
    // corrected.
    if (!number)
        return;
    // The number is clamped before goToPage, so an out-of-range entry still lands on a page. The
    // field is cleared even without a model.
    if (m_model)
        m_model->goToPage(clampPageNumberForModel(*number));
    m_toolbar->pageField()->clear();
}

bool PDFViewerRootView::isShowingPresentationLayout() const {
    return m_layouts->currentWidget() == m_presentation;
}

void PDFViewerRootView::refresh() {
    if (!m_model)
        return;
    const PDFViewerModel& model = *m_model;
    const bool hasDocument = model.pageCount() > 0;
    // A model in presentation mode but without pages still shows the reading layout.
    const bool presenting = model.isPresentationMode() && hasDocument;
    BlueprintPDFView* view = model.pdfView();

    // Move the drawing first, then switch layouts, so the view is never shown twice.
    if (presenting) {
        m_documentArea->drawingHost()->releaseDrawing();
        m_presentation->showDrawing(view);
    } else {
        // The overlay gives up the drawing so the document area can take it back in its refresh.
        m_presentation->drawingHost()->releaseDrawing();
    }
    // A picture of the document being opened is shown in the drawing's place.
    const bool showsDrawing = hasDocument || (view && view->hasStandInPicture());
    m_documentArea->refresh(showsDrawing, view, m_isDropTargeted, !presenting);
    m_layouts->setCurrentWidget(presenting ? m_presentation : m_reading);
    showWindowMenuBar(!presenting);
    // The child views refresh after the layout switch, so they see the final layout.
    m_toolbar->refresh();
    m_statusBar->refresh();
    m_presentation->refresh();
}

void PDFViewerRootView::showWindowMenuBar(bool shown) {
    // The window's own menu bar goes with the toolbar while presenting; only a
    // bar this view hid is brought back (a host may hide its bar for reasons
    // of its own).
    if (!shown) {
        // Only a QMainWindow's menu widget is considered; any other window leaves nothing to hide.
        auto* mainWindow = qobject_cast<QMainWindow*>(window());
        QWidget* bar = mainWindow ? mainWindow->menuWidget() : nullptr;
        // A bar that is already hidden is not recorded, so this view never shows a bar the host
        // hid.
        if (bar && bar->isVisibleTo(mainWindow)) {
            bar->hide();
            m_hiddenMenuBar = bar;
        }
    } else if (m_hiddenMenuBar) {
        m_hiddenMenuBar->show();
        m_hiddenMenuBar = nullptr;
    }
}

QList<QUrl> PDFViewerRootView::fileURLs(const QMimeData* data) {
    QList<QUrl> files;
    // Null data or data without URLs gives an empty list, which rejects the drag.
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // Only local files are kept; other URLs are dropped.
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

bool PDFViewerRootView::handleDrop(const QList<QUrl>& fileURLs) {
    if (fileURLs.isEmpty())
        return false;
    // Only the first file is opened; the rest are ignored.
    const QUrl first = fileURLs.first();
    // A weak pointer, so the queued call does nothing if the model is gone before it runs.
    const QPointer<PDFViewerModel> model(m_model);
    // Opened on a later turn of the main loop, after the drop itself has finished.
    QMetaObject::invokeMethod(
        this,
        [model, first] {
            if (model)
                model->open(first);
        },
        Qt::QueuedConnection);
    // Returns true once the open is queued, before it is known whether the open succeeds.
    return true;
}

void PDFViewerRootView::setDropTargeted(bool targeted) {
    // Repeated drag events with the same state cause no extra refresh.
    if (targeted == m_isDropTargeted)
        return;
    m_isDropTargeted = targeted;
    refresh();
}

void PDFViewerRootView::dragEnterEvent(QDragEnterEvent* event) {
    if (fileURLs(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void PDFViewerRootView::dragMoveEvent(QDragMoveEvent* event) {
    // Each move is checked again, so a drag carrying no local files stays refused.
    if (fileURLs(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PDFViewerRootView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void PDFViewerRootView::dropEvent(QDropEvent* event) {
    // The highlight is cleared first, whether or not the drop is accepted.
    setDropTargeted(false);
    if (handleDrop(fileURLs(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PDFViewerRootView::changeEvent(QEvent* event) {
    // The base handler runs first, then the view reacts to the change.
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        refresh();
        update();
        break;
    case QEvent::ParentChange:
        // A new parent can mean a new top-level window, so the filter may have to move.
        watchWindow();
        break;
    case QEvent::WindowStateChange:
        // Handles only the change from full screen to not full screen, and only when this widget
        // is itself the window; otherwise the event filter sees it.
        if (isWindow() &&
            static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowFullScreen) &&
            !windowState().testFlag(Qt::WindowFullScreen))
            windowDidExitFullScreen(this);
        break;
    default:
        break;
    }
}

void PDFViewerRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // At show time window() is the final top-level; watchWindow returns early if it is unchanged.
    watchWindow();
}

void PDFViewerRootView::watchWindow() {
    QWidget* top = window();
    // The same window as before needs no change.
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    // Our own window state changes arrive through changeEvent when we are the window.
    if (top && top != this)
        top->installEventFilter(this);
}

bool PDFViewerRootView::eventFilter(QObject* watched, QEvent* event) {
    // Only state changes of the watched window count.
    if (event->type() == QEvent::WindowStateChange && watched == m_watchedWindow) {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        auto* window = static_cast<QWidget*>(watched);
        if (change->oldState().testFlag(Qt::WindowFullScreen) &&
            !window->windowState().testFlag(Qt::WindowFullScreen))
            windowDidExitFullScreen(window);
    }
    // Passes the event on unchanged, so the window still handles it.
    return QWidget::eventFilter(watched, event);
}

void PDFViewerRootView::windowDidExitFullScreen(QWidget* window) {
    if (!m_model || !m_model->isPresentationMode())
        return;
    BlueprintPDFView* view = m_model->pdfView();
    // Only the window that holds the drawing view counts; any other window leaving full screen is
    // ignored.
    if (!view || view->window() != window)
        return;
    m_model->restoreReadingLayout();
}

void PDFViewerRootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole widget is filled with the window background so no area is left unpainted.
    painter.fillRect(rect(), pdfWindowBackground(palette()));
}
