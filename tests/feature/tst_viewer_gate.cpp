#include "feature/viewer/PDFSerialWorkGate.h"

#include <QThread>
#include <QtTest>
#include <chrono>
#include <thread>

class TestViewerGate : public QObject {
    Q_OBJECT
private slots:
    // Jobs run one at a time, in submission order, off the main thread; their
    // completions come back on the main thread in the same order.
    void runsSeriallyInOrderAndCompletesOnMainThread() {
        auto& gate = PDFSerialWorkGate::shared();
        QCOMPARE(&gate, &PDFSerialWorkGate::shared());

        std::atomic_int concurrent{0};
        std::atomic_int maxConcurrent{0};
        QList<int> completed;
        std::atomic_bool allOnMain{true};
        QThread* mainThread = QThread::currentThread();

        for (int i = 0; i < 6; ++i) {
            gate.run<int>(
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
    }

    // The work sees its token; setting it before the job starts is visible.
    void workSeesCancellation() {
        auto token = makePDFWorkCancellation();
        token->store(true);
        std::optional<bool> seen;
        PDFSerialWorkGate::shared().run<bool>(
            token, [](const std::atomic_bool& cancelled) { return cancelled.load(); },
            [&](bool value) { seen = value; });
        QTRY_VERIFY(seen.has_value());
        QVERIFY(*seen);
    }
};

QTEST_GUILESS_MAIN(TestViewerGate)
#include "tst_viewer_gate.moc"
