#include "app/OpenRequest.h"
#include "app/PDFApplication.h"
#include "app/QtTranslations.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#ifndef FOLVIX_HOST_BUNDLE_ID
#define FOLVIX_HOST_BUNDLE_ID "org.folvix.hotkey"
#endif
#ifndef FOLVIX_VERSION
#define FOLVIX_VERSION ""
#endif

// Entry point: a later launch hands its files and links to the running viewer
// and exits; the first one becomes the viewer.
int main(int argc, char* argv[]) {
    Q_INIT_RESOURCE(app);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("folvix-pdf"));
    QApplication::setApplicationVersion(QStringLiteral(FOLVIX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("folvix-pdf"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/folvix-pdf/app/folvix-pdf.svg")));
    QtTranslations::install(application);

    QStringList words = QApplication::arguments();
    words.removeFirst();
    const QList<OpenRequestItem> requests = OpenRequest::parseLaunch(words, QDir::currentPath());

    const QString bundleIdentifier = QStringLiteral(FOLVIX_HOST_BUNDLE_ID);
    const QString version = QStringLiteral(FOLVIX_VERSION);
    PDFApplication delegate(bundleIdentifier, version.isEmpty() ? std::nullopt : std::optional(version));

    SingleInstance instance(
        SingleInstance::defaultServerName(delegate.storageNamespace().preferencesSuiteName()));
    if (instance.start(requests) == SingleInstance::Role::Forwarded)
        return 0;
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

    return application.exec();
}
