#include "mail/SmtpClient.h"

#include <QHash>
#include <QHostInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

bool offersLogin(const QStringList& capabilities) {
    for (const QString& line : capabilities) {
        // "AUTH LOGIN PLAIN", or the older "AUTH=LOGIN" some servers still send.
        if (!line.startsWith(u"AUTH ") && !line.startsWith(u"AUTH="))
            continue;
        const QStringList mechanisms = line.mid(5).split(u' ', Qt::SkipEmptyParts);
        if (mechanisms.contains(u"LOGIN"_s))
            return true;
    }
    return false;
}

QStringList capabilitiesOf(const SmtpReply& reply) {
    QStringList lines = QString::fromLatin1(reply.lines).split(u'\n', Qt::SkipEmptyParts);
    QStringList capabilities;
    for (qsizetype i = 1; i < lines.size(); ++i) // the first line only greets
        capabilities << lines.at(i).mid(4).trimmed().toUpper();
    return capabilities;
}

// What verified TLS trusts: the system's authorities, which Qt looks up in the system's store
// only when a handshake needs them, and the certificates of caFile, read once per process.
// nullopt when caFile holds no certificate.
std::optional<QSslConfiguration> trustedConfiguration(const QString& caFile) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (caFile.isEmpty())
        return configuration;
    static QHash<QString, QSslConfiguration> withCaFile;
    if (const auto known = withCaFile.constFind(caFile); known != withCaFile.cend())
        return *known;
    // Unlike setCaCertificates() and the list forms of addCaCertificates(), adding from a path
    // keeps the on-demand lookup of the system's authorities.
    if (!configuration.addCaCertificates(caFile, QSsl::Pem,
                                         QSslCertificate::PatternSyntax::FixedString))
        return std::nullopt;
    withCaFile.insert(caFile, configuration);
    return configuration;
}

} // namespace

SmtpClient::SmtpClient(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SmtpClient::onTimeout);
    useSocket(false);
}

SmtpClient::~SmtpClient() {
    setState(State::Closed);
    m_socket->abort();
}

SmtpClient::Options SmtpClient::optionsFor(const MailSettings& settings) {
    Options options;
    options.host = settings.host;
    options.port = static_cast<quint16>(settings.port);
    options.tls = settings.tls;
    options.caFile = settings.caFile;
    options.timeoutMilliseconds = settings.timeoutSeconds * 1000;
    return options;
}

void SmtpClient::useSocket(bool tls) {
    if (m_socket) {
        if (bool(tlsSocket()) == tls)
            return;
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater(); // this may run inside one of its signals
    }
    m_socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &SmtpClient::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &SmtpClient::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &SmtpClient::onSocketLost);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SmtpClient::onSocketLost);
    // A long message is still moving: that is not silence.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_timer.isActive())
            m_timer.start();
    });
    if (QSslSocket* socket = tlsSocket())
        connect(socket, &QSslSocket::encrypted, this, &SmtpClient::onEncrypted);
}

void SmtpClient::setState(State next) {
    // Ready promises what the TLS settings ask: encrypted, or in clear where they allow it.
    Q_ASSERT(next != State::Ready || encrypted() || m_options.tls == MailSettings::Tls::None ||
             (m_options.tls == MailSettings::Tls::Auto && !m_capabilities.contains(u"STARTTLS"_s)));
    m_state = next;
}

QSslSocket* SmtpClient::tlsSocket() const {
    return qobject_cast<QSslSocket*>(m_socket);
}

bool SmtpClient::encrypted() const {
    const QSslSocket* socket = tlsSocket();
    return socket && socket->isEncrypted();
}

QString SmtpClient::helloName() {
    const QString name = QHostInfo::localHostName();
    // EHLO needs a domain name; a computer name with other characters cannot be one.
    static const QString allowed =
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-"_s;
    const bool usable = !name.isEmpty() && std::all_of(name.begin(), name.end(),
                                                       [](QChar c) { return allowed.contains(c); });
    return usable ? name : u"localhost"_s;
}

QByteArray SmtpClient::dotStuffed(const QByteArray& message) {
    QByteArray out;
    out.reserve(message.size() + 16);
    qsizetype start = 0;
    while (start < message.size()) {
        qsizetype end = message.indexOf("\r\n", start);
        if (end < 0)
            end = message.size();
        const QByteArrayView line(message.constData() + start, end - start);
        if (line.startsWith('.'))
            out += '.';
        out += line;
        out += "\r\n";
        start = end + 2;
    }
    out += ".\r\n";
    return out;
}

void SmtpClient::open(const Options& options) {
    m_options = options;
    m_error = Error::None;
    m_lastReply.clear();
    m_reader = SmtpReplyReader();
    m_capabilities.clear();
    m_busy = true;

    useSocket(options.tls != MailSettings::Tls::None);
    if (QSslSocket* socket = tlsSocket()) {
        const std::optional<QSslConfiguration> trusted = trustedConfiguration(options.caFile);
        if (!trusted) {
            drop(Error::Tls);
            return;
        }
        socket->setSslConfiguration(*trusted);
        socket->setPeerVerifyName(options.host);
    }

    setState(State::Connecting);
    m_timer.start(options.timeoutMilliseconds);
    if (options.tls == MailSettings::Tls::Implicit)
        tlsSocket()->connectToHostEncrypted(options.host, options.port);
    else
        m_socket->connectToHost(options.host, options.port);
}

