#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>

namespace app {

/// The one thread, "app.tavrenix.pipeline", on which every blocking call on other applications runs
/// (reading and writing their text, window titles, the region OCR), one job at a time in posting order.
/// The main thread only posts and never waits on it, except briefly when the application ends. Owned by the
/// application shell.
class PipelineThread final {
public:
    PipelineThread();
    ~PipelineThread();
    PipelineThread(const PipelineThread &) = delete;
    PipelineThread &operator=(const PipelineThread &) = delete;

    /// Runs `job` on the pipeline; its result comes back to `done` on the main thread, and is dropped when
    /// `receiver` (a main-thread object) is gone by then. Main thread.
    template <class Job, class Done>
    void post(QObject *receiver, Job job, Done done)
    {
        QPointer<QObject> guard(receiver);
        QMetaObject::invokeMethod(
            m_worker,
            [guard, job = std::move(job), done = std::move(done)]() mutable {
                auto result = std::make_shared<decltype(job())>(job());
                // Back to the main thread, the only one that may look at the receiver.
                QMetaObject::invokeMethod(
                    qApp,
                    [guard, result, done = std::move(done)]() mutable {
                        if (guard)
                            done(std::move(*result));
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

private:
    std::unique_ptr<QThread> m_thread;
    QObject *m_worker;
};

} // namespace app
