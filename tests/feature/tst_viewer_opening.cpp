// Opening and closing documents through the viewer model, with real files,
// the real engine and the real serial gate.

#include "PdfFixtures.h"
#include "ViewerTestSupport.h"
#include "feature/memory/ReadingPositionLedger.h"
#include "feature/memory/RecentPDFDocument.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFDocumentPreparation.h"
#include "platform/pdf/PdfDocument.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// Drives the viewer model's open and close paths against real PDF files written by PdfFixtures:
// what each failure reports, that the shown document survives a failed open, the inclusive size
// and page limits, supersession of an older open by a newer one, restore of the stored reading
// position, and the recent-list rules. Refusals of non-PDF names, web locations and missing files
// happen at once on the main thread, while the other failures come back from the background gate
// and are awaited. The harness counts alert beeps and file-access starts and stops, which the
// tests use to prove each failure beeps once and no access outlives its request. kIdle is the
// status shown with no document.
const QString kIdle = QStringLiteral("拖入 PDF，或者点“打开”。");
}

class TestViewerOpening : public QObject {
    Q_OBJECT
private slots:
    void failuresAreReportedOnceAndKeepTheShownDocument_data();
    void failuresAreReportedOnceAndKeepTheShownDocument();
    void sizeLimitIsInclusive();
    void pageLimitIsInclusive();
    void encryptedWithEmptyUserPasswordOpens();
    void vanishedFileLeavesRecentList();
    void newerOpenSupersedesOlder();
    void closeDuringPreparationInstallsNothing();
    void readingPositionIsRestoredAndClamped();
    void recentListRulesAtInstall();
    void closeResetsTheViewer();
};

void TestViewerOpening::failuresAreReportedOnceAndKeepTheShownDocument_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("background"); // whether the failure comes from the gate
    // Each row names a way to fail, the text expected in both status and error, and whether the
    // refusal comes from the gate rather than before any request starts.
    QTest::newRow("pdf.txt") << "txt"
                             << "只能打开 PDF 文件。" << false;
    QTest::newRow("web location") << "web"
                                  << "只能打开 PDF 文件。" << false;
    QTest::newRow("missing") << "missing"
                             << "文件已经移动或删除。" << false;
    QTest::newRow("directory x.pdf") << "directory"
                                     << "这不是可读取的普通 PDF 文件。" << true;
    QTest::newRow("garbage") << "garbage"
                             << "这个 PDF 无法读取，可能已损坏。" << true;
    QTest::newRow("zero bytes") << "empty"
                                << "这个 PDF 无法读取，可能已损坏。" << true;
    QTest::newRow("locked") << "locked"
                            << "这个 PDF 受密码保护，当前版本暂不支持解锁。" << true;
    QTest::newRow("no pages") << "nopages"
                              << "这个 PDF 没有可显示的页面。" << true;
}

