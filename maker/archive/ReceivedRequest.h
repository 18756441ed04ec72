#pragma once

#include "maker/archive/RequestStates.h"
#include "request/RequestMail.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <memory>

struct AnsweringMail;

// Where a mail was read: a message of a mailbox folder, or a file.
struct MailOrigin {
    QString mailbox; // MailboxSettings::account(); empty for a file
    QString folder;
    quint32 uidValidity = 0;
    quint32 uid = 0;
    // The file, and for a mail of an mbox which one ("a.mbox（第 2 封）").
    QString file;

    // For messages: the file, or "mailbox/folder UID n".
    QString text() const;
};

// A mail that came to the maker's request address, from its reading to the desk's table: what
// reading it gave, where it was read, and what the archive keeps beside it. The collector's
// rows, the archive's, the export, the desk's table and dialog and the tools all pass this one
// record; a part a step has not reached stays empty (a request read from files without the
// archive has no id).
struct ReceivedRequest {
    // What the mail turned out to be. The archive stores the number: never renumber.
    enum class Kind {
        Request = 0,    // a request: the fields below hold it
        NotRequest = 1, // some other mail, skipped
        TestMail = 2,   // the check tool's test mail, skipped
        Unreadable = 3, // looks like a request but cannot be read: note says why
        TooLarge = 4,   // over the size read from a mailbox; not fetched, note says so
        Reply = 5,      // a customer's answer to a request, joined to it (RequestMessages.h)
        // A mail of the reply account's Sent folder: joined to the request it answers, never
        // stored as a mail of its own.
        Sent = 6,
    };

    // The reading.
    Kind kind = Kind::NotRequest;
    // Why a mail could not be read; for a request, the fields its body leaves in doubt.
    QString note;
    QString messageId;
    QDateTime sent; // invalid when the mail has no date
    // When the mailbox received it (IMAP INTERNALDATE); invalid when the source gives none (a
    // mail file), and the archive then takes `sent`, else the moment it stored it.
    QDateTime arrived;
    // Where the mail says an answer goes: its Reply-To, else its From.
    QString replyAddress;
    RequestTexts texts;

    MailOrigin origin;
    // A mail that is not a request: what may join it to the request it answers (JoinedMessage.h);
    // none for a request.
    std::shared_ptr<const AnsweringMail> answer;

    // The archive's own: 0 and false until the archive holds it.
    qint64 id = 0;
    bool unseen = false; // arrived since the maker last opened it
    // The maker's work on it (its reference number, state, owner …); for a request of the
    // archive only.
    RequestProgress progress;
};
