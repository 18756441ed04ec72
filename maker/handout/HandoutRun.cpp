#include "maker/handout/HandoutRun.h"

#include <QThread>

HandoutRun::~HandoutRun() {
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool HandoutRun::start(const HandoutOptions& options) {
    if (m_thread)
        return false;
    m_thread = QThread::create([this, options] {
        HandoutReport report;
        report.checkLine = [this](const CheckLine& line) {
            QMetaObject::invokeMethod(
                this, [this, line] { Q_EMIT lineReported(line); }, Qt::QueuedConnection);
        };
        report.progress = [this](int percent, const QString& what) {
            QMetaObject::invokeMethod(
                this, [this, percent, what] { Q_EMIT progressed(percent, what); },
                Qt::QueuedConnection);
        };
        m_result = handOut(options, report);
    });
    // Queued behind the lines and the progress the hand-out posted before it ended.
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        m_thread = nullptr;
        Q_EMIT finished(m_result);
    });
    m_thread->start();
    return true;
}
