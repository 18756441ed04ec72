#pragma once

#include "maker/archive/JoinedMessage.h"
#include "maker/archive/ReplyThreading.h"

#include <QString>

#include <optional>
#include <vector>

class RequestArchive;

// The mails joined to the archive's requests (request_messages): the answers of ours, from the
// desk or found in the Sent folder, and the customers' answers from the request mailbox. Uses the
// archive's connection: from the thread that uses the archive.
class RequestMessages {
public:
    explicit RequestMessages(RequestArchive& archive) : m_archive(archive) {}

    struct RecordResult {
        bool added = false;        // new to the archive; false for a Message-ID known already
        bool firstContact = false; // it set the request's first contact
        QString problem;           // nothing was written when set (Chinese)
    };
    // Records `message` (request, Message-ID, direction, source and time set; its texts bounded
    // here) in one transaction, synced to the disk: a reply sent from the desk is read from
    // nowhere else. A Message-ID already recorded is left as it is (a reply sent from the desk,
    // then found in the Sent folder, is one reply). The first answer of ours to a request sets its
    // first contact to the mail's time and takes 新申请 to 已联系, both in its history, as `who`
    // (the desk's user, or “发件箱”).
    RecordResult record(const JoinedMessage& message, const QString& who);

    // The request `mail` answers, by the threading rules over what the archive holds.
    ThreadMatch answeredRequest(const ThreadHeaders& mail);

    // Every mail joined to the request, oldest first.
    std::vector<JoinedMessage> forRequest(qint64 request, QString* problem = nullptr);
    // The customer's mails to the request not yet seen in the desk.
    qint64 unreadCount(qint64 request);
    // Requests with a customer's mail not yet seen.
    qint64 requestsWithUnread();
    // The request's mails count as seen; false when the archive could not be written.
    bool markSeen(qint64 request);

private:
    RequestArchive& m_archive;
};
