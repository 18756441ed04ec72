#pragma once

#include "maker/archive/ReplyThreading.h"

#include <QDateTime>
#include <QString>

#include <vector>

// An attachment of a mail as the desk lists it: its name and size. The desk never opens one.
struct AttachmentNote {
    QString name;
    qint64 size = 0;

    bool operator==(const AttachmentNote&) const = default;
};

// A mail joined to a request: an answer of ours, or the customer's answer to the request or to
// one of ours. Shown in the request's history.
struct JoinedMessage {
    // The archive stores these numbers: never renumber.
    enum class Direction { Ours = 0, Customer = 1 };
    enum class Source {
        Desk = 0,          // sent from the desk with the reply account
        SentFolder = 1,    // found in the reply account's Sent folder, sent by any mail program
        RequestMailbox = 2 // came to the request mailbox
    };

    // Bounds of what the archive keeps of a mail's outside text; the rest is cut off.
    static constexpr int maxText = 20'000;
    static constexpr int maxLine = 500; // subject, sender, recipients, an attachment's name
    static constexpr int maxAttachments = 50;

    qint64 id = 0; // the archive's; 0 until stored
    qint64 request = 0;
    // The mail row that holds its bytes (a customer's); 0 for none (ours).
    qint64 mail = 0;
    QString messageId; // without angle brackets; unique in the archive
    Direction direction = Direction::Ours;
    Source source = Source::Desk;
    QDateTime at; // ours: when sent; the customer's: when the mailbox received it. UTC
    QString from;
    QString to;
    QString subject;
    QString text; // plain text
    std::vector<AttachmentNote> attachments;
    bool seen = true; // the customer's arrive unseen

    bool operator==(const JoinedMessage&) const = default;
};

// What the reading of a mail that is not a request keeps for joining it to one: its thread
// headers and what the history shows of it, already bounded by the reader.
struct AnsweringMail {
    ThreadHeaders headers;
    QDateTime date; // its Date; invalid when it has none
    QString from;
    QString to;
    QString text;
    std::vector<AttachmentNote> attachments;
    // Sent by a program by itself (Auto-Submitted other than "no", RFC 3834): the desk's own
    // acknowledgement among them, which is no contact with the customer.
    bool autoSubmitted = false;
};
