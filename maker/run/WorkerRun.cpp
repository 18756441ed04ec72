#include "maker/run/WorkerRun.h"

#include <QThread>

WorkerRun::~WorkerRun() {
    if (m_thread) {
        m_stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool WorkerRun::start(std::function<void()> work) {
    if (m_thread)
        return false;
    m_stop = false;
    m_thread = QThread::create(std::move(work));
    // Queued behind what the work posted before it ended.
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        m_thread = nullptr;
        Q_EMIT finished();
    });
    m_thread->start();
    return true;
}

void WorkerRun::post(std::function<void()> onRunsThread) {
    QMetaObject::invokeMethod(this, std::move(onRunsThread), Qt::QueuedConnection);
}

void WorkerRun::progress(qint64 done, qint64 total, const QString& what) {
    post([this, done, total, what] { Q_EMIT progressed(done, total, what); });
}
