#pragma once

#include "maker/archive/ReceivedRequest.h"
#include "maker/mailbox/ReplyAccount.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// An answer as the maker leaves it in the editor: to whom, its subject, its text.
struct ReplyDraft {
    QString to;
    QString subject;
    QString text; // line breaks as LF or CR LF
};

// “回复：样品申请-企业名称-申请人 [SR-…]”: the request's subject and its reference number, by which
// an answer that comes back without its thread is still joined to the request.
QString referencedReplySubject(const ReceivedRequest& request);

// The request's reply address (replyAddressOf), that subject and `text`.
ReplyDraft replyDraftOf(const ReceivedRequest& request, const QString& text);

// An answer ready for SMTP and the Sent folder.
struct ComposedReply {
    QByteArray message;   // headers and body, CR LF lines
    QByteArray messageId; // its own Message-ID, without angle brackets
    QString from;
    QString to;
    QString subject; // as sent: one line
    QString text;
    QByteArray inReplyTo; // the request's Message-ID, or empty
    bool automatic = false;
};

// The message of `reply` again, with another Message-ID (a retry keeps its first one).
QByteArray composedAgain(const ComposedReply& reply, const QByteArray& messageId,
                         const QDateTime& date);

// The answer from the account's sender address to the draft's one plain address, answering the
// request's Message-ID (In-Reply-To, References) when it has a usable one. Whatever the customer
// typed reaches the headers only encoded (the subject) or checked (the address). `problem` set
// (Chinese) and nothing composed for an address that is not one plain address, an empty text,
// or an account without a sender address. `automatic`: the acknowledgement, marked as sent by
// itself (Auto-Submitted).
struct ReplyComposition {
    ComposedReply reply;
    QString problem;
};
ReplyComposition composeReply(const ReplyAccount& account, const ReceivedRequest& request,
                              const ReplyDraft& draft, const QDateTime& date,
                              bool automatic = false);
