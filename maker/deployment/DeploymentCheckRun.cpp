/*
 * Runs checkDeployment as a WorkerRun's work, posting each line as it comes and keeping the result
 * in m_passed for the finished signal.
 */
#include "maker/deployment/DeploymentCheckRun.h"

DeploymentCheckRun::DeploymentCheckRun(QObject* parent) : QObject(parent) {
    connect(&m_run, &WorkerRun::finished, this, [this] { Q_EMIT finished(m_passed); });
}

bool DeploymentCheckRun::start(const DeploymentCheckOptions& options) {
    return m_run.start([this, options] {
        m_passed = checkDeployment(options, [this](const CheckLine& line) {
            m_run.post([this, line] { Q_EMIT lineReported(line); });
        });
    });
}
