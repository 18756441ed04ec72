#pragma once

#include "maker/collect/MailFileImport.h"

#include <QObject>
#include <QStringList>

#include <atomic>

class QThread;

// “导入邮件文件…” in a thread of its own, as “收取新申请” reads the mailbox: the window keeps
// answering while a large mbox is read, on a connection of its own to the archive.
class MailFileImportRun final : public QObject {
    Q_OBJECT

public:
    explicit MailFileImportRun(QObject* parent = nullptr);
    // Stops before the next mail and waits: what was read is stored.
    ~MailFileImportRun() override;

    // False when an import runs already.
    bool start(const QStringList& paths, const QString& archivePath);
    bool running() const { return m_thread != nullptr; }
    // Stops before the next mail; what was read is stored.
    void cancel() { m_cancel = true; }

Q_SIGNALS:
    // Mails read so far; at most a few times a second.
    void progress(int mails);
    void finished(const MailFileImport& import);

private:
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel = false;
};
