#pragma once

#include "mail/OutgoingMail.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One plain-text request mail: the caller's mail with the addresses it goes from and to.
struct MailContent {
    QString from; // the sender's address
    QString to;   // the one recipient's address
    OutgoingMail mail;
};

// The whole message, headers and body, with CR LF line ends, ready for the DATA phase (before
// dot-stuffing). The subject travels as RFC 2047 encoded words; a lone LF or CR in the body is
// taken as a line break too. Subject and body travel in gb2312; when either holds a character
// gb2312 cannot encode, both travel in gb18030 and are declared so, so no character is ever
// replaced. Reply-To and the test mark go in as OutgoingMail says.
// Throws std::runtime_error (a Chinese text) for a text that is not valid UTF-16.
QByteArray composeMessage(const MailContent& content, const QDateTime& date);
