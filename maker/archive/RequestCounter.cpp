#include "maker/archive/RequestCounter.h"

#include "maker/archive/RequestArchive.h"

#include <QMetaObject>

#include <mutex>

// Shared by the window's thread and the counting one.
struct RequestCounter::Running {
    std::mutex mutex;
    quint64 wanted = 0;                 // the count whose answer is awaited
    RequestArchive* counting = nullptr; // the archive of the count running, while it runs
};

RequestCounter::RequestCounter(const QString& archivePath, QObject* parent)
    : QObject(parent), m_archivePath(archivePath), m_running(std::make_shared<Running>()) {
    m_pool.setMaxThreadCount(1);
}

RequestCounter::~RequestCounter() {
    stop();
    m_pool.waitForDone();
}

void RequestCounter::stop() {
    const std::lock_guard lock(m_running->mutex);
    ++m_running->wanted;
    if (m_running->counting)
        m_running->counting->interrupt();
    m_pool.clear();
}

void RequestCounter::start(const RequestFilter& filter) {
    stop();
    const quint64 wanted = m_running->wanted;
    m_pool.start([this, running = m_running, path = m_archivePath, filter, wanted] {
        RequestArchive archive;
        QString problem = archive.open(path);
        {
            const std::lock_guard lock(running->mutex);
            if (running->wanted != wanted)
                return;
            running->counting = &archive;
        }
        const qint64 matching = problem.isEmpty() ? archive.countRequests(filter, &problem) : 0;
        const std::lock_guard lock(running->mutex);
        running->counting = nullptr;
        if (running->wanted != wanted)
            return;
        // The destructor waits for this thread, so the counter is there to be posted to; a
        // count stopped after this post is dropped on arrival.
        QMetaObject::invokeMethod(
            this,
            [this, running, matching, problem, wanted] {
                if (running->wanted == wanted)
                    Q_EMIT counted(matching, problem);
            },
            Qt::QueuedConnection);
    });
}
