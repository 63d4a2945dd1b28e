// Live reload through the viewer model: real files rewritten in place or
// renamed over while shown, the real watcher, the serial gate and the view.

#include "PdfFixtures.h"
#include "ViewerTestSupport.h"
#include "app/ViewMenu.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFDocumentWatcher.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/pdf/PdfDocument.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

namespace {

// Checks live reload: a shown file is replaced on disk, either rewritten in place or renamed over
// from a temporary, and the model's watcher notices, waits out its quiet period and prepares the
// new version through the serial gate before swapping it into the same view. The helpers write
// versioned PDFs whose page text carries the version, so shownText can tell which version the view
// holds, and settled reports when no reload and no watcher settling is pending. The tests expect a
// reload to keep page, scale, scroll and recent data; a half-written, broken or vanished file to
// leave the shown document in place with a message; a burst of writes to give one reload; and
// requests made during a reload to add exactly one more.
constexpr int kWait = 20000; // generous: a loaded machine, a 500 ms quiet period, the gate

// `count` pages whose text names the version: "v{version} page {i + 1} alpha".
bool writeVersion(const QString& path, int version, int count = 5) {
    // Every page carries the word alpha once, so a search finds one hit per page.
    return PdfFixtures::writeTextPages(path, count, PdfFixtures::kLetter, [version](int i) {
        return QStringLiteral("v%1 page %2 alpha").arg(version).arg(i + 1);
    });
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    // A file that cannot be opened yields an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rewrites `path` in place (same inode) with `bytes`.
bool rewriteInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncates and writes through the same open file, so the path keeps its inode while its
    // content changes; a short write returns false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Writes `bytes` to a temporary name in the same folder and renames it over `path`.
bool renameOver(const QString& path, const QByteArray& bytes) {
    // The temporary sits in the same folder, so the rename below stays on one file system and
    // swaps the path in a single step.
    const QString temporary = path + QStringLiteral(".part");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // Closed before the rename so all bytes are written under the temporary name first.
    file.close();
    // std::rename replaces an existing target on POSIX, leaving the path on a new inode.
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

QString shownText(const PDFViewerModel& model, int page) {
    const std::shared_ptr<PdfDocument> document = model.pdfView()->document();
    // Empty when there is no document or page returns null for that index.
    return document && document->page(page) ? document->page(page)->text() : QString();
}

bool settled(const PDFViewerModel& model) {
    return !model.isReloading() && !model.documentWatcher().isSettling();
}

} // namespace

class TestViewerReload : public QObject {
    Q_OBJECT
private slots:
    void reloadKeepsPageScaleAndPosition_data();
    void reloadKeepsPageScaleAndPosition();
    void halfWrittenFileDoesNotReplaceTheShownOne();
    void renameOrDeleteKeepsPagesAndSearch_data();
    void renameOrDeleteKeepsPagesAndSearch();
    void burstOfWritesGivesOneReload();
    void requestsWhileReloadingGiveExactlyOneMore();
    void rotationsKeptOnlyWithTheSamePageCount();
    void runningSearchRunsAgainOnTheNewFile();
    void badReplacement_data();
    void badReplacement();
    void viewMenuReloadCommand();
};

void TestViewerReload::reloadKeepsPageScaleAndPosition_data() {
    QTest::addColumn<bool>("byRename");
    QTest::addColumn<bool>("automatic");
    QTest::newRow("in place, fixed scale") << false << false;
    QTest::newRow("by rename, fixed scale") << true << false;
    QTest::newRow("in place, automatic scale") << false << true;
    QTest::newRow("by rename, automatic scale") << true << true;
}

void TestViewerReload::reloadKeepsPageScaleAndPosition() {
    QFETCH(bool, byRename);
    QFETCH(bool, automatic);
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.pdf"));
    const QString next = h.file(QStringLiteral("next.pdf"));
    QVERIFY(writeVersion(path, 1));
    QVERIFY(writeVersion(next, 2));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    const QList<RecentPDFDocument> recentBefore = model->recentDocuments();

    BlueprintPDFView* view = model->pdfView();
    model->goToPage(3);
    if (!automatic) {
        // For fixed scale: actual size, then one step in, so the factor is a user choice that a
        // reload must keep.
        model->actualSize();
        model->zoomIn();
    }
    // Somewhere inside page 3, not at its top.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 57);
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 31);
    QTRY_COMPARE(model->pageIndex(), 2);
    // The ledger bytes are kept whole so the test can show the reload wrote no new position.
    const QByteArray ledgerBefore = h.suite->data(ViewerHarness::readingKey()).value_or(QByteArray());
    const double scale = view->scaleFactor();
    const int zoom = model->zoomPercentage();
    const QPoint scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    const std::shared_ptr<PdfDocument> before = view->document();

    QSignalSpy reloaded(model.get(), &PDFViewerModel::documentReloaded);
    // Bytes of version 2, whose page text differs, so the swap is visible in the page content.
    const QByteArray bytes = bytesOf(next);
    QVERIFY(byRename ? renameOver(path, bytes) : rewriteInPlace(path, bytes));
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, kWait);

