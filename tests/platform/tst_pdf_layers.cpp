/*
 * Tests the document's optional content (layers) against a fixture drawing: each test reads the
 * layer list, changes the selection and checks that the drawn pixels, the extracted text and the
 * content revision follow. `darkest` shows whether something was drawn in an area by rendering
 * page 0 and taking its darkest grey: below 40 means drawn, above 240 means blank. `layered()`
 * writes the fixture file once and loads it again on each call, so a test can hold two documents
 * of the same file.
 */
#include "DrawingFixtures.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGeometry.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace DrawingFixtures;

namespace {

// The darkest grey of `rect` (page space) on the page drawn at scale 1.
int darkest(const PdfDocument& document, const QRectF& rect) {
    // The display list is recorded from the document's current layer selection, so a call made
    // after a toggle shows the new state.
    const PdfDisplayList list = document.buildDisplayList(0);
    // At scale 1 the caller's page-space rect is used directly as pixel coordinates below.
    const QImage image = renderPage(list, PdfDisplayBox::Crop, 1.0, 0);
    // -1 stands for a failed render.
    if (image.isNull())
        return -1;
    // Starts at white, so an area that trims away to nothing gives 255.
    int dark = 255;
    // Trims 4 pixels from each side and clips to the image: QRectF(0, 0, 100, 50) becomes x 4..95
    // and y 4..45 (QRect's right and bottom are inclusive).
    const QRect area = rect.toAlignedRect().adjusted(4, 4, -4, -4).intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark = std::min(dark, qGray(image.pixel(x, y)));
    return dark;
}

} // namespace

class TstPdfLayers : public QObject {
    Q_OBJECT

private slots:
    // Stops the whole run at once if the temporary directory could not be made, since every
    // fixture is written there.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void listOfTheDefaultConfiguration();
    void toggleChangesPixelsAndText();
    void lockedAndLabelsDoNotChange();
    void radioGroupShowsOneAtATime();
    void resetAndApplySelection();
    void noOrderListsFlat();
    void noOptionalContent();
    void hostileLayerDescriptions_data();
    void hostileLayerDescriptions();

private:
    // Declared before m_dir, so it is destroyed after it, following every document the tests hold.
    PdfEngine m_engine; // outlives every document a test loads
    // Writes the fixture only when the file is missing and returns null if writing fails;
    // otherwise each call loads a separate document.
    std::shared_ptr<PdfDocument> layered() {
        const QString path = m_dir.filePath("layered.pdf");
        if (!QFile::exists(path) && !writeLayeredDrawing(path))
            return nullptr;
        return PdfDocument::load(m_engine, path).document;
    }
    QTemporaryDir m_dir;
};

void TstPdfLayers::listOfTheDefaultConfiguration() {
    const auto document = layered();
    QVERIFY(document);
    const PdfLayerList list = document->layers();
    QVERIFY(list.hasOptionalContent);
    QVERIFY(!list.truncated);
    QCOMPARE(list.entries.size(), 5);
    using K = PdfLayer::Kind;
    // Fields in order: text, depth, kind, selected, locked. Only "Walls" is locked, the label is
    // neither selected nor locked, and the radio pair sits one level deeper than the others.
    const QList<PdfLayer> expected = {
        {QStringLiteral("Walls"), 0, K::Checkbox, true, true},
        {QStringLiteral("标注"), 0, K::Checkbox, true, false},
        {QStringLiteral("Options"), 0, K::Label, false, false},
        {QStringLiteral("Plan A"), 1, K::Radio, true, false},
        {QStringLiteral("Plan B"), 1, K::Radio, false, false},
    };
    for (int i = 0; i < expected.size(); ++i) {
        const PdfLayer& e = list.entries[i];
        QVERIFY2(e == expected[i], qPrintable(QStringLiteral("%1: %2 depth %3 kind %4 selected %5 locked %6")
                                                  .arg(i)
                                                  .arg(e.text)
                                                  .arg(e.depth)
                                                  .arg(int(e.kind))
                                                  .arg(e.selected)
                                                  .arg(e.locked)));
    }
}

