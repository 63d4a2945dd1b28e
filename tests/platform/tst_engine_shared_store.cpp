#include "RawPdfWriter.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"

#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cstdlib>
#include <future>

// Documents open side by side share the engine's resource store (two
// windows, or a revision compared with the shown one). Fonts written inline
// in a page's resources are compared across documents inside the store.

namespace {

bool writeFontPage(const QString& path, const QByteArray& font) {
    using namespace RawPdfSyntax;
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int content = pdf.addStream("BT /F1 14 Tf 20 20 Td (HELLO) Tj ET 0 0 m 100 100 l S\n");
    const int page = pdf.addObject("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 200 200] /Contents " +
                                   ref(content) + " /Resources << /Font << /F1 " + font + " >> >> >>");
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    return pdf.save(path, catalog);
}

} // namespace

class TestEngineSharedStore : public QObject {
    Q_OBJECT
private slots:
    void inlineFontsInTwoDocuments_data() {
        QTest::addColumn<QByteArray>("font");
        QTest::newRow("standard font") << QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        QTest::newRow("with encoding")
            << QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
        QTest::newRow("with widths") << QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar "
                                                   "32 /LastChar 33 /Widths [278 278] >>");
    }
    // Recording the second document's page used to wait for ever on the
    // engine's allocation lock, taken again by the store's key comparison.
    void inlineFontsInTwoDocuments() {
        QFETCH(QByteArray, font);
        QTemporaryDir dir;
        const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf");
        QVERIFY(writeFontPage(a, font));
        QVERIFY(writeFontPage(b, font));
        PdfEngine engine;
        auto first = PdfDocument::load(engine, a);
        QVERIFY(first.ok());
        QVERIFY(!first.document->buildDisplayList(0).isNull());
        auto second = PdfDocument::load(engine, b);
        QVERIFY(second.ok());
        auto recorded = std::async(std::launch::async, [doc = second.document] { return !doc->buildDisplayList(0).isNull(); });
        if (recorded.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            qCritical("the second document's page never finished recording");
            std::_Exit(1); // the recording thread is stuck on a lock: nothing can be torn down
        }
        QVERIFY(recorded.get());
    }
};

QTEST_GUILESS_MAIN(TestEngineSharedStore)
#include "tst_engine_shared_store.moc"
