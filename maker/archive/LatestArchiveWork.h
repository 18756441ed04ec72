#pragma once

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

class QObject;
class RequestArchive;

// Work over the archive in a thread of its own, with a connection of its own to the archive, so
// that the window goes on while years of requests are read. A newer start stops the work running
// (its statement is interrupted at its next step) and drops what it would have told: only the
// newest work is answered, on the thread of the object given.
class LatestArchiveWork {
public:
    // Run on the window's thread with the work's result, when it is still the newest.
    using Answer = std::function<void()>;
    // Runs on the work's thread; `problem` says why the archive could not be opened (it is then
    // of no use), empty when it could.
    using Work = std::function<Answer(RequestArchive& archive, const QString& problem)>;

    explicit LatestArchiveWork(const QString& archivePath);
    LatestArchiveWork(const LatestArchiveWork&) = delete;
    LatestArchiveWork& operator=(const LatestArchiveWork&) = delete;
    // Stops the work in progress and waits for its thread.
    ~LatestArchiveWork();

    // `receiver` outlives this object (its owner, or the owner's owner).
    void start(QObject* receiver, Work work);
    // The work in progress is no longer wanted.
    void stop();

private:
    struct Running;

    QString m_archivePath;
    std::shared_ptr<Running> m_running;
    QThreadPool m_pool;
};
