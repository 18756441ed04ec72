/*
 * Turns a received request and the maker's draft into a message ready to send. replyDraftOf
 * proposes address and subject, composeReply checks the draft and fills a ComposedReply, and
 * composedAgain builds the bytes from it, so a first message and a later one take the same path.
 * Nothing is kept between calls.
 */
#include "maker/reply/ReplyMail.h"

#include "mail/ComposeMessage.h"
#include "mail/PlainAddress.h"
#include "maker/collect/RequestReply.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

QString referencedReplySubject(const ReceivedRequest& request) {
    const QString subject = replySubject(request.texts);
    const QString reference = request.progress.reference;
    return reference.isEmpty() ? subject : u"%1 [%2]"_s.arg(subject, reference);
}

ReplyDraft replyDraftOf(const ReceivedRequest& request, const QString& text) {
    return {replyAddressOf(request.texts).address, referencedReplySubject(request), text};
}

ReplyComposition composeReply(const ReplyAccount& account, const ReceivedRequest& request,
                              const ReplyDraft& draft, const QDateTime& date, bool automatic) {
    ReplyComposition composition;
    const QString to = plainAddressIn(draft.to);
    const QString from = plainAddressIn(account.senderAddress);
    if (to.isEmpty()) {
        composition.problem = u"收件人应为一个邮件地址，如 name@example.com"_s;
        return composition;
    }
    if (from.isEmpty()) {
        composition.problem = u"回复邮箱的发件人地址不是一个邮件地址：请在“回复邮箱…”中填写"_s;
        return composition;
    }
    if (draft.text.trimmed().isEmpty()) {
        composition.problem = u"回信正文是空的"_s;
        return composition;
    }
    ComposedReply& reply = composition.reply;
    reply.from = from;
    reply.to = to;
    // A blank subject falls back to the request's. simplified() turns line breaks and runs of
    // blanks into single spaces, so a subject typed over two lines goes out as one.
    reply.subject = draft.subject.trimmed().isEmpty() ? referencedReplySubject(request)
                                                      : draft.subject.simplified();
    reply.text = QString(draft.text).replace(u"\r\n"_s, u"\n"_s);
    reply.inReplyTo = messageIdIn(request.messageId.toUtf8());
    reply.automatic = automatic;
    reply.messageId = newMessageId(from);
    try {
        reply.message = composedAgain(reply, reply.messageId, date);
    } catch (const std::runtime_error& error) {
        // What was filled in before the throw is reset, so here too a set `problem` comes with an
        // empty reply.
        composition.problem = QString::fromUtf8(error.what());
        composition.reply = {};
    }
    return composition;
}

// Returns only the bytes: `reply` keeps its old messageId and message, so a caller passing another
// ID has to store both itself.
QByteArray composedAgain(const ComposedReply& reply, const QByteArray& messageId,
                         const QDateTime& date) {
    MailContent content{reply.from, reply.to, OutgoingMail{reply.subject, reply.text}};
    content.messageId = messageId;
    content.inReplyTo = reply.inReplyTo;
    content.autoReplied = reply.automatic;
    return composeMessage(content, date);
}
