#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <vector>

class QTcpSocket;

// An IMAP server on 127.0.0.1 in plain text that serves a folder from memory and misbehaves as
// told, to put the mailbox reader in front of hostile and broken servers. It speaks just what the
// reader says: CAPABILITY, STARTTLS (refused), LOGIN, EXAMINE, UID FETCH (UID RFC822.SIZE) and
// (UID BODY.PEEK[]), LOGOUT.
class ScriptedImapServer : public QObject {
    Q_OBJECT

public:
    static inline const QByteArray password = "scripted-pw";

    enum class Fault {
        None,
        Silent,              // accepts the connection, then says nothing
        ByeGreeting,         // "* BYE" instead of a greeting
        ByeAtLogin,          // answers LOGIN with BYE and closes
        HugeLiteral,         // announces a body of 10 GB
        EndlessLine,         // starts a FETCH line and never ends it
        DisconnectInLiteral, // closes the connection in the middle of a body
        StallInLiteral,      // stops in the middle of a body and waits (stalled() is emitted)
    };

    struct Mail {
        quint32 uid;
        QByteArray raw;
    };

    explicit ScriptedImapServer(QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    void setFolder(quint32 uidValidity, std::vector<Mail> mails);
    // The fault strikes at the body of the mail after `bodiesFirst` bodies sent whole in the
    // connection (Fault::Silent, ByeGreeting and ByeAtLogin ignore it).
    void setFault(Fault fault, int bodiesFirst = 0);

    // Every command line received, its tag left out and the LOGIN password replaced by "***".
    const QStringList& commands() const { return m_commands; }
    // Bytes sent in the endless line before the client left.
    qint64 endlessBytes() const { return m_endlessBytes; }

Q_SIGNALS:
    void stalled();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* client);
    void handle(QTcpSocket* client, const QByteArray& tag, const QByteArray& command,
                const QByteArray& arguments);
    void fetch(QTcpSocket* client, const QByteArray& tag, const QByteArray& arguments);
    void sendEndless(QTcpSocket* client);

    QTcpServer m_server;
    quint32 m_uidValidity = 1;
    std::vector<Mail> m_mails;
    Fault m_fault = Fault::None;
    int m_bodiesFirst = 0;
    int m_bodiesSent = 0;
    QStringList m_commands;
    qint64 m_endlessBytes = 0;
};
