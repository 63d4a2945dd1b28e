#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

// A fixed group of worker threads taking tasks from one FIFO queue (one thread:
// a serial executor). Owned by PdfEngine, which starts and stops every group
// of the engine; the application owns one more, the writer of the desktop's
// recent-files list, which it finishes before the engine shuts down.
//
// Thread: submit(), isBusy() and isAccepting() from any thread; deliver() from
// the group's own threads; stop() and join() from the thread that owns the
// engine (the main thread).
//
// Lifetime: a group lives until stop() + join(); its threads keep it alive
// (shared ownership) while they run, so a thread that outlives a bounded join
// (a stuck engine call) is detached and still finds its state.
class WorkerThreads : public std::enable_shared_from_this<WorkerThreads> {
public:
    // What stop() does with tasks that have not started.
    enum class Pending {
        Drop, // destroyed on one of the group's threads (they may hold engine objects)
        Run,  // run to the end before the threads exit (writes the user expects to happen)
    };

    // Starts `threads` threads. `mainReceiver` lives on the main thread and
    // carries deliver()ed completions there; it may be null (then deliver()
    // refuses).
    static std::shared_ptr<WorkerThreads> start(int threads, QObject* mainReceiver);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Queues `task`. `cancel` (optional) is called, from the stopping thread,
    // if the group stops while the task runs. False once the group stops
    // accepting: the task is then destroyed by the caller's thread at return.
    bool submit(std::function<void()> task, std::function<void()> cancel = {});

    // From a task: hands `completion` to the main thread, where it runs in a
    // later event-loop turn, in delivery order. A completion not yet run when
    // the group stops is destroyed on one of the group's threads, never on the
    // main thread. False (and `completion` is destroyed here) once stopping.
    bool deliver(std::function<void()> completion);

    // A task is queued or running, or a completion waits for the main thread.
    bool isBusy() const;
    bool isAccepting() const;
    int threadCount() const { return int(m_threads.size()); }

    // Stops accepting tasks and deliveries, calls the cancel hook of every
    // running task, and tells the threads to end after `pending` is handled.
    // Returns at once.
    void stop(Pending pending);
    // Waits until every thread has ended, at the latest until `deadline`.
    // True when they all ended (and are joined); false when some still run:
    // those are detached and keep what they hold.
    bool join(std::chrono::steady_clock::time_point deadline);

    // Test seam: called by the group's users at one documented point of their
    // tasks (the render scheduler: before a page is drawn; the serial gate:
    // after a job's work, before its result is handed over). Empty by default.
    void setTestHook(std::function<void()> hook);
    std::function<void()> testHook() const;

private:
    struct Running {
        std::function<void()> cancel;
    };
    explicit WorkerThreads(QObject* mainReceiver);
    void loop();
    void runOneDelivery();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ended;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> m_queue;
    std::list<Running> m_running;
    std::deque<std::function<void()>> m_outbox;
    QObject* m_receiver = nullptr; // cleared under m_mutex by stop(), before the engine deletes it
    bool m_accepting = true;
    bool m_stopping = false;
    Pending m_pending = Pending::Drop;
    int m_alive = 0;
    std::function<void()> m_testHook;
    std::vector<std::thread> m_threads;
};
