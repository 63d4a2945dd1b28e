// What a user gets from a file whose structure the engine's own walks could
// not finish: the walks over the object graph are bounded, and what is left
// of the file is still shown (its pages, its layers listed flat, exclusive
// radio groups), quickly; what cannot be shown is refused before it costs
// memory.

#include "CorruptPdfs.h"
#include "RawPdfWriter.h"
#include "Sanitizers.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <future>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes(); // the sanitizer's runtime
#endif

namespace {

constexpr int kSlowdown = Sanitizers::kSlowdown;

QByteArray caseBytes(const QList<CorruptPdfs::Case>& family, const QString& name) {
    for (const CorruptPdfs::Case& c : family) {
        if (c.name == name)
            return c.bytes;
    }
    qFatal("no case %s", qPrintable(name));
}

// Bytes the allocator has handed out and not got back.
qint64 bytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

} // namespace

class TestPdfBoundedWalks : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads

private:
    QTemporaryDir m_dir;
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void sharedPageTreeStillShowsItsPages();
    void largeSharedPageTreeKeepsItsPagesFoundOneByOne();
    void sharedLayerOrderIsListedOnce();
    void layerOrderOverBudgetIsListedFlat();
    void radioGroupOfThousandsStaysQuickAndExclusive();
    void absurdObjectCountIsRefusedBeforeTheEngineReadsIt();
    void pageLimitIsToldBeforeAnyPageExists();
    void linkTargetsAreGivenBack();
};

// 30 levels of shared nodes after one real page: the page is shown and drawn
// at once, the shared nodes are never walked path by path.
void TestPdfBoundedWalks::sharedPageTreeStillShowsItsPages() {
    const QString path = write("dag.pdf", caseBytes(CorruptPdfs::sharedPageTrees(),
                                                    "page tree shares its nodes 30 levels deep"));
    QElapsedTimer clock;
    clock.start();
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.document->pageCount(), 1);
    QVERIFY(loaded.document->pageTableComplete());
    QCOMPARE(loaded.document->page(0)->boundsForBox(PdfDisplayBox::Crop).size(), QSizeF(200, 200));
    QVERIFY(!loaded.document->buildDisplayList(0).isNull());
    QVERIFY2(clock.elapsed() < 500 * kSlowdown, qPrintable(QString::number(clock.elapsed())));
}

// The same at 1,000 pages, opened the way the viewer opens a large file: the
// deferred table read ends at once (empty: the tree is broken), the pages
// keep the first page's size and each one still draws, found by its path.
void TestPdfBoundedWalks::largeSharedPageTreeKeepsItsPagesFoundOneByOne() {
    const QString path =
        write("dag-large.pdf", caseBytes(CorruptPdfs::sharedPageTrees(), "large page tree shares its nodes"));
    QElapsedTimer clock;
    clock.start();
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path, PdfPageTable::Deferred);
    QVERIFY(loaded.ok());
    PdfDocument& document = *loaded.document;
    QCOMPARE(document.pageCount(), 1000);
    QVERIFY(document.readPageTable().empty());
    QVERIFY(!document.pageTableComplete());
    for (int page : {0, 500, 999})
        QVERIFY(!document.buildDisplayList(page).isNull());
    QVERIFY2(clock.elapsed() < 1000 * kSlowdown, qPrintable(QString::number(clock.elapsed())));
}

// 12 levels of arrays listing the next one ten times (10^12 paths): every
// group is listed where it first appears, the layer once, and it toggles.
void TestPdfBoundedWalks::sharedLayerOrderIsListedOnce() {
    const QString path = write("order.pdf", caseBytes(CorruptPdfs::sharedLayerOrders(),
                                                      "layer order shares its arrays 12 levels of 10"));
    QElapsedTimer clock;
    clock.start();
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(loaded.ok());
    PdfDocument& document = *loaded.document;
    const PdfLayerList layers = document.layers();
    QVERIFY(layers.hasOptionalContent);
    QVERIFY(!layers.orderIgnored);
    // Each group's label once (12), then the ten places the deepest array
    // names the layer, as the file lists them.
    QCOMPARE(layers.entries.size(), 22);
    int labels = 0;
    int toggleable = -1;
    for (int i = 0; i < layers.entries.size(); ++i) {
        if (layers.entries[i].kind == PdfLayer::Kind::Label)
            ++labels;
        else if (toggleable < 0)
            toggleable = i;
    }
    QCOMPARE(labels, 12);
    QCOMPARE(layers.entries[toggleable].text, QStringLiteral("L0"));
    QVERIFY(layers.entries[toggleable].selected);
    QVERIFY(document.setLayerSelected(toggleable, false));
    QVERIFY(!document.layers().selection().contains(true)); // one layer: every place of it is off
    QVERIFY(!document.buildDisplayList(0).isNull());
    QVERIFY2(clock.elapsed() < 500 * kSlowdown, qPrintable(QString::number(clock.elapsed())));
}

// An order of 20,000 items in a file of a few objects is over the walk's
// budget: ignored, the three layers listed flat as the file names them.
void TestPdfBoundedWalks::layerOrderOverBudgetIsListedFlat() {
    const QString path =
        write("long-order.pdf", caseBytes(CorruptPdfs::sharedLayerOrders(), "layer order of 20,000 items"));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(loaded.ok());
    const PdfLayerList layers = loaded.document->layers();
    QVERIFY(layers.orderIgnored);
    QCOMPARE(layers.entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(layers.entries[i].text, QStringLiteral("L%1").arg(i));
        QCOMPARE(layers.entries[i].kind, PdfLayer::Kind::Checkbox);
        QVERIFY(layers.entries[i].selected);
    }
}

