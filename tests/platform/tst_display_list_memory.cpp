// What a display list is charged, and the display-list cache's byte bound
// holding while lists of heavy pages are built one after another.

#include "RawPdfWriter.h"
#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/view/DisplayListCache.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Short strokes all over a 600 x 800 page, like the hatching of a drawing.
QByteArray hatching(int strokes) {
    QByteArray content = "0 0 0 RG 0.1 w\n";
    quint32 seed = 11;
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < strokes; ++i) {
        const quint32 x = next() % 600, y = next() % 800;
        content += QByteArray::number(x) + ' ' + QByteArray::number(y) + " m " +
                   QByteArray::number(x + next() % 20) + ' ' + QByteArray::number(y + next() % 20) + " l S\n";
    }
    return content;
}

// `pages` pages that all draw `strokes` strokes: in each page's own contents,
// or (inForm) through one shared Form XObject the pages only name ("/Fm0 Do"),
// so the page's contents are a few bytes.
bool writeHatchedPages(const QString& path, int pages, int strokes, bool inForm) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    const QByteArray drawing = hatching(strokes);
    int form = 0;
    if (inForm)
        form = pdf.addStream(drawing, "/Type /XObject /Subtype /Form /BBox [0 0 600 800]");
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        const int contents = pdf.addStream(inForm ? QByteArray("/Fm0 Do\n") : drawing);
        QByteArray page = "<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                          " 0 R /MediaBox [0 0 600 800] /Contents " + QByteArray::number(contents) + " 0 R";
        if (inForm)
            page += " /Resources << /XObject << /Fm0 " + QByteArray::number(form) + " 0 R >> >>";
        kids += QByteArray::number(pdf.addObject(page + " >>")) + " 0 R ";
    }
    pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    return pdf.save(path, catalog);
}

} // namespace

class TestDisplayListMemory : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads
    QTemporaryDir m_dir;

private slots:
    void listIsChargedWhatItsRecordingAllocated_data();
    void listIsChargedWhatItsRecordingAllocated();
    void byteBoundHoldsWhileHeavyListsAreBuilt();
};

void TestDisplayListMemory::listIsChargedWhatItsRecordingAllocated_data() {
    QTest::addColumn<bool>("inForm");
    QTest::newRow("page contents") << false;
    QTest::newRow("one form XObject") << true;
}

// A list is charged by what recording it allocated, wherever the drawing's
// operators come from: a page whose contents only name a Form XObject is
// charged as much as the same drawing written into the page itself.
void TestDisplayListMemory::listIsChargedWhatItsRecordingAllocated() {
    QFETCH(bool, inForm);
    constexpr int kStrokes = 20000;
    const QString reference = m_dir.filePath(QStringLiteral("inline.pdf"));
    const QString path = m_dir.filePath(inForm ? QStringLiteral("form.pdf") : QStringLiteral("inline.pdf"));
    QVERIFY(writeHatchedPages(reference, 1, kStrokes, false));
    QVERIFY(writeHatchedPages(path, 1, kStrokes, inForm));

    const PdfLoadResult inlineDocument = PdfDocument::load(m_engine, reference);
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(inlineDocument.ok() && loaded.ok());
    const PdfDisplayList inlineList = inlineDocument.document->buildDisplayList(0);
    const PdfDisplayList list = loaded.document->buildDisplayList(0);
    QVERIFY(!inlineList.isNull() && !list.isNull());

    // Every stroke leaves at least a node with its packed path behind.
    QVERIFY2(list.byteSize() >= qint64(kStrokes) * 16, qPrintable(QString::number(list.byteSize())));
    // ...and not an order of magnitude more (a few hundred bytes per stroke at most).
    QVERIFY2(list.byteSize() <= qint64(kStrokes) * 400, qPrintable(QString::number(list.byteSize())));
    const double ratio = double(list.byteSize()) / double(inlineList.byteSize());
    QVERIFY2(ratio > 0.7 && ratio < 1.4, qPrintable(QStringLiteral("form / inline = %1").arg(ratio)));
}

// Lists of heavy pages built one after another never hold more than the byte
// bound together, although far fewer than the count bound fit in it.
void TestDisplayListMemory::byteBoundHoldsWhileHeavyListsAreBuilt() {
    constexpr int kPages = 14;
    const QString path = m_dir.filePath(QStringLiteral("heavy.pdf"));
    // One heavy drawing shared by every page: a small file, a heavy list per page.
    QVERIFY(writeHatchedPages(path, kPages, 250000, true));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(loaded.ok());

    DisplayListCache cache;
    cache.reset(loaded.document, 1);
    qint64 largestList = 0;
    int fewestHeld = DisplayListCache::kMaximumLists;
    for (int page = 0; page < kPages; ++page) {
        bool failed = false;
        const PdfDisplayList list = cache.acquire(1, page, &failed);
        QVERIFY(!failed && !list.isNull());
        largestList = std::max(largestList, list.byteSize());
        QVERIFY2(cache.byteSize() <= DisplayListCache::kMaximumBytes,
                 qPrintable(QStringLiteral("page %1: %2 bytes held").arg(page).arg(cache.byteSize())));
        if (page == kPages - 1)
            fewestHeld = cache.count();
    }
    // The fixture is heavy enough that bytes, not the count, bound the cache.
    QVERIFY2(largestList * DisplayListCache::kMaximumLists > DisplayListCache::kMaximumBytes,
             qPrintable(QString::number(largestList)));
    QVERIFY(fewestHeld < DisplayListCache::kMaximumLists);
    QVERIFY(fewestHeld >= 1);
}

QTEST_GUILESS_MAIN(TestDisplayListMemory)
#include "tst_display_list_memory.moc"