    QCOMPARE(model->statusText(), QStringLiteral("已重新载入 Plan"));
    QVERIFY(model->errorText().isNull());
    QVERIFY(view->document() != before);
    QVERIFY(shownText(*model, 2).contains(QStringLiteral("v2 page 3")));
    QCOMPARE(model->pageIndex(), 2);
    QCOMPARE(view->autoScales(), automatic);
    // Exact equality: the reload must put back the same factor, not recompute it.
    QCOMPARE(view->scaleFactor(), scale);
    QCOMPARE(model->zoomPercentage(), zoom);
    QCOMPARE(QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()), scroll);
    QCOMPARE(model->fileURL(), ViewerHarness::url(path));
    // Not an open: the recent list and the stored position stay as they were.
    QCOMPARE(model->recentDocuments(), recentBefore);
    QVERIFY(settled(*model));
    // Retried until equal, so the check allows a write that restores the same bytes but fails on
    // any lasting change.
    QTRY_COMPARE(h.suite->data(ViewerHarness::readingKey()).value_or(QByteArray()), ledgerBefore);
    // Only the original open reached the recent-files service.
    QCOMPARE(h.recentFiles->noted.size(), 1);
}

void TestViewerReload::halfWrittenFileDoesNotReplaceTheShownOne() {
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.pdf"));
    const QString next = h.file(QStringLiteral("next.pdf"));
    QVERIFY(writeVersion(path, 1));
    QVERIFY(writeVersion(next, 2, 7));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    const std::shared_ptr<PdfDocument> shown = model->pdfView()->document();
    QSignalSpy reloaded(model.get(), &PDFViewerModel::documentReloaded);

    // The first 60 % of the new version: it opens only by repair, if at all.
    const QByteArray whole = bytesOf(next);
    // Keeps the first 60 %: for a 10,000-byte file, 10000 * 6 / 10 = 6,000 bytes, renamed in so
    // the truncated file appears at once.
    QVERIFY(renameOver(path, whole.left(whole.size() * 6 / 10)));
    QTRY_COMPARE_WITH_TIMEOUT(model->statusText(), QStringLiteral("Plan 还没有写完整或已损坏，继续显示之前的内容。"),
                              kWait);
    QCOMPARE(model->errorText(), model->statusText());
    QCOMPARE(model->pdfView()->document(), shown);
    QCOMPARE(model->pageCount(), 5);
    QVERIFY(shownText(*model, 4).contains(QStringLiteral("v1 page 5")));
    QCOMPARE(reloaded.count(), 0);
    QCOMPARE(h.alert->beeps, 0); // noticed by the watcher, not asked for

    // Finished writing: the next change brings the new version in.
    QVERIFY(rewriteInPlace(path, whole));
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, kWait);
    // Seven pages proves the new version is in, since the old one had five.
    QCOMPARE(model->pageCount(), 7);
    QVERIFY(model->errorText().isNull());
}

