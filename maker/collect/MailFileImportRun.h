#pragma once

#include "maker/collect/MailFileImport.h"
#include "maker/run/WorkerRun.h"

#include <QObject>
#include <QStringList>

// “导入邮件文件…” in a thread of its own, as “收取新申请” reads the mailbox: the window keeps
// answering while a large mbox is read, on a connection of its own to the archive.
class MailFileImportRun final : public QObject {
    Q_OBJECT

public:
    explicit MailFileImportRun(QObject* parent = nullptr);

    // False when an import runs already.
    bool start(const QStringList& paths, const QString& archivePath);
    bool running() const { return m_run.isRunning(); }
    // Stops before the next mail; what was read is stored. The destructor does the same, then
    // waits.
    void cancel() { m_run.requestStop(); }

Q_SIGNALS:
    // Mails read so far; at most a few times a second.
    void progress(int mails);
    void finished(const MailFileImport& import);

private:
    MailFileImport m_import; // written by the import's thread before it ends
    WorkerRun m_run;         // last: it waits for the import before the rest goes
};
