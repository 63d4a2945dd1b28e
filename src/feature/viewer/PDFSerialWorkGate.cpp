#include "feature/viewer/PDFSerialWorkGate.h"

#include <QMetaObject>

PDFSerialWorkGate& PDFSerialWorkGate::shared() {
    // Function-local static: created on first use, thread-safe initialisation,
    // destroyed (and the worker joined) at process exit.
    static PDFSerialWorkGate gate;
    return gate;
}

PDFSerialWorkGate::PDFSerialWorkGate()
    : m_receiver(std::make_unique<QObject>()), m_thread([this] { loop(); }) {}

PDFSerialWorkGate::~PDFSerialWorkGate() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
        if (m_running)
            m_running->store(true);
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PDFSerialWorkGate::deliver(std::function<void()> completion) {
    QMetaObject::invokeMethod(m_receiver.get(), std::move(completion), Qt::QueuedConnection);
}

bool PDFSerialWorkGate::isBusy() const {
    std::lock_guard lock(m_mutex);
    return m_running || !m_jobs.empty();
}

void PDFSerialWorkGate::enqueue(PDFWorkCancellation cancellation, std::function<void()> body) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_jobs.push_back(Job{std::move(cancellation), std::move(body)});
    }
    m_wake.notify_one();
}

void PDFSerialWorkGate::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = job.cancellation;
        }
        job.body();
        {
            std::lock_guard lock(m_mutex);
            m_running.reset();
        }
    }
}