void TestViewerReload::renameOrDeleteKeepsPagesAndSearch_data() {
    QTest::addColumn<bool>("deleted");
    QTest::newRow("renamed away") << false;
    QTest::newRow("deleted") << true;
}

void TestViewerReload::renameOrDeleteKeepsPagesAndSearch() {
    QFETCH(bool, deleted);
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.pdf"));
    QVERIFY(writeVersion(path, 1, 6));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    const std::shared_ptr<PdfDocument> shown = model->pdfView()->document();

    // Either way, nothing is left at the watched path.
    if (deleted)
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(QFile::rename(path, h.file(QStringLiteral("Plan-old.pdf"))));
    QTRY_COMPARE_WITH_TIMEOUT(model->statusText(), QStringLiteral("Plan 已从磁盘上删除或移走，继续显示打开时的内容。"),
                              kWait);
    QCOMPARE(model->pdfView()->document(), shown);
    QCOMPARE(model->pageCount(), 6);

    // Nothing is at the path: the scan reads the file that is shown.
    model->setSearchText(QStringLiteral("alpha"));
    model->performSearch();
    QTRY_VERIFY_WITH_TIMEOUT(!model->isSearching(), kWait);
    // Six hits, one per page of the still-shown six-page version.
    QCOMPARE(model->statusText(), QStringLiteral("找到 6 处"));
    QCOMPARE(model->searchSelections().constLast().pageIndex(), 5);
    QCOMPARE(model->searchSelections().constLast().string(), QStringLiteral("alpha"));
    QVERIFY(shownText(*model, 5).contains(QStringLiteral("v1 page 6")));

    // On demand, with nothing at the path: the same words, and a beep.
    model->reloadDocument();
    QCOMPARE(model->statusText(), QStringLiteral("Plan 已从磁盘上删除或移走，继续显示打开时的内容。"));
    // The on-demand reload beeps once, while the watcher's earlier notice did not.
    QCOMPARE(h.alert->beeps, 1);
    QCOMPARE(model->pdfView()->document(), shown);
}

void TestViewerReload::burstOfWritesGivesOneReload() {
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.pdf"));
    QVERIFY(writeVersion(path, 1));
    QList<QByteArray> versions;
    // Versions 2 to 6 have as many pages as their number, so the page count tells which version
    // was installed last.
    for (int v = 2; v <= 6; ++v) {
        const QString other = h.file(QStringLiteral("v%1.pdf").arg(v));
        QVERIFY(writeVersion(other, v, v));
        versions.append(bytesOf(other));
    }
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QSignalSpy reloaded(model.get(), &PDFViewerModel::documentReloaded);

    // A writer that saves five times in a row, in place and by rename, each
    // time in several pieces.
    for (qsizetype v = 0; v < versions.size(); ++v) {
        const QByteArray& bytes = versions[v];
        // Even steps write in place in 1 KB pieces, flushing after each so the file is seen
        // half-written; odd steps rename over.
        if (v % 2 == 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // For a 3,500-byte version this writes 1024, 1024, 1024 and then 428 bytes.
            for (qsizetype at = 0; at < bytes.size(); at += 1024) {
                file.write(bytes.mid(at, 1024));
                file.flush();
            }
        } else {
            QVERIFY(renameOver(path, bytes));
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*model), kWait);
    // Checked again after settling, so a second reload arriving late would fail here.
    QCOMPARE(reloaded.count(), 1);
    // Six pages: version 6, the last write, is the one installed.
    QCOMPARE(model->pageCount(), 6);
    QVERIFY(shownText(*model, 5).contains(QStringLiteral("v6 page 6")));
}

