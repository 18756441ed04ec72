#pragma once

#include "maker/statistics/RequestStatistics.h"

#include <QObject>
#include <QString>
#include <QTimeZone>

class RequestCounter;

// Counts the statistics in a thread of their own, with a connection of their own to the archive,
// so that the window goes on painting while years of requests are counted. A newer start stops
// the count running (its statement is interrupted); only the newest is told.
class StatisticsRun final : public QObject {
    Q_OBJECT

public:
    // `zone`: the weeks' and months' time zone (the system's in the desk).
    StatisticsRun(const QString& archivePath, const QTimeZone& zone, QObject* parent = nullptr);

    // `now` places the months shown and judges the promise.
    void start(const RequestFilter& filter, const QDateTime& now);
    void stop();
    bool isRunning() const { return m_busy; }

Q_SIGNALS:
    // `problem` is empty when the archive could be read.
    void counted(const RequestStatistics& figures, const QString& problem);

private:
    QTimeZone m_zone;
    bool m_busy = false;
    // The archive's reader on a thread of its own; as a child, its destructor stops the count in
    // progress and waits for that thread.
    RequestCounter* m_reader;
};