void TstPdfLayers::toggleChangesPixelsAndText() {
    const auto document = layered();
    QVERIFY(document);
    QVERIFY(darkest(*document, notesRect()) < 40);
    QVERIFY(document->page(0)->text().contains(QLatin1String("NOTEWORD")));
    const quint64 before = document->contentRevision();

    // A list recorded ahead of time for the first view is of the old state:
    // the toggle must drop it, or the next recording would draw hidden notes.
    document->prefetchDisplayList(0);
    // Entry 1 is the notes layer. The call returns true because the selection changed, and that
    // change is what bumps the content revision.
    QVERIFY(document->setLayerSelected(1, false));
    QVERIFY(document->contentRevision() > before);
    QVERIFY(!document->layers().entries[1].selected);
    // A new recording draws the new state; the other layers stay.
    QVERIFY(darkest(*document, notesRect()) > 240);
    QVERIFY(darkest(*document, wallsRect()) < 40);
    QVERIFY(!document->page(0)->text().contains(QLatin1String("NOTEWORD")));

    QVERIFY(document->setLayerSelected(1, true));
    QVERIFY(darkest(*document, notesRect()) < 40);
    QVERIFY(document->page(0)->text().contains(QLatin1String("NOTEWORD")));
}

void TstPdfLayers::lockedAndLabelsDoNotChange() {
    const auto document = layered();
    QVERIFY(document);
    const quint64 before = document->contentRevision();
    // Each refusal must leave the revision unchanged: a locked entry, a label, indexes out of
    // range at both ends, and a layer that is already shown.
    QVERIFY(!document->setLayerSelected(0, false)); // locked
    QVERIFY(!document->setLayerSelected(2, true));  // a label
    QVERIFY(!document->setLayerSelected(99, true));
    QVERIFY(!document->setLayerSelected(-1, true));
    QVERIFY(!document->setLayerSelected(1, true)); // already shown
    QCOMPARE(document->contentRevision(), before);
    QVERIFY(darkest(*document, wallsRect()) < 40);
}

void TstPdfLayers::radioGroupShowsOneAtATime() {
    const auto document = layered();
    QVERIFY(document);
    QVERIFY(darkest(*document, planBRect()) > 240);
    // Entries 3 and 4 form one radio group, so selecting Plan B also clears Plan A.
    QVERIFY(document->setLayerSelected(4, true));
    const PdfLayerList list = document->layers();
    QVERIFY(list.entries[4].selected);
    QVERIFY(!list.entries[3].selected);
    QVERIFY(darkest(*document, planBRect()) < 40);
    QVERIFY(darkest(*document, planARect()) > 240);
    QVERIFY(document->page(0)->text().contains(QLatin1String("PLANBWORD")));
}

void TstPdfLayers::resetAndApplySelection() {
    const auto document = layered();
    QVERIFY(document);
    // One bool per entry, in the order of `layers().entries`.
    const QList<bool> defaults = document->layers().selection();
    QVERIFY(document->setLayerSelected(1, false));
    QVERIFY(document->setLayerSelected(4, true));
    const QList<bool> changed = document->layers().selection();

    // Another copy of the file made to show what this one shows (a search's copy).
    const auto copy = layered();
    QVERIFY(copy);
    // The selection is matched by index, which holds only because both documents were loaded from
    // the same file.
    copy->applyLayerSelection(changed);
    QCOMPARE(copy->layers().selection(), changed);
    QVERIFY(!copy->page(0)->text().contains(QLatin1String("NOTEWORD")));
    QVERIFY(copy->page(0)->text().contains(QLatin1String("PLANBWORD")));

    // Returns true because two entries differ from their defaults; the second call below finds
    // nothing to change and returns false.
    QVERIFY(document->resetLayers());
    QCOMPARE(document->layers().selection(), defaults);
    QVERIFY(darkest(*document, notesRect()) < 40);
    QVERIFY(!document->resetLayers()); // nothing left to change
}

