#include "maker/archive/LatestArchiveWork.h"

#include "maker/archive/RequestArchive.h"

#include <QMetaObject>
#include <QObject>

#include <mutex>

// Shared by the window's thread and the working one.
struct LatestArchiveWork::Running {
    std::mutex mutex;
    quint64 wanted = 0;                // the work whose answer is awaited
    RequestArchive* working = nullptr; // the archive of the work running, while it runs
};

LatestArchiveWork::LatestArchiveWork(const QString& archivePath)
    : m_archivePath(archivePath), m_running(std::make_shared<Running>()) {
    m_pool.setMaxThreadCount(1);
}

LatestArchiveWork::~LatestArchiveWork() {
    stop();
    m_pool.waitForDone();
}

void LatestArchiveWork::stop() {
    const std::lock_guard lock(m_running->mutex);
    ++m_running->wanted;
    if (m_running->working)
        m_running->working->interrupt();
    m_pool.clear();
}

void LatestArchiveWork::start(QObject* receiver, Work work) {
    stop();
    const quint64 wanted = m_running->wanted;
    m_pool.start(
        [receiver, running = m_running, path = m_archivePath, work = std::move(work), wanted] {
            RequestArchive archive;
            const QString problem = archive.open(path);
            {
                const std::lock_guard lock(running->mutex);
                if (running->wanted != wanted)
                    return;
                running->working = &archive;
            }
            Answer answer = work(archive, problem);
            const std::lock_guard lock(running->mutex);
            running->working = nullptr;
            if (running->wanted != wanted)
                return;
            // The destructor waits for this thread, so the receiver is there to be posted to; work
            // stopped after this post is dropped on arrival.
            QMetaObject::invokeMethod(
                receiver,
                [running, answer = std::move(answer), wanted] {
                    if (running->wanted == wanted)
                        answer();
                },
                Qt::QueuedConnection);
        });
}
