#pragma once

#include "maker/archive/RequestFilter.h"

#include <QString>
#include <QUrl>

// The mailto: link that opens the system's mail program on an answer to the request: to its
// reply address, subject “回复：” and the request's subject, every character percent-encoded as
// UTF-8 so that no mail program misreads the Chinese or a stray '&'. Empty without an address.
QUrl replyLink(const RequestRow& request);

// The request's whole text as the mail carried it (labels and values, memos whole), after the
// date it was sent and the address an answer goes to; line breaks as LF.
QString requestText(const RequestRow& request);
