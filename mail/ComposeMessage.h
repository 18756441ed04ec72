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
    // An answer's own Message-ID and the thread it answers (In-Reply-To and References), each a
    // bare id without angle brackets (messageIdIn). Empty: an id of its own is drawn, and the
    // mail answers nothing.
    QByteArray messageId = {};
    QByteArray inReplyTo = {};
    // Sent by itself, not by a person (RFC 3834's Auto-Submitted: auto-replied): mail programs
    // and our own reading of the Sent folder tell it from the maker's answers.
    bool autoReplied = false;
};

// A Message-ID as a header may carry it: the text between the angle brackets when `text` holds
// one id (`<left@right>`, or bare), printable ASCII without space, brackets or a second "@",
// at most 250 characters; otherwise empty. A mail's id comes from outside: whatever else it
// holds never reaches a header.
QByteArray messageIdIn(QByteArrayView text);

// A new Message-ID for a mail from `address` (its domain on the right), without angle brackets.
QByteArray newMessageId(const QString& address);

// The whole message, headers and body, with CR LF line ends, ready for the DATA phase (before
// dot-stuffing). The subject travels as RFC 2047 encoded words; a lone LF or CR in the body is
// taken as a line break too. Subject and body travel in gb2312; when either holds a character
// gb2312 cannot encode, both travel in gb18030 and are declared so, so no character is ever
// replaced. Reply-To and the test mark go in as OutgoingMail says. A line break (CR, LF) or a
// NUL in the subject travels as a space: a subject is one line.
// Throws std::runtime_error (a Chinese text) for a text that is not valid UTF-16.
QByteArray composeMessage(const MailContent& content, const QDateTime& date);