void TstPdfLayers::noOrderListsFlat() {
    const QString path = m_dir.filePath("flat.pdf");
    // With no /Order the layers are listed flat, as checkboxes at depth 0. The checks below rely
    // on this fixture drawing Blue inside notesRect and Red inside wallsRect.
    QVERIFY(writeLayersWithoutOrder(path));
    const auto document = PdfDocument::load(m_engine, path).document;
    QVERIFY(document);
    const PdfLayerList list = document->layers();
    QVERIFY(list.hasOptionalContent);
    QCOMPARE(list.entries.size(), 2);
    QCOMPARE(list.entries[0].text, QStringLiteral("Red"));
    QCOMPARE(list.entries[1].text, QStringLiteral("Blue"));
    for (const PdfLayer& layer : list.entries) {
        QCOMPARE(layer.kind, PdfLayer::Kind::Checkbox);
        QCOMPARE(layer.depth, 0);
        QVERIFY(layer.selected);
    }
    QVERIFY(document->setLayerSelected(1, false));
    QVERIFY(darkest(*document, notesRect()) > 240);
    QVERIFY(darkest(*document, wallsRect()) < 40);
}

void TstPdfLayers::noOptionalContent() {
    const QString path = m_dir.filePath("plain.pdf");
    QVERIFY(writeHairline(path));
    const auto document = PdfDocument::load(m_engine, path).document;
    QVERIFY(document);
    // With no optional content the list is empty, and both changing calls refuse even index 0.
    QVERIFY(!document->layers().hasOptionalContent);
    QVERIFY(document->layers().entries.isEmpty());
    QVERIFY(!document->setLayerSelected(0, false));
    QVERIFY(!document->resetLayers());
}

void TstPdfLayers::hostileLayerDescriptions_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("minimumEntries");
    // The minimum checks that the cycle still lists an entry and that a truncated list keeps most
    // of the 3,000 layers; every case is capped at `kMaximumEntries`.
    QTest::newRow("order containing itself") << "cycle" << 1;
    QTest::newRow("3,000 layers, a third unnamed") << "many" << 2000;
}

void TstPdfLayers::hostileLayerDescriptions() {
    QFETCH(QString, kind);
    QFETCH(int, minimumEntries);
    const QString path = m_dir.filePath(kind + ".pdf");
    QVERIFY(kind == QLatin1String("cycle") ? writeLayerOrderCycle(path) : writeManyLayers(path, 3000));
    QElapsedTimer timer;
    timer.start();
    const auto document = PdfDocument::load(m_engine, path).document;
    QVERIFY(document);
    const PdfLayerList list = document->layers();
    QVERIFY(list.hasOptionalContent);
    QVERIFY(list.entries.size() >= minimumEntries);
    QVERIFY(list.entries.size() <= PdfLayerList::kMaximumEntries);
    if (kind == QLatin1String("many")) {
        QVERIFY(list.truncated);
        // Entry 2 is one of the unnamed layers. Its text stays empty, while named layers keep
        // their own names.
        QVERIFY(list.entries[2].text.isEmpty()); // no name given: none made up here
        QCOMPARE(list.entries[0].text, QStringLiteral("Layer 0"));
    }
    // Toggling works and the page still draws.
    int toggleable = 0;
    // Finds the first entry that can be toggled; if none exists the toggle is skipped, but the
    // page must still draw.
    while (toggleable < list.entries.size() && !list.entries[toggleable].isToggleable())
        ++toggleable;
    if (toggleable < list.entries.size())
        document->setLayerSelected(toggleable, !list.entries[toggleable].selected);
    QVERIFY(!document->buildDisplayList(0).isNull());
    document->resetLayers();
    // The timer spans loading, listing, toggling, drawing and reset, so any step that runs away on
    // a cycle or on thousands of layers fails here.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

// Runs with a core application and no GUI one.
QTEST_GUILESS_MAIN(TstPdfLayers)
#include "tst_pdf_layers.moc"
