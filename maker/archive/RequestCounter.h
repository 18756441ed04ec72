#pragma once

#include "maker/archive/LatestArchiveWork.h"
#include "maker/archive/RequestFilter.h"

#include <QObject>
#include <QString>

// Counts the requests a filter lets through in a thread of its own, with a connection of its own
// to the archive: a search found in years of requests is counted while the table already shows
// its first page. A newer count stops the one running; only the newest is told.
class RequestCounter final : public QObject {
    Q_OBJECT

public:
    explicit RequestCounter(const QString& archivePath, QObject* parent = nullptr);

    void start(const RequestFilter& filter);
    // The count in progress is no longer wanted.
    void stop() { m_work.stop(); }

Q_SIGNALS:
    // `problem` is empty when the archive could be read.
    void counted(qint64 matching, const QString& problem);

private:
    // Its destructor stops the count in progress and waits for its thread.
    LatestArchiveWork m_work;
};
