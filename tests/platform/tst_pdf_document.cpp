#include "PdfFixtures.h"
#include "RawPdfWriter.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfGeometry.h"

#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <future>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes(); // the sanitizer's runtime
#endif

using namespace PdfFixtures;

namespace {
qint64 threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

class TestPdfDocument : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void pageCountAndSizes();
    void badFilesAreUnreadable_data();
    void badFilesAreUnreadable();
    void zeroPageFileLoadsWithoutPages();
    void lockedVersusOpenEncryption();
    void rotationStartsFromFileAndNormalises();
    void twentyThousandPagesLoadFast();
    void deferredPageTableStartsFromTheFirstPage();
    void deferredTableOfATreeThatClaimsMorePages();
    void flatTreeGuessIsCheckedByTheTable_data();
    void flatTreeGuessIsCheckedByTheTable();
    void closedDocumentsGiveTheirPagesBack();
    void paddedFileKeepsItsPages();
    void textHasUtf16Indices();
    void supplementaryCharactersTakeTwoUnits();
    void searchWithinRange();
    void selectionGeometryMatchesText_data();
    void selectionGeometryMatchesText();
};

void TestPdfDocument::pageCountAndSizes() {
    QList<PageSpec> pages{{kLetter, {}}, {kA4, {}}, {kA0Landscape, {}}};
    QVERIFY(writeDocument(path("sizes.pdf"), pages));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("sizes.pdf"));
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.error, PdfLoadError::None);
    const auto& doc = *loaded.document;
    QCOMPARE(doc.pageCount(), 3);
    QCOMPARE(doc.filePath(), path("sizes.pdf"));
    for (int i = 0; i < 3; ++i) {
        PdfPage* page = doc.page(i);
        QVERIFY(page);
        QCOMPARE(page->index(), i);
        QCOMPARE(doc.indexForPage(page), i);
        const QRectF crop = page->boundsForBox(PdfDisplayBox::Crop);
        QCOMPARE(crop.topLeft(), QPointF(0, 0));
        QVERIFY2(qAbs(crop.width() - pages[i].size.width()) < 1.0, qPrintable(QString::number(crop.width())));
        QVERIFY(qAbs(crop.height() - pages[i].size.height()) < 1.0);
        QVERIFY(page->boundsForBox(PdfDisplayBox::Media).contains(crop));
    }
    QVERIFY(!doc.page(-1));
    QVERIFY(!doc.page(3));
    QVERIFY(!doc.isEncrypted());
    QVERIFY(!doc.isLocked());
}

void TestPdfDocument::badFilesAreUnreadable_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty") << "empty";
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("truncated-header") << "truncated-header";
    QTest::newRow("truncated-body") << "truncated-body";
    QTest::newRow("text-file") << "text-file";
}

void TestPdfDocument::badFilesAreUnreadable() {
    QFETCH(QString, kind);
    const QString file = path(kind + ".pdf");
    QVERIFY(writeTextPages(path("source.pdf"), 3));
    const qint64 sourceSize = QFileInfo(path("source.pdf")).size();
    if (kind == "empty")
        QVERIFY(writeEmpty(file));
    else if (kind == "garbage")
        QVERIFY(writeGarbage(file, 100000));
    else if (kind == "truncated-header")
        QVERIFY(writeTruncated(path("source.pdf"), file, 20));
    else if (kind == "truncated-body")
        QVERIFY(writeTruncated(path("source.pdf"), file, sourceSize / 3));
    else if (kind == "text-file") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("This is not a PDF at all.\n");
    }
    const PdfLoadResult loaded = PdfDocument::load(m_engine, file);
    if (kind == "truncated-body" && loaded.ok()) {
        // Repair may recover pages from the part that is there; then they
        // must be real pages.
        QVERIFY(loaded.document->pageCount() > 0);
        return;
    }
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error, PdfLoadError::Unreadable);
}

void TestPdfDocument::zeroPageFileLoadsWithoutPages() {
    QVERIFY(writeZeroPages(path("zero.pdf")));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("zero.pdf"));
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.document->pageCount(), 0);
    QVERIFY(!loaded.document->page(0));
}

