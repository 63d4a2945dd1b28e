// The model's share of page labels: going to a page by its label and naming
// the current page by it in the status line.

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFDrawingTexts.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/view/DocumentNavigation.h"

bool PDFViewerModel::goToPageLabel(const QString& text) {
    if (!m_pdfView || !m_pdfView->document())
        return false;
    const int index = m_pdfView->navigation()->pageLabels().pageForLabel(text);
    PdfPage* page = index >= 0 ? m_pdfView->document()->page(index) : nullptr;
    if (!page)
        return false;
    m_pdfView->goToPage(page);
    return true;
}

void PDFViewerModel::showPageLabel(int index) {
    if (!m_pdfView)
        return;
    const QString label = m_pdfView->navigation()->pageLabels().label(index);
    if (!label.isEmpty())
        setStatusText(PDFDrawingTexts::pageLabelStatus(label, index + 1));
}
