#include "platform/WorkerThreads.h"

#include <QMetaObject>
#include <QObject>

std::shared_ptr<WorkerThreads> WorkerThreads::start(int threads, QObject* mainReceiver) {
    std::shared_ptr<WorkerThreads> group(new WorkerThreads(mainReceiver));
    std::lock_guard lock(group->m_mutex);
    for (int i = 0; i < std::max(1, threads); ++i) {
        ++group->m_alive;
        // Each thread holds the group: a detached thread still finds its state.
        group->m_threads.emplace_back([group] { group->loop(); });
    }
    return group;
}

WorkerThreads::WorkerThreads(QObject* mainReceiver) : m_receiver(mainReceiver) {}

WorkerThreads::~WorkerThreads() {
    // Only reached once every thread let go of the group, i.e. after they
    // ended; a thread never joined is detached rather than terminating us.
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }
}

bool WorkerThreads::submit(std::function<void()> task, std::function<void()> cancel) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_accepting)
            return false;
        m_queue.emplace_back(std::move(task), std::move(cancel));
    }
    m_wake.notify_one();
    return true;
}

bool WorkerThreads::deliver(std::function<void()> completion) {
    std::lock_guard lock(m_mutex);
    if (!m_accepting || !m_receiver)
        return false;
    m_outbox.push_back(std::move(completion));
    // The posted call carries no payload: what it runs is taken from the
    // outbox on the main thread, so a call that arrives after stop() finds
    // nothing, and nothing of ours is ever destroyed with a discarded event.
    std::weak_ptr<WorkerThreads> weak = weak_from_this();
    QMetaObject::invokeMethod(
        m_receiver,
        [weak] {
            if (const auto self = weak.lock())
                self->runOneDelivery();
        },
        Qt::QueuedConnection);
    return true;
}

void WorkerThreads::runOneDelivery() {
    std::function<void()> completion;
    {
        std::lock_guard lock(m_mutex);
        if (m_outbox.empty())
            return;
        completion = std::move(m_outbox.front());
        m_outbox.pop_front();
    }
    completion();
}

bool WorkerThreads::isBusy() const {
    std::lock_guard lock(m_mutex);
    return !m_queue.empty() || !m_running.empty() || !m_outbox.empty();
}

bool WorkerThreads::isAccepting() const {
    std::lock_guard lock(m_mutex);
    return m_accepting;
}

void WorkerThreads::stop(Pending pending) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_accepting = false;
        m_stopping = true;
        m_pending = pending;
        m_receiver = nullptr;
        for (Running& running : m_running) {
            if (running.cancel)
                running.cancel();
        }
    }
    m_wake.notify_all();
}

bool WorkerThreads::join(std::chrono::steady_clock::time_point deadline) {
    bool ended;
    {
        std::unique_lock lock(m_mutex);
        ended = m_ended.wait_until(lock, deadline, [this] { return m_alive == 0; });
    }
    for (std::thread& thread : m_threads) {
        if (!thread.joinable())
            continue;
        if (ended)
            thread.join();
        else
            thread.detach(); // a stuck engine call: it keeps the group alive
    }
    return ended;
}

void WorkerThreads::setTestHook(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_testHook = std::move(hook);
}

std::function<void()> WorkerThreads::testHook() const {
    std::lock_guard lock(m_mutex);
    return m_testHook;
}

void WorkerThreads::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping && (m_pending == Pending::Drop || m_queue.empty())) {
            // Whatever was not started or not delivered ends here, on this
            // thread, while the engine's contexts are still alive.
            auto queue = std::move(m_queue);
            auto outbox = std::move(m_outbox);
            m_queue.clear();
            m_outbox.clear();
            lock.unlock();
            queue.clear();
            outbox.clear();
            lock.lock();
            --m_alive;
            m_ended.notify_all();
            return;
        }
        auto [task, cancel] = std::move(m_queue.front());
        m_queue.pop_front();
        auto running = m_running.insert(m_running.end(), Running{std::move(cancel)});
        lock.unlock();
        task();
        task = nullptr; // what the task holds is released here, outside the lock
        lock.lock();
        m_running.erase(running);
    }
}
