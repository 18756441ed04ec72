#pragma once

#include "maker/archive/RequestFilter.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

// Counts the requests a filter lets through in a thread of its own, with a connection of its own
// to the archive: a search found in years of requests is counted while the table already shows
// its first page. A newer count stops the one running; only the newest is told.
class RequestCounter final : public QObject {
    Q_OBJECT

public:
    explicit RequestCounter(const QString& archivePath, QObject* parent = nullptr);
    // Stops the count in progress and waits for its thread.
    ~RequestCounter() override;

    void start(const RequestFilter& filter);
    // The count in progress is no longer wanted.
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
