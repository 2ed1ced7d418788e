#include "app/pipelinethread.h"

#include "platform/log.h"

#include <QDeadlineTimer>

namespace app {

namespace {
/// How long the end of the application waits for a job still running (a region the user is still dragging).
constexpr int stopWaitMs = 2000;
} // namespace

PipelineThread::PipelineThread() : m_thread(std::make_unique<QThread>()), m_worker(new QObject)
{
    m_worker->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->setObjectName(QStringLiteral("app.tavrenix.pipeline"));
    m_thread->start();
}

PipelineThread::~PipelineThread()
{
    m_thread->quit();
    if (!m_thread->wait(QDeadlineTimer(stopWaitMs))) {
        // A job blocked on the user or on another application must not keep the process from ending.
        platform::log(QStringLiteral("pipeline vẫn bận khi thoát, bỏ lại luồng"));
        (void)m_thread.release();
    }
}

} // namespace app
