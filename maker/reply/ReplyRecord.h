#pragma once

#include "maker/reply/ReplyMail.h"

#include <QDateTime>
#include <QString>

class RequestArchive;

// What the archive keeps of an answer the desk sent to request `id`: its text in the request's
// history, and the first contact: a request still 新申请 becomes 已联系. Empty when written,
// otherwise why not (Chinese); the answer was sent all the same.
QString recordSentReply(RequestArchive& archive, qint64 id, const ComposedReply& reply,
                        const QString& who, const QDateTime& at);
