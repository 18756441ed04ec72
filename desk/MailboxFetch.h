#pragma once

#include "maker/collect/MailboxCollection.h"
#include "maker/mailbox/ImapStage.h"

#include <QObject>
#include <QString>

#include <memory>

class ImapCancel;
class QThread;

// One reading of the request mailbox into the archive, in a thread of its own: the window keeps
// painting and answering while mails arrive. The thread opens its own connection to the archive
// (SQLite in WAL lets the table read while a batch is written) and looks up the password itself,
// since the credential store may take its time to answer.
class MailboxFetch final : public QObject {
    Q_OBJECT

public:
    // Mails per batch: what is stored in one transaction.
    static constexpr int batchMails = 100;

    explicit MailboxFetch(QObject* parent = nullptr);
    ~MailboxFetch() override;

    // Starts reading the mailbox of `iniPath` into the archive at `archivePath`; false when a
    // reading runs already.
    bool start(const QString& iniPath, const QString& archivePath);
    bool running() const { return m_thread != nullptr; }
    // Ends the reading's connection at once; what arrived is stored, the rest waits for the next
    // reading. The destructor does the same, then waits for the thread's last store.
    void cancel();

Q_SIGNALS:
    // The reading reached a stage before the mails: connecting, logging in, opening, listing.
    void stageReached(ImapStage stage);
    // Mails fetched so far of those to fetch; at most a few times a second.
    void progress(qint64 fetched, qint64 total);
    // The reading ended: `problem` is empty when the session could start (settings, password,
    // archive); the collection says how far it went.
    void finished(const MailboxCollection& collection, const QString& problem);

private:
    QThread* m_thread = nullptr;
    std::shared_ptr<ImapCancel> m_cancel; // the reading's; it may outlive this in its thread
};
