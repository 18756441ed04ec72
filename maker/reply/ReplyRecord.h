#pragma once

#include "maker/reply/ReplyMail.h"

#include <QDateTime>
#include <QString>

class RequestArchive;

// What the archive keeps of an answer the desk sent to request `id`: the mail joined to it
// (RequestMessages), which the request's history shows with its text, under its Message-ID, so
// that the same mail found later in the Sent folder is not one more; the first one is the first
// contact and takes 新申请 to 已联系. Empty when written, otherwise why not (Chinese); the
// answer was sent all the same.
QString recordSentReply(RequestArchive& archive, qint64 id, const ComposedReply& reply,
                        const QString& who, const QDateTime& at);
