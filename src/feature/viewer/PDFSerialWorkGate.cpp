/*
 * A handle on the engine's serial WorkerThreads: each job is submitted there, then its result
 * passes the test hook and is delivered through the same worker.
 */
#include "feature/viewer/PDFSerialWorkGate.h"

#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfEngine.h"

PDFSerialWorkGate::PDFSerialWorkGate(const PdfEngine& engine)
    : m_worker(engine.serialWork().shared_from_this()) {}

bool PDFSerialWorkGate::isBusy() const {
    return m_worker->isBusy();
}

void PDFSerialWorkGate::enqueue(std::function<void()> body, PDFWorkCancellation cancellation) {
    // The worker calls the second callable when it cancels the job, which sets the job's token.
    m_worker->submit(std::move(body), [cancellation] { cancellation->store(true); });
}

void PDFSerialWorkGate::heldResult(WorkerThreads& gate) {
    if (const std::function<void()> hook = gate.testHook())
        hook();
}

void PDFSerialWorkGate::deliver(WorkerThreads& gate, std::function<void()> completion) {
    gate.deliver(std::move(completion));
}
