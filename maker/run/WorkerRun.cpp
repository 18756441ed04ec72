/*
 * Runs one work at a time on a QThread and brings its results back as queued calls to the object's
 * thread. m_thread marks a run as under way until the queued finished handler clears it.
 */
#include "maker/run/WorkerRun.h"

#include <QThread>

WorkerRun::~WorkerRun() {
    if (m_thread) {
        requestStop();
        m_thread->wait();
        delete m_thread;
    }
}

bool WorkerRun::start(std::function<void()> work, std::function<void()> onStop) {
    if (m_thread)
        return false;
    // Reset before the thread starts, or a stop asked of the last work would end this one.
    m_stop = false;
    m_onStop = std::move(onStop);
    m_thread = QThread::create(std::move(work));
    // Queued behind what the work posted before it ended.
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        m_thread = nullptr;
        m_onStop = {};
        Q_EMIT finished();
    });
    m_thread->start();
    return true;
}

void WorkerRun::requestStop() {
    m_stop = true;
    if (m_onStop)
        m_onStop();
}

void WorkerRun::post(std::function<void()> onRunsThread) {
    QMetaObject::invokeMethod(this, std::move(onRunsThread), Qt::QueuedConnection);
}

void WorkerRun::progress(qint64 done, qint64 total, const QString& what) {
    post([this, done, total, what] { Q_EMIT progressed(done, total, what); });
}
