#pragma once

#include "maker/archive/JoinedMessage.h"
#include "maker/archive/ReplyThreading.h"

#include <QString>

#include <memory>

struct sqlite3;

// The joining of mails to requests inside a caller's write transaction: for the archive's
// batches of mails and for RequestMessages.

// The threading rules' look-ups over the archive; its statements live as long as it does.
class ArchiveThreadLookup {
public:
    explicit ArchiveThreadLookup(sqlite3* db);
    ~ArchiveThreadLookup();
    ArchiveThreadLookup(const ArchiveThreadLookup&) = delete;
    ArchiveThreadLookup& operator=(const ArchiveThreadLookup&) = delete;

    const ThreadLookup& lookup() const { return m_lookup; }

private:
    struct Statements;
    std::unique_ptr<Statements> m_statements;
    ThreadLookup m_lookup;
};

struct JoinOutcome {
    bool ok = false;           // false: the archive refused it; the caller rolls back
    bool added = false;        // false for a Message-ID recorded already
    bool firstContact = false; // the first answer of ours set the request's first contact
};
// Records the message, its texts bounded. For the first answer of ours, the request's first
// contact (its time) and 新申请 → 已联系, in its history as `who`.
JoinOutcome joinMessage(sqlite3* db, const JoinedMessage& message, const QString& who);

// The message of a mail read from `source`, joined to `request`.
JoinedMessage joinedMessageOf(const AnsweringMail& mail, qint64 request,
                              JoinedMessage::Direction direction, JoinedMessage::Source source,
                              const QDateTime& arrived);