void TestViewerOpening::failuresAreReportedOnceAndKeepTheShownDocument() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, background);

    ViewerHarness h;
    const QString shown = h.file(QStringLiteral("shown.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(shown, 3));
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, shown));
    // Kept so the test can check after the failure that the very same document object is still
    // installed.
    const auto shownDocument = model->pdfView()->document();

    QUrl target;
    if (kind == "txt") {
        // The content is a real PDF, so only the .txt extension causes this refusal.
        const QString path = h.file(QStringLiteral("drawing.pdf.txt"));
        QVERIFY(PdfFixtures::writeTextPages(path, 1));
        target = ViewerHarness::url(path);
    } else if (kind == "web") {
        target = QUrl(QStringLiteral("https://example.com/drawing.pdf"));
    } else if (kind == "missing") {
        // Nothing is ever written at this path.
        target = ViewerHarness::url(h.file(QStringLiteral("gone.pdf")));
    } else if (kind == "directory") {
        // A folder whose name ends in .pdf passes the name check, so it is refused later, by the
        // gate, as not a regular file.
        QVERIFY(QDir(h.env.path()).mkpath(QStringLiteral("x.pdf")));
        target = ViewerHarness::url(h.file(QStringLiteral("x.pdf")));
    } else if (kind == "garbage") {
        QVERIFY(PdfFixtures::writeGarbage(h.file(QStringLiteral("garbage.pdf"))));
        target = ViewerHarness::url(h.file(QStringLiteral("garbage.pdf")));
    } else if (kind == "empty") {
        QVERIFY(PdfFixtures::writeEmpty(h.file(QStringLiteral("empty.pdf"))));
        target = ViewerHarness::url(h.file(QStringLiteral("empty.pdf")));
    } else if (kind == "locked") {
        const QString plain = h.file(QStringLiteral("plain.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(plain, 1));
        // Encrypted with a non-empty user password, which the model is expected to refuse rather
        // than unlock.
        QVERIFY(
            PdfFixtures::encrypt(plain, h.file(QStringLiteral("locked.pdf")), QStringLiteral("user-secret")));
        target = ViewerHarness::url(h.file(QStringLiteral("locked.pdf")));
    } else if (kind == "nopages") {
        QVERIFY(PdfFixtures::writeZeroPages(h.file(QStringLiteral("nopages.pdf"))));
        target = ViewerHarness::url(h.file(QStringLiteral("nopages.pdf")));
    }

    const int beepsBefore = h.alert->beeps;
    // The generation is read so the immediate refusals can be shown to start no request: for them
    // it must stay unchanged.
    const qint64 generationBefore = model->openGeneration();
    model->open(target);
    if (!background) {
        // Refused at once on the main thread: no request was started.
        QVERIFY(!model->isOpening());
        QCOMPARE(model->openGeneration(), generationBefore);
    }
    // Thirty seconds leaves room for the gate to finish reading corrupt, locked or page-less files
    // on a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(model->statusText(), message, 30000);
    QCOMPARE(model->errorText(), message);
    // Exactly one beep per failure, so a failure reported twice would show up here.
    QCOMPARE(h.alert->beeps, beepsBefore + 1);
    QVERIFY(!model->isOpening());
    // The document shown before is untouched, and the failed request holds no access.
    QCOMPARE(model->fileURL(), FileAccess::standardized(ViewerHarness::url(shown)));
    QCOMPARE(model->pdfView()->document(), shownDocument);
    QCOMPARE(model->pageCount(), 3);
    // One access stays open, the one for the shown document; the failed request must hold none.
    QCOMPARE(h.files->openAccessCount(), 1);
    QCOMPARE(h.files->unbalancedStopCount(), 0);
}

void TestViewerOpening::sizeLimitIsInclusive() {
    ViewerHarness h;
    const QString atLimit = h.file(QStringLiteral("limit.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(atLimit, 1));
    // Padded to exactly kPDFMaximumFileSize bytes, which must still open; the copy below is one
    // byte over and must be refused.
    QVERIFY(PdfFixtures::padToSize(atLimit, kPDFMaximumFileSize));
    const QString overLimit = h.file(QStringLiteral("over.pdf"));
    QVERIFY(QFile::copy(atLimit, overLimit));
    QVERIFY(PdfFixtures::padToSize(overLimit, kPDFMaximumFileSize + 1));

    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, atLimit));
    QCOMPARE(model->statusText(), QStringLiteral("已打开 limit"));
    QCOMPARE(h.alert->beeps, 0);

    // openAndWait returns false for a failed open; the error names 256 MB as the cap.
    QVERIFY(!ViewerHarness::openAndWait(*model, overLimit));
    QCOMPARE(model->errorText(), QStringLiteral("PDF 超过 256 MB 安全上限。"));
    QCOMPARE(h.alert->beeps, 1);
    // The two padded files are removed at once because each is as large as the size cap.
    QFile::remove(atLimit);
    QFile::remove(overLimit);
}

void TestViewerOpening::pageLimitIsInclusive() {
    ViewerHarness h;
    const QString atLimit = h.file(QStringLiteral("many.pdf"));
    const QString overLimit = h.file(QStringLiteral("toomany.pdf"));
    // kPDFMaximumPageCount pages must open and one more must not; the asserts below expect that
    // constant to be 20000.
    QVERIFY(PdfFixtures::writeManyPages(atLimit, kPDFMaximumPageCount));
    QVERIFY(PdfFixtures::writeManyPages(overLimit, kPDFMaximumPageCount + 1));

    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, atLimit));
    QCOMPARE(model->pageCount(), 20000);

    QVERIFY(!ViewerHarness::openAndWait(*model, overLimit));
    QCOMPARE(model->statusText(), QStringLiteral("PDF 超过 20,000 页安全上限。"));
    // The refused file leaves the shown document and its page count in place.
    QCOMPARE(model->pageCount(), 20000);
}

