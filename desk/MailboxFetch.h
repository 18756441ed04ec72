#pragma once

#include "maker/collect/MailboxCollection.h"

#include <QObject>
#include <QString>

#include <atomic>

class QThread;

// One reading of the request mailbox into the archive, in a thread of its own: the window keeps
// painting and answering while mails arrive. The thread opens its own connection to the archive
// (SQLite in WAL lets the table read while a batch is written) and looks up the password itself,
// since the credential store may take its time to answer.
class MailboxFetch final : public QObject {
    Q_OBJECT

public:
    // Mails per batch: what a cancel waits for at most, and what is stored in one transaction.
    static constexpr int batchMails = 100;

    explicit MailboxFetch(QObject* parent = nullptr);
    ~MailboxFetch() override;

    // Starts reading the mailbox of `iniPath` into the archive at `archivePath`; false when a
    // reading runs already.
    bool start(const QString& iniPath, const QString& archivePath);
    bool running() const { return m_thread != nullptr; }
    // Asks the reading to stop after the batch it is in; what was stored stays.
    void cancel() { m_cancel = true; }

Q_SIGNALS:
    // Mails fetched so far of those to fetch; at most a few times a second.
    void progress(qint64 fetched, qint64 total);
    // The reading ended: `problem` is empty when the session could start (settings, password,
    // archive); the collection says how far it went.
    void finished(const MailboxCollection& collection, const QString& problem);

private:
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel = false;
};
