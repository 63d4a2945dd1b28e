/*
 * Runs the shell side of the viewer. The constructor fills every desktop service left empty with a
 * default, and newReader makes reader facades lazily; they share one preference store, one
 * reading-position ledger and one view cache. present() routes each location to a reader that
 * already shows it or is idle, and otherwise to a new window. installMenu gives each window its
 * own menu bar, whose actions reach the application only through a QPointer. Closed windows and
 * their facades are parked in a pending list and freed on a queued call; the destructor drains
 * that list before finishing writes.
 */
#include "app/PDFApplication.h"
#include "platform/LaunchTrace.h"

#include "app/ApplicationMenu.h"
#include "app/ApplicationUpdater.h"
#include "app/CompareCommand.h"
#include "app/MeasureMenu.h"
#include "app/PrintCommand.h"
#include "app/ReaderShortcutDispatcher.h"
#include "app/SearchStepItems.h"
#include "app/ViewCacheMenuItems.h"
#include "app/ViewMenu.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/viewer/PDFReadingPositions.h"
#include "feature/viewer/PDFViewCache.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/RecentFilesRegistry.h"
#include "platform/ViewCache.h"
#include "platform/WorkerThreads.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>

namespace {

// The desktop's wording for a file that may not be read.
const QString readNoPermissionMessage = QStringLiteral("未能打开文件，因为您没有查看它的权限。");

std::shared_ptr<PreferenceSuite> openPreferenceSuite(const QString& suiteName) {
    const QFileInfo file(PreferenceSuite::filePathForSuite(suiteName));
    // A missing file is left to PreferenceSuite::open. Only an existing entry that is not a
    // readable regular file makes the store unavailable, which newReader reports with the
    // permission message.
    if (file.exists() && (!file.isFile() || !file.isReadable()))
        return nullptr;
    return PreferenceSuite::open(suiteName);
}

QList<QUrl> runOpenPanel(QWidget* parent, const QString& startFolder) {
    // An empty folder lets Qt start where the panel was last used.
    const QStringList paths = QFileDialog::getOpenFileNames(parent, QStringLiteral("打开"), startFolder,
                                                            QStringLiteral("PDF 文档 (*.pdf *.PDF)"));
    // Paths become file URLs in the panel's order, the form present() takes.
    QList<QUrl> locations;
    for (const QString& path : paths)
        locations.append(QUrl::fromLocalFile(path));
    return locations;
}

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& message) {
    QMessageBox box(icon, QStringLiteral("PDF 浏览器"), message, QMessageBox::Ok, parent);
    box.exec();
}

QUrl standardized(const QUrl& location) {
    // Cleaning makes "/a/./b.pdf" and "/a/b.pdf" the same URL, so present() finds the reader
    // already showing it; other URLs pass unchanged.
    return location.isLocalFile() ? QUrl::fromLocalFile(QDir::cleanPath(location.toLocalFile())) : location;
}

} // namespace

PDFApplication::PDFApplication(const PdfEngine& engine, const QString& hostBundleIdentifier,
                               std::optional<QString> version, Services services, QObject* parent)
    : QObject(parent), m_engine(engine), m_namespace(hostBundleIdentifier, featureIdentifier.toString()),
      m_version(std::move(version)), m_services(std::move(services)),
      m_notifications(std::make_unique<NotificationCenter>()) {
    if (!m_services.openPreferences)
        m_services.openPreferences = openPreferenceSuite;
    if (!m_services.openPanel)
        m_services.openPanel = runOpenPanel;
    if (!m_services.presentError)
        m_services.presentError = [](QWidget* parent, const QString& message) {
            showMessage(parent, QMessageBox::Warning, message);
        };
    if (!m_services.presentInformation)
        m_services.presentInformation = [](QWidget* parent, const QString& message) {
            showMessage(parent, QMessageBox::Information, message);
        };
    if (!m_services.terminate)
        m_services.terminate = [] { QCoreApplication::quit(); };
    // Only the default registry gets the application's one-thread writer. With an injected
    // registry, m_recentFilesWriter stays null and finishWrites skips it.
    if (!m_services.recentFiles) {
        m_recentFilesWriter = WorkerThreads::start(1, nullptr);
        m_services.recentFiles = std::make_shared<XbelRecentFilesRegistry>(
            XbelRecentFilesRegistry::defaultFilePath(), XbelRecentFilesRegistry::kDefaultLockTimeoutMs,
            m_recentFilesWriter);
    }
}

