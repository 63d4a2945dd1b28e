#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class BlueprintPDFView;
class PDFChangesPane;
class PDFCompareBar;
class PDFDocumentArea;
class PDFViewerModel;

// Puts the comparison's controls into a window's document area: the bar
// above the drawing (PDFCompareBar) and the sidebar tab "变化"
// (PDFChangesPane), there only while a comparison runs (the tab is added
// and chosen when one starts, removed when it ends). Also runs "手动对齐…": the reader clicks two points on the
// current page of the shown revision, then the same two points on the other
// revision (shown alone, "只看对比", for that), and the page is aligned by
// them; the bar says which point it waits for. Ending the comparison, another
// document or the drawing view being replaced abandons the picking.
//
// Thread: main thread. Owned by the document area (a child QObject); the
// model is held weakly.
class PDFComparisonWidgets : public QObject {
    Q_OBJECT
public:
    // Builds the controls for `model` into `area`; returns the helper (owned by `area`).
    static PDFComparisonWidgets* install(PDFDocumentArea* area, PDFViewerModel* model);

    PDFCompareBar* bar() const { return m_bar; }
    PDFChangesPane* changes() const { return m_changes; }
    // The sidebar index of the "变化" tab, or -1 while nothing is compared.
    int changesTab() const;
    // Manual alignment: starts picking; which point is awaited (0…3), or -1.
    void startManualAlignment();
    int manualAlignmentStep() const { return m_step; }
    // One click of the picking, in the drawing view's coordinates (what a
    // mouse press on its viewport gives). False when not picking or off a page.
    bool pickPoint(const QPointF& viewPoint);
    void cancelManualAlignment();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PDFComparisonWidgets(PDFDocumentArea* area, PDFViewerModel* model);
    void refresh();

    QPointer<PDFViewerModel> m_model;
    PDFDocumentArea* m_area;
    PDFCompareBar* m_bar;
    PDFChangesPane* m_changes;
    bool m_wasActive = false;
    // Picking: the step, the page, the points so far (page space), the view watched.
    int m_step = -1;
    int m_page = -1;
    QPointF m_points[4];
    QPointer<BlueprintPDFView> m_pickingView;
};