void TestPdfDocument::lockedVersusOpenEncryption() {
    QVERIFY(writeTextPages(path("plain.pdf"), 2));
    QVERIFY(encrypt(path("plain.pdf"), path("locked.pdf"), QStringLiteral("secret")));
    QVERIFY(encrypt(path("plain.pdf"), path("open.pdf"), QString()));

    const PdfLoadResult locked = PdfDocument::load(m_engine, path("locked.pdf"));
    QVERIFY(!locked.ok());
    QCOMPARE(locked.error, PdfLoadError::Locked);

    const PdfLoadResult open = PdfDocument::load(m_engine, path("open.pdf"));
    QVERIFY(open.ok());
    QVERIFY(open.document->isEncrypted());
    QVERIFY(!open.document->isLocked());
    QCOMPARE(open.document->pageCount(), 2);
    QCOMPARE(open.document->page(1)->text(), QStringLiteral("Page 2\n"));
}

void TestPdfDocument::rotationStartsFromFileAndNormalises() {
    QVERIFY(writeTextPages(path("upright.pdf"), 3));
    QVERIFY(rotatePages(path("upright.pdf"), path("turned.pdf"), 90, QStringLiteral("2")));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("turned.pdf"));
    QVERIFY(loaded.ok());
    const auto& doc = *loaded.document;
    QCOMPARE(doc.page(0)->rotation(), 0);
    QCOMPARE(doc.page(1)->rotation(), 90);
    QCOMPARE(doc.page(1)->fileRotation(), 90);
    // The box stays unrotated; only the view turns it.
    QCOMPARE(doc.page(1)->boundsForBox(PdfDisplayBox::Crop).size(), QSizeF(612, 792));

    PdfPage* page = doc.page(0);
    const quint64 revision = page->rotationRevision();
    const quint64 documentRevision = doc.rotationRevision();
    page->setRotation(-90);
    QCOMPARE(page->rotation(), 270);
    QVERIFY(page->rotationRevision() > revision);
    QVERIFY(doc.rotationRevision() > documentRevision);
    page->setRotation(450);
    QCOMPARE(page->rotation(), 90);
    const quint64 unchanged = page->rotationRevision();
    page->setRotation(90);
    QCOMPARE(page->rotationRevision(), unchanged);
    QCOMPARE(page->fileRotation(), 0);
}

void TestPdfDocument::twentyThousandPagesLoadFast() {
    QVERIFY(writeManyPages(path("many.pdf"), 20000, kA4, 90));
    // CPU time of this thread, not wall time: the machine may be busy with
    // other work, but reading the pages one by one (quadratic on a flat page
    // tree) would cost seconds of CPU.
    const qint64 before = threadCpuMs();
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("many.pdf"));
    const qint64 ms = threadCpuMs() - before;
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.document->pageCount(), 20000);
    QCOMPARE(loaded.document->page(19999)->boundsForBox(PdfDisplayBox::Crop).size(), QSizeF(595, 842));
    QCOMPARE(loaded.document->page(12345)->rotation(), 90);
    QVERIFY2(ms < 1000, qPrintable(QStringLiteral("loading took %1 ms of CPU").arg(ms)));
    qDebug("20,000 pages loaded in %lld ms of CPU", ms);
    QCOMPARE(loaded.document->page(19999)->text(), QStringLiteral("Page\n"));
}

