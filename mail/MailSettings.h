#pragma once

#include <QString>
#include <QStringList>

// Where and how request mails are delivered. userName, password and senderAddress are held in
// their enciphered form (see UnEncryptString) and deciphered only for the moment of delivery.
struct MailSettings {
    enum class Tls {
        Auto,     // STARTTLS whenever the server offers it
        StartTls, // STARTTLS required
        Implicit, // TLS from the first byte
        None,     // plain text only
    };

    QString host;
    int port = 25;
    QString userName;
    QString password;
    QString senderAddress;
    QString recipientAddress;
    QString key;
    Tls tls = Tls::Auto;
    QString caFile; // absolute path, or empty
    int timeoutSeconds = 30;
};
