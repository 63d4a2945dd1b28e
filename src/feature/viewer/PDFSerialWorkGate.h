#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Cancellation token of one piece of background work. The main thread sets it;
// the work reads it between its steps (cancellation only shortens the work, it
// never interrupts a step). Shared between the job and whoever may cancel it.
using PDFWorkCancellation = std::shared_ptr<std::atomic_bool>;

inline PDFWorkCancellation makePDFWorkCancellation() {
    return std::make_shared<std::atomic_bool>(false);
}

// The one application-wide serial executor for document preparation and text
// scans: a single worker thread that runs one job at a time in FIFO order,
// whichever window submitted it, so a preparation and a scan never overlap.
//
// Thread: run() is called on the main thread; work runs on the gate's thread;
// completions are delivered on the main thread with a queued invocation, in
// submission order. A completion that
// needs a model holds it through a QPointer and checks it (and the model's
// generation counter) before touching anything.
//
// Lifetime: created on first use, kept until the process ends; at exit pending
// jobs are dropped and a running job is asked to cancel, then joined.
class PDFSerialWorkGate {
public:
    static PDFSerialWorkGate& shared();

    PDFSerialWorkGate(const PDFSerialWorkGate&) = delete;
    PDFSerialWorkGate& operator=(const PDFSerialWorkGate&) = delete;

    // Runs `work(cancelled)` on the gate, then `completion(result)` on the main
    // thread. The completion always runs while the event loop does: it is the
    // completion's business to notice staleness.
    template <typename Result>
    void run(PDFWorkCancellation cancellation, std::function<Result(const std::atomic_bool& cancelled)> work,
             std::function<void(Result)> completion) {
        enqueue(cancellation, [this, cancellation, work = std::move(work),
                               completion = std::move(completion)]() mutable {
            auto result = std::make_shared<Result>(work(*cancellation));
            deliver([completion = std::move(completion), result]() { completion(std::move(*result)); });
        });
    }

    // True while a job is queued or running; for diagnostics and tests.
    bool isBusy() const;

private:
    PDFSerialWorkGate();
    ~PDFSerialWorkGate();

    struct Job {
        PDFWorkCancellation cancellation;
        std::function<void()> body;
    };

    void enqueue(PDFWorkCancellation cancellation, std::function<void()> body);
    // Posts `completion` to the main thread (from the gate's thread).
    void deliver(std::function<void()> completion);
    void loop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    PDFWorkCancellation m_running;
    bool m_stopping = false;
    // Lives in the main thread (the thread of the first shared() call) for the
    // gate's whole life; completions are queued to it.
    std::unique_ptr<QObject> m_receiver;
    std::thread m_thread;
};
