#pragma once

#include "maker/archive/RequestArchive.h"
#include "maker/mailbox/ImapFailure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class ImapReader;
struct MailboxSettings;

// Reads one mail into what the archive keeps of it; `origin` names the mail in notes.
using MailReader = std::function<MailReading(const QByteArray& mail, const QString& origin)>;

struct SyncProgress {
    qint64 fetched = 0;
    qint64 total = 0;
};

// How much one batch holds: what is fetched together and stored in one transaction.
struct SyncLimits {
    int batchMails = 1000;
    qint64 batchBytes = 16 * 1024 * 1024;
};

struct SyncOutcome {
    int fetched = 0;        // mails fetched in this run
    int added = 0;          // mails new to the archive
    int newRequests = 0;    // of them, requests
    int copies = 0;         // mails the archive held already
    int tooLarge = 0;       // mails left in the mailbox for their size
    bool rescan = false;    // the folder's UIDVALIDITY changed: it was read again from its start
    bool cancelled = false; // stopped at the maker's word after a whole batch; the rest waits
    QStringList problems;   // one line per mail of this run that could not be read
    QStringList warnings;
    ImapFailure failure;    // the session ended early
    QString archiveProblem; // the archive refused a batch

    bool complete() const { return !failure && archiveProblem.isEmpty(); }
};

// Brings the archive up to date with the folder the reader has open: only UIDs above the last
// one stored for the folder's UIDVALIDITY are fetched (all of them when it changed), batch by
// batch, each batch stored with the folder's new state in one transaction. What was fetched
// before a failure is kept; the state never passes a mail that was not stored. `cancel`, when set,
// is looked at between batches: what was stored stays, and the next run goes on from there.
SyncOutcome syncMailbox(ImapReader& reader, RequestArchive& archive,
                        const MailboxSettings& settings, const MailReader& readMail,
                        const std::function<void(const SyncProgress&)>& progress = {},
                        SyncLimits limits = {}, const std::atomic<bool>* cancel = nullptr);
