#pragma once

#include "feature/embedding/FolvixPDFFeatureConfiguration.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <variant>

class NotificationCenter;
class PdfEngine;
class PDFReadingPositions;
class PDFMeasuring;
class PDFViewCache;
class PDFViewerModel;
class PDFViewerShortcutStore;
class RecentFilesRegistry;
class PlatformWindow;
class QWidget;
class FolvixPDFMainWindowLifecycle;

// The one object through which a host drives the viewer feature. It owns one
// viewer model for its whole life, uses one shortcut store (its own or one
// shared with another facade), builds the viewer's views, and manages at most
// one main viewer window and one help window.
//
// Created only through create(), which validates the configuration first; on
// failure the error is returned and nothing is created, read or written.
//
// Thread: main thread only. Ownership: the host holds the facade (shared
// pointer); the facade owns its model and its windows (a closed window is
// kept until it is replaced or the facade goes); the shortcut store is shared
// by every facade that uses it. Actions handed to views and windows hold the
// facade weakly (QPointer) and do nothing once it is gone.
class FolvixPDFFeatureFacade : public QObject {
    Q_OBJECT
public:
    using Creation =
        std::variant<std::shared_ptr<FolvixPDFFeatureFacade>, FolvixPDFFeatureConfigurationError>;

    // Validates, then creates the model (which loads its state at once) and
    // either takes sharingShortcutsWith's store or creates one over the
    // preferences. notifications carries the restore notification to the store
    // and must outlive the store. engine is the host's engine owner (documents,
    // background work); it must be shut down only after the facade is gone.
    // What a host shares between all its facades; each member may be empty.
    struct HostServices {
        // The reading positions (over the same preferences): empty, then
        // sharingShortcutsWith's, else a new book. Every facade of one
        // application should share one.
        std::shared_ptr<PDFReadingPositions> readingPositions;
        // The desktop's recent-files list: empty, then the freedesktop list
        // written on the engine's chores thread. A host that must have the
        // notes written at quit gives one with a writer it finishes itself.
        std::shared_ptr<RecentFilesRegistry> recentFiles;
        // The cache of what each window showed (PDFViewCache): empty, no cache.
        std::shared_ptr<PDFViewCache> viewCache;
    };
    static Creation create(const FolvixPDFFeatureConfiguration& configuration,
                           const FolvixPDFPreferences& preferences, NotificationCenter& notifications,
                           const PdfEngine& engine,
                           const FolvixPDFFeatureFacade* sharingShortcutsWith = nullptr,
                           HostServices host = {});
    ~FolvixPDFFeatureFacade() override;

    const FolvixPDFFeatureConfiguration& configuration() const { return m_configuration; }
    QString preferencesSuiteName() const;
    bool permitsHostManagedDefaultAssociation() const;

    // The document's location; empty without one.
    QUrl documentURL() const;
    bool hasOpenDocument() const;
    // An opening is in flight, or a document is shown.
    bool isOpeningOrDisplayingDocument() const;
    // The location whose opening is in flight; empty when none is.
    QUrl openingDocumentURL() const;
    QString documentTitle() const;
    // How many of the ten viewer commands still carry a shortcut.
    int shortcutCount() const;

    // New, parentless views; the caller owns them.
    QWidget* makeRootView();
    QWidget* makeShortcutSettingsView(bool embedded);

    // What the help window's request to open the shortcut settings calls.
    void setOpenShortcutManagerHandler(std::function<void()> handler);
    // Called with every window the facade creates (main and help window)
    // before it is first shown: the host gives it its menu.
    void setWindowCreatedHandler(std::function<void(PlatformWindow*)> handler);

    // Starts opening location (if not empty) and shows the main window,
    // creating it when there is none. Returns the window. A new window takes
    // the frame saved under its autosave name, or, when cascadeFrom is given
    // (the host's frontmost reader window), cascades from that window instead.
    PlatformWindow* showWindow(const QUrl& opening = QUrl(), const QWidget* cascadeFrom = nullptr);
    void showHelpWindow();
    void openDocument(const QUrl& location);
    void closeDocument();
    // Closes the help window, then the main window (which closes the document).
    void closeAllWindows();

    // The open main window, or null; the help window once created, or null.
    PlatformWindow* mainWindow() const;
    PlatformWindow* helpWindow() const;

    PDFViewerModel& model() const { return *m_model; }
    // The window's measuring tools and measurements (lives as long as the model).
    PDFMeasuring& measuring() const { return *m_measuring; }
    PDFViewerShortcutStore& shortcutStore() const { return *m_shortcuts; }
    const std::shared_ptr<PDFReadingPositions>& readingPositions() const { return m_readingPositions; }

    static constexpr QSize mainWindowContentSize{1080, 760};
    static constexpr QSize helpWindowContentSize{720, 535};

private:
    FolvixPDFFeatureFacade(FolvixPDFFeatureConfiguration configuration,
                           const FolvixPDFPreferences& preferences, const PdfEngine& engine,
                           std::shared_ptr<PDFViewerShortcutStore> shortcuts, HostServices host);
    void mainWindowWillClose(QWidget* window);
    std::unique_ptr<PlatformWindow> makeWindow(QWidget* content, const QString& title, QSize contentSize);

    FolvixPDFFeatureConfiguration m_configuration;
    std::shared_ptr<PreferenceSuite> m_defaults;
    std::shared_ptr<PDFReadingPositions> m_readingPositions; // before the model that uses it
    // Declared before the windows: the windows' views use them and go first.
    std::unique_ptr<PDFViewerModel> m_model;
    std::unique_ptr<PDFMeasuring> m_measuring; // follows m_model's drawing view
    std::shared_ptr<PDFViewerShortcutStore> m_shortcuts;
    std::unique_ptr<PlatformWindow> m_mainWindow;
    // The last main window after it closed: hidden, kept until the next window
    // replaces it (it cannot be deleted inside its own close handling).
    std::unique_ptr<PlatformWindow> m_closedMainWindow;
    std::unique_ptr<FolvixPDFMainWindowLifecycle> m_mainWindowLifecycle;
    std::unique_ptr<PlatformWindow> m_helpWindow;
    std::function<void()> m_openShortcutManagerHandler;
    std::function<void(PlatformWindow*)> m_windowCreatedHandler;
};

// The delegate of a facade's main window: calls onWillClose with the window
// when it is about to close.
class FolvixPDFMainWindowLifecycle : public QObject {
    Q_OBJECT
public:
    explicit FolvixPDFMainWindowLifecycle(std::function<void(QWidget*)> onWillClose);
    // The window's will-close notification; anything that is not a window is ignored.
    void windowWillClose(QObject* sender);

private:
    std::function<void(QWidget*)> m_onWillClose;
};
