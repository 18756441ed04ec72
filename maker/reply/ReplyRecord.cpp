/*
 * Copies a composed answer into the archive's message form, marked as ours and from the desk, with
 * its time in UTC, and hands back the archive's problem text unchanged.
 */
#include "maker/reply/ReplyRecord.h"

#include "maker/archive/RequestMessages.h"

QString recordSentReply(RequestArchive& archive, qint64 id, const ComposedReply& reply,
                        const QString& who, const QDateTime& at) {
    JoinedMessage message;
    message.request = id;
    message.messageId = QString::fromLatin1(reply.messageId);
    message.direction = JoinedMessage::Direction::Ours;
    message.source = JoinedMessage::Source::Desk;
    message.at = at.toUTC();
    message.from = reply.from;
    message.to = reply.to;
    message.subject = reply.subject;
    message.text = reply.text;
    return RequestMessages(archive).record(message, who).problem;
}
