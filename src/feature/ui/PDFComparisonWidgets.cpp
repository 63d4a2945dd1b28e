/*
 * Installs the comparison bar and the changes pane into a document area and runs the four-click
 * manual alignment. The object is a child of the area and holds the model through a QPointer.
 * refresh(), driven by the session's activeChanged signal, adds and selects the changes tab when a
 * comparison becomes active; when it ends, refresh() removes the tab and cancels any picking.
 * Picking is a small state machine on m_step (-1 idle, 0 to 3 for the awaited point).
 * startManualAlignment() filters the drawing viewport's events, eventFilter() turns left presses
 * into pickPoint() calls, and the fourth point goes to the session's alignManually().
 */
#include "feature/ui/PDFComparisonWidgets.h"

#include "feature/ui/PDFChangesPane.h"
#include "feature/ui/PDFCompareBar.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFComparisonSession.h"
#include "feature/viewer/PDFComparisonTexts.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"

#include <QMouseEvent>
#include <QTabWidget>

PDFComparisonWidgets* PDFComparisonWidgets::install(PDFDocumentArea* area, PDFViewerModel* model) {
    if (!area || !model)
        return nullptr;
    return new PDFComparisonWidgets(area, model);
}

PDFComparisonWidgets::PDFComparisonWidgets(PDFDocumentArea* area, PDFViewerModel* model)
    : QObject(area), m_model(model), m_area(area) {
    setObjectName(QStringLiteral("pdf-comparison-widgets"));
    PDFComparisonSession* session = model->comparison();
    // Both callbacks hold weak pointers and test them on each click, so the buttons stay harmless
    // once the model or this helper is gone.
    const QPointer<PDFViewerModel> weak(model);
    const QPointer<PDFComparisonWidgets> self(this);
    m_bar = new PDFCompareBar(
        session,
        [weak] {
            if (weak)
                weak->endComparison();
        },
        [self] {
            if (self)
                self->startManualAlignment();
        });
    area->addAboveDrawing(m_bar);
    // A tab of the sidebar only while comparing (a hidden tab would still be
    // read out by screen readers).
    m_changes = new PDFChangesPane(session, area);
    // The pane is a plain child of the area until refresh() makes it a tab, so it is hidden to
    // keep it from drawing over the area.
    m_changes->hide();
    connect(session, &PDFComparisonSession::activeChanged, this, &PDFComparisonWidgets::refresh);
    // The alignment shown is the current page's.
    connect(model, &PDFViewerModel::pageIndexChanged, m_bar, &PDFCompareBar::refresh);
    // A replaced drawing view would leave the event filter on the old viewport, so any picking is
    // abandoned.
    connect(model, &PDFViewerModel::pdfViewChanged, this, &PDFComparisonWidgets::cancelManualAlignment);
    refresh();
}

void PDFComparisonWidgets::refresh() {
    const bool active = m_model && m_model->comparison()->isActive();
    QTabWidget* sidebar = m_area->sidebar();
    // indexOf() gives -1 while the pane is not a tab, and that value is the only record of whether
    // the tab is present.
    const int index = sidebar->indexOf(m_changes);
    // Adding the tab also selects it, so the list of changes is in front when a comparison starts;
    // a repeated refresh while active leaves the sidebar alone.
    if (active && index < 0)
        sidebar->setCurrentIndex(m_area->addSidebarTab(m_changes, PDFComparisonTexts::changesTab()));
    if (!active) {
        if (index >= 0) {
            // The thumbnails are chosen explicitly rather than letting the removal select
            // whichever tab slides into the freed place.
            if (sidebar->currentIndex() == index)
                sidebar->setCurrentIndex(PDFDocumentArea::kThumbnailsTab);
            sidebar->removeTab(index);
            // removeTab() neither deletes the page nor is relied on to hide it, so it is hidden
            // here and reused by the next comparison.
            m_changes->hide();
        }
        cancelManualAlignment();
    }
    m_wasActive = active;
    m_bar->refresh();
}

int PDFComparisonWidgets::changesTab() const {
    return m_area->sidebar()->indexOf(m_changes);
}

