#pragma once

#include "mail/MailSettings.h"
#include "maker/encipher/EncryptString.h"

#include <QString>

// Settings for delivery to a test server on 127.0.0.1, account data enciphered as in mail.ini.
struct MailTestAccount {
    QString userName = QStringLiteral("user");
    QString password = QStringLiteral("secret");
    QString sender = QStringLiteral("sender@example.com");
    QString recipient = QStringLiteral("samples@example.com");
    QString key = QStringLiteral("k3y!");

    MailSettings settings(quint16 port) const {
        MailSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        s.userName = EncryptString(userName, key, 0x3C);
        s.password = EncryptString(password, key, 0xC3);
        s.senderAddress = EncryptString(sender, key, 0x7E);
        s.recipientAddress = recipient;
        s.key = key;
        s.tls = MailSettings::Tls::None; // test servers on loopback offer TLS only when told to
        s.timeoutSeconds = 1;
        return s;
    }
};
