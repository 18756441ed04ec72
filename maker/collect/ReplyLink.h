#pragma once

#include "maker/archive/ReceivedRequest.h"
#include "maker/collect/RequestReply.h"

#include <QUrl>

// The mailto: link that opens the system's mail program on an answer to the request: to its
// reply address (replyAddressOf), subject “回复：” and the request's subject, every character
// percent-encoded as UTF-8 so that no mail program misreads the Chinese or a stray '&'. Empty
// when the request names no address to answer.
QUrl replyLink(const ReceivedRequest& request);
