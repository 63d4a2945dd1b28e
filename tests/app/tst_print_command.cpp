/*
 * Tests the print command against a viewer harness, with injected services standing in for the
 * print dialog, the printer list and the message boxes. The fake dialog sets the printer to write
 * a PDF file at 150 dpi, so each run's output can be loaded again and its pages counted.
 * `waitForRun` waits for `printFinished` while an `EventLoopPauseMeter` records how long the UI
 * thread went without an event-loop turn. Each case builds its own model, shown view and command.
 * `init` writes a fresh three-page A4 fixture before every case, and `cleanup` drops the harness
 * afterwards.
 */
#include "EventLoopPauseMeter.h"
#include "PdfFixtures.h"
#include "ViewerTestSupport.h"
#include "app/PDFApplication.h"
#include "app/PrintCommand.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "platform/PlatformWindow.h"
#include "platform/pdf/PdfDocument.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// A print dialog answered by the test: print to `path` as a PDF at 150 dpi
// with the given range.
struct DialogAnswer {
    // Returned from `runDialog`; false acts as the user dismissing the dialog, so the command must
    // not start a run.
    bool accept = true;
    QString path;
    QPrinter::PrintRange range = QPrinter::AllPages;
    // One-based page numbers, used only when `range` is `PageRange`.
    int from = 0, to = 0;
    std::optional<QPageSize> paper; // the printer's default when empty
    // Counts dialog invocations, so a test can prove whether the dialog was shown at all.
    int calls = 0;
};

// Collects the messages passed to `presentError` and `presentInformation` instead of showing
// message boxes.
struct Recorder {
    QStringList errors, information;
};

// The lambdas capture `answer` and `recorder` by reference, so both must outlive every use of the
// returned services. The default single printer keeps the no-printer path out of a test unless it
// passes an empty list.
PrintCommand::Services services(DialogAnswer& answer, Recorder& recorder, QStringList printers = {"office"}) {
    PrintCommand::Services s;
    // The page-count and `Choices` arguments are ignored; the fake leaves the choices as the
    // command gave them.
    s.runDialog = [&answer](QPrinter& printer, int, PrintCommand::Choices&, QWidget*) {
        ++answer.calls;
        // PDF output lets the result be reloaded, and the fixed 150 dpi fixes the pixel size the
        // band-progress case relies on.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(answer.path);
        printer.setResolution(150);
        if (answer.paper)
            printer.setPageSize(*answer.paper);
        printer.setPrintRange(answer.range);
        // `setFromTo` is applied only for `PageRange`; other ranges keep the printer's own
        // from/to.
        if (answer.range == QPrinter::PageRange)
            printer.setFromTo(answer.from, answer.to);
        return answer.accept;
    };
    // The list is captured by value, so the caller's argument need not outlive the services.
    s.printerNames = [printers] { return printers; };
    s.presentError = [&recorder](QWidget*, const QString& m) { recorder.errors.append(m); };
    s.presentInformation = [&recorder](QWidget*, const QString& m) { recorder.information.append(m); };
    return s;
}

// Waits for the command's run to end while measuring the event loop.
bool waitForRun(PrintCommand& command, EventLoopPauseMeter* meter = nullptr) {
    QSignalSpy finished(&command, &PrintCommand::printFinished);
    // Used when the caller does not need the measurements afterwards.
    EventLoopPauseMeter local;
    if (!meter)
        meter = &local;
    // The meter spans only the wait, so it measures the turns taken while the print runs.
    meter->start();
    // True if the run ends within 120 s; a timeout returns false and fails the caller's `QVERIFY`.
    const bool ok = finished.count() > 0 || finished.wait(120000);
    meter->stop();
    return ok;
}

} // namespace

class TestPrintCommand : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewerHarness> harness;
    QString threePages;

