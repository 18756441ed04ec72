#include "maker/statistics/StatisticsRun.h"

#include "maker/archive/RequestArchive.h"

StatisticsRun::StatisticsRun(const QString& archivePath, const QTimeZone& zone, QObject* parent)
    : QObject(parent), m_zone(zone), m_work(archivePath) {}

void StatisticsRun::stop() {
    m_busy = false;
    m_work.stop();
}

void StatisticsRun::start(const RequestFilter& filter, const QDateTime& now) {
    m_busy = true;
    m_work.start(this,
                 [this, filter, now, zone = m_zone](RequestArchive& archive, QString problem) {
                     RequestStatistics figures;
                     if (problem.isEmpty())
                         figures = countStatistics(archive, filter, zone, now, &problem);
                     return [this, figures = std::move(figures), problem] {
                         m_busy = false;
                         Q_EMIT counted(figures, problem);
                     };
                 });
}
