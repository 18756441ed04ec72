/*
 * Plays the server's part of an IMAP conversation on a loopback socket, its replies made from a
 * folder held in memory. A connection is greeted first; from then on complete lines are cut into
 * tag, command and arguments and answered by one dispatcher, which hands UID commands to a loop
 * over the mails. In that loop the chosen fault takes the place of one body and ends the reply
 * early. Folder, fault, command log and counters belong to the server object and not to a
 * connection, so they suit one client at a time and have to be set before the client reaches the
 * step they concern.
 */
#include "ScriptedImapServer.h"

#include <QTcpSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 endlessLimit = 256 * 1024 * 1024;

// Whether uid is in an IMAP sequence set such as "1:*", "3,5:7" (largest is what "*" stands for).
bool inSet(const QByteArray& set, quint32 uid, quint32 largest) {
    // With the set "3,5:7" and uid 6, "3" gives the range 3 to 3 and misses, then "5:7" gives 5 to
    // 7 and matches.
    for (const QByteArray& item : set.split(',')) {
        // A lone number splits into one part, so front and back are the same element and the range
        // holds just that UID.
        const QList<QByteArray> ends = item.split(':');
        auto value = [&](const QByteArray& text) {
            return text == "*" ? largest : text.toUInt();
        };
        quint32 low = value(ends.front());
        quint32 high = value(ends.back());
        // "*" may lie below the start: "9:*" with 5 as the largest UID becomes 5 to 9, so the last
        // mail still matches, as IMAP wants it.
        if (low > high)
            std::swap(low, high);
        if (uid >= low && uid <= high)
            return true;
    }
    return false;
}

} // namespace

ScriptedImapServer::ScriptedImapServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedImapServer::onNewConnection);
}

bool ScriptedImapServer::listen() {
    // No port is passed, so the system picks a free one; port() has it only after this has
    // succeeded.
    return m_server.listen(QHostAddress::LocalHost);
}

void ScriptedImapServer::setFolder(quint32 uidValidity, std::vector<Mail> mails) {
    m_uidValidity = uidValidity;
    // The mails must be in ascending order of UID: EXAMINE and fetch() take the last one's UID as
    // the largest.
    m_mails = std::move(mails);
}

void ScriptedImapServer::setFault(Fault fault, int bodiesFirst) {
    m_fault = fault;
    m_bodiesFirst = bodiesFirst;
}

void ScriptedImapServer::onNewConnection() {
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onReadyRead(client); });
        m_bodiesSent = 0;
        if (m_fault == Fault::Silent)
            continue;
        if (m_fault == Fault::ByeGreeting) {
            client->write("* BYE too busy\r\n");
            client->disconnectFromHost();
            continue;
        }
        client->write("* OK [CAPABILITY IMAP4rev1 STARTTLS] scripted server ready\r\n");
    }
}

