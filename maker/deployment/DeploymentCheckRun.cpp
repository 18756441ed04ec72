/*
 * Runs checkDeployment on a worker thread and hands its lines and result over to the object's own
 * thread, with m_thread doubling as the running flag.
 */
#include "maker/deployment/DeploymentCheckRun.h"

#include <QThread>

DeploymentCheckRun::~DeploymentCheckRun() {
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool DeploymentCheckRun::start(const DeploymentCheckOptions& options) {
    if (m_thread)
        return false;
    m_thread = QThread::create([this, options] {
        m_passed = checkDeployment(options, [this](const CheckLine& line) {
            QMetaObject::invokeMethod(
                this, [this, line] { Q_EMIT lineReported(line); }, Qt::QueuedConnection);
        });
    });
    // Queued behind the lines the check posted before it ended.
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        // Cleared before the signal, so that a slot connected to finished can start another check.
        m_thread = nullptr;
        Q_EMIT finished(m_passed);
    });
    m_thread->start();
    return true;
}