PDFApplication::~PDFApplication() {
    // Windows go before the facades whose models their views observe.
    releasePending();
    // The settings window is deleted before m_settingsReader lets its facade go, since the
    // window's central view comes from that facade.
    delete m_settings.data();
    m_settingsReader.reset();
    m_readers.clear(); // each facade deletes its windows first
    m_readingPositions.reset();
    m_viewCache.reset(); // its writes wait on the chores thread: best effort, within the engine's bound
    finishWrites(std::chrono::steady_clock::now() + kQuitWriteBound);
}

void PDFApplication::releaseLater(PlatformWindow* window, std::shared_ptr<FolvixPDFFeatureFacade> facade) {
    m_pendingReleases.push_back({window, std::move(facade)});
    // Each call queues one drain. The first drain empties the list, and later ones find nothing to
    // free.
    QMetaObject::invokeMethod(this, &PDFApplication::releasePending, Qt::QueuedConnection);
}

void PDFApplication::releasePending() {
    // Moved out first, so a release added while these windows are deleted goes to the member list
    // rather than the one being walked.
    std::vector<PendingRelease> pending = std::move(m_pendingReleases);
    m_pendingReleases.clear();
    // A window already destroyed reads as null through its QPointer, and deleting null does
    // nothing.
    for (PendingRelease& release : pending)
        delete release.window.data();
    pending.clear(); // then the facades (and the windows they own)
}

bool PDFApplication::finishWrites(std::chrono::steady_clock::time_point deadline) {
    bool written = true;
    if (m_recentFilesWriter) {
        m_recentFilesWriter->stop(WorkerThreads::Pending::Run);
        written = m_recentFilesWriter->join(deadline);
    }
    // The store is asked to finish even when the recent-files join failed, because its call sits
    // to the left of &&.
    if (m_preferences)
        written = m_preferences->finishWrites(deadline) && written;
    return written;
}

void PDFApplication::applicationWillFinishLaunching() {
    // A repeat call returns here, so no second updater is created or started.
    if (m_updater)
        return;
    m_updater = new ApplicationUpdater(m_version.value_or(QString()), configuredUpdateFeed(), this);
    connect(m_updater, &ApplicationUpdater::checkFinished, this,
            [this](const ApplicationUpdater::Report& report) {
                m_services.presentInformation(activeWindow(), report.text());
            });
    m_updater->start();
}

std::shared_ptr<PreferenceSuite> PDFApplication::preferences() {
    if (!m_preferences)
        m_preferences = m_services.openPreferences(m_namespace.preferencesSuiteName());
    return m_preferences;
}

QUrl PDFApplication::configuredUpdateFeed() {
    const auto suite = preferences();
    if (!suite)
        return {};
    const auto bytes = suite->data(updateFeedKey.toString());
    if (!bytes)
        return {};
    // A JSON text; wrapped in an array so that a bare JSON string parses.
    const QJsonDocument document = QJsonDocument::fromJson("[" + *bytes + "]");
    if (!document.isArray() || document.array().size() != 1 || !document.array().at(0).isString())
        return {};
    return QUrl(document.array().at(0).toString(), QUrl::StrictMode);
}

