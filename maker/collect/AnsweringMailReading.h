#pragma once

#include "maker/archive/JoinedMessage.h"
#include "maker/archive/ReceivedRequest.h"

#include <QByteArray>

#include <memory>

// What a mail that is not a request keeps for joining it to the request it answers: its thread
// headers, sender, recipients, Date, its text (the plain part, else the HTML part's text; bounded)
// and its attachments by name and size, none of them opened. A mail without a Message-ID is
// named by its content, so that reading it again finds it known. Null for bytes that are no mail.
std::shared_ptr<const AnsweringMail> readAnsweringMail(const QByteArray& mail);

// A mail of the reply account's Sent folder, read for the archive (ReceivedRequest::Kind::Sent);
// one sent by a program by itself (the acknowledgement) joins no request.
ReceivedRequest readSentForArchive(const QByteArray& mail, const MailOrigin& origin);
