/*
 * Builds viewer models wired to the harness's shared engine, preference suite and recording
 * services, then drives them by opening files and running the event loop until the model stops
 * opening.
 */
#include "ViewerTestSupport.h"

#include "feature/viewer/BlueprintPDFView.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

ViewerHarness::ViewerHarness() : suite(env.openSuite(QStringLiteral("org.folvix.tests"))) {}

std::unique_ptr<PDFViewerModel> ViewerHarness::makeModel() {
    PDFViewerModel::Services services;
    services.engine = &engine;
    services.fileAccess = files;
    services.alert = alert;
    services.recentFiles = recentFiles;
    // The open panel always returns an empty URL, so no file dialog appears during tests.
    services.openPanel = [](QWidget*, const QString&) { return QUrl(); };
    services.isApplicationActive = applicationActive;
    services.readingPositions = readingPositions;
    return std::make_unique<PDFViewerModel>(suite, recentKey(), readingKey(), services);
}

bool ViewerHarness::waitUntilIdle(PDFViewerModel& model) {
    return QTest::qWaitFor([&] { return !model.isOpening(); }, 60000);
}

bool ViewerHarness::openAndWait(PDFViewerModel& model, const QString& path) {
    model.open(url(path));
    if (!waitUntilIdle(model))
        return false;
    // Success also needs the model's current file to equal the standardized requested URL, so an
    // open that failed or was replaced returns false.
    return model.fileURL() == FileAccess::standardized(url(path));
}

std::unique_ptr<QWidget> ViewerHarness::showView(PDFViewerModel& model, QSize size) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(model.pdfView());
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("test window was not exposed");
    return window;
}
