#include "maker/statistics/StatisticsRun.h"

#include "maker/archive/RequestArchive.h"

#include <QMetaObject>

#include <mutex>

// Shared by the window's thread and the counting one.
struct StatisticsRun::Running {
    std::mutex mutex;
    quint64 wanted = 0;                 // the count whose answer is awaited
    RequestArchive* counting = nullptr; // the archive of the count running, while it runs
};

StatisticsRun::StatisticsRun(const QString& archivePath, const QTimeZone& zone, QObject* parent)
    : QObject(parent), m_archivePath(archivePath), m_zone(zone),
      m_running(std::make_shared<Running>()) {
    m_pool.setMaxThreadCount(1);
}

StatisticsRun::~StatisticsRun() {
    stop();
    m_pool.waitForDone();
}

void StatisticsRun::stop() {
    m_busy = false;
    const std::lock_guard lock(m_running->mutex);
    ++m_running->wanted;
    if (m_running->counting)
        m_running->counting->interrupt();
    m_pool.clear();
}

void StatisticsRun::start(const RequestFilter& filter, const QDateTime& now) {
    stop();
    m_busy = true;
    const quint64 wanted = m_running->wanted;
    m_pool.start(
        [this, running = m_running, path = m_archivePath, zone = m_zone, filter, now, wanted] {
            RequestArchive archive;
            QString problem = archive.open(path);
            {
                const std::lock_guard lock(running->mutex);
                if (running->wanted != wanted)
                    return;
                running->counting = &archive;
            }
            RequestStatistics figures;
            if (problem.isEmpty())
                figures = countStatistics(archive, filter, zone, now, &problem);
            const std::lock_guard lock(running->mutex);
            running->counting = nullptr;
            if (running->wanted != wanted)
                return;
            // The destructor waits for this thread, so the run is there to be posted to; a count
            // stopped after this post is dropped on arrival.
            QMetaObject::invokeMethod(
                this,
                [this, running, figures = std::move(figures), problem, wanted] {
                    if (running->wanted != wanted)
                        return;
                    m_busy = false;
                    Q_EMIT counted(figures, problem);
                },
                Qt::QueuedConnection);
        });
}