// A large document can be shown before every page's box is read: pages start
// as copies of the first, while what is drawn and its text geometry already
// come from the file; adopting the table corrects the pages and leaves a page
// the user has turned as it is.
void TestPdfDocument::deferredPageTableStartsFromTheFirstPage() {
    const auto shape = [](int i) {
        if (i == 700)
            return PageShape{kA0Landscape, 90};
        if (i == 900)
            return PageShape{kLetter, 0};
        return PageShape{kA4, 270};
    };
    QVERIFY(writeManyPages(path("mixed.pdf"), 1200, shape));
    const PdfLoadResult reference = PdfDocument::load(m_engine, path("mixed.pdf"));
    const PdfLoadResult deferred = PdfDocument::load(m_engine, path("mixed.pdf"), PdfPageTable::Deferred);
    QVERIFY(reference.ok() && deferred.ok());
    const PdfDocument& truth = *reference.document;
    PdfDocument& document = *deferred.document;
    QVERIFY(truth.pageTableComplete());
    QVERIFY(!document.pageTableComplete());
    QCOMPARE(document.pageCount(), 1200);
    PdfPage* sheet = document.page(700);
    PdfPage* letter = document.page(900);
    QCOMPARE(sheet->boundsForBox(PdfDisplayBox::Crop).size(), QSizeF(595, 842));
    QCOMPARE(sheet->rotation(), 270);

    // Drawing and text already use the file's own boxes.
    const QRectF sheetCrop = truth.page(700)->boundsForBox(PdfDisplayBox::Crop);
    QCOMPARE(sheetCrop.size(), kA0Landscape);
    QCOMPARE(document.buildDisplayList(700).cropBox(), sheetCrop);
    const std::optional<PdfTextRange> found = sheet->rangeOfString(QStringLiteral("Page"), false, {0, 4});
    QVERIFY(found);
    QCOMPARE(sheet->selectionForRange(*found).rects(),
             truth.page(700)->selectionForRange(*found).rects());

    letter->setRotation(180); // turned by the user before the table comes
    const quint64 turns = document.rotationRevision();
    const std::vector<PdfPageFileValues> table = document.readPageTable();
    QCOMPARE(int(table.size()), 1200);
    QVERIFY(document.adoptPageTable(table));
    QVERIFY(document.pageTableComplete());
    QVERIFY(document.readPageTable().empty());
    QVERIFY(!document.adoptPageTable(table));
    QVERIFY(document.rotationRevision() > turns);
    for (int i : {0, 1, 700, 900, 1199}) {
        QCOMPARE(document.page(i)->boundsForBox(PdfDisplayBox::Crop),
                 truth.page(i)->boundsForBox(PdfDisplayBox::Crop));
        QCOMPARE(document.page(i)->boundsForBox(PdfDisplayBox::Media),
                 truth.page(i)->boundsForBox(PdfDisplayBox::Media));
        QCOMPARE(document.page(i)->fileRotation(), truth.page(i)->rotation());
    }
    QCOMPARE(sheet->rotation(), 90);
    QCOMPARE(letter->rotation(), 180);
    QCOMPARE(letter->fileRotation(), 0);

    // A smaller document is read whole at load either way.
    QVERIFY(writeManyPages(path("small.pdf"), kDeferredPageTableMinimum - 1, shape));
    const PdfLoadResult small = PdfDocument::load(m_engine, path("small.pdf"), PdfPageTable::Deferred);
    QVERIFY(small.ok());
    QVERIFY(small.document->pageTableComplete());
    QCOMPARE(small.document->page(700)->boundsForBox(PdfDisplayBox::Crop).size(), kA0Landscape);
}

// A damaged large file whose page tree claims more pages than it holds opens,
// when its table is deferred, with the claimed count (checked against the
// object count, as always); the
// pages that exist draw, the others fail like any unreadable page, and the
// table is never adopted half-read.
void TestPdfDocument::deferredTableOfATreeThatClaimsMorePages() {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    const int content = pdf.addStream("0 0 1 RG 36 36 100 50 re S\n");
    QByteArray kids;
    for (int i = 0; i < 1200; ++i)
        kids += QByteArray::number(pdf.addObject("<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                                                 " 0 R /MediaBox [0 0 595 842] /Contents " +
                                                 QByteArray::number(content) + " 0 R >>")) +
                " 0 R ";
    for (int i = 0; i < 400; ++i) // objects enough for the claim to pass the object count
        pdf.addObject("<< >>");
    pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + kids + "] /Count 1500 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    QVERIFY(pdf.save(path("claims.pdf"), catalog));

    QVERIFY(!PdfDocument::load(m_engine, path("claims.pdf")).ok()); // read whole, it is refused as before
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("claims.pdf"), PdfPageTable::Deferred);
    QVERIFY(loaded.ok());
    PdfDocument& document = *loaded.document;
    QCOMPARE(document.pageCount(), 1500);
    QVERIFY(!document.buildDisplayList(1199).isNull());
    QVERIFY(document.buildDisplayList(1300).isNull());
    const std::vector<PdfPageFileValues> table = document.readPageTable();
    QVERIFY(table.empty()); // the tree holds fewer pages than it counts: broken, nothing to adopt
    document.adoptPageTable(table);
    QVERIFY(!document.buildDisplayList(5).isNull());
    QVERIFY(document.buildDisplayList(1499).isNull());
    QCOMPARE(document.page(1499)->text(), QString());
}

