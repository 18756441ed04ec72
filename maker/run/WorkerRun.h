#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QThread;

// One piece of long work at a time on a thread of its own, so that a window stays alive while it
// runs. What the work hands back through post() and progress() runs on the thread the run
// belongs to, in the order handed, and `finished` comes after all of it.
class WorkerRun final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Asks the work to stop and waits for it: what it hands back has nowhere else to go.
    ~WorkerRun() override;

    bool isRunning() const { return m_thread != nullptr; }
    // Starts `work`; false (and nothing started) while a work is under way.
    bool start(std::function<void()> work);
    // Asks the work under way to stop; it stops where it next looks at stopRequested().
    void requestStop() { m_stop = true; }

    // For the work, from its own thread.
    bool stopRequested() const { return m_stop; }
    void post(std::function<void()> onRunsThread);
    // `done` of `total` steps (total 0: no measure of how far), and what is being done.
    void progress(qint64 done, qint64 total, const QString& what);

Q_SIGNALS:
    void progressed(qint64 done, qint64 total, const QString& what);
    void finished();

private:
    QThread* m_thread = nullptr;
    std::atomic<bool> m_stop = false;
};
