#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>

// Runs short engine jobs that read or change a shown document's state — a
// layer toggle, reading a page's links — on one thread of its own, one job
// at a time in the order given (so toggles apply in the user's order). Never
// the main thread, never the serial work gate, never the render threads
// (their display-list builds would hold a toggle up behind them).
//
// A job's completion runs on the main thread, only while this object still
// exists; it must check itself whether its result is still wanted (same
// document). Thread: the object lives on the main thread; run() is main-thread
// only. Destruction waits for the running job (jobs are short: one page's
// links, one layer change).
class DocumentStateWorker : public QObject {
    Q_OBJECT

public:
    explicit DocumentStateWorker(QObject* parent = nullptr);
    ~DocumentStateWorker() override;

    template <typename Result>
    void run(std::function<Result()> work, std::function<void(Result)> done) {
        QPointer<DocumentStateWorker> self(this);
        // The object outlives every job (its destructor waits for them), so the
        // job may post to it; the completion checks that it is still there.
        m_pool.start([this, self, work = std::move(work), done = std::move(done)]() mutable {
            Result result = work();
            QMetaObject::invokeMethod(
                this,
                [self, done = std::move(done), result = std::move(result)]() mutable {
                    if (self)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    // Waits until every job given so far has run (tests).
    bool waitForIdle(int milliseconds) { return m_pool.waitForDone(milliseconds); }

private:
    QThreadPool m_pool;
};
