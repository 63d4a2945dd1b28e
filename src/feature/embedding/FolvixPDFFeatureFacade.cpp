/*
 * Implements the facade a host uses to embed the PDF viewer. create validates the configuration,
 * picks or builds the shortcut store and reading positions, then the constructor builds the model
 * and the measuring tools over the host's preference suite. showWindow and showHelpWindow build
 * windows through makeWindow, restore their frames from keys derived from the storage namespace,
 * and hook the main window's close through a lifecycle object back into mainWindowWillClose.
 * Callbacks given to views and windows hold the facade through QPointer, so they do nothing once
 * it is destroyed.
 */
#include "feature/embedding/FolvixPDFFeatureFacade.h"

#include "feature/embedding/FolvixPDFFeatureViews.h"
#include "feature/embedding/PDFApplicationVersion.h"
#include "feature/measure/PDFMeasuring.h"
#include "feature/shortcuts/PDFViewerShortcut.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFPalette.h"
#include "feature/viewer/PDFReadingPositions.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/PlatformWindow.h"
#include "platform/WindowFrameAutosave.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Keeps the accent tint of a window's content in step with the appearance.
class AccentTint : public QObject {
public:
    // As a child of the window, the tint is deleted with it and needs no owner elsewhere.
    explicit AccentTint(QWidget* window) : QObject(window), m_window(window) {
        apply();
        window->installEventFilter(this);
    }

protected:
    // Reapplies the tinted palette when the application palette change reaches the window, so the
    // accent follows an appearance switch.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::ApplicationPaletteChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() { m_window->setPalette(pdfTintedPalette(QGuiApplication::palette())); }
    QWidget* m_window;
};

} // namespace

FolvixPDFMainWindowLifecycle::FolvixPDFMainWindowLifecycle(std::function<void(QWidget*)> onWillClose)
    : m_onWillClose(std::move(onWillClose)) {}

void FolvixPDFMainWindowLifecycle::windowWillClose(QObject* sender) {
    auto* window = qobject_cast<QWidget*>(sender);
    // Only a top-level widget is passed on; a null sender or a child widget is ignored.
    if (window && window->isWindow() && m_onWillClose)
        m_onWillClose(window);
}

FolvixPDFFeatureFacade::Creation
FolvixPDFFeatureFacade::create(const FolvixPDFFeatureConfiguration& configuration,
                               const FolvixPDFPreferences& preferences, NotificationCenter& notifications,
                               const PdfEngine& engine, const FolvixPDFFeatureFacade* sharingShortcutsWith,
                               HostServices host) {
    // Validation runs before anything is built, so a failing configuration creates no store or
    // reading positions.
    if (auto error = validateFeatureConfiguration(configuration, preferences))
        return *error;
    std::shared_ptr<PDFViewerShortcutStore> shortcuts;
    if (sharingShortcutsWith) {
        shortcuts = sharingShortcutsWith->m_shortcuts;
    } else {
        shortcuts = std::make_shared<PDFViewerShortcutStore>(
            preferences.defaults(), configuration.storageNamespace().shortcutConfigurationKey(),
            notifications);
    }
    // Reading positions come from the host first, then from the facade whose shortcuts are shared,
    // and only otherwise are created new under readingPositionsKey.
    if (!host.readingPositions && sharingShortcutsWith)
        host.readingPositions = sharingShortcutsWith->m_readingPositions;
    if (!host.readingPositions)
        host.readingPositions = std::make_shared<PDFReadingPositions>(
            preferences.defaults(), configuration.storageNamespace().readingPositionsKey(), engine);
    // Plain new because the constructor is private, which make_shared cannot reach; the shared
    // pointer converts into the success alternative of Creation.
    return std::shared_ptr<FolvixPDFFeatureFacade>(
        new FolvixPDFFeatureFacade(configuration, preferences, engine, std::move(shortcuts), std::move(host)));
}

