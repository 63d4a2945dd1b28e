#pragma once

#include <atomic>
#include <functional>
#include <memory>

class PdfEngine;
class WorkerThreads;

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
// The gate has no state of its own: it is a handle on the serial thread of
// the engine owner (PdfEngine::serialWork()), which the application creates
// once and injects into every model; two handles on one engine are the same
// gate. Its lifetime is the owner's: the engine's shutdown cancels the
// running job (its token), and drops queued jobs and undelivered results on
// the gate's own thread.
//
// Thread: run() is called on the main thread; work runs on the gate's thread;
// completions are delivered on the main thread in a later event-loop turn, in
// submission order. A completion that needs a model holds it through a
// QPointer and checks it (and the model's generation counter) before touching
// anything.
class PDFSerialWorkGate {
public:
    explicit PDFSerialWorkGate(const PdfEngine& engine);

    // Runs `work(cancelled)` on the gate, then `completion(result)` on the main
    // thread. The completion runs while the engine runs: it is the
    // completion's business to notice staleness. Once the engine has shut
    // down, nothing runs (and the result, if any, is dropped on the gate).
    template <typename Result>
    void run(PDFWorkCancellation cancellation, std::function<Result(const std::atomic_bool& cancelled)> work,
             std::function<void(Result)> completion) {
        WorkerThreads* gate = m_worker.get();
        enqueue(
            [gate, cancellation, work = std::move(work), completion = std::move(completion)]() mutable {
                auto result = std::make_shared<Result>(work(*cancellation));
                heldResult(*gate);
                deliver(*gate, [completion = std::move(completion), result]() {
                    completion(std::move(*result));
                });
            },
            cancellation);
    }

    // True while a job is queued or running or its result waits for the main
    // thread; for diagnostics and tests.
    bool isBusy() const;

private:
    void enqueue(std::function<void()> body, PDFWorkCancellation cancellation);
    static void heldResult(WorkerThreads& gate);
    static void deliver(WorkerThreads& gate, std::function<void()> completion);

    std::shared_ptr<WorkerThreads> m_worker;
};
