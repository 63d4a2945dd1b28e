#pragma once

#include <QString>
#include <functional>

class PDFMeasuring;
class PDFViewerModel;
class PDFViewerShortcutStore;
class QWidget;

// Builds the views the facade puts into its windows. Kept apart from the facade
// so the facade's window handling does not depend on how each view is made.
// Every function returns a new parentless widget that the caller owns; the
// model and store must outlive it.
namespace FolvixPDFFeatureViews {

// The viewer window's content over the model and the store (with the
// measuring's panel and status when `measuring` is given).
QWidget* makeRootView(PDFViewerModel& model, PDFViewerShortcutStore& shortcuts,
                      const QString& applicationVersionText, std::function<void()> onShowHelp,
                      PDFMeasuring* measuring = nullptr);

// The shortcut settings over the store.
QWidget* makeShortcutSettingsView(PDFViewerShortcutStore& shortcuts, bool embedded);

// The help window's content over the store.
QWidget* makeHelpContent(PDFViewerShortcutStore& shortcuts, std::function<void()> onShowSettings,
                         std::function<void()> onDismiss, const QString& copyFeedbackText);

} // namespace FolvixPDFFeatureViews
