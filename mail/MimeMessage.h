#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One plain-text request mail.
struct MailContent {
    QString from;              // the sender's address
    QString to;                // the one recipient's address
    QString subject;           // any text; travels as RFC 2047 encoded words
    QString bodyText;          // lines broken by CR LF (lone LF or CR are taken as breaks too)
    QString replyTo = {};      // carried as Reply-To only when it holds one plain address
    bool markedAsTest = false; // carries testMailHeader (mail/OutgoingMail.h)
};

// The whole message, headers and body, with CR LF line ends, ready for the DATA phase (before
// dot-stuffing). Subject and body travel in gb2312; when either holds a character gb2312 cannot
// encode, both travel in gb18030 and are declared so, so no character is ever replaced.
// Throws std::runtime_error (a Chinese text) for a text that is not valid UTF-16.
QByteArray composeMessage(const MailContent& content, const QDateTime& date);