void TestViewerOpening::encryptedWithEmptyUserPasswordOpens() {
    ViewerHarness h;
    const QString plain = h.file(QStringLiteral("plain.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(plain, 2));
    const QString encrypted = h.file(QStringLiteral("drawing.PDF"));
    // An empty user password lets the file decrypt without asking, so it must open like a plain
    // one.
    QVERIFY(PdfFixtures::encrypt(plain, encrypted, QString()));

    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, encrypted)); // upper-case extension passes too
    QCOMPARE(model->pageCount(), 2);
    QCOMPARE(model->documentTitle(), QStringLiteral("drawing"));
    QCOMPARE(model->statusText(), QStringLiteral("已打开 drawing"));
    QCOMPARE(model->errorText(), QString());
    // The recent-files service is told of the opened URL exactly once.
    QCOMPARE(h.recentFiles->noted, QList<QUrl>{ViewerHarness::url(encrypted)});
}

void TestViewerOpening::vanishedFileLeavesRecentList() {
    ViewerHarness h;
    const QString a = h.file(QStringLiteral("a.pdf"));
    const QString b = h.file(QStringLiteral("b.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(a, 1));
    QVERIFY(PdfFixtures::writeTextPages(b, 1));
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, a));
    QVERIFY(ViewerHarness::openAndWait(*model, b));
    QCOMPARE(model->recentDocuments().size(), 2);

    QVERIFY(QFile::remove(a));
    // The file was deleted after it entered the recent list; trying to open it now must drop its
    // entry.
    model->open(ViewerHarness::url(a));
    // No wait is needed: the missing-file refusal is reported synchronously.
    QCOMPARE(model->statusText(), QStringLiteral("文件已经移动或删除。"));
    QCOMPARE(model->recentDocuments().size(), 1);
    QCOMPARE(model->recentDocuments().first().path, b);
    // The stored list lost the entry too.
    const auto stored = RecentPDFDocument::decodeList(*h.suite->data(ViewerHarness::recentKey()));
    QVERIFY(stored);
    QCOMPARE(stored->size(), 1);
}

void TestViewerOpening::newerOpenSupersedesOlder() {
    ViewerHarness h;
    const QString a = h.file(QStringLiteral("a.pdf"));
    const QString b = h.file(QStringLiteral("b.pdf"));
    // Twenty thousand pages keep preparation busy long enough for the second open to start while
    // the first is still running.
    QVERIFY(PdfFixtures::writeManyPages(a, 20000));
    QVERIFY(PdfFixtures::writeTextPages(b, 2));
    auto model = h.makeModel();
    QSignalSpy fileChanges(model.get(), &PDFViewerModel::fileURLChanged);

    model->open(ViewerHarness::url(a));
    QCOMPARE(model->statusText(), QStringLiteral("正在打开 a…"));
    model->open(ViewerHarness::url(b));
    QCOMPARE(model->statusText(), QStringLiteral("正在打开 b…"));
    // Both requests hold file access at this point, until the older one's result is dropped.
    QCOMPARE(h.files->openAccessCount(), 2);

    QVERIFY(ViewerHarness::waitUntilIdle(*model));
    QTRY_COMPARE(h.files->openAccessCount(), 1); // A's access ended with its dropped result
    QCOMPARE(model->fileURL(), ViewerHarness::url(b));
    QCOMPARE(fileChanges.count(), 1); // A was never installed
    QCOMPARE(model->pageCount(), 2);
    QCOMPARE(model->errorText(), QString());
    QCOMPARE(h.alert->beeps, 0);
    // The one access still open is b's.
    QCOMPARE(h.files->openAccessCount(ViewerHarness::url(b)), 1);

    model->closeDocument();
    QCOMPARE(h.files->openAccessCount(), 0);
    // Every start was matched by a stop, and no stop came without a start.
    QCOMPARE(h.files->startedAccessCount(), h.files->stoppedAccessCount());
    QCOMPARE(h.files->unbalancedStopCount(), 0);
}