void PDFComparisonWidgets::startManualAlignment() {
    // Picking requires a model, an active comparison and a drawing view; otherwise it does not
    // start.
    if (!m_model || !m_model->comparison()->isActive() || !m_model->pdfView())
        return;
    // Restarting from any step drops the points so far and the filter on the previous viewport.
    cancelManualAlignment();
    m_pickingView = m_model->pdfView();
    m_pickingView->viewport()->installEventFilter(this);
    m_step = 0;
    m_page = -1;
    // The first two points are clicked with the shown revision drawn alone.
    m_model->comparison()->setMode(PDFComparisonSession::Mode::ShownOnly);
    m_bar->setPrompt(PDFComparisonTexts::manualAlignmentStep(0));
}

void PDFComparisonWidgets::cancelManualAlignment() {
    if (m_pickingView)
        m_pickingView->viewport()->removeEventFilter(this);
    m_pickingView = nullptr;
    m_step = -1;
    m_page = -1;
    m_bar->setPrompt(QString());
}

bool PDFComparisonWidgets::pickPoint(const QPointF& viewPoint) {
    // Clicks are ignored unless picking is under way; a view destroyed since the start also ends
    // it, because the QPointer turns null.
    if (m_step < 0 || !m_pickingView || !m_model)
        return false;
    PDFComparisonSession* session = m_model->comparison();
    const std::shared_ptr<PdfDocument> document = m_pickingView->document();
    PdfPage* page = m_pickingView->pageForPoint(viewPoint);
    if (!document || !page)
        return false;
    const int index = document->indexForPage(page);
    if (m_page >= 0 && index != m_page)
        return false; // all four points on one page
    m_page = index;
    // Only a rectangle conversion is used, so a tiny rectangle at the click is mapped to the page
    // and its top-left corner is taken as the page point.
    const QPointF inPage = m_pickingView->convertRectToPage(QRectF(viewPoint, QSizeF(0.01, 0.01)), page).topLeft();
    // Clicks on the other revision land on it as it is drawn now: back
    // through the page's alignment into the other page's own space.
    QPointF point = inPage;
    // If the alignment transform is singular, the point stays as clicked in the page's space.
    if (m_step >= 2) {
        bool invertible = false;
        const QTransform back = session->alignmentTransform(index).inverted(&invertible);
        if (invertible)
            point = back.map(inPage);
    }
    m_points[m_step] = point;
    ++m_step;
    // After the two points on the shown revision, only the other revision is drawn for points 3
    // and 4.
    if (m_step == 2)
        session->setMode(PDFComparisonSession::Mode::OtherOnly);
    if (m_step < 4) {
        m_bar->setPrompt(PDFComparisonTexts::manualAlignmentStep(m_step));
        return true;
    }
    // cancelManualAlignment() resets m_page, so the page is saved first; it leaves m_points
    // untouched, so they are still valid below.
    const int alignedPage = m_page;
    cancelManualAlignment();
    // On success the overlay returns; on failure the session's status signal reports it, and the
    // mode stays on the other revision alone.
    if (session->alignManually(alignedPage, m_points[0], m_points[1], m_points[2], m_points[3])) {
        session->setMode(PDFComparisonSession::Mode::Overlay);
    } else {
        emit session->status(PDFComparisonTexts::manualAlignmentFailed());
    }
    // The bar is refreshed so the new alignment text of the page shows.
    m_bar->refresh();
    return true;
}

bool PDFComparisonWidgets::eventFilter(QObject* watched, QEvent* event) {
    // Only the watched viewport is handled, and only while picking; every other event goes to the
    // base class.
    if (m_pickingView && watched == m_pickingView->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                pickPoint(mouse->position());
                // A left press is consumed even when pickPoint() rejects it (off a page, or on
                // another page), so the drawing never starts its own action during picking.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick ||
                   event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::LeftButton || mouse->button() == Qt::LeftButton)
                return true; // a click of the picking, not a drag of the drawing
        }
    }
    return QObject::eventFilter(watched, event);
}
