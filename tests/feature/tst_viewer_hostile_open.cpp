// Hostile files through the viewer's own opening path: the viewer model, the
// serial gate, the real engine and a shown drawing view. A file the engine
// refuses must be reported with one of the opening messages while the
// document shown before stays shown; a file the engine repairs must be shown
// like any other document, drawn, and searchable. Every step is bounded, so a
// hang fails its case instead of stalling the run.

#include "CorruptPdfs.h"
#include "PdfFixtures.h"
#include "Sanitizers.h"
#include "ViewerTestSupport.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"

#include <QFile>
#include <QSet>
#include <QWidget>
#include <QtTest>

namespace {

// The messages with which the background checks refuse a file.
const QSet<QString> kRefusals{
    QStringLiteral("无法读取 PDF 文件信息。"),
    QStringLiteral("这不是可读取的普通 PDF 文件。"),
    QStringLiteral("PDF 超过 256 MB 安全上限。"),
    QStringLiteral("这个 PDF 无法读取，可能已损坏。"),
    QStringLiteral("这个 PDF 受密码保护，当前版本暂不支持解锁。"),
    QStringLiteral("这个 PDF 没有可显示的页面。"),
    QStringLiteral("PDF 超过 20,000 页安全上限。"),
};

// Per case and step (opening, drawing, searching), in the normal build.
constexpr int kStepBoundMs = 10000;

// Runs the event loop until `done` holds or the step's bound passes. Polls
// more often than QTRY_*, which matters over a couple of hundred cases.
template <typename Predicate> bool waitFor(Predicate done) {
    return QTest::qWaitFor(done, kStepBoundMs * Sanitizers::kSlowdown);
}

} // namespace

class TestViewerHostileOpen : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewerHarness> m_harness;
    std::unique_ptr<PDFViewerModel> m_model;
    std::unique_ptr<QWidget> m_window;
    QString m_valid;
    QByteArray m_validBytes;
    int m_case = 0;
    int m_refused = 0;
    int m_shown = 0;

    QUrl validURL() const { return FileAccess::standardized(ViewerHarness::url(m_valid)); }

private slots:
    void initTestCase();
    void init();
    void hostileFileIsRefusedOrShownSafely_data();
    void hostileFileIsRefusedOrShownSafely();
    void cleanupTestCase();
};

void TestViewerHostileOpen::initTestCase() {
    m_harness = std::make_unique<ViewerHarness>();
    m_valid = m_harness->file(QStringLiteral("shown.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(
        m_valid, 3, PdfFixtures::kA4, [](int i) { return QStringLiteral("第 %1 页 Page text").arg(i + 1); }));
    QFile file(m_valid);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_validBytes = file.readAll();
    m_model = m_harness->makeModel();
    // A small window: what is checked is that hostile pages get drawn or given
    // up, not how fast; some cases (tens of thousands of long strokes) take
    // seconds per tile at the fit scale of a full-size window.
    m_window = ViewerHarness::showView(*m_model, QSize(240, 180));
}

void TestViewerHostileOpen::init() {
    // Every case starts from the sound document on screen (a repaired hostile
    // file of the case before may have replaced it).
    if (m_model->fileURL() != validURL())
        QVERIFY(ViewerHarness::openAndWait(*m_model, m_valid));
    QCOMPARE(m_model->pageCount(), 3);
    m_model->setSearchText(QString());
    m_model->clearSearch();
}

