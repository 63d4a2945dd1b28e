// The outline (目录) of a large set: reading it on the engine, showing it when
// its tab is chosen, and filtering it, through the real document area.

#include "EventLoop.h"
#include "Measurements.h"
#include "NavigationFixtures.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/ui/PDFOutlinePane.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/view/DocumentNavigation.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>
#include <algorithm>

namespace bench {

void measureOutline(const BenchFiles& files, Report& report, QTextStream& log) {
    log << "outline: 10,000 entries\n";
    log.flush();
    // The 10,000-entry fixture sits beside the text file and is written only when it is missing.
    const QString path = QFileInfo(files.textPages).dir().filePath(QStringLiteral("outline-10000.pdf"));
    if (!QFileInfo::exists(path) &&
        !NavigationFixtures::writeHostileOutline(path, NavigationFixtures::HostileOutline::Huge, 10000)) {
        report.note(QStringLiteral("outline: the file could not be written"));
        return;
    }
    PdfEngine engine; // first: shut down after the view and the document
    const PdfLoadResult loaded = PdfDocument::load(engine, path);
    if (!loaded.ok()) {
        report.note(QStringLiteral("outline: the file did not load"));
        return;
    }
    PdfOutline outline;
    // Reads the outline here, directly and synchronously, to time the engine's own reading.
    const double read = timeMs([&] { outline = loaded.document->outline(); });
    report.add({QStringLiteral("outline of 10,000 entries: read on the worker (engine)"), read,
                QStringLiteral("ms")});

    // The area first: the view it hosts goes before it.
    PDFDocumentArea area([] {});
    // Created after the area, so the view is destroyed first.
    auto view = BlueprintPDFView::makeConfigured();
    area.resize(kViewportWidth, kViewportHeight);
    area.show();
    area.refresh(true, view.get(), false);
    QElapsedTimer clock;
    clock.start();
    // Drops the turns from showing the area, so `longest` covers only reading the outline.
    BenchApplication::takeLongestEvent();
    // Giving the view the document starts its navigation reading, which the wait below follows.
    view->setDocument(loaded.document);
    double longest = 0;
    // Reading counts as failed after 30 s, and then no other figure is reported.
    if (waitUntil(clock, [&] { return view->navigation()->isRead(); }, 30000, &longest) < 0) {
        report.note(QStringLiteral("outline: never read"));
        return;
    }
    QTreeView* tree = area.outline()->tree();
    QElapsedTimer shown;
    shown.start();
    double showLongest = 0;
    // Choosing the tab starts the timing for when the outline is shown.
    area.sidebar()->setCurrentIndex(PDFDocumentArea::kOutlineTab);
    // Shown once the tree is visible and its first row has a valid on-screen rectangle, which
    // means the rows were laid out.
    const double toShown = waitUntil(
        shown, [&] { return tree->isVisible() && tree->visualRect(tree->model()->index(0, 0)).isValid(); }, 10000,
        &showLongest);
    report.add({QStringLiteral("outline of 10,000 entries: shown after choosing the tab"), toShown,
                QStringLiteral("ms"), 0, 200, true});
    // Typing the filter text is timed as one turn together with the events it posts.
    const double filter = timedTurn([&] { area.outline()->filterField()->setText(QStringLiteral("99")); });
    log << "outline: longest turns: read " << longest << " ms, show " << showLongest << " ms, filter " << filter
        << " ms\n";
    // The worst of the three phases is held to the 16 ms budget.
    report.add({QStringLiteral("outline of 10,000 entries: longest main-thread turn (read, show, filter)"),
                std::max({longest, showLongest, filter}), QStringLiteral("ms"), 0, 16, true});
}

} // namespace bench
