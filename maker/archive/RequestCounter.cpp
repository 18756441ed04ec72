#include "maker/archive/RequestCounter.h"

#include "maker/archive/RequestArchive.h"

RequestCounter::RequestCounter(const QString& archivePath, QObject* parent)
    : QObject(parent), m_work(archivePath) {}

void RequestCounter::start(const RequestFilter& filter) {
    m_work.start(this, [this, filter](RequestArchive& archive, QString problem) {
        const qint64 matching = problem.isEmpty() ? archive.countRequests(filter, &problem) : 0;
        return [this, matching, problem] {
            Q_EMIT counted(matching, problem);
        };
    });
}