void TestViewerReload::requestsWhileReloadingGiveExactlyOneMore() {
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.pdf"));
    QVERIFY(writeVersion(path, 1));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QSignalSpy reloaded(model.get(), &PDFViewerModel::documentReloaded);

    // All three before the first result can come back (it arrives through the event loop).
    model->reloadDocument();
    // The first request starts at once.
    QVERIFY(model->isReloading());
    model->reloadDocument();
    model->reloadDocument();
    // Three requests give two reloads: the running one, plus a single follow-up for the two that
    // came while it ran.
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 2, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*model), kWait);
    QCOMPARE(reloaded.count(), 2);
    QCOMPARE(model->statusText(), QStringLiteral("已重新载入 Plan"));

    // A close in between drops the result: nothing is installed after it.
    model->reloadDocument();
    model->closeDocument();
    QVERIFY(!model->isReloading());
    // Waits for the gate to finish the dropped reload, then delivers its result so a wrong install
    // would show.
    QTRY_VERIFY_WITH_TIMEOUT(!PDFSerialWorkGate::shared().isBusy(), kWait);
    QCoreApplication::processEvents();
    QCOMPARE(reloaded.count(), 2);
    QVERIFY(!model->pdfView()->document());
    QCOMPARE(model->statusText(), PDFViewerTexts::idle());
}

void TestViewerReload::rotationsKeptOnlyWithTheSamePageCount() {
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.pdf"));
    const QString same = h.file(QStringLiteral("same.pdf"));
    const QString more = h.file(QStringLiteral("more.pdf"));
    QVERIFY(writeVersion(path, 1));
    QVERIFY(writeVersion(same, 2));
    QVERIFY(writeVersion(more, 3, 8));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QSignalSpy reloaded(model.get(), &PDFViewerModel::documentReloaded);

    model->goToPage(2);
    QTRY_COMPARE(model->pageIndex(), 1);
    // The rotation is stored on the page object: 90 degrees after one right turn.
    model->rotateCurrentPageRight();
    QCOMPARE(model->pdfView()->document()->page(1)->rotation(), 90);

    QVERIFY(renameOver(path, bytesOf(same)));
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, kWait);
    // Same page count: page 2's rotation is carried into the new document, and the other pages
    // stay at 0.
    QCOMPARE(model->pdfView()->document()->page(1)->rotation(), 90);
    QCOMPARE(model->pdfView()->document()->page(0)->rotation(), 0);
    // Reset still knows the page's own direction.
    model->goToPage(2);
    QTRY_COMPARE(model->pageIndex(), 1);
    model->resetCurrentPageRotation();
    QCOMPARE(model->statusText(), PDFViewerTexts::rotationRestored());
    QCOMPARE(model->pdfView()->document()->page(1)->rotation(), 0);
    // Rotated left before a reload to a different page count, which must drop it.
    model->rotateCurrentPageLeft();

    QVERIFY(renameOver(path, bytesOf(more)));
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 2, kWait);
    QCOMPARE(model->pageCount(), 8);
    QCOMPARE(model->pdfView()->document()->page(1)->rotation(), 0);
    // No original rotations are remembered after a page-count change.
    QVERIFY(model->originalPageRotations().isEmpty());
}

void TestViewerReload::runningSearchRunsAgainOnTheNewFile() {
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.pdf"));
    const QString next = h.file(QStringLiteral("next.pdf"));
    QVERIFY(writeVersion(path, 1, 3));
    QVERIFY(writeVersion(next, 2, 9));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    model->setSearchText(QStringLiteral("alpha"));
    model->performSearch();
    QTRY_VERIFY_WITH_TIMEOUT(!model->isSearching(), kWait);
    QCOMPARE(model->searchResultCount(), 3);

    QSignalSpy reloaded(model.get(), &PDFViewerModel::documentReloaded);
    model->reloadDocument();
    // Started right after the reload request, so a search is still running when the new document
    // comes in.
    model->performSearch(); // running when the reload arrives
    QVERIFY(renameOver(path, bytesOf(next)));
    // Allows more than one reload, since the request and the rename may each give one.
    QTRY_VERIFY_WITH_TIMEOUT(reloaded.count() >= 1 && model->pageCount() == 9, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*model) && !model->isSearching(), kWait);
    // Nine hits from the nine-page new version, not three from the old one.
    QCOMPARE(model->statusText(), QStringLiteral("找到 9 处"));
    QCOMPARE(model->searchResultCount(), 9);
    // Page 9 exists only in the new version.
    QCOMPARE(model->searchSelections().constLast().pageIndex(), 8);
}