FolvixPDFFeatureFacade::FolvixPDFFeatureFacade(FolvixPDFFeatureConfiguration configuration,
                                               const FolvixPDFPreferences& preferences,
                                               const PdfEngine& engine,
                                               std::shared_ptr<PDFViewerShortcutStore> shortcuts,
                                               HostServices host)
    : m_configuration(std::move(configuration)), m_defaults(preferences.defaults()),
      m_readingPositions(std::move(host.readingPositions)),
      m_model(std::make_unique<PDFViewerModel>(
          preferences.defaults(), m_configuration.storageNamespace().recentDocumentsKey(),
          m_configuration.storageNamespace().readingPositionsKey(),
          PDFViewerModel::Services{&engine, {}, {}, std::move(host.recentFiles), {}, {}, m_readingPositions,
                                   std::move(host.viewCache)})),
      m_shortcuts(std::move(shortcuts)) {
    // Runs after the model is fully built; the measuring tools are created last because they need
    // the model.
    m_model->rememberHairlinesUnder(m_configuration.storageNamespace().hairlinesKey());
    m_measuring = std::make_unique<PDFMeasuring>(*m_model, m_defaults,
                                                 m_configuration.storageNamespace().measureCalibrationsKey());
}

FolvixPDFFeatureFacade::~FolvixPDFFeatureFacade() {
    // The windows go before the model and the store their views observe (member
    // order); the lifecycle must not call back into a half-destroyed facade.
    if (m_mainWindow)
        m_mainWindow->disconnect(this);
    // QPointer guards in the views still see the facade until QObject's own destructor runs;
    // emptying the handlers keeps member teardown from calling into the host.
    m_openShortcutManagerHandler = nullptr;
    m_windowCreatedHandler = nullptr;
}

QString FolvixPDFFeatureFacade::preferencesSuiteName() const {
    return m_configuration.storageNamespace().preferencesSuiteName();
}

bool FolvixPDFFeatureFacade::permitsHostManagedDefaultAssociation() const {
    return m_configuration.permitsHostManagedDefaultAssociation();
}

QUrl FolvixPDFFeatureFacade::documentURL() const {
    return m_model->fileURL();
}

bool FolvixPDFFeatureFacade::hasOpenDocument() const {
    return !documentURL().isEmpty();
}

bool FolvixPDFFeatureFacade::isOpeningOrDisplayingDocument() const {
    return m_model->isOpening() || hasOpenDocument();
}

QUrl FolvixPDFFeatureFacade::openingDocumentURL() const {
    return m_model->openingURL();
}

QString FolvixPDFFeatureFacade::documentTitle() const {
    return m_model->documentTitle();
}

int FolvixPDFFeatureFacade::shortcutCount() const {
    // Counts commands not marked deleted: with a count of 10 and two deleted actions, the result
    // is 8.
    return PDFViewerShortcutAction::count - int(m_shortcuts->configuration().deletedActionIDs.size());
}

QWidget* FolvixPDFFeatureFacade::makeRootView() {
    // The help action may outlive the facade; the guard turns it into a no-op then.
    QPointer<FolvixPDFFeatureFacade> weak(this);
    return FolvixPDFFeatureViews::makeRootView(
        *m_model, *m_shortcuts,
        PDFApplicationVersion::displayText(m_configuration.version(), m_configuration.build()), [weak] {
            if (weak)
                weak->showHelpWindow();
        },
        m_measuring.get());
}

QWidget* FolvixPDFFeatureFacade::makeShortcutSettingsView(bool embedded) {
    return FolvixPDFFeatureViews::makeShortcutSettingsView(*m_shortcuts, embedded);
}

void FolvixPDFFeatureFacade::setOpenShortcutManagerHandler(std::function<void()> handler) {
    m_openShortcutManagerHandler = std::move(handler);
}

void FolvixPDFFeatureFacade::setWindowCreatedHandler(std::function<void(PlatformWindow*)> handler) {
    m_windowCreatedHandler = std::move(handler);
}

std::unique_ptr<PlatformWindow> FolvixPDFFeatureFacade::makeWindow(QWidget* content, const QString& title,
                                                                   QSize contentSize) {
    auto window = std::make_unique<PlatformWindow>();
    window->setWindowTitle(title);
    window->setCentralWidget(content);
    window->resize(contentSize);
    // Before a saved frame is restored: the frame may be as small as the screen.
    window->fitMinimumSizeToScreen();
    new AccentTint(window.get());
    return window;
}