private slots:
    // Runs before each case, so no harness state or output file carries over between cases.
    void init() {
        harness = std::make_unique<ViewerHarness>();
        threePages = harness->file("three.pdf");
        QVERIFY(PdfFixtures::writeTextPages(threePages, 3, PdfFixtures::kA4));
    }
    void cleanup() { harness.reset(); }

    // Arguments passed to `pagesFor` are: current page index 2 and page count 5. `from` and `to`
    // are one-based, and the expected list holds zero-based indexes.
    void pagesFor_data() {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("pages");
        const int first = QPrinter::FirstPageFirst, last = QPrinter::LastPageFirst;
        QTest::newRow("all") << int(QPrinter::AllPages) << 0 << 0 << first << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("current") << int(QPrinter::CurrentPage) << 0 << 0 << first << QList<int>{2};
        // Pages 2 to 4 map to indexes 1, 2 and 3.
        QTest::newRow("range") << int(QPrinter::PageRange) << 2 << 4 << first << QList<int>{1, 2, 3};
        // `to` is clamped to the last page: 4 to 9 gives indexes 3 and 4 of a five-page document.
        QTest::newRow("range past the end") << int(QPrinter::PageRange) << 4 << 9 << first << QList<int>{3, 4};
        // A 0 to 0 range is treated as the whole document.
        QTest::newRow("range 0-0 is all") << int(QPrinter::PageRange) << 0 << 0 << first
                                          << QList<int>{0, 1, 2, 3, 4};
        // A range starting past page 5 yields an empty list, not clamped pages.
        QTest::newRow("range beyond the document") << int(QPrinter::PageRange) << 7 << 9 << first << QList<int>{};
        // `LastPageFirst` reverses the selection: pages 1 to 3 give indexes 2, 1, 0.
        QTest::newRow("last page first") << int(QPrinter::PageRange) << 1 << 3 << last << QList<int>{2, 1, 0};
    }
    void pagesFor() {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, order);
        QFETCH(QList<int>, pages);
        QCOMPARE(PrintCommand::pagesFor(QPrinter::PrintRange(range), from, to, 2, 5, QPrinter::PageOrder(order)),
                 pages);
    }

    void commandFollowsTheDocument() {
        auto model = harness->makeModel();
        auto window = ViewerHarness::showView(*model);
        DialogAnswer answer;
        answer.path = harness->file("out.pdf");
        Recorder recorder;
        auto* command = new PrintCommand(*model, window.get(), services(answer, recorder));
        QAction action;
        command->bind(&action);
        // Bound before any document is open, the action starts disabled, and `print()` returns
        // without calling the dialog.
        QVERIFY(!action.isEnabled());
        command->print(); // nothing without a document
        QCOMPARE(answer.calls, 0);

        QVERIFY(ViewerHarness::openAndWait(*model, threePages));
        // Enabling follows the asynchronous open, hence the retrying check.
        QTRY_VERIFY(action.isEnabled());
        action.trigger();
        QCOMPARE(answer.calls, 1);
        // The fake dialog answers synchronously inside `trigger()`, while the printing itself
        // continues in the background, so the command is still printing here.
        QVERIFY(command->isPrinting());
        QVERIFY(!action.isEnabled()); // one run at a time
        QVERIFY(waitForRun(*command));
        QVERIFY(action.isEnabled());

        model->closeDocument();
        // Closing the document disables the action again, also asynchronously.
        QTRY_VERIFY(!action.isEnabled());
    }

    // Expected sheet counts in the output file for the three-page fixture.
    void printsTheChosenPages_data() {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("expectedPages");
        QTest::newRow("all") << int(QPrinter::AllPages) << 0 << 0 << 3;
        QTest::newRow("range 2-3") << int(QPrinter::PageRange) << 2 << 3 << 2;
        QTest::newRow("current") << int(QPrinter::CurrentPage) << 0 << 0 << 1;
    }
    void printsTheChosenPages() {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, expectedPages);
        auto model = harness->makeModel();
        auto window = ViewerHarness::showView(*model);
        QVERIFY(ViewerHarness::openAndWait(*model, threePages));
        DialogAnswer answer;
        answer.path = harness->file("out.pdf");
        answer.range = QPrinter::PrintRange(range);
        answer.from = from;
        answer.to = to;
        Recorder recorder;
        auto* command = new PrintCommand(*model, window.get(), services(answer, recorder));
        // Kept to prove that printing leaves the model's document in place.
        const QUrl shown = model->fileURL();

        // The real window already draws Chinese text; here the first dialog
        // would otherwise pay for loading the CJK font while being measured.
        {
            // Destroyed at the end of the block, before the measured run begins.
            QProgressDialog warm(QStringLiteral("正在打印“三”…"), QStringLiteral("取消"), 0, 3, window.get());
            warm.show();
            QTest::qWait(100);
        }
        command->print();
        // The progress dialog exists as soon as `print()` returns and carries a fixed object name.
        QVERIFY(command->progressDialog());
        QCOMPARE(command->progressDialog()->objectName(), QStringLiteral("pdf-print-progress"));
        EventLoopPauseMeter meter;
        QVERIFY(waitForRun(*command, &meter));
        // The UI thread works at most 50 ms between two turns and never waits
        // for the print worker (a wait would show as a long wall-clock gap).
        QVERIFY2(meter.longestCpu() < 50 && meter.longestWall() < 250,
                 qPrintable(QStringLiteral("event loop paused %1 ms (%2 ms of its own work)")
                                .arg(meter.longestWall())
                                .arg(meter.longestCpu())));
        QVERIFY(recorder.errors.isEmpty());
        // The progress dialog is gone by the time `printFinished` has been delivered.
        QVERIFY(!command->progressDialog());
        // The written file is opened with the harness engine to count its pages.
        const auto printed = PdfDocument::load(harness->engine, answer.path).document;
        QVERIFY(printed);
        QCOMPARE(printed->pageCount(), expectedPages);
        QCOMPARE(model->fileURL(), shown); // the document is only read
    }

    // A dismissed dialog is called once, starts no run, writes no file and leaves the command able
    // to print again.
    void cancelledDialogPrintsNothing() {
        auto model = harness->makeModel();
        auto window = ViewerHarness::showView(*model);
        QVERIFY(ViewerHarness::openAndWait(*model, threePages));
        DialogAnswer answer;
        answer.accept = false;
        answer.path = harness->file("never.pdf");
        Recorder recorder;
        auto* command = new PrintCommand(*model, window.get(), services(answer, recorder));
        command->print();
        QCOMPARE(answer.calls, 1);
        QVERIFY(!command->isPrinting());
        QVERIFY(!command->progressDialog());
        QVERIFY(recorder.errors.isEmpty());
        QVERIFY(!QFile::exists(answer.path));
        QVERIFY(command->canPrint());
    }

    // Without a printer the dialog opens at once (it offers a PDF file) and
    // prints to it; only with neither a printer nor file output is the user
    // told, instead of a dialog that could print nowhere.
    void noticeOnlyWhenNothingCanPrint_data() {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<bool>("told");
        QTest::newRow("a printer and files") << QStringList{"office"} << true << false;
        QTest::newRow("no printer, files") << QStringList{} << true << false;
        QTest::newRow("a printer, no files") << QStringList{"office"} << false << false;
        QTest::newRow("neither") << QStringList{} << false << true;
    }
    void noticeOnlyWhenNothingCanPrint() {
        QFETCH(QStringList, printers);
        QFETCH(bool, toFile);
        QFETCH(bool, told);
        auto model = harness->makeModel();
        auto window = ViewerHarness::showView(*model);
        QVERIFY(ViewerHarness::openAndWait(*model, threePages));
        DialogAnswer answer;
        answer.path = harness->file("to-file.pdf");
        Recorder recorder;
        PrintCommand::Services s = services(answer, recorder, printers);
        // Overrides whether file output counts as a way to print; other cases leave it unset.
        s.canPrintToFile = [toFile] { return toFile; };
        auto* command = new PrintCommand(*model, window.get(), s);
        command->print();
        // The notice appears only in the "neither" row, and then the dialog is skipped entirely.
        QCOMPARE(recorder.information, told ? QStringList{PrintCommand::noPrinterMessage} : QStringList());
        QCOMPARE(answer.calls, told ? 0 : 1);
        if (told) {
            QVERIFY(!command->isPrinting());
            return;
        }
        // In every other row, the fake dialog's PDF file must be written without errors.
        QVERIFY(waitForRun(*command));
        QVERIFY(QFile::exists(answer.path));
        QVERIFY(recorder.errors.isEmpty());
    }

    // The real default: the dialog always offers a PDF file, so no notice.
    void noNoticeByDefaultWithoutPrinters() {
        auto model = harness->makeModel();
        auto window = ViewerHarness::showView(*model);
        QVERIFY(ViewerHarness::openAndWait(*model, threePages));
        DialogAnswer answer;
        answer.accept = false;
        Recorder recorder;
        // No printers and no `canPrintToFile` override; the fake dialog declines, so nothing is
        // printed.
        PrintCommand::Services s = services(answer, recorder, {});
        auto* command = new PrintCommand(*model, window.get(), s);
        command->print();
        QCOMPARE(answer.calls, 1);
        QVERIFY(recorder.information.isEmpty());
    }

    // One large sheet: the progress dialog moves while its bands are drawn,
    // not only once the sheet is done.
    void progressMovesBandByBand() {
        const QString sheet = harness->file("a0.pdf");
        QVERIFY(PdfFixtures::writeManyPages(sheet, 1, PdfFixtures::kA0Landscape));
        auto model = harness->makeModel();
        auto window = ViewerHarness::showView(*model);
        QVERIFY(ViewerHarness::openAndWait(*model, sheet));
        DialogAnswer answer;
        answer.path = harness->file("a0-printed.pdf");
        // A0 paper makes the printed sheet large at 150 dpi, so it is drawn in several bands.
        answer.paper = QPageSize(QPageSize::A0);
        Recorder recorder;
        auto* command = new PrintCommand(*model, window.get(), services(answer, recorder));
        QList<int> shown; // values of the bar while the sheet is drawn
        // Records the bar's value each time the job reports a band, but only while the progress
        // dialog exists.
        QObject::connect(&command->job(), &PdfPrintJob::bandProgress, command, [&] {
            if (command->progressDialog())
                shown.append(command->progressDialog()->value());
        });
        command->print();
        QVERIFY(command->progressDialog());
        const int maximum = command->progressDialog()->maximum();
        // For a single sheet, the bar's range is exactly one sheet's steps, so band progress shows
        // as partial steps within it.
        QCOMPARE(maximum, PrintCommand::kStepsPerSheet);
        QVERIFY(waitForRun(*command));
        QVERIFY(recorder.errors.isEmpty());
        // A0 at 150 dpi is some 35 megapixels: several bands of at most 8.
        QVERIFY2(shown.size() >= 3, qPrintable(QString::number(shown.size())));
        // An intermediate value proves the bar moved mid-sheet, and sorting proves it never went
        // back.
        QVERIFY(std::any_of(shown.begin(), shown.end(), [&](int v) { return v > 0 && v < maximum; }));
        QVERIFY(std::is_sorted(shown.begin(), shown.end()));
        QCOMPARE(shown.last(), maximum);
    }

    void failingPrinterIsToldAndTheDocumentStays() {
        auto model = harness->makeModel();
        auto window = ViewerHarness::showView(*model);
        QVERIFY(ViewerHarness::openAndWait(*model, threePages));
        DialogAnswer answer;
        // The folder does not exist, so the PDF printer cannot begin and the run reports a
        // failure.
        answer.path = harness->file("no/such/folder/out.pdf");
        Recorder recorder;
        auto* command = new PrintCommand(*model, window.get(), services(answer, recorder));
        const QUrl shown = model->fileURL();
        const int page = model->pageIndex();
        command->print();
        QVERIFY(waitForRun(*command));
        // The exact message text passed to `presentError` is expected.
        QCOMPARE(recorder.errors, QStringList{QStringLiteral("打印失败：打印机无法开始打印。")});
        QCOMPARE(model->fileURL(), shown);
        QCOMPARE(model->pageIndex(), page);
        // After the failure, the model keeps its document and page, and the command can print
        // again.
        QVERIFY(command->canPrint());
    }

    void cancelInTheProgressDialog() {
        const QString heavy = harness->file("heavy.pdf");
        // Forty A0 sheets keep the run long enough for the cancel click to land mid-run.
        QVERIFY(PdfFixtures::writeManyPages(heavy, 40, PdfFixtures::kA0Landscape));
        auto model = harness->makeModel();
        auto window = ViewerHarness::showView(*model);
        QVERIFY(ViewerHarness::openAndWait(*model, heavy));
        DialogAnswer answer;
        answer.path = harness->file("cancelled.pdf");
        Recorder recorder;
        auto* command = new PrintCommand(*model, window.get(), services(answer, recorder));
        QSignalSpy finished(command, &PrintCommand::printFinished);
        command->print();
        QVERIFY(command->progressDialog());
        // The first push button found in the progress dialog is taken as its cancel button.
        auto* cancel = command->progressDialog()->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        cancel->click();
        // Cancelling is asynchronous; the test waits up to 10 s for the single `printFinished`
        // signal.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        // The first argument of `printFinished` carries the outcome of the run.
        const auto outcome = finished.at(0).at(0).value<PdfPrintOutcome>();
        QCOMPARE(int(outcome.status), int(PdfPrintOutcome::Status::Cancelled));
        QVERIFY(outcome.sheetsPrinted < 40);
        QVERIFY(recorder.errors.isEmpty());
        // A cancelled run leaves no output file behind.
        QVERIFY(!QFile::exists(answer.path));
    }

    // The desktop's own dialog: the page range and the scaling tab are
    // offered; dismissing it prints nothing.
    void realDialogOffersScalingAndCanBeDismissed() {
        auto model = harness->makeModel();
        auto window = ViewerHarness::showView(*model);
        QVERIFY(ViewerHarness::openAndWait(*model, threePages));
        // No `runDialog` is set, so the command opens the real `QPrintDialog`.
        PrintCommand::Services s;
        s.printerNames = [] { return QStringList{"office"}; };
        QStringList errors;
        s.presentError = [&errors](QWidget*, const QString& m) { errors.append(m); };
        auto* command = new PrintCommand(*model, window.get(), s);
        bool sawDialog = false;
        // `print()` blocks inside the modal dialog, so this timer fires in the dialog's event
        // loop. If no print dialog is active at 200 ms, `sawDialog` stays false and the case
        // fails.
        QTimer::singleShot(200, [&sawDialog] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Checks that the fit option exists and is preselected, that actual size exists, that
            // current-page and range printing are offered, and that `maxPage` matches the
            // three-page fixture.
            sawDialog = dialog->findChild<QRadioButton*>(QStringLiteral("pdf-print-fit")) &&
                        dialog->findChild<QRadioButton*>(QStringLiteral("pdf-print-fit"))->isChecked() &&
                        dialog->findChild<QRadioButton*>(QStringLiteral("pdf-print-actual-size")) &&
                        dialog->testOption(QAbstractPrintDialog::PrintCurrentPage) &&
                        dialog->testOption(QAbstractPrintDialog::PrintPageRange) && dialog->maxPage() == 3;
            dialog->reject();
        });
        command->print();
        QVERIFY(sawDialog);
        QVERIFY(!command->isPrinting());
        QVERIFY(errors.isEmpty());
    }

    // The shell's menu carries the command: "文件 › 打印…" with Ctrl+P, enabled
    // exactly while the window shows a document.
    void menuItemOfTheReaderWindow() {
        // Both message services are silenced, so no box can block the test.
        PDFApplication::Services s;
        s.presentError = [](QWidget*, const QString&) {};
        s.presentInformation = [](QWidget*, const QString&) {};
        PDFApplication app(harness->engine, QStringLiteral("org.example.hotkey"), QStringLiteral("0.1.0"), s);
        app.applicationWillFinishLaunching();
        // With no URL, `present()` opens one empty reader window.
        app.present();
        QCOMPARE(int(app.readers().size()), 1);
        // Each entry of `readers()` pairs a window (`first`) with its facade.
        PlatformWindow* window = app.readers().front().first;
        auto* item = window->menuWidget()->findChild<QAction*>(QStringLiteral("pdf-menu-print"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("打印…"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        // Disabled while the window is empty; presenting the file enables the item once it is
        // loaded.
        QVERIFY(!item->isEnabled());
        app.present(QUrl::fromLocalFile(threePages));
        QTRY_VERIFY(item->isEnabled());
    }
};

QTEST_MAIN(TestPrintCommand)
#include "tst_print_command.moc"
