#pragma once

#include <QPointer>
#include <QToolButton>
#include <memory>

class PDFViewerModel;
class QMenu;

// The recent-documents pull-down of the toolbar: a clock face, 30 wide, whose
// menu lists the model's recent documents (newest first, titled with their
// display names, "&" shown as itself) or the single inert entry "暂无最近文件".
// Choosing an entry reopens it through the model (openRecentDocument: where its
// bookmark resolves to, or its path). The items are rebuilt from the model
// every time the menu opens.
//
// Thread: main thread. The model is held weakly.
class PDFRecentMenu : public QToolButton {
    Q_OBJECT
public:
    explicit PDFRecentMenu(PDFViewerModel* model, QWidget* parent = nullptr);

    // Rebuilds the items from the model's list.
    void rebuildMenu();
    // Nothing to derive between openings (the face never changes); kept for the
    // uniform refresh of the toolbar.
    void refresh() {}

    // Whether the face draws its hover look (pointer over the button).
    bool showsHoverLook() const { return m_isHovered; }

    static QString emptyItemText() { return QStringLiteral("暂无最近文件"); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPointer<PDFViewerModel> m_model;
    QMenu* m_menu;
    bool m_isHovered = false;
};