// A large deferred document with a flat page tree finds a page by its
// position among the root's kids, without parsing the kids before it. Page
// nodes that balance out (an empty one, a fuller one) make that guess wrong
// for the pages between them: reading the table finds it out and makes what
// was drawn stale (a new content revision), as a layer change does.
void TestPdfDocument::flatTreeGuessIsCheckedByTheTable_data() {
    QTest::addColumn<bool>("balancedNodes");
    QTest::newRow("flat") << false;
    QTest::newRow("empty and double page nodes among the kids") << true;
}

void TestPdfDocument::flatTreeGuessIsCheckedByTheTable() {
    QFETCH(bool, balancedNodes);
    constexpr int kPages = 1200;
    QVERIFY(writeFlatPageTree(path("flat.pdf"), kPages, balancedNodes));

    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("flat.pdf"), PdfPageTable::Deferred);
    QVERIFY(loaded.ok());
    PdfDocument& document = *loaded.document;
    QCOMPARE(document.pageCount(), kPages);
    const quint64 revision = document.contentRevision();
    const auto drawnWidth = [&](int page) { return document.buildDisplayList(page).cropBox().width(); };
    QCOMPARE(drawnWidth(1100), 1400.0); // past both nodes the kids line up again
    // Between them the guess takes the kid before the page.
    QCOMPARE(drawnWidth(600), balancedNodes ? 899.0 : 900.0);

    const std::vector<PdfPageFileValues> table = document.readPageTable();
    QCOMPARE(int(table.size()), kPages);
    QCOMPARE(document.contentRevision() != revision, balancedNodes);
    for (int i : {0, 499, 500, 600, 700, 701, 702, 1199}) {
        QCOMPARE(table[size_t(i)].media.width(), 300.0 + i);
        QCOMPARE(drawnWidth(i), 300.0 + i);
    }
    document.adoptPageTable(table);
    QCOMPARE(document.page(600)->boundsForBox(PdfDisplayBox::Crop).width(), 900.0);
}

// Bytes the allocator has handed out and not got back (the calling thread's
// arena; everything here is allocated on this thread). Resident memory would
// not do: the address sanitizer keeps freed blocks in quarantine.
static qint64 bytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// Reading every page's box and drawing pages must leave nothing of a closed
// document behind: the engine version in use hands out a reference of its
// own from its page map, which once kept every page object of every closed
// document (14 MB per 20,000 pages).
void TestPdfDocument::closedDocumentsGiveTheirPagesBack() {
    QVERIFY(writeManyPages(path("again.pdf"), 20000));
    const auto openAndClose = [&] {
        {
            const PdfLoadResult loaded = PdfDocument::load(m_engine, path("again.pdf"));
            QVERIFY(loaded.ok());
            for (int page : {0, 1, 19999})
                QVERIFY(!loaded.document->buildDisplayList(page).isNull());
        }
        // Documents are freed on the chores thread: wait until it got there.
        std::promise<void> freed;
        QVERIFY(m_engine.chores().submit([&freed] { freed.set_value(); }));
        freed.get_future().wait();
    };
    openAndClose();
    openAndClose();
    const qint64 before = bytesInUse();
    for (int i = 0; i < 4; ++i)
        openAndClose();
    const qint64 grown = bytesInUse() - before;
    QVERIFY2(grown < 16 * 1024 * 1024,
             qPrintable(QStringLiteral("4 opens of 20,000 pages kept %1 MiB").arg(grown / 1048576.0)));
}

// Size-limit fixtures pad a real document to an exact byte count; the
// padding must not change what the document is.
void TestPdfDocument::paddedFileKeepsItsPages() {
    QVERIFY(writeManyPages(path("pad.pdf"), 20001));
    const qint64 target = QFileInfo(path("pad.pdf")).size() + 3 * 1024 * 1024 + 1;
    QVERIFY(padToSize(path("pad.pdf"), target));
    QCOMPARE(QFileInfo(path("pad.pdf")).size(), target);
    QVERIFY(!padToSize(path("pad.pdf"), target - 1));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("pad.pdf"));
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.document->pageCount(), 20001);
    QVERIFY(!loaded.document->wasRepaired());
}