void SmtpClient::send(const Envelope& envelope, const QByteArray& message) {
    m_verifyOnly = false;
    startTransaction(envelope, message);
}

void SmtpClient::verify(const Envelope& envelope) {
    m_verifyOnly = true;
    startTransaction(envelope, {});
}

void SmtpClient::startTransaction(const Envelope& envelope, const QByteArray& message) {
    m_busy = true;
    m_loggedIn = false;
    if (m_state == State::Refused) { // the opening's error stands; QUIT may still follow
        finish(false);
        return;
    }
    if (m_state != State::Ready) {
        drop(Error::Disconnected);
        return;
    }
    m_envelope = envelope;
    m_message = message;
    m_error = Error::None;
    // The account goes out only inside TLS, unless the settings chose clear text outright: a
    // server (or someone in between) that leaves STARTTLS out gets the mail without a login.
    const bool loginAllowed = encrypted() || m_options.tls == MailSettings::Tls::None;
    if (envelope.userName.isEmpty() || !offersLogin(m_capabilities) || !loginAllowed)
        startEnvelope();
    else
        command(State::AuthLogin, "AUTH LOGIN");
}

void SmtpClient::quit() {
    m_busy = true;
    if (m_state == State::Closed || m_socket->state() != QAbstractSocket::ConnectedState) {
        setState(State::Closed);
        m_socket->abort();
        finish(true);
        return;
    }
    command(State::Quit, "QUIT");
}

void SmtpClient::onConnected() {
    if (m_state != State::Connecting)
        return;
    m_timer.start(); // the greeting has its own time
    if (m_options.tls != MailSettings::Tls::Implicit)
        setState(State::Greeting);
}

void SmtpClient::onEncrypted() {
    m_timer.start();
    if (m_state == State::Connecting) {
        setState(State::Greeting);
        onReadyRead(); // the greeting may have come with the handshake
    } else if (m_state == State::Handshake) {
        m_capabilities.clear(); // what was said in clear no longer counts
        command(State::Ehlo, "EHLO " + helloName().toLatin1());
    }
}

void SmtpClient::onReadyRead() {
    if (m_state == State::Connecting || m_state == State::Handshake)
        return; // nothing but the handshake's bytes may come now; QSslSocket keeps them
    if (m_state == State::Closed || m_socket->bytesAvailable() == 0)
        return;
    if (!m_busy) {
        // Nothing was asked (a message is shown, or the caller has not gone on yet): these
        // bytes answer no command. Dropping the connection at once also keeps a server that
        // streams from filling memory.
        drop(Error::Protocol);
        return;
    }
    m_reader.append(m_socket->readAll());
    const std::optional<SmtpReply> reply = m_reader.takeReply();
    if (m_reader.protocolError()) {
        if (m_state == State::Quit)
            closeAfterQuit();
        else
            drop(Error::Protocol);
        return;
    }
    if (!reply)
        return;
    if (m_state != State::Rset) // the refusal that caused the RSET tells more
        m_lastReply = reply->lines;
    m_timer.stop();
    if (m_state == State::Quit) {
        closeAfterQuit();
    } else if (m_state == State::StartTls) {
        handleReply(*reply); // judges bytes after the 220 itself
    } else if (m_reader.hasPendingBytes() || (m_state == State::Content && messageUnsent())) {
        // Commands go one at a time, so each reply comes alone, after its command. Bytes behind
        // a reply would answer a command not yet sent, and a reply to the final dot before the
        // whole message left means the server did not read it: taking either would report a
        // mail that was never delivered.
        drop(Error::Protocol);
    } else {
        handleReply(*reply);
    }
}

bool SmtpClient::messageUnsent() const {
    const QSslSocket* socket = tlsSocket();
    return m_socket->bytesToWrite() > 0 || (socket && socket->encryptedBytesToWrite() > 0);
}

void SmtpClient::onSocketLost() {
    if (m_state == State::Closed)
        return;
    if (!m_busy) { // lost while waiting between steps; the next step will say so
        setState(State::Closed);
        return;
    }
    switch (m_state) {
    case State::Quit:
        closeAfterQuit();
        break;
    case State::Connecting:
    case State::Greeting:
        drop(Error::Connect);
        break;
    case State::StartTls:
    case State::Handshake:
        drop(Error::Tls);
        break;
    default:
        drop(Error::Disconnected);
        break;
    }
}

void SmtpClient::onTimeout() {
    if (m_state == State::Quit)
        closeAfterQuit();
    else
        drop(Error::Timeout);
}