void PDFApplication::setLaunchViewCacheLookup(std::shared_ptr<ViewCacheLaunchLookup> lookup) {
    // Before the first reader, the lookup waits in m_launchViewCacheLookup; newReader hands it
    // over when it creates the cache.
    if (m_viewCache)
        m_viewCache->adoptLaunchLookup(std::move(lookup));
    else
        m_launchViewCacheLookup = std::move(lookup);
}

void PDFApplication::applicationOpenUntitledFile() {
    present();
}

void PDFApplication::applicationShouldHandleReopen() {
    present();
}

void PDFApplication::open(const QList<OpenRequestItem>& requests) {
    for (const OpenRequestItem& request : requests) {
        if (request.kind == OpenRequestItem::Kind::File)
            present(QUrl::fromLocalFile(request.path));
        else if (request.kind == OpenRequestItem::Kind::Settings)
            showSettings();
        // Activate: nothing to open; the application comes to the front below.
    }
    // Runs once after all requests, so the window presented last ends up in front.
    bringToFront();
}

void PDFApplication::applicationWillTerminate() {
    for (const Reader& reader : m_readers)
        reader.second->closeDocument();
}

void PDFApplication::checkForUpdates() {
    if (m_updater)
        m_updater->checkForUpdates();
}

std::shared_ptr<FolvixPDFFeatureFacade> PDFApplication::newReader() {
    const QString suite = m_namespace.preferencesSuiteName();
    const auto defaults = preferences();
    // Without a readable preference store no reader can be configured, so the user sees the
    // permission message and no window is made.
    if (!defaults) {
        m_services.presentError(activeWindow(), readNoPermissionMessage);
        return nullptr;
    }
    const FolvixPDFFeatureConfiguration configuration(FolvixPDFReleaseChannel::stable, m_namespace,
                                                      FolvixPDFDefaultAssociationPolicy::disabled, m_version,
                                                      std::nullopt);
    const FolvixPDFPreferences preferences(suite, defaults);
    const FolvixPDFFeatureFacade* partner = m_settingsReader    ? m_settingsReader.get()
                                            : m_readers.empty() ? nullptr
                                                                : m_readers.front().second.get();
    if (!m_readingPositions)
        m_readingPositions =
            std::make_shared<PDFReadingPositions>(defaults, m_namespace.readingPositionsKey(), m_engine);
    if (!m_viewCache) {
        m_viewCache = std::make_shared<PDFViewCache>(defaults, m_namespace.cachedFirstViewKey(), m_engine,
                                                     ViewCache::defaultFolder());
        // The launch lookup is moved in once, leaving the member empty, so only the first cache
        // receives it.
        m_viewCache->adoptLaunchLookup(std::move(m_launchViewCacheLookup));
    }
    auto creation = FolvixPDFFeatureFacade::create(configuration, preferences, *m_notifications, m_engine,
                                                   partner, {m_readingPositions, m_services.recentFiles, m_viewCache});
    if (auto* error = std::get_if<FolvixPDFFeatureConfigurationError>(&creation)) {
        m_services.presentError(activeWindow(), error->errorDescription());
        return nullptr;
    }
    auto facade = std::get<std::shared_ptr<FolvixPDFFeatureFacade>>(std::move(creation));
    QPointer<PDFApplication> weak(this);
    facade->setOpenShortcutManagerHandler([weak] {
        if (weak)
            weak->showSettings();
    });
    // Its windows (the reader and its help window) carry the menu too, so the
    // menu's keys work in each of them.
    // The reader window's menu also carries the commands on its document
    // (print, 视图); the handler is owned by the facade, so the raw pointer
    // cannot outlive it.
    FolvixPDFFeatureFacade* reader = facade.get();
    // The handler runs for each window the facade creates. A window named "pdf-main-window" gets
    // the reader's document commands; any other, such as its help window, gets only the
    // application's commands.
    facade->setWindowCreatedHandler([weak, reader](PlatformWindow* window) {
        if (!weak || !window)
            return;
        const bool isReader = window->objectName() == QLatin1String("pdf-main-window");
        weak->installMenu(window, isReader ? reader : nullptr);
    });
    return facade;
}

