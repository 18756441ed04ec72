#include "maker/collect/MailFileImportRun.h"

#include "maker/archive/RequestArchive.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

MailFileImportRun::MailFileImportRun(QObject* parent) : QObject(parent) {
    qRegisterMetaType<MailFileImport>();
}

MailFileImportRun::~MailFileImportRun() {
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool MailFileImportRun::start(const QStringList& paths, const QString& archivePath) {
    if (m_thread)
        return false;
    m_cancel = false;
    m_thread = QThread::create([this, paths, archivePath] {
        MailFileImport import;
        RequestArchive archive;
        import.archiveProblem = archive.open(archivePath);
        if (import.archiveProblem.isEmpty()) {
            // A few times a second, not once per mail: the window has its own work.
            QElapsedTimer shown;
            import = importMailFiles(
                paths, archive,
                [&](int mails) {
                    if (shown.isValid() && shown.elapsed() < 100)
                        return;
            shown.start();
            QMetaObject::invokeMethod(
                this, [this, mails] { Q_EMIT progress(mails); }, Qt::QueuedConnection);
        },
                &m_cancel);
        }
        QMetaObject::invokeMethod(
            this,
            [this, import] {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        Q_EMIT finished(import);
            },
            Qt::QueuedConnection);
});
m_thread->start();
return true;
}
