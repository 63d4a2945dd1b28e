#pragma once

#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfDocument.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

// Runs short engine jobs that read or change a shown document's state — a
// layer toggle, reading a page's links — on the document-state thread of the
// engine that loaded the document (PdfEngine::documentStateWork()): one job
// at a time, in the order given (so toggles apply in the user's order). Never
// the main thread, never the serial work gate, never the render threads
// (their display-list builds would hold a toggle up behind them).
//
// A job's completion runs on the main thread, only while this object still
// exists; it must check itself whether its result is still wanted (same
// document). Never waits: destroying the object leaves its queued and running
// jobs to the engine's thread, which runs them and drops their completions
// (a job holds what it needs, the document included); the engine's shutdown
// drops what has not started and joins the thread.
//
// Thread: the object lives on the main thread; run() is main-thread only.
class DocumentStateWorker : public QObject {
    Q_OBJECT

public:
    explicit DocumentStateWorker(QObject* parent = nullptr);
    ~DocumentStateWorker() override;

    // Runs `work` for `document`, then `done(result)` on the main thread.
    // Nothing runs once the document's engine has shut down.
    template <typename Result>
    void run(const PdfDocument& document, std::function<Result()> work, std::function<void(Result)> done) {
        QPointer<DocumentStateWorker> self(this);
        submit(document, [self, work = std::move(work), done = std::move(done)](WorkerThreads& workers) {
            auto result = std::make_shared<Result>(work());
            workers.deliver([self, done, result] {
                if (self)
                    done(std::move(*result));
            });
        });
    }

private:
    // Queues `job` on the document's engine; the job runs on that group's
    // thread, after the group's test hook.
    static void submit(const PdfDocument& document, std::function<void(WorkerThreads&)> job);
};