void TestPdfDocument::textHasUtf16Indices() {
    const QString line = QStringLiteral("图纸 A-101 结构");
    QList<PageSpec> pages{{kA4, {{line, {72, 100}, 14}}}};
    QVERIFY(writeDocument(path("cjk.pdf"), pages));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("cjk.pdf"));
    QVERIFY(loaded.ok());
    PdfPage* page = loaded.document->page(0);
    QVERIFY(!page->hasCachedText());
    const QString text = page->text();
    QVERIFY(page->hasCachedText());
    QCOMPARE(text, line + QLatin1Char('\n'));
    const auto found = page->rangeOfString(QStringLiteral("结构"), false, {0, int(text.size())});
    QVERIFY(found);
    QCOMPARE(found->location, int(line.indexOf(QStringLiteral("结构"))));
    QCOMPARE(page->selectionForRange(*found).string(), QStringLiteral("结构"));
}

// A character outside the BMP takes two UTF-16 units: indices after it shift
// by two, and geometry must follow the units, not the code points. The file
// maps the code of "X" to U+20BB7 through its ToUnicode table.
void TestPdfDocument::supplementaryCharactersTakeTwoUnits() {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    const int cmap = pdf.addStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                   "/CMapName /Test def 1 begincodespacerange <00> <FF> endcodespacerange\n"
                                   "3 beginbfchar <41> <0041> <58> <D842DFB7> <42> <0042> endbfchar\n"
                                   "endcmap CMapName currentdict /CMap defineresource pop end end\n");
    const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /ToUnicode " +
                                   QByteArray::number(cmap) + " 0 R >>");
    const int content = pdf.addStream("BT /F1 20 Tf 100 700 Td (AXB) Tj ET");
    const int page =
        pdf.addObject("<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                      " 0 R /MediaBox [0 0 600 800] /Contents " + QByteArray::number(content) +
                      " 0 R /Resources << /Font << /F1 " + QByteArray::number(font) + " 0 R >> >> >>");
    pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    QVERIFY(pdf.save(path("supplementary.pdf"), catalog));

    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("supplementary.pdf"));
    QVERIFY(loaded.ok());
    PdfPage* p = loaded.document->page(0);
    QCOMPARE(p->text(), QStringLiteral("A\U00020BB7B\n"));
    const PdfSelection b = p->selectionForRange({3, 1});
    QCOMPARE(b.string(), QStringLiteral("B"));
    // Courier advances 12 pt per glyph at 20 pt: "B" is the third glyph.
    QVERIFY2(qAbs(b.bounds().left() - 124) < 1, qPrintable(QString::number(b.bounds().left())));
    const PdfSelection wide = p->selectionForRange({1, 2});
    QCOMPARE(wide.string(), QStringLiteral("\U00020BB7"));
    QVERIFY(qAbs(wide.bounds().left() - 112) < 1);
    QVERIFY(qAbs(wide.bounds().width() - 12) < 1);
    // y is down from the top of the page: the baseline at 700 from the bottom is 100 from the top.
    QVERIFY(b.bounds().top() < 100 && b.bounds().bottom() > 95);
}

void TestPdfDocument::searchWithinRange() {
    QList<PageSpec> pages{{kA4, {{QStringLiteral("abc ABC Abc aaaa"), {72, 100}, 12}}}};
    QVERIFY(writeDocument(path("search.pdf"), pages));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("search.pdf"));
    QVERIFY(loaded.ok());
    PdfPage* page = loaded.document->page(0);
    const int length = int(page->text().size());
    QList<int> hits;
    for (int from = 0; from < length;) {
        const auto r = page->rangeOfString(QStringLiteral("abc"), true, {from, length - from});
        if (!r)
            break;
        hits.append(r->location);
        from = r->location + std::max(r->length, 1);
    }
    QCOMPARE(hits, (QList<int>{0, 4, 8}));
    QVERIFY(!page->rangeOfString(QStringLiteral("ABC"), false, {0, 3}));
    QCOMPARE(page->rangeOfString(QStringLiteral("ABC"), false, {0, length})->location, 4);
    // Non-overlapping: "aa" in "aaaa" at 12 and 14.
    const auto first = page->rangeOfString(QStringLiteral("aa"), true, {12, length - 12});
    QVERIFY(first);
    QCOMPARE(first->location, 12);
    QCOMPARE(page->rangeOfString(QStringLiteral("aa"), true, {14, length - 14})->location, 14);
    // Out-of-range windows are clipped, not trusted.
    QVERIFY(!page->rangeOfString(QStringLiteral("abc"), true, {length + 5, 10}));
    QCOMPARE(page->rangeOfString(QStringLiteral("abc"), true, {-4, 100})->location, 0);
}