void SmtpClient::handleReply(const SmtpReply& reply) {
    switch (m_state) {
    case State::Greeting:
        if (reply.code == 220)
            command(State::Ehlo, "EHLO " + helloName().toLatin1());
        else
            refuse(Error::Greeting);
        break;
    case State::Ehlo:
        if (reply.code == 250)
            afterHello(true, reply);
        else
            command(State::Helo, "HELO " + helloName().toLatin1());
        break;
    case State::Helo:
        if (reply.code == 250)
            afterHello(false, reply);
        else
            refuse(Error::Hello);
        break;
    case State::StartTls:
        if (reply.code != 220) {
            refuse(Error::Tls);
        } else if (m_reader.hasPendingBytes() || m_socket->bytesAvailable() > 0) {
            // Bytes sent after the 220 would be taken as part of the encrypted session.
            drop(Error::Tls);
        } else {
            setState(State::Handshake);
            m_timer.start();
            tlsSocket()->startClientEncryption();
        }
        break;
    case State::AuthLogin:
        if (reply.code == 334)
            command(State::AuthUser, m_envelope.userName.toUtf8().toBase64());
        else
            refuse(Error::AuthRefused);
        break;
    case State::AuthUser:
        m_loggedIn = reply.code == 235;
        if (reply.code == 235)
            startEnvelope();
        else if (reply.code == 334)
            command(State::AuthPassword, m_envelope.password.toUtf8().toBase64());
        else
            refuse(Error::AuthRefused);
        break;
    case State::AuthPassword:
        m_loggedIn = reply.code == 235;
        if (reply.code == 235)
            startEnvelope();
        else
            refuse(Error::AuthRefused);
        break;
    case State::MailFrom:
        if (reply.code == 250)
            command(State::RcptTo, "RCPT TO:<" + m_envelope.to.toUtf8() + '>');
        else
            refuse(Error::Rejected);
        break;
    case State::RcptTo:
        if (reply.code == 250 || reply.code == 251)
            command(State::Data, "DATA");
        else
            refuse(Error::Rejected);
        break;
    case State::Data:
        if (reply.code == 354) {
            setState(State::Content);
            m_timer.start();
            m_socket->write(dotStuffed(m_message));
        } else {
            refuse(Error::Rejected);
        }
        break;
    case State::Content:
        if (reply.code == 250)
            succeed(State::Ready);
        else
            refuse(Error::Rejected);
        break;
    case State::Rset:
        setState(State::Ready);
        finish(false);
        break;
    case State::VerifyRset:
        if (reply.code == 250) {
            succeed(State::Ready);
        } else {
            m_error = Error::Rejected;
            setState(State::Ready);
            finish(false);
        }
        break;
    case State::Quit:
        closeAfterQuit();
        break;
    case State::Closed:
    case State::Connecting:
    case State::Handshake:
    case State::Refused:
    case State::Ready:
        break;
    }
}

void SmtpClient::afterHello(bool extended, const SmtpReply& reply) {
    m_capabilities = extended ? capabilitiesOf(reply) : QStringList();
    const bool startTlsOffered = m_capabilities.contains(u"STARTTLS"_s);
    if (encrypted()) {
        succeed(State::Ready);
        return;
    }
    switch (m_options.tls) {
    case MailSettings::Tls::Auto:
        if (startTlsOffered)
            command(State::StartTls, "STARTTLS");
        else
            succeed(State::Ready);
        break;
    case MailSettings::Tls::StartTls:
        if (startTlsOffered)
            command(State::StartTls, "STARTTLS");
        else
            refuse(Error::TlsUnavailable);
        break;
    case MailSettings::Tls::Implicit: // cannot be in clear here; refuse rather than go on
        drop(Error::Tls);
        break;
    case MailSettings::Tls::None:
        succeed(State::Ready);
        break;
    }
}

void SmtpClient::startEnvelope() {
    if (m_verifyOnly)
        return command(State::VerifyRset, "RSET");
    command(State::MailFrom, "MAIL FROM:<" + m_envelope.from.toUtf8() + '>');
}

void SmtpClient::command(State next, const QByteArray& line) {
    setState(next);
    m_timer.start(m_options.timeoutMilliseconds);
    m_socket->write(line + "\r\n");
}

void SmtpClient::succeed(State next) {
    setState(next);
    finish(true);
}

// A refusal in a working session. While sending, the transaction is reset first; during the
// opening there is none, and the connection stays for QUIT.
void SmtpClient::refuse(Error error) {
    m_error = error;
    switch (m_state) {
    case State::Greeting:
    case State::Ehlo:
    case State::Helo:
    case State::StartTls:
        setState(State::Refused);
        finish(false);
        break;
    default:
        command(State::Rset, "RSET");
        break;
    }
}

// A failure after which the connection cannot be trusted or used: close it at once.
void SmtpClient::drop(Error error) {
    if (m_state != State::Rset) // a failed RSET leaves the refusal that caused it
        m_error = error;
    setState(State::Closed);
    m_socket->abort();
    finish(false);
}

// Whatever QUIT met, the session is over.
void SmtpClient::closeAfterQuit() {
    setState(State::Closed);
    m_socket->abort();
    finish(true);
}

void SmtpClient::finish(bool ok) {
    m_timer.stop();
    if (!m_busy)
        return;
    m_busy = false;
    Q_EMIT finished(ok);
}
