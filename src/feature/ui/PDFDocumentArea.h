#pragma once

#include "platform/view/PdfThumbnailView.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class BlueprintPDFView;
class PDFEmptyState;
class PDFOutlinePane;
class QTabWidget;
class QSplitter;
class QStackedLayout;

// The thumbnail strip of the document area. Its background is the control
// background colour of the appearance in force, re-applied after every
// palette (light/dark) change.
class AppearanceAwarePDFThumbnailView : public PdfThumbnailView {
    Q_OBJECT
public:
    explicit AppearanceAwarePDFThumbnailView(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
};

// Hosts one drawing view (not owned) filling the widget. A view shown
// elsewhere is taken over; a previous view that is no longer the current one
// is handed back (unparented and hidden) so its owner can delete it.
class PDFDrawingHost : public QWidget {
    Q_OBJECT
public:
    explicit PDFDrawingHost(QWidget* parent = nullptr);
    void showDrawing(BlueprintPDFView* view);
    BlueprintPDFView* drawing() const { return m_view; }
    // Hands the hosted view back without hosting another one.
    void releaseDrawing();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<BlueprintPDFView> m_view;
};

// The middle of the reading layout: the empty state while no document is
// open, otherwise a split view of the sidebar (130 to 230 wide, 170 at first)
// and the drawing. The sidebar has two tabs: "缩略图" (the page thumbnails,
// shown first) and "目录" (the outline, PDFOutlinePane), which is disabled
// with the tool tip "此文件没有目录" while the document has no outline. Others
// may add tabs after these (addSidebarTab) and bars above the drawing
// (addAboveDrawing), as the comparison of revisions does.
//
// Thread: main thread. Views are not owned (the model owns its drawing view).
class PDFDocumentArea : public QWidget {
    Q_OBJECT
public:
    explicit PDFDocumentArea(std::function<void()> choose, QWidget* parent = nullptr);

    // hasDocument: the model's page count is at least 1; view: the model's
    // drawing view; hostsDrawing: false while the view is shown elsewhere
    // (presentation), so the area leaves it alone.
    void refresh(bool hasDocument, BlueprintPDFView* view, bool isDropTargeted, bool hostsDrawing = true);

    PDFEmptyState* emptyState() const { return m_emptyState; }
    QSplitter* splitter() const { return m_splitter; }
    AppearanceAwarePDFThumbnailView* thumbnails() const { return m_thumbnails; }
    QTabWidget* sidebar() const { return m_sidebar; }
    PDFOutlinePane* outline() const { return m_outline; }
    static constexpr int kThumbnailsTab = 0;
    static constexpr int kOutlineTab = 1;
    PDFDrawingHost* drawingHost() const { return m_drawingHost; }
    bool isShowingEmptyState() const;
    // Puts `bar` above the drawing, full width of it (the area takes it over).
    void addAboveDrawing(QWidget* bar);
    // Adds a sidebar tab after the existing ones; returns its index.
    int addSidebarTab(QWidget* page, const QString& title);

    static constexpr int kThumbnailMinimumWidth = 130;
    static constexpr int kThumbnailIdealWidth = 170;
    static constexpr int kThumbnailMaximumWidth = 230;

private:
    void updateOutlineTab();

    QStackedLayout* m_stack;
    PDFEmptyState* m_emptyState;
    QSplitter* m_splitter;
    QTabWidget* m_sidebar;
    AppearanceAwarePDFThumbnailView* m_thumbnails;
    PDFOutlinePane* m_outline;
    PDFDrawingHost* m_drawingHost;
    QWidget* m_drawingColumn; // bars above the drawing, then the drawing
};
