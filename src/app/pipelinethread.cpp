#include "app/pipelinethread.h"

namespace app {

PipelineThread::PipelineThread() : m_worker(new QObject)
{
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("app.tavrenix.pipeline"));
    m_thread.start();
}

PipelineThread::~PipelineThread()
{
    m_thread.quit();
    m_thread.wait();
}

} // namespace app
