#pragma once

#include "maker/handout/Handout.h"
#include "maker/run/WorkerRun.h"

#include <QObject>

// The hand-out (handOut) on a thread of its own, so that a window stays alive while it checks,
// signs and compresses. Its check lines, its progress and its end come back as signals on the
// thread the run belongs to, in their order.
class HandoutRun final : public QObject {
    Q_OBJECT

public:
    explicit HandoutRun(QObject* parent = nullptr);

    bool isRunning() const { return m_run.isRunning(); }
    // Starts a hand-out; false (and nothing started) while one is under way.
    bool start(const HandoutOptions& options);

Q_SIGNALS:
    void lineReported(const CheckLine& line);
    void progressed(int percent, const QString& what);
    void finished(const HandoutResult& result);

private:
    HandoutResult m_result; // written by the hand-out's thread before it ends
    WorkerRun m_run;        // last: it waits for the hand-out before the rest goes
};
