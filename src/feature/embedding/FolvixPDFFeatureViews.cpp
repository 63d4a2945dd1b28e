#include "feature/embedding/FolvixPDFFeatureViews.h"

#include "feature/help/PDFViewerShortcutHelpPopover.h"
#include "feature/measure/PDFMeasureViews.h"
#include "feature/shortcuts/PDFViewerShortcutSettingsView.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFViewerRootView.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Pasteboard.h"
#include "platform/SystemAlert.h"

#include <QVBoxLayout>

// The one place where the facade's three views are built.

namespace {

// Hosts the settings view together with the announcer and alert it speaks
// through, so the pieces it borrows live exactly as long as the view.
class ShortcutSettingsHost : public QWidget {
public:
    ShortcutSettingsHost(PDFViewerShortcutStore& shortcuts, bool embedded) {
        // Feedback that comes while no window is active (a recording cancelled
        // by switching applications) is spoken from this view's window.
        m_announcer.setHome(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new PDFViewerShortcutSettingsView(shortcuts, embedded, m_announcer, m_alert, this);
        layout->addWidget(m_view);
        if (!embedded) // the stand-alone view fixes its size; so does its host
            setFixedSize(m_view->minimumSize());
    }
    // The view goes first: it may still speak through the members while it is torn down.
    ~ShortcutSettingsHost() override { delete m_view; }

private:
    LiveRegionAccessibilityAnnouncer m_announcer;
    ApplicationSystemAlert m_alert;
    PDFViewerShortcutSettingsView* m_view = nullptr;
};

} // namespace

namespace FolvixPDFFeatureViews {

QWidget* makeRootView(PDFViewerModel& model, PDFViewerShortcutStore& shortcuts, const QString& applicationVersionText,
                      std::function<void()> onShowHelp, PDFMeasuring* measuring) {
    auto* root = new PDFViewerRootView(&model, &shortcuts, applicationVersionText, std::move(onShowHelp));
    PDFMeasureViews::attach(*root, measuring);
    return root;
}

QWidget* makeShortcutSettingsView(PDFViewerShortcutStore& shortcuts, bool embedded) {
    return new ShortcutSettingsHost(shortcuts, embedded);
}

QWidget* makeHelpContent(PDFViewerShortcutStore& shortcuts, std::function<void()> onShowSettings,
                         std::function<void()> onDismiss, const QString& copyFeedback) {
    return new PDFViewerShortcutHelpPopover(shortcuts, std::move(onShowSettings), std::move(onDismiss),
                                            copyFeedback, std::make_shared<SystemPasteboard>());
}

} // namespace FolvixPDFFeatureViews
