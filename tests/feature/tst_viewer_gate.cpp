#include "feature/viewer/PDFSerialWorkGate.h"
#include "platform/pdf/PdfEngine.h"

#include <QThread>
#include <QtTest>
#include <chrono>
#include <thread>

class TestViewerGate : public QObject {
    Q_OBJECT
private slots:
    // Jobs run one at a time, in submission order, off the main thread; their
    // completions come back on the main thread in the same order. Two handles
    // on one engine are the same gate.
    void runsSeriallyInOrderAndCompletesOnMainThread() {
        PdfEngine engine;
        PDFSerialWorkGate gate(engine);
        PDFSerialWorkGate other(engine);

        std::atomic_int concurrent{0};
        std::atomic_int maxConcurrent{0};
        QList<int> completed;
        std::atomic_bool allOnMain{true};
        QThread* mainThread = QThread::currentThread();

        for (int i = 0; i < 6; ++i) {
            (i % 2 ? other : gate)
                .run<int>(
                    makePDFWorkCancellation(),
                    [&, i, mainThread](const std::atomic_bool&) {
                        const int now = ++concurrent;
                        int seen = maxConcurrent.load();
                        while (now > seen && !maxConcurrent.compare_exchange_weak(seen, now)) {
                        }
                        if (QThread::currentThread() == mainThread)
                            allOnMain = false;
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        --concurrent;
                        return i;
                    },
                    [&](int value) {
                        if (QThread::currentThread() != mainThread)
                            allOnMain = false;
                        completed.append(value);
                    });
        }
        QTRY_COMPARE(completed.size(), 6);
        QCOMPARE(completed, (QList<int>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(maxConcurrent.load(), 1);
        QVERIFY(allOnMain);
        QTRY_VERIFY(!gate.isBusy());
    }

    // The work sees its token; setting it before the job starts is visible.
    void workSeesCancellation() {
        PdfEngine engine;
        auto token = makePDFWorkCancellation();
        token->store(true);
        std::optional<bool> seen;
        PDFSerialWorkGate(engine).run<bool>(
            token, [](const std::atomic_bool& cancelled) { return cancelled.load(); },
            [&](bool value) { seen = value; });
        QTRY_VERIFY(seen.has_value());
        QVERIFY(*seen);
    }

    // Shutdown cancels the running job through its token, drops the queued
    // jobs and the undelivered result on the gate's thread, and runs no
    // completion afterwards.
    void shutdownCancelsDropsAndDeliversNothing() {
        PdfEngine engine;
        PDFSerialWorkGate gate(engine);
        std::atomic_bool started{false};
        std::atomic_bool sawCancel{false};
        std::atomic_int ran{0};
        int completions = 0;
        const auto token = makePDFWorkCancellation();
        gate.run<int>(
            token,
            [&](const std::atomic_bool& cancelled) {
                started = true;
                while (!cancelled.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawCancel = true;
                return 1;
            },
            [&](int) { ++completions; });
        for (int i = 0; i < 3; ++i)
            gate.run<int>(
                makePDFWorkCancellation(), [&](const std::atomic_bool&) { return ++ran; },
                [&](int) { ++completions; });
        QTRY_VERIFY(started.load());
        QVERIFY(engine.shutdown(std::chrono::milliseconds(5000)));
        QVERIFY(sawCancel.load());
        QVERIFY(token->load());
        QCOMPARE(ran.load(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(completions, 0);
        // After shutdown the gate takes nothing.
        gate.run<int>(
            makePDFWorkCancellation(), [&](const std::atomic_bool&) { return ++ran; },
            [&](int) { ++completions; });
        QCoreApplication::processEvents();
        QCOMPARE(ran.load(), 0);
        QVERIFY(!gate.isBusy());
    }
};

QTEST_GUILESS_MAIN(TestViewerGate)
#include "tst_viewer_gate.moc"