void TestViewerReload::badReplacement_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("status");
    // Each row replaces the file with something that cannot be reloaded, with the expected status
    // that puts the cause after the reload failure.
    QTest::newRow("a folder") << "folder" << "无法重新载入 Plan：这不是可读取的普通 PDF 文件。";
    QTest::newRow("a symbolic link loop") << "loop" << "无法重新载入 Plan：无法读取 PDF 文件信息。";
    QTest::newRow("20,001 pages") << "pages" << "无法重新载入 Plan：PDF 超过 20,000 页安全上限。";
}

void TestViewerReload::badReplacement() {
    QFETCH(QString, kind);
    QFETCH(QString, status);
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.pdf"));
    QVERIFY(writeVersion(path, 1));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    const std::shared_ptr<PdfDocument> shown = model->pdfView()->document();
    QSignalSpy reloaded(model.get(), &PDFViewerModel::documentReloaded);

    if (kind == QLatin1String("pages")) {
        const QString many = h.file(QStringLiteral("many.pdf"));
        QVERIFY(PdfFixtures::writeManyPages(many, 20001));
        QVERIFY(renameOver(path, bytesOf(many)));
    } else {
        QVERIFY(QFile::remove(path));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else
            QCOMPARE(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData()), 0);
    }
    // Each kind is noticed by the watcher alone; no reload is requested here.
    QTRY_COMPARE_WITH_TIMEOUT(model->statusText(), status, kWait);
    QCOMPARE(model->errorText(), status);
    QCOMPARE(model->pdfView()->document(), shown);
    QCOMPARE(model->pageCount(), 5);
    QVERIFY(shownText(*model, 0).contains(QStringLiteral("v1 page 1")));
    // Waits for the watcher to settle, so a late successful reload would be counted.
    QTRY_VERIFY_WITH_TIMEOUT(settled(*model), kWait);
    QCOMPARE(reloaded.count(), 0);
}

void TestViewerReload::viewMenuReloadCommand() {
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("Plan.pdf"));
    QVERIFY(writeVersion(path, 1));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QMenuBar bar;
    // addTo builds the View menu for the model on the bar and returns it.
    QMenu* menu = ViewMenu::addTo(&bar, model.get());
    QCOMPARE(menu->title(), QStringLiteral("视图"));
    QCOMPARE(menu->objectName(), QStringLiteral("pdf-menu-view"));
    QAction* reload = menu->findChild<QAction*>(QStringLiteral("pdf-menu-view-reload"));
    QVERIFY(reload);
    QCOMPARE(reload->text(), QStringLiteral("重新载入"));
    QCOMPARE(reload->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // Disabled while no document is open.
    QVERIFY(!reload->isEnabled());

    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QVERIFY(reload->isEnabled());
    QSignalSpy reloaded(model.get(), &PDFViewerModel::documentReloaded);
    reload->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, kWait);
    QCOMPARE(model->statusText(), QStringLiteral("已重新载入 Plan"));

    model->closeDocument();
    // Closing the document disables it again.
    QVERIFY(!reload->isEnabled());

    // A window without a model (the settings window): there, but disabled.
    QMenuBar other;
    QAction* none = ViewMenu::addTo(&other, nullptr)->findChild<QAction*>(QStringLiteral("pdf-menu-view-reload"));
    QVERIFY(none && !none->isEnabled());
}

QTEST_MAIN(TestViewerReload)
#include "tst_viewer_reload.moc"