void PDFApplication::present(const QUrl& requested) {
    const QUrl location = standardized(requested);
    // Readers are tried in list order and the first match wins. With an empty location, the first
    // reader is simply presented. If reader 1 shows a.pdf and reader 2 is idle, b.pdf opens in
    // reader 2. Only when every reader is busy with another document is a new window made.
    for (const Reader& reader : m_readers) {
        FolvixPDFFeatureFacade& facade = *reader.second;
        // A reader that is still opening the location counts as showing it:
        // documentURL is set only once the opening ends.
        const bool showsLocation = !location.isEmpty() && (facade.documentURL() == location ||
                                                           facade.openingDocumentURL() == location);
        if (location.isEmpty() || showsLocation || !facade.isOpeningOrDisplayingDocument()) {
            if (!location.isEmpty() && !showsLocation)
                facade.openDocument(location);
            if (reader.first) {
                reader.first->present();
                m_lastPresented = reader.first;
            }
            return;
        }
    }
    // The frontmost reader's window is passed to showWindow as the window to cascade from; it is
    // null when no reader is active or visible.
    const Reader* front = frontmostReader();
    const QPointer<PlatformWindow> cascadeFrom = front ? front->first : nullptr;
    auto facade = newReader();
    if (!facade)
        return;
    PlatformWindow* window = facade->showWindow(location, cascadeFrom.data());
    LaunchTrace::mark("window-shown");
    // If the facade's window-created handler already gave this window a menu, installMenu returns
    // at once, so the window never gets two bars.
    installMenu(window, facade.get());
    // The window's keys: the configured shortcuts and the fixed keys it advertises.
    new ReaderShortcutDispatcher(window, facade->model(), facade->shortcutStore());
    m_readers.emplace_back(window, std::move(facade));
    m_lastPresented = window;
}

void PDFApplication::openFile() {
    // The panel starts in the folder of the document in front, if any.
    QString startFolder;
    if (const Reader* front = frontmostReader()) {
        const QUrl shown = front->second->documentURL();
        // A document that is not a local file leaves the folder empty, so the panel opens where it
        // was last used.
        if (shown.isLocalFile())
            startFolder = QFileInfo(shown.toLocalFile()).absolutePath();
    }
    const QList<QUrl> chosen = m_services.openPanel(activeWindow(), startFolder);
    // Each chosen file goes through present() in order, so several files first fill idle readers
    // and then open new windows.
    for (const QUrl& location : chosen)
        present(location);
}

void PDFApplication::showSettings() {
    // An open settings window is only brought forward; a second one is never made.
    if (m_settings) {
        m_settings->present();
        m_lastPresented = m_settings;
        return;
    }
    // The settings view borrows the first reader's facade, or a new one when no reader exists; if
    // that fails, nothing is shown.
    std::shared_ptr<FolvixPDFFeatureFacade> reader =
        m_readers.empty() ? newReader() : m_readers.front().second;
    if (!reader)
        return;

    auto* window = new PlatformWindow;
    window->setObjectName(QStringLiteral("pdf-settings-window"));
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    window->setWindowTitle(QStringLiteral("PDF 阅读快捷键"));
    window->setCentralWidget(reader->makeShortcutSettingsView(false));
    installMenu(window);
    window->resize(settingsWindowContentSize);
    // The stand-alone view fixes its own size; the window takes it instead of
    // leaving an empty strip beside or below it.
    if (const QWidget* content = window->centralWidget(); content->minimumSize() == content->maximumSize())
        window->adjustSize();
    window->centreOnScreen();

    // Holding the facade keeps the settings view's source alive while the window is open. It also
    // makes this facade the partner of each later newReader.
    m_settingsReader = std::move(reader);
    m_settings = window;
    window->present();
    m_lastPresented = window;
}

