#include "maker/archive/RequestCounter.h"

#include "maker/archive/RequestArchive.h"

#include <QMetaObject>

#include <mutex>

// Shared by the window's thread and the reading one.
struct RequestCounter::Running {
    std::mutex mutex;
    quint64 wanted = 0; // the reading whose answers are awaited
    // Opened by the first reading and used by one reading at a time (the pool has one thread):
    // opening costs more than a page of the table.
    std::unique_ptr<RequestArchive> archive;
    bool reading = false; // a reading runs on `archive`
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
    if (m_running->reading && m_running->archive)
        m_running->archive->interrupt();
    m_pool.clear();
}

void RequestCounter::start(const RequestFilter& filter) {
    run([this, filter](RequestArchive& archive, const QString& opened, const Teller& tell) {
        QString problem = opened;
        const qint64 matching = problem.isEmpty() ? archive.countRequests(filter, &problem) : 0;
        tell([this, matching, problem] { Q_EMIT counted(matching, problem); });
    });
}

void RequestCounter::run(Reading reading) {
    stop();
    const quint64 wanted = m_running->wanted;
    m_pool.start([this, running = m_running, path = m_archivePath, reading = std::move(reading),
                  wanted] {
        QString problem;
        {
            const std::lock_guard lock(running->mutex);
            if (running->wanted != wanted)
                return;
            running->reading = true;
        }
        // Opened outside the lock: stop() interrupts nothing meanwhile, and the check after
        // each reading drops what a stopped one found.
        if (!running->archive) {
            auto archive = std::make_unique<RequestArchive>();
            problem = archive->open(path);
            if (problem.isEmpty()) {
                const std::lock_guard lock(running->mutex);
                running->archive = std::move(archive);
            }
        }
        RequestArchive failed;
        const Teller tell = [this, &running, wanted](std::function<void()> told) {
            const std::lock_guard lock(running->mutex);
            if (running->wanted != wanted)
                return false;
            // The destructor waits for this thread, so the counter is there to be posted to; a
            // reading stopped after this post is dropped on arrival.
            QMetaObject::invokeMethod(
                this,
                [running, wanted, told = std::move(told)] {
                    if (running->wanted == wanted)
                        told();
                },
                Qt::QueuedConnection);
            return true;
        };
        reading(running->archive && problem.isEmpty() ? *running->archive : failed, problem, tell);
        const std::lock_guard lock(running->mutex);
        running->reading = false;
    });
}
