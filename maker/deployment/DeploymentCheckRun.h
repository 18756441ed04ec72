#pragma once

#include "maker/check/DeploymentCheck.h"

#include <QObject>

class QThread;

// The deployment check (checkDeployment) on a thread of its own, so that a window stays alive
// while it waits for the mail server. Its lines and its end come back as signals on the thread
// the run belongs to, in the order of the check.
class DeploymentCheckRun final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Waits for a check still under way: its lines have nowhere else to go.
    ~DeploymentCheckRun() override;

    bool isRunning() const { return m_thread != nullptr; }
    // Starts a check; false (and nothing started) while one is under way.
    bool start(const DeploymentCheckOptions& options);

Q_SIGNALS:
    void lineReported(const CheckLine& line);
    void finished(bool passed);

private:
    QThread* m_thread = nullptr;
    bool m_passed = false; // written by the check's thread before it ends
};
