#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

class PdfView;
class QEvent;
class QWidget;

// Driving the main event loop while measuring, the way a user's session runs it.
namespace bench {

// The application object of the benchmark: times every outermost event
// delivery on the main thread (input, timers, paints, queued results), which
// is what a user's next input would wait behind.
class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // The longest outermost event delivery since the last call, in ms.
    static double takeLongestEvent();

private:
    QElapsedTimer m_clock;
    int m_depth = 0;
    double m_longest = 0;
    QString m_longestWhat; // for FOLVIX_BENCH_TRACE
};

// Runs the event loop until `done` holds; the elapsed milliseconds since
// `clock` started, or -1 once `clock` passed `timeoutMs`. `longest` (if given)
// receives the longest single event delivery seen while waiting.
double waitUntil(const QElapsedTimer& clock, const std::function<bool()>& done, qint64 timeoutMs,
                 double* longest = nullptr);

// Time of `work` (done on the main thread) plus the event-loop turn that follows it.
double timedTurn(const std::function<void()>& work);
// Time of one synchronous event plus the event-loop turn that follows it.
double timedEvent(QWidget* receiver, QEvent* event);

// The last paint of `view` drew every visible page sharp, with at least one tile.
bool paintedSharp(const PdfView& view);

} // namespace bench
