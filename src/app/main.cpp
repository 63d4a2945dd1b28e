#include "app/CommandLine.h"
#include "app/OpenRequest.h"
#include "app/PDFApplication.h"
#include "app/QtTranslations.h"
#include "app/SingleInstance.h"
#include "platform/FontConfigWarmUp.h"
#include "platform/LaunchTrace.h"
#include "platform/ViewCache.h"
#include "platform/ViewCacheLaunchLookup.h"
#include "platform/pdf/PdfEngine.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <cstdlib>
#include <cstdio>

#ifndef FOLVIX_HOST_BUNDLE_ID
#define FOLVIX_HOST_BUNDLE_ID "org.folvix.hotkey"
#endif
#ifndef FOLVIX_VERSION
#define FOLVIX_VERSION ""
#endif
#ifndef FOLVIX_APP_ID
#define FOLVIX_APP_ID "org.folvix.FolvixPDF"
#endif

// Entry point: a later launch hands its files and links to the running viewer
// and exits; the first one becomes the viewer.
int main(int argc, char* argv[]) {
    // --version and --help answer before anything needs a display or a
    // running instance.
    QStringList rawWords;
    for (int i = 1; i < argc; ++i)
        rawWords.append(QString::fromLocal8Bit(argv[i]));
    switch (CommandLine::decide(rawWords)) {
    case CommandLine::Action::PrintVersion:
        std::fputs(CommandLine::versionText(QStringLiteral(FOLVIX_VERSION)).toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::PrintHelp:
        std::fputs(CommandLine::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Run:
        break;
    }

    LaunchTrace::mark("main");
    // The cached first view of the file the launch opens is looked up beside
    // the toolkit's start, so the window's first paint can show it.
    std::shared_ptr<ViewCacheLaunchLookup> viewCacheLookup;
    if (const QList<OpenRequestItem> launch =
            OpenRequest::parseLaunch(CommandLine::documentWords(rawWords), QDir::currentPath());
        !launch.isEmpty() && launch.front().kind == OpenRequestItem::Kind::File)
        viewCacheLookup = ViewCacheLaunchLookup::start(launch.front().path, ViewCache::defaultFolder());
    // Beside the toolkit's own start, which does not need fonts yet.
    const FontConfigWarmUp fontConfigWarmUp;
    Q_INIT_RESOURCE(app);
    QApplication application(argc, argv);
    LaunchTrace::mark("application");
    // The application name is the X11 window class, which the desktop entry's
    // StartupWMClass names; Wayland's app id is the desktop file name. Both
    // are the application id, the name of the desktop entry.
    QApplication::setApplicationName(QStringLiteral(FOLVIX_APP_ID));
    QApplication::setApplicationVersion(QStringLiteral(FOLVIX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(FOLVIX_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/folvix-pdf/app/folvix-pdf.svg")));
    QtTranslations::install(application);
    LaunchTrace::mark("translations");

    QStringList words = QApplication::arguments();
    words.removeFirst();
    words = CommandLine::documentWords(words);
    const QList<OpenRequestItem> requests = OpenRequest::parseLaunch(words, QDir::currentPath());

    // The engine and its workers: before the first window, shut down after the last.
    PdfEngine engine;
    LaunchTrace::mark("engine");
    int status = 0;
    {
        const QString bundleIdentifier = QStringLiteral(FOLVIX_HOST_BUNDLE_ID);
        const QString version = QStringLiteral(FOLVIX_VERSION);
        PDFApplication delegate(engine, bundleIdentifier,
                                version.isEmpty() ? std::nullopt : std::optional(version));
        LaunchTrace::mark("delegate");

        SingleInstance instance(
            SingleInstance::defaultServerName(delegate.storageNamespace().preferencesSuiteName()));
        if (instance.start(requests) == SingleInstance::Role::Forwarded) {
            if (viewCacheLookup)
                viewCacheLookup->abandon();
            return 0;
        }
        LaunchTrace::mark("single-instance");
        delegate.setLaunchViewCacheLookup(std::move(viewCacheLookup));
        QObject::connect(&instance, &SingleInstance::requestReceived, &delegate,
                         [&delegate](const QList<OpenRequestItem>& forwarded) {
                             if (forwarded.isEmpty())
                                 delegate.applicationShouldHandleReopen();
                             else
                                 delegate.open(forwarded);
                         });
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                         [&delegate] { delegate.applicationWillTerminate(); });

        delegate.applicationWillFinishLaunching();
        if (words.isEmpty())
            delegate.applicationOpenUntitledFile();
        else
            delegate.open(requests);
        // Launched only with links that are not acted on: still show a window,
        // since this desktop has no other place to reach the application from.
        if (delegate.readers().empty() && !delegate.settingsWindow())
            delegate.applicationOpenUntitledFile();

        LaunchTrace::mark("event-loop");
        status = application.exec();
    } // every window and facade goes here (views hand their renders to the engine), then the
      // writes that must land (preferences, the recent-files list) within their own bound

    // Stop, cancel, drop, join (at most a second), free. A render stuck in an
    // image decode past that is left running: the process ends without
    // freeing what it holds (exit handlers could pull memory from under it).
    if (!engine.shutdown(PdfEngine::kQuitJoinBound))
        std::_Exit(status);
    return status;
}
