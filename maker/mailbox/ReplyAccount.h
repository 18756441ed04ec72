#pragma once

#include "mail/MailTls.h"
#include "maker/mailbox/MailboxSettings.h"

#include <QString>

class QSettings;

// The maker's own account that answers leave from (回复邮箱): its SMTP server, and the IMAP server
// whose Sent folder keeps a copy, so that the account's mail programs show the answer among those
// sent. Separate from mail.ini's account, which the customers' programs send requests with. One
// user name and one password (at most providers an authorisation code, 授权码) serve both servers;
// the password lives in the system's credential store, never here.
struct ReplyAccount {
    QString smtpHost;
    int smtpPort = 465;
    MailTls smtpTls = MailTls::Implicit; // Implicit, StartTls or None
    QString imapHost;                    // empty: no copy in the Sent folder
    int imapPort = 993;
    MailTls imapTls = MailTls::Implicit;
    QString userName;
    QString senderAddress; // the From of every answer: one plain address
    QString sentFolder = QStringLiteral("Sent");
    QString caFile; // extra trusted certificates (PEM), or empty
    int timeoutSeconds = 30;

    bool isSet() const { return !smtpHost.trimmed().isEmpty(); }
    // What names the account's password in the credential store.
    QString credentialKey() const;
    // The IMAP side as the mailbox's session takes it, the Sent folder as its folder.
    MailboxSettings imapSettings() const;
};

// Read from and written to the group "replyAccount" of the desk's settings.
ReplyAccount loadReplyAccount(QSettings& settings);
void saveReplyAccount(QSettings& settings, const ReplyAccount& account);

// Empty when answers can leave with the account; otherwise each problem, in Chinese, a line each.
QString replyAccountProblem(const ReplyAccount& account);
