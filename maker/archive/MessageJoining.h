#pragma once

#include "maker/archive/JoinedMessage.h"
#include "maker/archive/ReplyThreading.h"

#include <QString>

#include <memory>

struct sqlite3;

struct JoinOutcome {
    bool ok = false;           // false: the archive refused it; the caller rolls back
    bool added = false;        // false for a Message-ID recorded already
    bool firstContact = false; // the first answer of ours set the request's first contact
};

// The joining of mails to requests inside a caller's write transaction, for the archive's batches
// of mails and for RequestMessages: its statements prepared once, for every mail of a batch.
class MessageJoiner {
public:
    explicit MessageJoiner(sqlite3* db);
    ~MessageJoiner();
    MessageJoiner(const MessageJoiner&) = delete;
    MessageJoiner& operator=(const MessageJoiner&) = delete;

    // The threading rules' look-ups over the archive.
    const ThreadLookup& lookup() const { return m_lookup; }

    // Records the message, its texts bounded. For the first answer of ours, the request's first
    // contact (its time) and 新申请 → 已联系, in its history as `who`.
    JoinOutcome join(const JoinedMessage& message, const QString& who);

private:
    bool firstAnswer(qint64 request, const QString& moment, const QString& who, bool& firstContact);

    struct Statements;
    sqlite3* m_db;
    std::unique_ptr<Statements> m_statements;
    ThreadLookup m_lookup;
};

// The message of a mail read from `source`, joined to `request`.
JoinedMessage joinedMessageOf(const AnsweringMail& mail, qint64 request,
                              JoinedMessage::Direction direction, JoinedMessage::Source source,
                              const QDateTime& arrived);
