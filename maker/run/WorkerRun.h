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
    // Starts `work`; false (and nothing started) while a work is under way. `onStop`, when
    // given, runs on this run's thread at each stop asked of this work (requestStop, the
    // destructor): for work that waits where it cannot look at stopRequested(), a connection it
    // ends at once from there, say. It must be safe to call while the work runs.
    bool start(std::function<void()> work, std::function<void()> onStop = {});
    // Asks the work under way to stop; it stops where it next looks at stopRequested(), or at
    // once where its `onStop` ends what it waits for.
    void requestStop();

    // For the work, from its own thread.
    bool stopRequested() const { return m_stop; }
    // The same as a flag, for work that takes one.
    const std::atomic<bool>& stopFlag() const { return m_stop; }
    void post(std::function<void()> onRunsThread);
    // `done` of `total` steps (total 0: no measure of how far), and what is being done.
    void progress(qint64 done, qint64 total, const QString& what);

Q_SIGNALS:
    void progressed(qint64 done, qint64 total, const QString& what);
    void finished();

private:
    QThread* m_thread = nullptr;
    std::atomic<bool> m_stop = false;
    std::function<void()> m_onStop; // the work's under way
};