void TestViewerHostileOpen::hostileFileIsRefusedOrShownSafely_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Every family, with fewer of the mutations of the sound file than the
    // engine-level run uses: here each case also pays for a model round trip.
    QList<CorruptPdfs::Case> cases;
    cases += CorruptPdfs::truncations(m_validBytes, 8);
    cases += CorruptPdfs::bitFlips(m_validBytes, 6);
    cases += CorruptPdfs::noiseAfterHeader();
    cases += CorruptPdfs::brokenXref();
    cases += CorruptPdfs::recursiveObjects();
    cases += CorruptPdfs::hugeObjects();
    cases += CorruptPdfs::absurdPageBoxes();
    cases += CorruptPdfs::brokenFonts();
    cases += CorruptPdfs::brokenImages();
    cases += CorruptPdfs::objectStreamLoops();
    cases += CorruptPdfs::pageTreeLoops();
    cases += CorruptPdfs::unboundedWalks();
    for (const CorruptPdfs::Case& c : cases)
        QTest::newRow(qPrintable(c.name)) << c.bytes;
}

void TestViewerHostileOpen::hostileFileIsRefusedOrShownSafely() {
    QFETCH(QByteArray, bytes);
    ViewerHarness& h = *m_harness;
    PDFViewerModel& model = *m_model;

    const QString name = QStringLiteral("hostile-%1").arg(++m_case);
    const QString path = h.file(name + QStringLiteral(".pdf"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    const std::shared_ptr<PdfDocument> shownDocument = model.pdfView()->document();
    QVERIFY(shownDocument);
    const int beepsBefore = h.alert->beeps;

    model.open(ViewerHarness::url(path));
    QVERIFY(model.isOpening());
    QVERIFY2(waitFor([&] { return !model.isOpening(); }), "opening did not end within its bound");

    if (model.fileURL() == validURL()) {
        // Refused: one of the opening messages, shown as error and status with
        // one beep, and the sound document untouched.
        ++m_refused;
        QVERIFY2(kRefusals.contains(model.errorText()), qPrintable(model.errorText()));
        QCOMPARE(model.statusText(), model.errorText());
        QCOMPARE(h.alert->beeps, beepsBefore + 1);
        QCOMPARE(model.pdfView()->document(), shownDocument);
        QCOMPARE(model.pageCount(), 3);
        QCOMPARE(model.pdfView()->document()->pageCount(), 3);
        QCOMPARE(h.files->openAccessCount(), 1);
        QCOMPARE(h.files->unbalancedStopCount(), 0);
        return;
    }

    // Repaired by the engine: shown like any document.
    ++m_shown;
    QCOMPARE(model.fileURL(), FileAccess::standardized(ViewerHarness::url(path)));
    QCOMPARE(model.statusText(), QStringLiteral("已打开 %1").arg(name));
    QVERIFY(model.errorText().isEmpty());
    QCOMPARE(h.alert->beeps, beepsBefore);
    const std::shared_ptr<PdfDocument> document = model.pdfView()->document();
    QVERIFY(document && document != shownDocument);
    QVERIFY(model.pageCount() >= 1 && model.pageCount() <= 20000);
    QCOMPARE(document->pageCount(), model.pageCount());
    QCOMPARE(h.files->openAccessCount(), 1);
    QCOMPARE(h.files->unbalancedStopCount(), 0);

    // Its text can be scanned: the search ends with one of its final texts.
    model.setSearchText(QStringLiteral("Page"));
    model.performSearch();
    QVERIFY2(waitFor([&] { return !model.isSearching(); }), "search did not end within its bound");
    const QString status = model.statusText();
    QVERIFY2(status.startsWith(QStringLiteral("找到 ")) ||
                 status.startsWith(QStringLiteral("没有找到“Page”")),
             qPrintable(status));

    // And drawn: every visible page ends up sharp or given up as failed.
    model.pdfView()->update();
    QVERIFY2(waitFor([&] { return model.pdfView()->lastPaintWasSharp(); }),
             "the visible pages were not drawn within the bound");
}

void TestViewerHostileOpen::cleanupTestCase() {
    qInfo("%d hostile files opened through the viewer: %d refused with a message, %d repaired and shown",
          m_case, m_refused, m_shown);
    m_window.reset();
    m_model.reset();
}

QTEST_MAIN(TestViewerHostileOpen)
#include "tst_viewer_hostile_open.moc"
