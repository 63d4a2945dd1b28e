#pragma once

#include "TestEnvironment.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/FileAccess.h"
#include "platform/RecentFilesRegistry.h"
#include "platform/SystemAlert.h"
#include "platform/pdf/PdfEngine.h"

#include <QList>
#include <QUrl>
#include <memory>

class QWidget;

// Counts beeps instead of sounding them.
class CountingSystemAlert : public SystemAlert {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

// Remembers what would go to the desktop's recent-files list.
class RecordingRecentFiles : public RecentFilesRegistry {
public:
    bool noteRecentDocument(const QUrl& location) override {
        noted.append(location);
        return true;
    }
    QList<QUrl> noted;
};

// Everything a viewer-model test needs: a private temporary folder that holds
// the preference suite and the fixture PDFs, counting seams, and helpers to
// build models that share one store (as two windows of one host do).
class ViewerHarness {
public:
    ViewerHarness();

    static QString recentKey() { return QStringLiteral("feature.test.recent-documents-v1"); }
    static QString readingKey() { return QStringLiteral("feature.test.reading-positions-v1"); }

    std::unique_ptr<PDFViewerModel> makeModel();
    // Path for a fixture file inside the temporary folder.
    QString file(const QString& name) const { return env.filePath(name); }
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

    // Opens `path` and waits (event loop running) until the request finished.
    // True when the document is now shown.
    static bool openAndWait(PDFViewerModel& model, const QString& path);
    // Waits until no request of `model` is in progress.
    static bool waitUntilIdle(PDFViewerModel& model);

    // Puts the model's drawing view in a shown top-level window of `size` and
    // returns that window (owned by the caller).
    static std::unique_ptr<QWidget> showView(PDFViewerModel& model, QSize size = QSize(800, 600));

    // First: shut down (in its destructor) after every model made here is gone.
    PdfEngine engine;
    TestEnvironment env;
    std::shared_ptr<PreferenceSuite> suite;
    std::shared_ptr<FileAccess> files = std::make_shared<FileAccess>();
    std::shared_ptr<CountingSystemAlert> alert = std::make_shared<CountingSystemAlert>();
    std::shared_ptr<RecordingRecentFiles> recentFiles = std::make_shared<RecordingRecentFiles>();
    // Left empty: the application's real state decides.
    std::function<bool()> applicationActive;
    // Left empty: each model keeps a book of its own; set it to share one
    // between the models made here, as an application does.
    std::shared_ptr<PDFReadingPositions> readingPositions;
};
