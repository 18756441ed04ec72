#pragma once

#include "maker/check/DeploymentCheck.h"
#include "maker/run/WorkerRun.h"

#include <QObject>

// The deployment check (checkDeployment) on a thread of its own, so that a window stays alive
// while it waits for the mail server. Its lines and its end come back as signals on the thread
// the run belongs to, in the order of the check.
class DeploymentCheckRun final : public QObject {
    Q_OBJECT

public:
    explicit DeploymentCheckRun(QObject* parent = nullptr);

    bool isRunning() const { return m_run.isRunning(); }
    // Starts a check; false (and nothing started) while one is under way.
    bool start(const DeploymentCheckOptions& options);

Q_SIGNALS:
    void lineReported(const CheckLine& line);
    void finished(bool passed);

private:
    bool m_passed = false; // written by the check's thread before it ends
    WorkerRun m_run;       // last: it waits for the check before the rest goes
};