void PDFApplication::installMenu(PlatformWindow* window, FolvixPDFFeatureFacade* reader) {
    // A window that already has a menu bar is left as it is, so calling this twice for one window
    // is harmless.
    if (!window || window->menuWidget())
        return;
    QPointer<PDFApplication> weak(this);
    ApplicationMenu::Actions actions;
    actions.checkForUpdates = [weak] {
        if (weak)
            weak->checkForUpdates();
    };
    actions.showSettings = [weak] {
        if (weak)
            weak->showSettings();
    };
    actions.terminate = [weak] {
        if (weak)
            weak->m_services.terminate();
    };
    actions.openFile = [weak] {
        if (weak)
            weak->openFile();
    };
    if (reader) {
        // The command lives with the window (the facade outlives its window).
        PDFViewerModel& model = reader->model();
        actions.attachPrint = [window, &model](QAction* item) {
            (new PrintCommand(model, window))->bind(item);
        };
        actions.attachCompare = [&model](QAction* item) { bindCompareCommand(model, item); };
    }
    QMenuBar* bar = ApplicationMenu::makeMenuBar(window, actions);
    // Every window, reader or not, gets the same menus; a window without a reader passes null to
    // each of them.
    ViewMenu::addTo(bar, reader ? &reader->model() : nullptr);
    MeasureMenu::addTo(bar, reader ? &reader->measuring() : nullptr);
    SearchStepItems::addTo(bar, reader ? &reader->model() : nullptr);
    ViewCacheMenuItems::addTo(bar, reader ? &reader->model() : nullptr, m_viewCache.get());
    window->setMenuBar(bar);
    connect(window, &PlatformWindow::willClose, this, &PDFApplication::windowWillClose, Qt::UniqueConnection);
}

void PDFApplication::windowWillClose(PlatformWindow* window) {
    if (!window)
        return;
    if (window == m_settings) {
        // Both stay alive until this close notification is over.
        window->disconnect(this);
        releaseLater(window, std::move(m_settingsReader));
        m_settings = nullptr;
    }
    for (auto it = m_readers.begin(); it != m_readers.end(); ++it) {
        if (it->first == window) {
            std::shared_ptr<FolvixPDFFeatureFacade> facade = std::move(it->second);
            m_readers.erase(it);
            facade->closeDocument();
            // No window is passed because the facade owns its window and deletes it when released.
            releaseLater(nullptr, std::move(facade));
            break;
        }
    }
}

const PDFApplication::Reader* PDFApplication::frontmostReader() const {
    const QWidget* active = QApplication::activeWindow();
    const Reader* lastPresented = nullptr;
    const Reader* lastVisible = nullptr;
    // The active window wins at once. Otherwise the last presented window counts only while
    // visible, and among visible windows the latest in the list is kept. With readers A and B both
    // visible and A last presented, A is returned; if A is hidden, B is returned.
    for (const Reader& reader : m_readers) {
        if (!reader.first)
            continue;
        if (active && reader.first == active)
            return &reader;
        if (reader.first == m_lastPresented && reader.first->isVisible())
            lastPresented = &reader;
        if (reader.first->isVisible())
            lastVisible = &reader;
    }
    return lastPresented ? lastPresented : lastVisible;
}

QWidget* PDFApplication::activeWindow() const {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // With no active window, the last presented one stands in. It may be null, and callers pass it
    // on as a dialog parent.
    return m_lastPresented.data();
}

void PDFApplication::bringToFront() {
    PlatformWindow* window = m_lastPresented;
    // When the last presented window is gone or hidden, the first visible reader window is used,
    // else the settings window if one exists.
    if (!window || !window->isVisible()) {
        window = m_settings;
        for (const Reader& reader : m_readers) {
            if (reader.first && reader.first->isVisible()) {
                window = reader.first;
                break;
            }
        }
    }
    if (window)
        window->present();
}