PlatformWindow* FolvixPDFFeatureFacade::showWindow(const QUrl& opening, const QWidget* cascadeFrom) {
    // The opening starts even when the window already exists, and before it is shown.
    if (!opening.isEmpty())
        m_model->open(opening);
    if (m_mainWindow) {
        m_mainWindow->present();
        return m_mainWindow.get();
    }

    auto window = makeWindow(makeRootView(), QStringLiteral("PDF 浏览器"), mainWindowContentSize);
    // The previous closed window is deleted only here, outside its own close handling.
    m_closedMainWindow.reset();
    window->setObjectName(QStringLiteral("pdf-main-window"));
    // Centring comes before the autosave is attached, so a saved frame replaces the centred
    // position and a first window without one stays centred.
    window->centreOnScreen();
    WindowFrameAutosave::attach(window.get(), m_defaults,
                                m_configuration.storageNamespace().mainWindowFrameName());
    // Every reader restores the same saved frame; a second one would land
    // exactly on top of the first.
    if (cascadeFrom && cascadeFrom->isVisible())
        window->cascadeFrom(*cascadeFrom);
    // The host sees the window, for example to add a menu, before it is first shown.
    if (m_windowCreatedHandler)
        m_windowCreatedHandler(window.get());

    QPointer<FolvixPDFFeatureFacade> weak(this);
    auto lifecycle = std::make_unique<FolvixPDFMainWindowLifecycle>([weak](QWidget* closing) {
        if (weak)
            weak->mainWindowWillClose(closing);
    });
    // The lifecycle is the connection's context, so the connection ends when the lifecycle is
    // deleted.
    connect(window.get(), &PlatformWindow::willClose, lifecycle.get(),
            [raw = lifecycle.get()](PlatformWindow* w) { raw->windowWillClose(w); });

    m_mainWindowLifecycle = std::move(lifecycle);
    m_mainWindow = std::move(window);
    m_mainWindow->present();
    return m_mainWindow.get();
}

void FolvixPDFFeatureFacade::mainWindowWillClose(QWidget* window) {
    // Ignores a close from any window other than the current main window, including one already
    // moved to m_closedMainWindow.
    if (!m_mainWindow || m_mainWindow.get() != window)
        return;
    // Closing the main window always closes the document, even though the model outlives the
    // window.
    m_model->closeDocument();
    // Disconnecting first keeps a repeated will-close notification from reaching the released
    // lifecycle.
    m_mainWindow->disconnect(m_mainWindowLifecycle.get());
    // Both are inside the close notification that called us: the lifecycle is
    // released on the next turn, the hidden window when the next one replaces it.
    m_mainWindowLifecycle.release()->deleteLater();
    // From here mainWindow() returns null, and the next showWindow builds a new window.
    m_closedMainWindow = std::move(m_mainWindow);
}

void FolvixPDFFeatureFacade::showHelpWindow() {
    // The help window is never cleared after closing, so a closed one is shown again rather than
    // rebuilt.
    if (m_helpWindow) {
        m_helpWindow->present();
        return;
    }
    QPointer<FolvixPDFFeatureFacade> weak(this);
    QWidget* content = FolvixPDFFeatureViews::makeHelpContent(
        *m_shortcuts,
        [weak] {
            if (weak && weak->m_openShortcutManagerHandler)
                weak->m_openShortcutManagerHandler();
        },
        [weak] {
            if (weak && weak->m_helpWindow)
                weak->m_helpWindow->close();
        },
        QStringLiteral("复制帮助图"));
    auto window = makeWindow(content, QStringLiteral("PDF 浏览器 · 帮助"), helpWindowContentSize);
    window->setObjectName(QStringLiteral("pdf-help-window"));
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // The host's handler runs before sizing, so whatever it adds is counted in sizeHint below.
    if (m_windowCreatedHandler)
        m_windowCreatedHandler(window.get());
    // The content keeps its fixed size: the window takes it plus whatever the
    // host put above it (a menu bar), instead of clipping the button bar.
    window->resize(window->sizeHint());
    window->setResizable(false);
    window->centreOnScreen();
    WindowFrameAutosave::attach(window.get(), m_defaults,
                                m_configuration.storageNamespace().helpWindowFrameName());
    m_helpWindow = std::move(window);
    m_helpWindow->present();
}

void FolvixPDFFeatureFacade::openDocument(const QUrl& location) {
    m_model->open(location);
}

void FolvixPDFFeatureFacade::closeDocument() {
    m_model->closeDocument();
}

void FolvixPDFFeatureFacade::closeAllWindows() {
    // Closing the main window goes through its will-close notification to mainWindowWillClose,
    // which closes the document and moves the window aside.
    if (m_helpWindow)
        m_helpWindow->close();
    if (m_mainWindow)
        m_mainWindow->close();
}

PlatformWindow* FolvixPDFFeatureFacade::mainWindow() const {
    return m_mainWindow.get();
}

PlatformWindow* FolvixPDFFeatureFacade::helpWindow() const {
    // Unlike mainWindow(), this stays non-null after the help window closes.
    return m_helpWindow.get();
}
