#pragma once

#include "mail/MailSettings.h"
#include "mail/SmtpReply.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSslSocket;
class QTcpSocket;

// Our SMTP client: one dialogue, driven by the socket's signals. Each of open(), send() and
// quit() starts one step; finished() tells its end, possibly before the call returns, so check
// isBusy() before waiting for it.
//
// What it speaks, and where each part is written down:
//   RFC 5321  SMTP itself: the greeting, EHLO with HELO to fall back on, MAIL FROM, RCPT TO,
//             DATA with its dot-stuffing, RSET and QUIT, and the reply codes.
//   RFC 3207  STARTTLS on a connection that starts in clear (Tls::StartTls, and Tls::Auto where
//             the server offers it).
//   RFC 8314  TLS from the first byte on a port of its own, such as 465 (Tls::Implicit).
//   RFC 4954  the AUTH command and its 334 and 235 replies.
//   draft-murchison-sasl-login  the LOGIN mechanism: the user name, then the password, each in
//             base64 after a 334 (AUTH LOGIN).
class SmtpClient : public QObject {
    Q_OBJECT

public:
    enum class Error {
        None,
        Connect,        // host not found, connection refused or cut before the greeting
        Timeout,        // no reply within the time allowed
        Protocol,       // the server's bytes are not SMTP replies, or answer nothing asked
        Greeting,       // greeting other than 220
        Hello,          // EHLO and HELO refused
        TlsUnavailable, // TLS required but STARTTLS not offered
        Tls,            // STARTTLS refused, handshake or certificate check failed
        AuthRefused,    // AUTH LOGIN not accepted
        Rejected,       // sender, recipient, DATA or the message refused
        Disconnected,   // the server closed the connection in the middle of a step
    };

    struct Options {
        QString host;
        quint16 port = 25;
        MailSettings::Tls tls = MailSettings::Tls::StartTls;
        QString caFile; // extra trusted certificates (PEM), or empty
        int timeoutMilliseconds = 30000;
    };

    struct Envelope {
        QString userName; // empty: no authentication
        QString password;
        QString from;
        QString to;
    };

    explicit SmtpClient(QObject* parent = nullptr);
    ~SmtpClient() override;

    // Connects, reads the greeting, introduces itself (EHLO, or HELO) and sets up TLS.
    void open(const Options& options);
    // Authenticates when the server offers AUTH LOGIN and the session is encrypted (in clear
    // only under Tls::None), sends the envelope and the message (CR LF lines, not yet
    // dot-stuffed). On a refusal, RSET is sent before the step ends.
    void send(const Envelope& envelope, const QByteArray& message);
    // Logs in exactly as send() would, then RSET instead of the envelope: nothing is sent. A
    // check that the account and the session work.
    void verify(const Envelope& envelope);
    // QUIT when connected (its reply, or the lack of one, does not matter), then closes. Always
    // succeeds; harmless when not connected.
    void quit();

    bool isBusy() const { return m_busy; }
    Error error() const { return m_error; }
    // Whether the last send() or verify() logged in (the server accepted AUTH LOGIN).
    bool loggedIn() const { return m_loggedIn; }
    bool encrypted() const;
    // The server's last reply (after a refusal, the refusal rather than the answer to RSET), for
    // tests and the maker's check. Never show it to the customer.
    QByteArray lastReply() const { return m_lastReply; }

    static Options optionsFor(const MailSettings& settings);

    // The lines of the DATA phase: lines starting with a dot get another, then the ending dot.
    static QByteArray dotStuffed(const QByteArray& message);
    // The name this client introduces itself with.
    static QString helloName();

Q_SIGNALS:
    void finished(bool ok);

private:
    enum class State {
        Closed,
        Connecting,
        Greeting,
        Ehlo,
        Helo,
        StartTls,
        Handshake,
        Refused, // the opening was refused, the connection kept for QUIT alone
        Ready,   // open, and as the TLS settings ask: ready for a transaction
        AuthLogin,
        AuthUser,
        AuthPassword,
        MailFrom,
        RcptTo,
        Data,
        Content,
        Rset,
        VerifyRset,
        Quit,
    };

    // Every change of state goes through here.
    void setState(State next);
    void useSocket(bool tls);
    QSslSocket* tlsSocket() const;

    void onConnected();
    void onEncrypted();
    void onReadyRead();
    void onSocketLost();
    void onTimeout();

    void handleReply(const SmtpReply& reply);
    bool messageUnsent() const;
    void afterHello(bool extended, const SmtpReply& reply);
    void startTransaction(const Envelope& envelope, const QByteArray& message);
    void startEnvelope();
    void command(State next, const QByteArray& line);
    void succeed(State next);
    void refuse(Error error);
    void drop(Error error);
    void closeAfterQuit();
    void finish(bool ok);

    // A QSslSocket only when TLS may be spoken: without it, neither the TLS library nor any
    // certificate is loaded.
    QTcpSocket* m_socket = nullptr; // never null after construction
    QTimer m_timer;
    SmtpReplyReader m_reader;
    Options m_options;
    Envelope m_envelope;
    QByteArray m_message;
    State m_state = State::Closed;
    bool m_busy = false;
    Error m_error = Error::None;
    QByteArray m_lastReply;
    QStringList m_capabilities; // of the latest EHLO
    bool m_verifyOnly = false;
    bool m_loggedIn = false;
};

// Runs one step of the client (a call of open, send, verify or quit) to its end in a local event
// loop, so a window keeps painting meanwhile. Returns the step's result.
template <typename Start> bool runSmtpStep(SmtpClient& client, Start&& start) {
    QEventLoop loop;
    bool ok = false;
    const QMetaObject::Connection done =
        QObject::connect(&client, &SmtpClient::finished, &loop, [&](bool result) {
            ok = result;
            loop.quit();
        });
    start();
    if (client.isBusy())
        loop.exec();
    QObject::disconnect(done);
    return ok;
}
