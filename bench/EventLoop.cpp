#include "EventLoop.h"

#include "platform/view/PdfView.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>

namespace bench {

BenchApplication::BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {
    m_clock.start();
}

bool BenchApplication::notify(QObject* receiver, QEvent* event) {
    const bool outermost = m_depth++ == 0;
    const qint64 start = outermost ? m_clock.nsecsElapsed() : 0;
    const bool result = QApplication::notify(receiver, event);
    if (--m_depth == 0 && outermost)
        m_longest = std::max(m_longest, (m_clock.nsecsElapsed() - start) / 1e6);
    return result;
}

double BenchApplication::takeLongestEvent() {
    auto* app = dynamic_cast<BenchApplication*>(QCoreApplication::instance());
    if (!app)
        return 0;
    const double longest = app->m_longest;
    app->m_longest = 0;
    return longest;
}

double waitUntil(const QElapsedTimer& clock, const std::function<bool()>& done, qint64 timeoutMs,
                 double* longest) {
    // The loop sleeps between events (never spins: a spinning benchmark would
    // take one of the two cores from the render threads); a short timer wakes
    // it to look at `done` and the time-out.
    QTimer wake;
    wake.start(5);
    BenchApplication::takeLongestEvent();
    double result = -1;
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (done()) {
            result = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (longest)
        *longest = std::max(*longest, BenchApplication::takeLongestEvent());
    return result;
}

double timedTurn(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return t.nsecsElapsed() / 1e6;
}

double timedEvent(QWidget* receiver, QEvent* event) {
    return timedTurn([&] { QApplication::sendEvent(receiver, event); });
}

bool paintedSharp(const PdfView& view) {
    return view.lastPaintWasSharp() && view.lastPaintedSharpTiles() > 0;
}

} // namespace bench