void TestViewerOpening::closeDuringPreparationInstallsNothing() {
    ViewerHarness h;
    const QString a = h.file(QStringLiteral("a.pdf"));
    // A large file, so the close lands while preparation is still running.
    QVERIFY(PdfFixtures::writeManyPages(a, 20000));
    auto model = h.makeModel();
    BlueprintPDFView* firstView = model->pdfView();

    model->open(ViewerHarness::url(a));
    model->closeDocument();
    QCOMPARE(model->statusText(), kIdle);
    QVERIFY(!model->isOpening());
    // Closing replaces the view even while an open is in progress.
    QVERIFY(model->pdfView() != firstView);
    QTRY_COMPARE(h.files->openAccessCount(), 0);
    // Waits for the gate to finish the abandoned preparation, then lets its queued result be
    // delivered so the checks below see what it did.
    QTRY_VERIFY(!PDFSerialWorkGate(h.engine).isBusy());
    QCoreApplication::processEvents();
    QCOMPARE(model->fileURL(), QUrl());
    QCOMPARE(model->pdfView()->document(), nullptr);
    QCOMPARE(model->statusText(), kIdle);
    // One access was started for the abandoned open and one was stopped.
    QCOMPARE(h.files->startedAccessCount(), 1);
    QCOMPARE(h.files->stoppedAccessCount(), 1);
}

