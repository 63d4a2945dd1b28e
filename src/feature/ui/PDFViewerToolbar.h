#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class PDFRecentMenu;
class PDFSearchField;
class PDFToolbarButton;
class PDFViewerModel;
class PDFViewerShortcutStore;
class QFontMetrics;
class QLabel;
class QLineEdit;

// The toolbar of a viewer window, 58 high: the file group (open, recent
// documents), the page group (previous, page field, next), the zoom group
// (zoom out, read-out, zoom in, fit page, actual size), the rotation group, the
// presentation button, a flexible gap and the search field. Every button runs
// one model operation; refresh() derives every enabled state, text and tool
// tip from the model and the shortcut configuration (the widgets keep no state
// of their own besides the text being typed into the page field).
//
// Thread: main thread. The model and the store are not owned and must outlive
// the toolbar (the root view guarantees this by holding them weakly and
// refreshing only while they exist).
class PDFViewerToolbar : public QWidget {
    Q_OBJECT
public:
    PDFViewerToolbar(PDFViewerModel* model, PDFViewerShortcutStore* shortcuts, QWidget* parent = nullptr);

    void refresh();

    // Width of the page field for a document of pageCount pages (0: none).
    static int pageFieldWidth(const QFontMetrics& metrics, int pageCount);

    // The buttons in toolbar order, and one by its "pdf-…" identifier.
    QList<PDFToolbarButton*> buttons() const { return m_buttons; }
    PDFToolbarButton* button(const QString& identifier) const;
    QLineEdit* pageField() const { return m_pageField; }
    QLabel* pageCountLabel() const { return m_pageCountLabel; }
    QLabel* zoomReadout() const { return m_zoomReadout; }
    PDFRecentMenu* recentMenu() const { return m_recentMenu; }
    PDFSearchField* searchField() const { return m_searchField; }

    static constexpr int kHeight = 58;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct CommandButton {
        PDFToolbarButton* button;
        QString helpPrefix;
        std::optional<PDFViewerShortcutAction> action; // none: fixed help text
    };
    PDFToolbarButton* makeButton(const QString& title, const std::optional<QString>& systemImage,
                                 const std::optional<QString>& label, const QString& helpPrefix,
                                 std::optional<PDFViewerShortcutAction> action, const QString& identifier,
                                 bool isProminent, std::function<void()> run);

    QPointer<PDFViewerModel> m_model;
    QPointer<PDFViewerShortcutStore> m_shortcuts;
    QList<PDFToolbarButton*> m_buttons;
    QList<CommandButton> m_commands;
    QLineEdit* m_pageField = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QLabel* m_zoomReadout = nullptr;
    PDFRecentMenu* m_recentMenu = nullptr;
    PDFSearchField* m_searchField = nullptr;
};
