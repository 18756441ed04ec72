/*
 * Runs importMailFiles on a worker thread and turns the worker's reports into this object's
 * signals. The thread fills m_import, and the finished handler passes it on once the worker is
 * done.
 */
#include "maker/collect/MailFileImportRun.h"

#include "maker/archive/RequestArchive.h"

#include <QElapsedTimer>

MailFileImportRun::MailFileImportRun(QObject* parent) : QObject(parent) {
    qRegisterMetaType<MailFileImport>();
    connect(&m_run, &WorkerRun::progressed, this,
            [this](qint64 mails) { Q_EMIT progress(int(mails)); });
    connect(&m_run, &WorkerRun::finished, this, [this] { Q_EMIT finished(m_import); });
}

bool MailFileImportRun::start(const QStringList& paths, const QString& archivePath) {
    if (m_run.isRunning())
        return false;
    return m_run.start([this, paths, archivePath] {
        m_import = {};
        RequestArchive archive;
        m_import.archiveProblem = archive.open(archivePath);
        if (!m_import.archiveProblem.isEmpty())
            return;
        // A few times a second, not once per mail: the window has its own work.
        QElapsedTimer shown;
        m_import = importMailFiles(
            paths, archive,
            [&](int mails) {
                // The timer is invalid until the first report, so the first count goes out at
                // once. Counts 40 and 90 ms later are dropped; the final number comes with the
                // finished import.
                if (shown.isValid() && shown.elapsed() < 100)
                    return;
                shown.start();
                m_run.progress(mails, 0, {});
            },
            &m_run.stopFlag());
    });
}
