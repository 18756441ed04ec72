#pragma once

#include "maker/archive/RequestFilter.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

class RequestArchive;

// Reads the archive in a thread of its own, with a connection of its own kept open from one
// reading to the next: a search found in years of requests is counted while the table already
// shows its first page, and the page itself is read without the window waiting. A newer reading
// stops the one running (the statement under way is interrupted); only the newest is told.
class RequestCounter final : public QObject {
    Q_OBJECT

public:
    // Hands what a reading found to the counter's thread: `told` runs there, unless a newer
    // reading has started since. False when it has: the reading may stop there.
    using Teller = std::function<bool(std::function<void()> told)>;
    // A reading, on the counter's thread of work: `archive` is open, or `problem` says why not.
    using Reading =
        std::function<void(RequestArchive& archive, const QString& problem, const Teller& tell)>;

    explicit RequestCounter(const QString& archivePath, QObject* parent = nullptr);
    // Stops the reading in progress and waits for its thread.
    ~RequestCounter() override;

    // Counts what `filter` lets through: `counted` tells.
    void start(const RequestFilter& filter);
    // Runs `reading` after stopping the one in progress.
    void run(Reading reading);
    // The reading in progress is no longer wanted.
    void stop();

Q_SIGNALS:
    // `problem` is empty when the archive could be read.
    void counted(qint64 matching, const QString& problem);

private:
    struct Running;

    QString m_archivePath;
    std::shared_ptr<Running> m_running;
    QThreadPool m_pool;
};
