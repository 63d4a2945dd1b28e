#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class Pasteboard;
class PDFViewerShortcutHelpCard;
class PDFViewerShortcutStore;
class QPushButton;

// The help window's content, 720 × 535: the help card over the current
// shortcut configuration, a divider, and a 54-point bar with "前往功能快捷键",
// the copy button (titled with copyFeedback) and "关闭" (also bound to Escape).
// The card follows the store: every configuration change lays it out anew, and
// a copy exports the configuration in force at the click.
//
// Thread: main thread. Ownership: the store is shared and held weakly (nothing
// is shown or copied once it is gone); the pasteboard is shared.
class PDFViewerShortcutHelpPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 720;
    static constexpr int height = 535;
    static constexpr int buttonBarHeight = 54;

    PDFViewerShortcutHelpPopover(PDFViewerShortcutStore& shortcuts, std::function<void()> onShowSettings,
                                 std::function<void()> onDismiss, const QString& copyFeedback,
                                 std::shared_ptr<Pasteboard> pasteboard, QWidget* parent = nullptr);
    ~PDFViewerShortcutHelpPopover() override;

    // The copy button's title; it keeps its last text until the next copy.
    QString copyFeedback() const { return m_copyFeedback; }
    PDFViewerShortcutHelpCard* card() const { return m_card; }

    // What the copy button does: export the card and report the outcome in its title.
    void copy();

private:
    void refresh();

    QPointer<PDFViewerShortcutStore> m_shortcuts;
    std::function<void()> m_onShowSettings;
    std::function<void()> m_onDismiss;
    QString m_copyFeedback;
    std::shared_ptr<Pasteboard> m_pasteboard;
    PDFViewerShortcutHelpCard* m_card = nullptr;
    QPushButton* m_copyButton = nullptr;
};
