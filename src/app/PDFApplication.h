#pragma once

#include "app/OpenRequest.h"
#include "feature/embedding/FolvixPDFFeatureConfiguration.h"
#include "platform/PlatformWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ApplicationUpdater;
class FolvixPDFFeatureFacade;
class PDFReadingPositions;
class PDFViewCache;
class ViewCacheLaunchLookup;
class PDFViewerModel;
class NotificationCenter;
class PdfEngine;
class PlatformWindow;
class PreferenceSuite;
class RecentFilesRegistry;
class WorkerThreads;
class QWidget;

// The application shell: keeps one viewer facade per reader window, routes
// documents and the settings link to readers, shows the shortcut settings
// window, closes documents when windows close or the application ends, and
// starts the update checker. As the host it binds the keys each reader window
// advertises (its configured shortcuts, Ctrl+F, Ctrl+Shift+W; see
// ReaderShortcutDispatcher); the menu keys stay the menu's. Every facade is configured as the stable channel
// of the host whose bundle identifier names the preference suite
// ("{bundle id}.feature.folvix-pdf").
//
// Thread: main thread. Ownership: owns the facades (which own their windows),
// the settings window, the updater and the notification centre; outlives them.
// The engine owner is the entry point's: created before the application and
// shut down after it (every facade reaches it through the application).
class PDFApplication : public QObject {
    Q_OBJECT
public:
    // Seams to the desktop; each empty member falls back to the real service.
    struct Services {
        // The preference store of a suite, or null when it cannot be opened.
        std::function<std::shared_ptr<PreferenceSuite>(const QString& suiteName)> openPreferences;
        // Modal open panel for PDFs with multiple selection, starting in
        // startFolder (empty: the folder the panel was last used in): the chosen
        // files in order; empty when dismissed.
        std::function<QList<QUrl>(QWidget* parent, const QString& startFolder)> openPanel;
        // Standard error presentation.
        std::function<void(QWidget* parent, const QString& message)> presentError;
        // Informational message (update reports).
        std::function<void(QWidget* parent, const QString& message)> presentInformation;
        // Ends the application (the menu's quit command).
        std::function<void()> terminate;
        // The desktop's recent-files list every reader notes its opens in.
        // Empty: the freedesktop list, written on the application's own
        // writer thread (finished by finishWrites()).
        std::shared_ptr<RecentFilesRegistry> recentFiles;
    };

    using Reader = std::pair<QPointer<PlatformWindow>, std::shared_ptr<FolvixPDFFeatureFacade>>;

    static constexpr QStringView featureIdentifier = u"folvix-pdf";
    // Key of the update feed location in the shell's preference suite: a JSON
    // text holding an https:// or file:// URL. Absent by default.
    static constexpr QStringView updateFeedKey = u"folvix-pdf.update-feed-v1";

    // How long the writes that must land (preferences, the recent-files list)
    // may take at quit, beside the engine's own join bound.
    static constexpr std::chrono::milliseconds kQuitWriteBound{2000};

    PDFApplication(const PdfEngine& engine, const QString& hostBundleIdentifier,
                   std::optional<QString> version, Services services = {}, QObject* parent = nullptr);
    // The quit order, whatever closed the windows before (Qt's quit closes
    // every window first and their queued releases never run): windows whose
    // release is pending, then the settings window and every reader window,
    // then their facades; then the writes that must land, within
    // kQuitWriteBound. The engine's shutdown comes after this.
    ~PDFApplication() override;

    // --- what the desktop calls -------------------------------------------------
    // Starts the updater and prepares the menu.
    void applicationWillFinishLaunching();
    void applicationOpenUntitledFile();
    void applicationShouldHandleReopen();
    // Handles each request in order (files are presented, the settings link
    // shows the settings window), then brings the application to the front.
    void open(const QList<OpenRequestItem>& requests);
    // Closes every reader's document (each records its reading position first).
    void applicationWillTerminate();

    // --- menu actions -----------------------------------------------------------
    void openFile();
    void showSettings();
    void checkForUpdates();

    // --- internal operations, public for the host's tests -----------------------
    std::shared_ptr<FolvixPDFFeatureFacade> newReader();
    void present(const QUrl& location = QUrl());

    const FolvixPDFStorageNamespace& storageNamespace() const { return m_namespace; }
    // In the order they were entered; "the first reader" is the first of them.
    const std::vector<Reader>& readers() const { return m_readers; }
    PlatformWindow* settingsWindow() const { return m_settings; }
    FolvixPDFFeatureFacade* settingsReader() const { return m_settingsReader.get(); }
    ApplicationUpdater* updater() const { return m_updater; }
    // The cache of what each reader window showed (created with the first
    // reader, over the preference suite); null before.
    PDFViewCache* viewCache() const { return m_viewCache.get(); }
    // The cache lookup of the file the launch opens, started before the
    // application object (main()); the first reader that opens it takes it.
    void setLaunchViewCacheLookup(std::shared_ptr<ViewCacheLaunchLookup> lookup);
    NotificationCenter& notifications() const { return *m_notifications; }

    static constexpr QSize settingsWindowContentSize{740, 540};

private:
    // The one preference store of the shell's suite, opened at first use and
    // shared by every reader, the settings window and the updater; null when
    // it cannot be opened (tried again next time).
    std::shared_ptr<PreferenceSuite> preferences();
    // The reader whose window is frontmost: the active one, else the last
    // presented, else the last visible; null when there is none.
    const Reader* frontmostReader() const;
    void windowWillClose(PlatformWindow* window);
    // Keeps a closed window and its facade until the close notification that
    // is running is over (the next turn, or the destructor if none comes).
    void releaseLater(PlatformWindow* window, std::shared_ptr<FolvixPDFFeatureFacade> facade);
    // Deletes the windows of pending releases, then lets their facades go.
    void releasePending();
    // Waits for the preference store's queued writes and the recent-files
    // notes, at the latest until `deadline`; true when all were written.
    bool finishWrites(std::chrono::steady_clock::time_point deadline);
    // Gives `window` its menu bar; `reader` (if any) is the facade whose
    // document the window shows: the "视图" and print commands act on it.
    void installMenu(PlatformWindow* window, FolvixPDFFeatureFacade* reader = nullptr);
    QWidget* activeWindow() const;
    QUrl configuredUpdateFeed();
    void bringToFront();

    const PdfEngine& m_engine;
    FolvixPDFStorageNamespace m_namespace;
    std::optional<QString> m_version;
    Services m_services;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::shared_ptr<PreferenceSuite> m_preferences;
    // The reading positions every reader shares (one decoded ledger per
    // process), over m_preferences; created with the first reader.
    std::shared_ptr<PDFReadingPositions> m_readingPositions;
    // Shared by every reader, over m_preferences; created with the first reader.
    std::shared_ptr<PDFViewCache> m_viewCache;
    std::shared_ptr<ViewCacheLaunchLookup> m_launchViewCacheLookup;
    // The thread the default recent-files list writes on: not the engine's
    // chores thread, where a note could wait behind document frees and be
    // lost when a stuck engine thread forces the bounded exit.
    std::shared_ptr<WorkerThreads> m_recentFilesWriter;
    struct PendingRelease {
        QPointer<PlatformWindow> window;
        std::shared_ptr<FolvixPDFFeatureFacade> facade;
    };
    std::vector<PendingRelease> m_pendingReleases;
    std::vector<Reader> m_readers;
    ApplicationUpdater* m_updater = nullptr;
    std::shared_ptr<FolvixPDFFeatureFacade> m_settingsReader;
    QPointer<PlatformWindow> m_settings;
    QPointer<PlatformWindow> m_lastPresented;
};
