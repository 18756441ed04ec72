/*
 * Hands the counting to the reader as a job and passes its figures, or the problem, on through a
 * signal.
 */
#include "maker/statistics/StatisticsRun.h"

#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestCounter.h"

StatisticsRun::StatisticsRun(const QString& archivePath, const QTimeZone& zone, QObject* parent)
    : QObject(parent), m_zone(zone), m_reader(new RequestCounter(archivePath, this)) {}

void StatisticsRun::stop() {
    m_busy = false;
    m_reader->stop();
}

void StatisticsRun::start(const RequestFilter& filter, const QDateTime& now) {
    m_busy = true;
    // The job holds copies of the filter, time and zone, so counting does not read this object's
    // members.
    m_reader->run([this, filter, now, zone = m_zone](RequestArchive& archive, const QString& opened,
                                                     const RequestCounter::Teller& tell) {
        QString problem = opened;
        RequestStatistics figures;
        if (problem.isEmpty())
            figures = countStatistics(archive, filter, zone, now, &problem);
        tell([this, figures = std::move(figures), problem] {
            // Cleared before the signal, so that a slot calling start() again keeps its new busy
            // state.
            m_busy = false;
            Q_EMIT counted(figures, problem);
        });
    });
}
