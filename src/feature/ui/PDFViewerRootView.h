#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class PDFDocumentArea;
class PDFPresentationOverlay;
class PDFStatusBar;
class PDFViewerModel;
class PDFViewerShortcutStore;
class PDFViewerToolbar;
class QMimeData;
class QStackedLayout;

// The whole content of one viewer window over its model and the shared
// shortcut store: the reading layout (toolbar, document area, status bar) or,
// while presenting a document, the presentation layout. The whole window is a
// drop target for file locations (only the first dropped file is opened).
// Leaving full screen by any means while presenting returns to the reading
// layout.
//
// Declarative: every observable change of the model or of the shortcut
// configuration triggers refresh(), which derives every enabled state, text and
// tool tip anew. The only state of its own is what is typed into the page
// field (pageInput) and whether a file drag hovers (isDropTargeted).
//
// Thread: main thread. Ownership: the model and the store are not owned and
// are held weakly; the drawing view stays the model's (the root view adopts it
// as a child while showing it and hands it back when it is destroyed).
class PDFViewerRootView : public QWidget {
    Q_OBJECT
public:
    PDFViewerRootView(PDFViewerModel* model, PDFViewerShortcutStore* shortcuts,
                      QString applicationVersionText, std::function<void()> onShowHelp,
                      QWidget* parent = nullptr);
    ~PDFViewerRootView() override;

    static constexpr int kMinimumWidth = 920;
    static constexpr int kMinimumHeight = 620;

    // The display text of action's shortcut in force, or "未设置".
    QString shortcutText(PDFViewerShortcutAction action) const;

    // Commits the page field: a whole decimal number (optional sign, digits
    // only) goes to that page (clamped by the model) and empties the field;
    // anything else is ignored and stays in the field.
    void submitPage();
    QString pageInput() const;

    // Takes the dropped file locations: false when there are none; otherwise
    // opens the first one on a later main-loop turn and answers true.
    bool handleDrop(const QList<QUrl>& fileURLs);
    bool isDropTargeted() const { return m_isDropTargeted; }

    // True while the presentation layout is shown.
    bool isShowingPresentationLayout() const;

    void refresh();

    PDFViewerToolbar* toolbar() const { return m_toolbar; }
    PDFDocumentArea* documentArea() const { return m_documentArea; }
    PDFStatusBar* statusBar() const { return m_statusBar; }
    PDFPresentationOverlay* presentationOverlay() const { return m_presentation; }

    // The file locations of a drag or drop that the window accepts: the local
    // file URLs it carries, in order.
    static QList<QUrl> fileURLs(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setDropTargeted(bool targeted);
    void watchWindow();
    void windowDidExitFullScreen(QWidget* window);
    // Hides the window's menu bar (when it is a QMainWindow with one shown) or
    // brings back the one this view hid.
    void showWindowMenuBar(bool shown);

    QPointer<PDFViewerModel> m_model;
    QPointer<PDFViewerShortcutStore> m_shortcuts;
    bool m_isDropTargeted = false;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWidget> m_hiddenMenuBar; // hidden by this view while presenting

    QStackedLayout* m_layouts;
    QWidget* m_reading;
    PDFViewerToolbar* m_toolbar;
    PDFDocumentArea* m_documentArea;
    PDFStatusBar* m_statusBar;
    PDFPresentationOverlay* m_presentation;
};