void ScriptedImapServer::onReadyRead(QTcpSocket* client) {
    // An incomplete line stays in the socket's buffer until a later readyRead brings its end.
    while (client->canReadLine()) {
        const QByteArray line = client->readLine().trimmed();
        // "a1 UID FETCH 1:* (UID)" gives the tag "a1", the command "UID" and the arguments "FETCH
        // 1:* (UID)".
        const qsizetype space = line.indexOf(' ');
        const QByteArray tag = line.left(space);
        const QByteArray rest = line.mid(space + 1);
        const qsizetype next = rest.indexOf(' ');
        const QByteArray command = (next < 0 ? rest : rest.left(next)).toUpper();
        const QByteArray arguments = next < 0 ? QByteArray() : rest.mid(next + 1);
        m_commands << QString::fromUtf8(command == "LOGIN" ? "LOGIN ***" : rest);
        handle(client, tag, command, arguments);
        // The answer may have begun to close the connection; lines still buffered then go
        // unanswered.
        if (client->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void ScriptedImapServer::handle(QTcpSocket* client, const QByteArray& tag,
                                const QByteArray& command, const QByteArray& arguments) {
    if (command == "CAPABILITY") {
        client->write("* CAPABILITY IMAP4rev1 STARTTLS\r\n" + tag + " OK done\r\n");
    } else if (command == "STARTTLS") {
        client->write(tag + " NO not now\r\n");
    } else if (command == "LOGIN") {
        if (m_fault == Fault::ByeAtLogin) {
            client->write("* BYE going down\r\n");
            client->disconnectFromHost();
            return;
        }
        const QList<QByteArray> words = arguments.split(' ');
        QByteArray given = words.value(1);
        // A quoted password loses its first and last character before it is compared. The user
        // name is not looked at, but it must hold no space, or the second word would not be the
        // password.
        if (given.startsWith('"'))
            given = given.mid(1, given.size() - 2);
        client->write(tag + (given == password ? " OK logged in\r\n"
                                               : " NO [AUTHENTICATIONFAILED] failed\r\n"));
    } else if (command == "EXAMINE") {
        if (arguments.toUpper() != "INBOX" && arguments.toUpper() != "\"INBOX\"") {
            client->write(tag + " NO Mailbox doesn't exist\r\n");
            return;
        }
        const quint32 next = m_mails.empty() ? 1 : m_mails.back().uid + 1;
        client->write("* " + QByteArray::number(m_mails.size()) + " EXISTS\r\n* OK [UIDVALIDITY " +
                      QByteArray::number(m_uidValidity) + "] ok\r\n* OK [UIDNEXT " +
                      QByteArray::number(next) + "] ok\r\n" + tag + " OK [READ-ONLY] done\r\n");
    } else if (command == "UID") {
        fetch(client, tag, arguments);
    } else if (command == "LOGOUT") {
        client->write("* BYE bye\r\n" + tag + " OK done\r\n");
        client->disconnectFromHost();
    } else {
        client->write(tag + " BAD unknown\r\n");
    }
}

void ScriptedImapServer::fetch(QTcpSocket* client, const QByteArray& tag,
                               const QByteArray& arguments) {
    const QList<QByteArray> words = arguments.split(' ');
    if (words.size() < 3 || words.at(0).toUpper() != "FETCH") {
        client->write(tag + " BAD unknown\r\n");
        return;
    }
    const bool bodies = arguments.toUpper().contains("BODY.PEEK[]");
    const quint32 largest = m_mails.empty() ? 0 : m_mails.back().uid;
    int sequence = 0;
    for (const Mail& mail : m_mails) {
        // Counts mails outside the set too, since an IMAP message number is the position in the
        // folder.
        ++sequence;
        if (!inSet(words.at(1), mail.uid, largest))
            continue;
        const QByteArray start =
            "* " + QByteArray::number(sequence) + " FETCH (UID " + QByteArray::number(mail.uid);
        if (!bodies) {
            client->write(start + " RFC822.SIZE " + QByteArray::number(mail.raw.size()) + ")\r\n");
            continue;
        }
        // With m_bodiesFirst at 2, the counts 0 and 1 go out whole and 2 strikes. The count runs
        // on over the FETCH commands of a connection.
        const bool strikes = m_bodiesSent == m_bodiesFirst;
        ++m_bodiesSent;
        const QByteArray half = mail.raw.left(mail.raw.size() / 2);
        switch (strikes ? m_fault : Fault::None) {
        case Fault::HugeLiteral:
            client->write(start + " BODY[] {10737418240}\r\n" + QByteArray(1 << 20, 'x'));
            return;
        case Fault::EndlessLine:
            client->write(start + " BODY[] \"");
            // Each time the socket has passed bytes on, the line is topped up again; the call
            // below only starts it.
            connect(client, &QTcpSocket::bytesWritten, this,
                    [this, client] { sendEndless(client); });
            sendEndless(client);
            return;
        case Fault::DisconnectInLiteral:
            client->write(start + " BODY[] {" + QByteArray::number(mail.raw.size()) + "}\r\n" +
                          half);
            client->disconnectFromHost();
            return;
        case Fault::StallInLiteral:
            client->write(start + " BODY[] {" + QByteArray::number(mail.raw.size()) + "}\r\n" +
                          half);
            // Pushes the half body towards the client before stalled() tells the listeners that
            // nothing more will come.
            client->flush();
            Q_EMIT stalled();
            return;
        default:
            client->write(start + " BODY[] {" + QByteArray::number(mail.raw.size()) + "}\r\n" +
                          mail.raw + ")\r\n");
        }
    }
    client->write(tag + " OK done\r\n");
}

// Keeps a little ahead of the client, so that what it refuses to read is not piled up here.
void ScriptedImapServer::sendEndless(QTcpSocket* client) {
    while (client->state() == QAbstractSocket::ConnectedState &&
           client->bytesToWrite() < (1 << 20) && m_endlessBytes < endlessLimit) {
        client->write(QByteArray(64 * 1024, 'x'));
        m_endlessBytes += 64 * 1024;
    }
}
