#pragma once

#include <QString>
#include <QStringList>

// Where and how request mails are delivered. userName, password and senderAddress are held in
// their enciphered form (see UnEncryptString) and deciphered only for the moment of delivery.
struct MailSettings {
    // The account is never sent in clear except under None.
    enum class Tls {
        Auto,     // STARTTLS when offered; otherwise the mail goes without a login
        StartTls, // STARTTLS required (also when mail.ini leaves tls out)
        Implicit, // TLS from the first byte
        None,     // clear text, login included: only for a server on the maker's own network
    };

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
