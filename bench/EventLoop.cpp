/*
 * Measures how long the main thread is busy delivering events. BenchApplication wraps each
 * outermost notify call, keeps the longest delivery time in the application object (plus a
 * description when tracing), and takeLongestEvent reads that time and resets it. waitUntil runs
 * the event loop, sleeping between events, until a predicate holds or a deadline passes, and adds
 * the longest delivery into the caller's figure. waitUntil resets the stored maximum on entry, so
 * a caller who wants the figure from before the wait must take it first. timedTurn and timedEvent
 * time synchronous work plus one short event-loop pass.
 */
#include "EventLoop.h"

#include "platform/view/PdfView.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace bench {

BenchApplication::BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {
    m_clock.start();
}

bool BenchApplication::notify(QObject* receiver, QEvent* event) {
    // Nested deliveries, such as a sendEvent made inside a handler, pass straight through, so only
    // the outermost delivery is timed and its time already includes theirs.
    if (m_depth > 0)
        return QApplication::notify(receiver, event);
    // Described before delivery: the receiver may be gone afterwards.
    static const bool trace = qEnvironmentVariableIsSet("FOLVIX_BENCH_TRACE");
    // Stays empty unless tracing, so the recorded description of the longest event is empty too.
    QString what;
    if (trace)
        what = QStringLiteral("event %1 to %2 \"%3\"")
                   .arg(int(event->type()))
                   .arg(QString::fromLatin1(receiver->metaObject()->className()), receiver->objectName()) +
               (receiver->parent() ? QStringLiteral(" in ") +
                                         QString::fromLatin1(receiver->parent()->metaObject()->className())
                                   : QString()) +
               (qobject_cast<QTimer*>(receiver)
                    ? QStringLiteral(" every %1 ms").arg(qobject_cast<QTimer*>(receiver)->interval())
                    : QString());
    // The depth is raised around the delivery so that the nested notify calls it causes skip the
    // timing.
    ++m_depth;
    const qint64 start = m_clock.nsecsElapsed();
    const bool result = QApplication::notify(receiver, event);
    // Nanoseconds to milliseconds: 12,500,000 ns gives 12.5 ms.
    const double ms = (m_clock.nsecsElapsed() - start) / 1e6;
    --m_depth;
    // Only deliveries over 8 ms are printed, so the trace lists slow turns rather than every
    // event.
    if (trace && ms > 8)
        fprintf(stderr, "    %s: %.1f ms\n", qPrintable(what), ms);
    if (ms > m_longest) {
        m_longest = ms;
        m_longestWhat = what;
    }
    return result;
}

double BenchApplication::takeLongestEvent() {
    // Null when the application object is not a BenchApplication; then 0 is returned and nothing
    // is reset.
    auto* app = dynamic_cast<BenchApplication*>(QCoreApplication::instance());
    if (!app)
        return 0;
    const double longest = app->m_longest;
    if (qEnvironmentVariableIsSet("FOLVIX_BENCH_TRACE") && longest > 10)
        fprintf(stderr, "  longest event %.1f ms: %s\n", longest, qPrintable(app->m_longestWhat));
    // Reset so the next call reports only the deliveries made after this one.
    app->m_longest = 0;
    return longest;
}

double waitUntil(const QElapsedTimer& clock, const std::function<bool()>& done, qint64 timeoutMs,
                 double* longest) {
    // The loop sleeps between events (never spins: a spinning benchmark would
    // take one of the two cores from the render threads); a short timer wakes
    // it to look at `done` and the time-out.
    QTimer wake;
    // The 5 ms timer makes WaitForMoreEvents return at least that often, so `done` and the
    // time-out are checked even when nothing else happens.
    wake.start(5);
    // Discards the longest delivery from before the wait, so `longest` reflects only this wait.
    BenchApplication::takeLongestEvent();
    double result = -1;
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (done()) {
            // Measured from when the caller started `clock`, not from this call, and the time-out
            // is counted the same way.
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
    // Runs the events the work posted for up to about 5 ms, and includes them in the figure.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return t.nsecsElapsed() / 1e6;
}

double timedEvent(QWidget* receiver, QEvent* event) {
    // The event is sent synchronously and stays owned by the caller.
    return timedTurn([&] { QApplication::sendEvent(receiver, event); });
}

bool paintedSharp(const PdfView& view) {
    return view.lastPaintWasSharp() && view.lastPaintedSharpTiles() > 0;
}

} // namespace bench