void TestPdfDocument::selectionGeometryMatchesText_data() {
    QTest::addColumn<int>("rotation");
    QTest::newRow("upright") << 0;
    QTest::newRow("rotated-90") << 90;
    QTest::newRow("rotated-270") << 270;
}

// Two words at known places: the highlight of each word must lie where it
// was drawn, in unrotated page space, whatever the file's /Rotate.
void TestPdfDocument::selectionGeometryMatchesText() {
    QFETCH(int, rotation);
    QList<PageSpec> pages{{kA4,
                           {{QStringLiteral("左上 NorthWest"), {50, 80}, 20},
                            {QStringLiteral("右下 SouthEast"), {350, 780}, 20}}}};
    QVERIFY(writeDocument(path("geo.pdf"), pages));
    QString file = path("geo.pdf");
    if (rotation) {
        file = path(QStringLiteral("geo-%1.pdf").arg(rotation));
        QVERIFY(rotatePages(path("geo.pdf"), file, rotation));
    }
    const PdfLoadResult loaded = PdfDocument::load(m_engine, file);
    QVERIFY(loaded.ok());
    PdfPage* page = loaded.document->page(0);
    QCOMPARE(page->rotation(), rotation);
    const QString text = page->text();

    const auto west = page->rangeOfString(QStringLiteral("northwest"), true, {0, int(text.size())});
    const auto east = page->rangeOfString(QStringLiteral("右下"), false, {0, int(text.size())});
    QVERIFY(west && east);
    const QList<PdfSelection> selections = page->selectionsForRanges({*west, *east});
    QCOMPARE(selections.size(), 2);
    const PdfSelection& w = selections[0];
    const PdfSelection& e = selections[1];
    QCOMPARE(w.pageIndex(), 0);
    QCOMPARE(w.string(), QStringLiteral("NorthWest"));
    QCOMPARE(e.string(), QStringLiteral("右下"));
    QCOMPARE(w.rects().size(), 1);
    QCOMPARE(e.rects().size(), 1);
    // "NorthWest" starts after "左上 " (two 20 pt ideographs and a space)
    // near x = 50 + 45, on the baseline at y = 80.
    const QRectF wb = w.bounds();
    QVERIFY2(
        wb.left() > 80 && wb.left() < 110 && wb.top() < 80 && wb.bottom() > 70 && wb.bottom() < 90,
        qPrintable(
            QStringLiteral("%1 %2 %3 %4").arg(wb.left()).arg(wb.top()).arg(wb.right()).arg(wb.bottom())));
    const QRectF eb = e.bounds();
    QVERIFY2(
        qAbs(eb.left() - 350) < 3 && eb.width() > 35 && eb.width() < 45 && eb.top() < 780 && eb.top() > 755,
        qPrintable(
            QStringLiteral("%1 %2 %3 %4").arg(eb.left()).arg(eb.top()).arg(eb.right()).arg(eb.bottom())));
    // A selection over both lines gives one rectangle per line.
    const PdfSelection both = page->selectionForRange({west->location, east->end() - west->location});
    QCOMPARE(both.rects().size(), 2);
    // Bad ranges give empty selections.
    QVERIFY(page->selectionForRange({-1, 3}).isEmpty());
    QVERIFY(page->selectionForRange({int(text.size()), 1}).isEmpty());
    QVERIFY(page->selectionForRange({0, 0}).isEmpty());
}

// Fixtures draw text with QPainter, which needs a GUI application (offscreen).
QTEST_MAIN(TestPdfDocument)
#include "tst_pdf_document.moc"
