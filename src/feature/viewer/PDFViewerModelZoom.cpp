// Zoom, fit and rotation commands on the drawing view.

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFViewerModel.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/pdf/PdfDocument.h"

#include <QMarginsF>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {
constexpr double kMinimumScale = 0.1;
constexpr double kMaximumScale = 8.0;
constexpr double kZoomInFactor = 1.12;
constexpr double kZoomOutFactor = 0.8928571428571428; // the double nearest to 1 / 1.12
constexpr double kFitTolerance = 0.000001;
constexpr int kFitPasses = 4;
constexpr double kContainmentSlack = 0.5;

// The current page's rectangle in the document view (canvas) space.
QRectF pageRect(const PdfView& view, const PdfDocumentView& documentView, const PdfPage& page) {
    const QRectF inView = view.convertRectFromPage(page.boundsForBox(view.displayBox()), &page);
    return documentView.convertRectFromView(inView, nullptr);
}

// The scale at which the page plus its insets fills the visible area, or
// nothing when that cannot be computed or lies below the view's minimum.
// Truncated (not rounded) to nine decimal places.
//
// The insets are the view's page-break margins, in points: the layout scales
// them with the pages, so here they count at the current scale too. Page and
// insets then grow in proportion and the candidate is the fitted scale at
// once; a pass only has to make up for scroll bars coming or going.
std::optional<double> fittingScale(const PdfView& view, const PdfDocumentView& documentView,
                                   const PdfPage& page, const PdfClipView& clip, const QMarginsF& insets) {
    const double s = view.scaleFactor();
    if (!std::isfinite(s) || s <= 0)
        return std::nullopt;
    const QRectF p = pageRect(view, documentView, page);
    const QRectF v = documentView.convertRectFromView(clip.bounds(), &clip);
    const QMarginsF scaledInsets = insets * s;
    const double neededWidth = scaledInsets.right() + (scaledInsets.left() + p.width());
    const double neededHeight = scaledInsets.bottom() + (scaledInsets.top() + p.height());
    if (!std::isfinite(neededWidth) || !std::isfinite(neededHeight) || neededWidth <= 0 || neededHeight <= 0)
        return std::nullopt;
    if (!std::isfinite(v.width()) || !std::isfinite(v.height()) || v.width() <= 0 || v.height() <= 0)
        return std::nullopt;
    const double candidate = s * std::min(v.height() / neededHeight, v.width() / neededWidth);
    if (!std::isfinite(candidate))
        return std::nullopt;
    if (candidate < view.minScaleFactor())
        return std::nullopt;
    return std::floor(std::min(view.maxScaleFactor(), candidate) * 1000000000.0) / 1000000000.0;
}

double clampedScale(double scale) {
    if (scale <= kMinimumScale)
        return kMinimumScale;
    if (scale > kMaximumScale)
        return kMaximumScale;
    return scale;
}

// The document `view` shows and its current page; both empty when either is missing.
std::pair<std::shared_ptr<PdfDocument>, PdfPage*> shownCurrentPage(const BlueprintPDFView* view) {
    if (!view)
        return {};
    std::shared_ptr<PdfDocument> document = view->document();
    PdfPage* page = document ? view->currentPage() : nullptr;
    return {page ? std::move(document) : nullptr, page};
}

} // namespace

void PDFViewerModel::setScaleWithinLimits(double scale) {
    m_pdfView->setAutoScales(false);
    m_pdfView->setScaleFactor(clampedScale(scale));
    recordCurrentScale();
}

void PDFViewerModel::zoomIn() {
    if (m_pdfView)
        setScaleWithinLimits(m_pdfView->scaleFactor() * kZoomInFactor);
}

void PDFViewerModel::zoomOut() {
    if (m_pdfView)
        setScaleWithinLimits(m_pdfView->scaleFactor() * kZoomOutFactor);
}

void PDFViewerModel::actualSize() {
    if (!m_pdfView)
        return;
    m_pdfView->setAutoScales(false);
    m_pdfView->setScaleFactor(1.0);
    recordCurrentScale();
    setStatusText(PDFViewerTexts::actualSize());
}

