/*
 * Attaches the measuring's panel and status to a root view. The panel becomes a sidebar tab. The
 * status widget takes the status bar's font and goes into the bar's box layout just after the
 * status label. Nothing is attached for a null measuring.
 */
#include "feature/measure/PDFMeasureViews.h"

#include "feature/measure/PDFMeasurePanel.h"
#include "feature/measure/PDFMeasureStatus.h"
#include "feature/measure/PDFMeasureTexts.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/ui/PDFStatusBar.h"
#include "feature/ui/PDFViewerRootView.h"

#include <QBoxLayout>
#include <QTabWidget>

namespace PDFMeasureViews {

void attach(PDFViewerRootView& root, PDFMeasuring* measuring) {
    if (!measuring)
        return;
    root.documentArea()->sidebar()->addTab(new PDFMeasurePanel(measuring), PDFMeasureTexts::panelTitle());
    auto* status = new PDFMeasureStatus(measuring);
    status->setFont(root.statusBar()->font());
    if (auto* layout = qobject_cast<QBoxLayout*>(root.statusBar()->layout())) {
        // After the status text, before the hint, version and help.
        const int at = layout->indexOf(root.statusBar()->statusLabel());
        // indexOf gives -1 when the status label is not in the layout; the status then goes after
        // the last item.
        layout->insertWidget(at >= 0 ? at + 1 : layout->count(), status);
    }
}

} // namespace PDFMeasureViews
