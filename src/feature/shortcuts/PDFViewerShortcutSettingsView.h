#pragma once

#include "feature/shortcuts/PDFViewerShortcutStore.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AccessibilityAnnouncer;
class PDFShortcutSettingsRow;
class QBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class SystemAlert;

// The screen on which the user sees and changes the ten viewer shortcuts:
// a header with the count and "全部恢复默认", the commands in four group
// cards, and a footer with the hint or the last general feedback. Every
// change goes through the store and is confirmed by a feedback text, shown in
// the command's row or in the footer and announced.
//
// Not embedded it has the fixed size 620 × 720; embedded it fills its container.
//
// Thread: main thread. Ownership: the store, announcer and alert are not
// owned; the view does nothing once the store is gone.
class PDFViewerShortcutSettingsView : public QWidget {
    Q_OBJECT
public:
    PDFViewerShortcutSettingsView(PDFViewerShortcutStore& shortcuts, bool embedded,
                                  AccessibilityAnnouncer& announcer, SystemAlert& alert,
                                  QWidget* parent = nullptr);

    bool isEmbedded() const { return m_embedded; }
    std::optional<QString> feedbackText() const { return m_feedbackText; }
    std::optional<PDFViewerShortcutAction> feedbackAction() const { return m_feedbackAction; }
    // True while the header shows identity and actions side by side.
    bool headerIsHorizontal() const;

    // Derives every text, colour, visibility and enabled state from the store
    // and the feedback fields.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Group {
        QString title;
        QList<PDFViewerShortcutAction> actions;
    };
    struct Section {
        QWidget* widget = nullptr;
        QList<PDFShortcutSettingsRow*> rows;
        QList<QWidget*> dividers; // dividers[i] follows rows[i]
    };

    void buildHeader(QBoxLayout* root);
    void buildContent(QBoxLayout* root);
    void buildFooter(QBoxLayout* root);
    void updateHeaderLayout();
    void setFeedback(std::optional<PDFViewerShortcutAction> action, const QString& text, bool announce);

    void recorderShortcut(PDFViewerShortcutAction action, const PDFViewerShortcut& shortcut);
    void recorderFeedback(PDFViewerShortcutAction action, const QString& message);
    void resetRow(PDFViewerShortcutAction action);
    void resetAll();
    void restoreDeleted();
    void restoreFromEmptyState();

    QPointer<PDFViewerShortcutStore> m_shortcuts;
    bool m_embedded;
    AccessibilityAnnouncer& m_announcer;
    SystemAlert& m_alert;
    std::optional<QString> m_feedbackText;
    std::optional<PDFViewerShortcutAction> m_feedbackAction;
    QList<Group> m_groups;

    QWidget* m_header = nullptr;
    QBoxLayout* m_headerLayout = nullptr;
    QSpacerItem* m_headerSpacer = nullptr;
    QWidget* m_identity = nullptr;
    QWidget* m_actions = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_restoreDeleted = nullptr;
    QPushButton* m_resetAll = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_groupsContainer = nullptr;
    QList<Section> m_sections;
    QLabel* m_footerText = nullptr;
};
