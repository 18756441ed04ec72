#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A Dovecot of the test's own on 127.0.0.1: its configuration, a certificate made for it (for
// "localhost" and 127.0.0.1), a static user and a Maildir in a folder of the test, an implicit-TLS
// and a STARTTLS listener on free ports. Stopped with doveadm when it goes.
class DovecotServer {
public:
    static inline const QString userName = QStringLiteral("samples@example.com");
    static inline const QString password = QStringLiteral("Pw-3xample-s3cret");

    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Empty when the server is up; otherwise what went wrong.
    QString start();

    quint16 implicitPort() const { return m_implicitPort; }
    quint16 startTlsPort() const { return m_startTlsPort; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString folder() const { return m_dir.path(); }

    // Puts a mail into the Maildir's new/ folder (of `mailbox`, "INBOX" or a folder's name).
    bool addMail(const QByteArray& mail, const QString& mailbox = QStringLiteral("INBOX"));
    // The file names of every mail of the INBOX, cur/ and new/: their flags follow ":2,".
    QStringList mailFiles() const;
    // A new UIDVALIDITY for the INBOX, as after the server lost its index.
    void forgetUids();

private:
    QString maildir(const QString& mailbox) const;
    QString ownToMailUser(const QString& path) const;

    QTemporaryDir m_dir;
    quint16 m_implicitPort = 0;
    quint16 m_startTlsPort = 0;
    uint m_mailUid = 0;
    uint m_mailGid = 0;
    bool m_running = false;
    int m_mails = 0;
};