void PDFViewerModel::fitPage() {
    if (m_pdfView && fitCurrentPageInViewport()) {
        recordCurrentScale();
        setStatusText(PDFViewerTexts::fitted());
    } else {
        setStatusText(PDFViewerTexts::fitFailed());
    }
}

bool PDFViewerModel::fitCurrentPageInViewport() {
    PdfView& view = *m_pdfView;
    const PdfPage* page = view.currentPage();
    if (!page)
        return false;
    view.layoutDocumentView();
    const PdfDocumentView* documentView = view.documentView();
    PdfScrollView* scrollView = documentView ? documentView->enclosingScrollView() : nullptr;
    if (!scrollView)
        return false;
    PdfClipView* clip = scrollView->contentView();
    if (!clip)
        return false;
    // In points; fittingScale applies the scale.
    const QMarginsF insets = view.displaysPageBreaks() ? view.pageBreakMargins() : QMarginsF();

    std::optional<double> candidate = fittingScale(view, *documentView, *page, *clip, insets);
    if (!candidate)
        return false;
    view.setAutoScales(false);
    std::vector<double> tried;
    for (int pass = 0; pass < kFitPasses; ++pass) {
        for (double scale : tried) {
            if (std::fabs(*candidate - scale) <= kFitTolerance)
                return false; // the layout oscillates
        }
        if (std::fabs(*candidate - view.scaleFactor()) > kFitTolerance)
            view.setScaleFactor(*candidate);
        tried.push_back(view.scaleFactor());
        view.layoutDocumentView();
        scrollView->tile();

        // Centre the clip view on the page.
        const QRectF r = clip->convertRectFromView(pageRect(view, *documentView, *page), documentView);
        const QRectF bounds = clip->bounds();
        const QRectF proposed(r.center().x() - bounds.width() / 2, r.center().y() - bounds.height() / 2,
                              bounds.width(), bounds.height());
        clip->scrollToPoint(clip->constrainBoundsRect(proposed).topLeft());
        scrollView->reflectScrolledClipView(clip);
        scrollView->tile();

        const std::optional<double> next = fittingScale(view, *documentView, *page, *clip, insets);
        if (!next)
            return false;
        if (std::fabs(*next - view.scaleFactor()) <= kFitTolerance) {
            const QRectF visible = clip->bounds().adjusted(-kContainmentSlack, -kContainmentSlack,
                                                           kContainmentSlack, kContainmentSlack);
            const QRectF shown =
                clip->convertRectFromView(pageRect(view, *documentView, *page), documentView);
            return visible.contains(shown);
        }
        candidate = next;
    }
    return false;
}

void PDFViewerModel::rememberOriginalRotation(PdfPage* page, const PdfDocument& document) {
    const int key = document.indexForPage(page);
    if (!m_originalPageRotations.contains(key))
        m_originalPageRotations.insert(key, ((page->rotation() % 360) + 360) % 360);
}

void PDFViewerModel::rotateCurrentPage(int degrees) {
    const auto [document, page] = shownCurrentPage(m_pdfView);
    if (!page)
        return;
    rememberOriginalRotation(page, *document);
    int rotation = (page->rotation() + degrees) % 360; // C++ remainder keeps the dividend's sign
    if (rotation < 0)
        rotation += 360;
    page->setRotation(rotation);
    m_pdfView->layoutDocumentView();
    setStatusText(degrees < 0 ? PDFViewerTexts::rotatedLeft() : PDFViewerTexts::rotatedRight());
}

void PDFViewerModel::rotateCurrentPageLeft() {
    rotateCurrentPage(-90);
}

void PDFViewerModel::rotateCurrentPageRight() {
    rotateCurrentPage(90);
}

void PDFViewerModel::resetCurrentPageRotation() {
    const auto [document, page] = shownCurrentPage(m_pdfView);
    if (!page)
        return;
    const auto stored = m_originalPageRotations.constFind(document->indexForPage(page));
    if (stored == m_originalPageRotations.constEnd()) {
        setStatusText(PDFViewerTexts::rotationAlreadyDefault());
        return;
    }
    // The file's own turn: the same as the one remembered before the first
    // turn, unless a large document's page table arrived in between and
    // corrected the page's provisional rotation.
    page->setRotation(page->fileRotation());
    m_pdfView->layoutDocumentView();
    setStatusText(PDFViewerTexts::rotationRestored());
}
