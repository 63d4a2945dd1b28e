#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class PDFDrawingHost;
class PDFViewerModel;
class PDFViewerShortcutStore;
class BlueprintPDFView;

// The presentation layout: the drawing filling the window on black, and one
// floating button 16 in from the top-right corner that leaves presentation
// (Escape is its key; it is the only key the viewer window binds itself).
// Leaving restores the reading layout and, when the window is in full screen,
// takes it out of full screen; a window that is not keeps its size.
//
// Thread: main thread. The model and store are held weakly.
class PDFPresentationOverlay : public QWidget {
    Q_OBJECT
public:
    PDFPresentationOverlay(PDFViewerModel* model, PDFViewerShortcutStore* shortcuts,
                           QWidget* parent = nullptr);

    void refresh();
    // Hosts `view`; a view newly taken over gets the keyboard focus.
    void showDrawing(BlueprintPDFView* view);
    PDFDrawingHost* drawingHost() const { return m_drawingHost; }
    QAbstractButton* exitButton() const { return m_exit; }

    // What the exit button does.
    void exitPresentation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    QPointer<PDFViewerModel> m_model;
    QPointer<PDFViewerShortcutStore> m_shortcuts;
    PDFDrawingHost* m_drawingHost;
    QAbstractButton* m_exit;
};
