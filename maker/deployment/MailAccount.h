#pragma once

#include "mail/MailSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The account of mail.ini as the maker edits it: userName, password and senderAddress in plain
// text, deciphered on reading and enciphered again on saving.
struct MailAccount {
    QString host;
    int port = MailSettings{}.port;
    MailSettings::Tls tls = MailSettings{}.tls;
    QString userName;
    QString password; // the mailbox's password, or the provider's authorisation code for SMTP
    QString senderAddress;
    QString recipientAddress;
    QString caFile; // as mail.ini holds it: relative to the folder, or empty
    int timeoutSeconds = MailSettings{}.timeoutSeconds;

    bool operator==(const MailAccount&) const = default;
};

struct MailAccountRead {
    MailAccount account;
    QString problem; // empty when the program can use the file as it is
};

// mail.ini of `folder`, read by the program's own reader and deciphered. A value that does not
// decipher stays empty, and problem says which.
MailAccountRead readMailAccount(const QString& folder);

// What would keep the program from sending with this account, one Chinese sentence each; empty
// when nothing does.
QStringList mailAccountProblems(const MailAccount& account, const QString& folder);

// Writes the account into folder's mail.ini (or, when there is none, into a copy of
// `templateIni`), keeping every other line. The three account values are enciphered under a key
// drawn afresh, each with its own random start value. Raises std::runtime_error with a Chinese
// text when the account has problems or the file cannot be written; the old file then stays.
void saveMailAccount(const QString& folder, const MailAccount& account,
                     const QByteArray& templateIni);
