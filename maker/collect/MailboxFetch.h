#pragma once

#include "maker/collect/MailboxCollection.h"
#include "maker/mailbox/ImapStage.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/mailbox/MailboxSettings.h"
#include "maker/run/WorkerRun.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ImapCancel;

// The reply account's Sent folder as a reading reads it: its IMAP side (the folder the Sent
// folder) and where its password is kept in the credential store.
struct SentFolderAccount {
    MailboxSettings imap;
    QString credentialKey;
};

// One reading of the request mailbox into the archive, in a thread of its own (WorkerRun): the
// window keeps painting and answering while mails arrive. The thread opens its own connection to
// the archive (SQLite in WAL lets the table read while a batch is written). The password is asked
// of the credential store before the thread starts, without waiting on the window's thread, and
// when the store has none or cannot be used, of the maker (passwordWanted); it stays in memory only
// until the login.
class MailboxFetch final : public QObject {
    Q_OBJECT

public:
    // Mails per batch: what is stored in one transaction.
    static constexpr int batchMails = 100;

    explicit MailboxFetch(QObject* parent = nullptr);
    ~MailboxFetch() override;

    // Whether a reading may ask the maker for a password the credential store does not give.
    // The schedule's may not: it ends at once without reading, its collection's passwordMissing
    // set and the problem saying why, so that no question comes back again and again.
    enum class Asking { Maker, Never };

    // Starts reading the mailbox of `iniPath` into the archive at `archivePath`; false when a
    // reading runs already.
    bool start(const QString& iniPath, const QString& archivePath, Asking asking = Asking::Maker);
    bool running() const { return m_stage != Stage::Idle; }
    // Ends the reading's connection at once; what arrived is stored, the rest waits for the next
    // reading. Before the mailbox is reached, it ends at once too. The destructor does the same,
    // then waits for the thread's last store.
    void cancel();
    // The password the maker typed after passwordWanted, for this reading only.
    void givePassword(QString password);
    // Every reading asks the maker (passwordWanted) instead of the credential store.
    void setAskEachTime(bool ask) { m_askEachTime = ask; }
    bool asksEachTime() const { return m_askEachTime; }
    // Each reading from now on reads this Sent folder too, after the mailbox, with the password
    // the credential store keeps for it (never asked of the maker: without one the folder is
    // left, and the collection's sentFailure says why); none: the mailbox only.
    void setSentFolder(std::optional<SentFolderAccount> sentFolder) {
        m_sentFolder = std::move(sentFolder);
    }

Q_SIGNALS:
    // The reading reached a stage before the mails: connecting, logging in, opening, listing.
    void stageReached(ImapStage stage);
    // Mails fetched so far of those to fetch; at most a few times a second.
    void progress(qint64 fetched, qint64 total);
    // No password to hand: `why` says so in Chinese. Answer with givePassword() or cancel().
    void passwordWanted(const QString& account, const QString& why);
    // The reading ended: `problem` is empty when the session could start (settings, password,
    // archive); the collection says how far it went.
    void finished(const MailboxCollection& collection, const QString& problem);

private:
    enum class Stage { Idle, Password, Reading };

    void askMaker(const QString& why);
    void read(QString password);
    // With the Sent folder's password, or why there is none.
    void readFolders(QString password, PasswordLookup sent);
    // Ends a reading that never reached the mailbox, once the caller is back in its event loop.
    void endLater(const QString& problem);

    Stage m_stage = Stage::Idle;
    bool m_askEachTime = false;
    Asking m_asking = Asking::Maker; // the reading's
    quint64 m_attempt = 0;           // an answer of an earlier attempt is dropped
    MailboxSettings m_settings;
    std::optional<SentFolderAccount> m_sentFolder;
    QString m_archivePath;
    std::shared_ptr<ImapCancel> m_cancel; // the reading's; it may outlive this in its thread
    // Written by the reading's thread before it ends.
    MailboxCollection m_collection;
    QString m_problem;
    WorkerRun m_run; // last: its stop ends the connection, then it waits for the last store
};