// 5,000 layers in one radio group, all of them off by the file's /OFF: the
// open and each choice take a moment, not seconds, and the group stays
// exclusive (choosing one hides the one chosen before).
void TestPdfBoundedWalks::radioGroupOfThousandsStaysQuickAndExclusive() {
    const QString path =
        write("radio.pdf", caseBytes(CorruptPdfs::largeRadioGroups(), "radio group of 5,000 layers"));
    QElapsedTimer clock;
    clock.start();
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(loaded.ok());
    PdfDocument& document = *loaded.document;
    const qint64 openMs = clock.elapsed();
    const PdfLayerList layers = document.layers();
    QCOMPARE(layers.entries.size(), PdfLayerList::kMaximumEntries);
    QVERIFY(layers.truncated);
    QCOMPARE(layers.entries[10].kind, PdfLayer::Kind::Radio);
    QVERIFY(!layers.selection().contains(true)); // the file's /OFF holds for every layer

    clock.restart();
    QVERIFY(document.setLayerSelected(10, true));
    QVERIFY(document.setLayerSelected(20, true));
    const qint64 toggleMs = clock.elapsed() / 2;
    const QList<bool> selection = document.layers().selection();
    QCOMPARE(selection.count(true), 1);
    QVERIFY(selection[20]);
    qInfo("5,000 layers in one radio group: opened in %lld ms, a choice in %lld ms", openMs, toggleMs);
    QVERIFY2(openMs < 1000 * kSlowdown, qPrintable(QString::number(openMs)));
    QVERIFY2(toggleMs < 300 * kSlowdown, qPrintable(QString::number(toggleMs)));
}

// 57 KB numbering 8,388,607 objects and claiming 8,000,000 pages: refused
// before the engine builds a table for them.
void TestPdfBoundedWalks::absurdObjectCountIsRefusedBeforeTheEngineReadsIt() {
    const QString path = write("objects.pdf", caseBytes(CorruptPdfs::claimedObjectCounts(),
                                                        "cross-reference stream numbers 8,388,607 objects"));
    QVERIFY(QFileInfo(path).size() < 100 * 1024);
    const qint64 before = bytesInUse();
    QElapsedTimer clock;
    clock.start();
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path, PdfPageTable::Deferred, 20000);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error, PdfLoadError::Unreadable);
    QVERIFY2(clock.elapsed() < 200 * kSlowdown, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(bytesInUse() - before < 16 * 1024 * 1024,
             qPrintable(QString::number((bytesInUse() - before) / 1048576.0)));
}

// 30,000 pages claimed with as many objects (so the claim passes the object
// count): the caller's limit is told from the tree's count, before the
// engine's page table or any page is set up.
void TestPdfBoundedWalks::pageLimitIsToldBeforeAnyPageExists() {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    const int page = pdf.addObject("<< /Type /Page /Parent " + QByteArray::number(root) +
                                   " 0 R /MediaBox [0 0 200 200] >>");
    for (int i = 0; i < 30000; ++i)
        pdf.addObject("null");
    pdf.setObject(root, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 30000 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(root) + " 0 R >>");
    QVERIFY(pdf.save(m_dir.filePath("claims.pdf"), catalog));

    for (PdfPageTable table : {PdfPageTable::Deferred, PdfPageTable::Complete}) {
        QElapsedTimer clock;
        clock.start();
        const PdfLoadResult loaded = PdfDocument::load(m_engine, m_dir.filePath("claims.pdf"), table, 20000);
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.error, PdfLoadError::TooManyPages);
        QVERIFY2(clock.elapsed() < 200 * kSlowdown, qPrintable(QString::number(clock.elapsed())));
    }
    // Without a limit the same file opens (its missing pages fail one by one).
    QVERIFY(PdfDocument::load(m_engine, m_dir.filePath("claims.pdf"), PdfPageTable::Deferred).ok());
}

// A page of 50 links to points of 50 other pages, read with the page map
// loaded: closing the document gives every page object back (the engine's
// link resolution kept one reference per link, 50 page dictionaries per close).
void TestPdfBoundedWalks::linkTargetsAreGivenBack() {
    const QString path =
        write("links.pdf", caseBytes(CorruptPdfs::internalLinks(), "page with 50 links to points of 50 other pages"));
    const auto openReadAndClose = [&] {
        {
            const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
            QVERIFY(loaded.ok());
            const QList<PdfLink> links = loaded.document->links(0);
            QCOMPARE(links.size(), 50);
            for (int i = 0; i < 50; ++i) {
                QCOMPARE(links[i].kind, PdfLink::Kind::Page);
                QCOMPARE(links[i].targetPage, i + 1);
                QVERIFY(links[i].targetPoint.has_value());
            }
        }
        std::promise<void> freed; // documents are freed on the chores thread
        QVERIFY(m_engine.chores().submit([&freed] { freed.set_value(); }));
        freed.get_future().wait();
    };
    openReadAndClose();
    openReadAndClose();
    const qint64 before = bytesInUse();
    for (int i = 0; i < 100; ++i)
        openReadAndClose();
    const qint64 grown = bytesInUse() - before;
    qInfo("100 opens reading 50 links to 50 pages kept %.1f KiB", grown / 1024.0);
    // 100 closes kept 50 page dictionaries each: several MiB.
    QVERIFY2(grown < 512 * 1024, qPrintable(QStringLiteral("100 closes kept %1 KiB").arg(grown / 1024.0)));
}

QTEST_MAIN(TestPdfBoundedWalks)
#include "tst_pdf_bounded_walks.moc"