void TestViewerOpening::readingPositionIsRestoredAndClamped() {
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("ten.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(path, 10));
    {
        ReadingPositionLedger ledger;
        // Stores index 57 for a ten-page file; on open it must clamp to the last index, 9.
        ledger = ledger.recording(ViewerHarness::url(path), 57);
        h.suite->setData(ViewerHarness::readingKey(), ledger.encode());
    }
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QCOMPARE(model->pageIndex(), 9);
    QCOMPARE(model->pageCount(), 10);

    // Going to page 4 is tracked through the view's page signal and stored.
    model->goToPage(4);
    QTRY_COMPARE(model->pageIndex(), 3);
    auto stored = ReadingPositionLedger::decode(*h.suite->data(ViewerHarness::readingKey()));
    QVERIFY(stored);
    QCOMPARE(stored->pageIndex(ViewerHarness::url(path)), std::optional<qint64>(3));

    // Closed and reopened: back on page 4.
    model->closeDocument();
    // Closing replaced the view, so the new one is shown in a window again before reopening.
    window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QCOMPARE(model->pageIndex(), 3);

    // A negative stored index opens the first page. (Closing records the
    // position, so the stored value is written after it.)
    model->closeDocument();
    // Raw JSON under the pageIndexByPath key, keyed by the plain file path, so a negative index
    // can be stored directly.
    QJsonObject positions;
    positions.insert(path, -4);
    QJsonObject root;
    root.insert(QStringLiteral("pageIndexByPath"), positions);
    h.suite->setData(ViewerHarness::readingKey(), QJsonDocument(root).toJson());
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QCOMPARE(model->pageIndex(), 0);
}

void TestViewerOpening::recentListRulesAtInstall() {
    ViewerHarness h;
    QStringList paths;
    // Eleven files, one more than the recent list keeps.
    for (int i = 0; i < 11; ++i) {
        paths << h.file(QStringLiteral("doc%1.pdf").arg(i));
        QVERIFY(PdfFixtures::writeTextPages(paths.last(), 1));
    }
    auto model = h.makeModel();
    for (const QString& path : paths)
        QVERIFY(ViewerHarness::openAndWait(*model, path));
    // Newest first: doc10 is at the top, doc0 has been pushed off the end, and doc1 is last.
    QCOMPARE(model->recentDocuments().size(), 10);
    QCOMPARE(model->recentDocuments().first().path, paths[10]);
    QCOMPARE(model->recentDocuments().last().path, paths[1]);
    QCOMPARE(model->recentDocuments().first().displayName, QStringLiteral("doc10"));
    // With the harness's default file access a bookmark is stored alongside the entry.
    QVERIFY(model->recentDocuments().first().bookmarkData.has_value());

    // Reopening the third moves it to the top; the length stays.
    QVERIFY(ViewerHarness::openAndWait(*model, paths[8]));
    QCOMPARE(model->recentDocuments().size(), 10);
    QCOMPARE(model->recentDocuments().first().path, paths[8]);
    // The former top moves down one place; nothing is cut because the entry was already in the
    // list.
    QCOMPARE(model->recentDocuments().at(1).path, paths[10]);

    // When no new bookmark can be made, the entry keeps its old one.
    class NoBookmarks : public FileAccess {
    public:
        // Overrides only bookmark creation so that it always yields nothing; every other call is
        // FileAccess's own.
        std::optional<QByteArray> bookmarkData(const QUrl&) const override { return std::nullopt; }
    };
    const QByteArray oldBookmark = *model->recentDocuments().at(1).bookmarkData;
    // Replaced before the second model is made, so that model gets the access that cannot make
    // bookmarks.
    h.files = std::make_shared<NoBookmarks>();
    auto second = h.makeModel();
    QCOMPARE(second->recentDocuments().size(), 10); // loaded from the shared store
    QVERIFY(ViewerHarness::openAndWait(*second, paths[10]));
    QCOMPARE(second->recentDocuments().first().path, paths[10]);
    // The entry keeps the bookmark it had instead of losing it.
    QCOMPARE(second->recentDocuments().first().bookmarkData, std::optional<QByteArray>(oldBookmark));
}

void TestViewerOpening::closeResetsTheViewer() {
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.rev3.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(path, 3));
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    // Only the final .pdf is stripped from the title; the inner dot stays.
    QCOMPARE(model->documentTitle(), QStringLiteral("Plan.rev3"));
    // Zooming in first makes the later 100 % check prove the zoom was reset.
    model->zoomIn();
    BlueprintPDFView* before = model->pdfView();
    QSignalSpy viewChanges(model.get(), &PDFViewerModel::pdfViewChanged);

    model->closeDocument();
    // Exactly one view swap is announced.
    QCOMPARE(viewChanges.count(), 1);
    BlueprintPDFView* fresh = model->pdfView();
    QVERIFY(fresh != before);
    QCOMPARE(fresh->document(), nullptr);
    QVERIFY(fresh->autoScales());
    // The fresh view has 12-point page-break margins on every side.
    QCOMPARE(fresh->pageBreakMargins(), QMarginsF(12, 12, 12, 12));
    QCOMPARE(model->fileURL(), QUrl());
    QCOMPARE(model->pageIndex(), 0);
    QCOMPARE(model->pageCount(), 0);
    QCOMPARE(model->zoomPercentage(), 100);
    QCOMPARE(model->documentTitle(), QStringLiteral("PDF 浏览器"));
    QCOMPARE(model->statusText(), kIdle);
    QCOMPARE(model->recentDocuments().size(), 1); // the recent list stays
    QCOMPARE(h.files->openAccessCount(), 0);

    // The fresh view is the one observed: its page changes reach the model.
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    model->goToPage(3);
    QTRY_COMPARE(model->pageIndex(), 2);
}

QTEST_MAIN(TestViewerOpening)
#include "tst_viewer_opening.moc"
