#include "platform/pdf/PdfEngine.h"

#include "platform/WorkerThreads.h"
#include "platform/pdf/MupdfContext.h"

#include <QObject>

PdfEngine::PdfEngine() : m_core(std::make_shared<PdfEngineCore>()), m_receiver(std::make_unique<QObject>()) {
    // Start order: contexts, then the threads that use them.
    m_core->contexts = std::make_unique<mupdf_glue::Contexts>(kStoreBytes);
    m_core->chores = WorkerThreads::start(1, m_receiver.get());
    m_core->serial = WorkerThreads::start(1, m_receiver.get());
    m_core->render = WorkerThreads::start(kRenderThreads, m_receiver.get());
    m_core->documentState = WorkerThreads::start(1, m_receiver.get());
    m_core->print = WorkerThreads::start(1, m_receiver.get());
    m_chores = m_core->chores;
    m_serial = m_core->serial;
    m_render = m_core->render;
    m_documentState = m_core->documentState;
    m_print = m_core->print;
    m_valid = m_core->context() != nullptr;
}

PdfEngine::~PdfEngine() {
    shutdown(std::chrono::seconds(10));
}

bool PdfEngine::shutdown(std::chrono::milliseconds bound) {
    if (m_stopped)
        return m_clean;
    m_stopped = true;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // 1–3: every group but the chores stops accepting, cancels what runs and
    // drops what waits, on its own threads.
    const std::shared_ptr<WorkerThreads> engineUsers[] = {m_core->serial, m_core->render, m_core->documentState,
                                                          m_core->print};
    for (const auto& group : engineUsers)
        group->stop(WorkerThreads::Pending::Drop);
    // 4: join them; what they dropped was handed to the chores thread, which
    // then finishes its queue and ends.
    bool clean = true;
    for (const auto& group : engineUsers)
        clean = group->join(deadline) && clean;
    m_core->chores->stop(WorkerThreads::Pending::Run);
    clean = m_core->chores->join(deadline) && clean;
    // No worker posts to the receiver any more (stop() cleared it).
    m_receiver.reset();
    m_clean = clean;
    if (clean) {
        // 5: the contexts go with the last holder of the core: here, unless a
        // document or list is still held somewhere.
        m_core.reset();
    } else {
        // A stuck engine call still uses the contexts: never free them.
        new std::shared_ptr<PdfEngineCore>(std::move(m_core));
    }
    return clean;
}

WorkerThreads& PdfEngine::serialWork() const {
    return *m_serial;
}
WorkerThreads& PdfEngine::renderWork() const {
    return *m_render;
}
WorkerThreads& PdfEngine::documentStateWork() const {
    return *m_documentState;
}
WorkerThreads& PdfEngine::printWork() const {
    return *m_print;
}
WorkerThreads& PdfEngine::chores() const {
    return *m_chores;
}
std::shared_ptr<WorkerThreads> PdfEngine::choresShared() const {
    return m_chores;
}

void PdfEngine::setTestHooks(TestHooks hooks) {
    m_serial->setTestHook(std::move(hooks.heldSerialResult));
    m_render->setTestHook(std::move(hooks.beforeRender));
    m_documentState->setTestHook(std::move(hooks.beforeDocumentState));
    m_print->setTestHook(std::move(hooks.beforePrintSheet));
}
