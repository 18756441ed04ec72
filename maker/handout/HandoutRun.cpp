/*
 * Runs handOut through WorkerRun and turns its callbacks into this object's signals; finished
 * carries the result stored in m_result.
 */
#include "maker/handout/HandoutRun.h"

HandoutRun::HandoutRun(QObject* parent) : QObject(parent) {
    connect(&m_run, &WorkerRun::progressed, this,
            [this](qint64 percent, qint64, const QString& what) {
                Q_EMIT progressed(int(percent), what);
            });
    connect(&m_run, &WorkerRun::finished, this, [this] { Q_EMIT finished(m_result); });
}

bool HandoutRun::start(const HandoutOptions& options) {
    // `options` is captured by value, as the caller's object may be gone while the thread works.
    return m_run.start([this, options] {
        HandoutReport report;
        report.checkLine = [this](const CheckLine& line) {
            // `line` is copied too.
            m_run.post([this, line] { Q_EMIT lineReported(line); });
        };
        report.progress = [this](int percent, const QString& what) {
            m_run.progress(percent, 100, what);
        };
        m_result = handOut(options, report);
    });
}
