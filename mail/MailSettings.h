#pragma once

#include "mail/MailTls.h"

#include <QString>
#include <QStringList>

// Where and how request mails are delivered. userName, password and senderAddress are held in
// their enciphered form (see UnEncryptString) and deciphered only for the moment of delivery.
struct MailSettings {
    // Every value of tls; StartTls also when mail.ini leaves it out.
    using Tls = MailTls;

    QString host;
    int port = 25;
    QString userName;
    QString password;
    QString senderAddress;
    QString recipientAddress;
    QString key;
    Tls tls = Tls::StartTls;
    QString caFile; // absolute path, or empty
    int timeoutSeconds = 30;
};
