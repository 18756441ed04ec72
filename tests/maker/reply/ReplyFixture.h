#pragma once

#include "MailSink.h"
#include "maker/archive/RequestArchive.h"
#include "maker/mailbox/ReplyAccount.h"

#include <QFile>
#include <QString>

// The account of the reply tests: the sink's SMTP on loopback and, when given, a Dovecot's IMAP,
// one user and password for both, every certificate checked against the test's own.
struct ReplyTestAccount {
    static inline const QString user = QStringLiteral("samples@example.com");
    static inline const QString password = QStringLiteral("Pw-3xample-s3cret");

    static MailSink::Options sinkOptions(const QString& certificateBase) {
        MailSink::Options options;
        options.auth = user + u':' + password;
        options.authRequired = true;
        options.tlsCert = certificateBase + QStringLiteral(".pem");
        options.tlsKey = certificateBase + QStringLiteral(".key");
        return options;
    }

    // `caFile`: the PEM of every server's certificate.
    static ReplyAccount account(quint16 smtpPort, const QString& caFile, quint16 imapPort = 0) {
        ReplyAccount account;
        account.smtpHost = QStringLiteral("127.0.0.1");
        account.smtpPort = smtpPort;
        account.smtpTls = MailTls::StartTls;
        if (imapPort != 0) {
            account.imapHost = QStringLiteral("127.0.0.1");
            account.imapPort = imapPort;
            account.imapTls = MailTls::Implicit;
        }
        account.userName = user;
        account.senderAddress = QStringLiteral("sales@norvane.example");
        account.caFile = caFile;
        account.timeoutSeconds = 10;
        return account;
    }
};

// The PEM files joined into one, as a caFile of several certificates.
inline bool joinCertificates(const QString& into, const QStringList& files) {
    QFile out(into);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QString& file : files) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        out.write(in.readAll());
    }
    return true;
}
