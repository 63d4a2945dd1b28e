#include "platform/view/DocumentStateWorker.h"

DocumentStateWorker::DocumentStateWorker(QObject* parent) : QObject(parent) {}

// Returns at once: what this object gave the engine stays with the engine.
DocumentStateWorker::~DocumentStateWorker() = default;

void DocumentStateWorker::submit(const PdfDocument& document, std::function<void(WorkerThreads&)> job) {
    const std::shared_ptr<WorkerThreads> workers = document.documentStateWorkers();
    if (!workers)
        return;
    // A raw pointer: the group outlives every task it runs (its threads hold
    // it), and a task holding the group would keep it alive through its queue.
    WorkerThreads* group = workers.get();
    workers->submit([group, job = std::move(job)] {
        if (const std::function<void()> hook = group->testHook())
            hook();
        job(*group);
    });
}
