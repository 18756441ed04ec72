#pragma once

#include <QString>

// Where the request mails wait: mailbox.ini, kept by the maker beside their other files.
//   [Mailbox]
//   host=imap.example.com
//   port=993
//   tls=implicit          ; implicit | starttls | none
//   userName=samples@example.com
//   folder=INBOX
//   caFile=               ; optional PEM file, relative to the ini's folder
//   timeoutSeconds=30
// The password is never in the file (see MailboxPassword).
struct MailboxSettings {
    enum class Tls {
        Implicit, // TLS from the first byte (usually port 993); also when tls is left out
        StartTls, // STARTTLS required before the login (usually port 143)
        None,     // clear text, login included: only for a server on the maker's own network
    };

    QString host;
    int port = 993;
    Tls tls = Tls::Implicit;
    QString userName;
    QString folder = QStringLiteral("INBOX");
    QString caFile; // absolute path, or empty
    int timeoutSeconds = 30;

    // What names this mailbox in the archive and in messages: user@host:port.
    QString account() const;
};

// problem is empty when the file is usable; otherwise one Chinese text naming the file and every
// problem found.
struct MailboxSettingsLoad {
    MailboxSettings settings;
    QString problem;
};

MailboxSettingsLoad loadMailboxSettings(const QString& iniPath);
