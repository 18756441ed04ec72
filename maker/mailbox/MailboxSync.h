#pragma once

#include "maker/archive/RequestArchive.h"
#include "maker/mailbox/ImapFailure.h"
#include "maker/mailbox/ImapStage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class ImapCancel;
class ImapReader;
struct MailboxSettings;

// Reads one mail fetched from `origin` into what the archive keeps of it.
using MailReader = std::function<ReceivedRequest(const QByteArray& mail, const MailOrigin& origin)>;

struct SyncProgress {
    ImapStage stage = ImapStage::Fetching;
    qint64 fetched = 0; // while fetching: of those to fetch
    qint64 total = 0;
};

// What a window's status says of it: “正在读取 1300/5000 封” and before that the stage.
QString syncProgressText(const SyncProgress& progress);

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
    int answers = 0;        // mails newly joined to the request they answer
    int tooLarge = 0;       // mails left in the mailbox for their size
    bool rescan = false;    // the folder's UIDVALIDITY changed: it was read again from its start
    bool cancelled = false; // stopped at the maker's word; what arrived is stored, the rest waits
    QStringList problems;   // one line per mail of this run that could not be read or was missing
    QStringList warnings;
    ImapFailure failure;    // the session ended early
    QString archiveProblem; // the archive refused a batch

    bool complete() const { return !failure && archiveProblem.isEmpty(); }
};

// Brings the archive up to date with the folder the reader has open: only UIDs above the last
// one stored for the folder's UIDVALIDITY are fetched (all of them when it changed), batch by
// batch, each batch stored with the folder's new state in one transaction. What was fetched
// before a failure is kept; the state never passes a mail that was not stored. A mail the server
// listed but did not deliver is asked for once more; still missing, it is named in `problems`
// and the state stays before it, so that the next run asks again. `cancel`, when set, is the
// reader's: it ends the connection at once, what arrived is stored, the next run goes on from
// there.
SyncOutcome syncMailbox(ImapReader& reader, RequestArchive& archive,
                        const MailboxSettings& settings, const MailReader& readMail,
                        const std::function<void(const SyncProgress&)>& progress = {},
                        SyncLimits limits = {}, const ImapCancel* cancel = nullptr);
