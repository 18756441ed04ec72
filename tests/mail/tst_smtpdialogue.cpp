/*
 * Runs SendMail and SmtpClient against a scripted server and compares what that server heard, step
 * by step, with what the client should have said. Tests of SendMail also check its result and the
 * text it passes to a callback, while tests of SmtpClient start open, send and quit one at a time
 * through runSmtpStep. Replies are scripted before the client connects, since the greeting itself
 * can be replaced. The server keeps its record of steps, lines and connections across sessions, so
 * each test or data row creates its own.
 */
#include "ScriptedSmtpServer.h"
#include "mail/SendMail.h"
#include "mail/SmtpClient.h"
#include "support/MailTestAccount.h"

#include <QElapsedTimer>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// Which text is shown depends on how far the session came: a failure up to the end of EHLO or
// STARTTLS gives the connection text, a failure from AUTH onwards gives the sending text.
const QString connectionFailed = u"连接失败,请重试!"_s;
const QString sendingFailed = u"邮件发送失败!"_s;
const QString sent = u"邮件发送成功!"_s;
// The steps of a successful delivery with login, joined by spaces as the tests join
// server.steps(). The lone dot is the line that ends the mail data.
const QString fullDialogue = u"EHLO AUTH <user> <password> MAIL RCPT DATA . QUIT"_s;

// "STEP=reply" lines replacing the server's standard replies.
void applyScript(ScriptedSmtpServer& server, const QStringList& script) {
    for (const QString& line : script) {
        // Only the first equals sign divides the line. "EHLO=250 AUTH=LOGIN" sets the reply of
        // step EHLO to "250 AUTH=LOGIN". Nothing after the sign gives an empty reply, which the
        // tables use for a server that stays silent.
        const qsizetype equals = line.indexOf(u'=');
        server.setReply(line.left(equals), line.mid(equals + 1).toLatin1());
    }
}

// For tests that drive SmtpClient directly. It takes no account data: user name and password are
// handed to send() instead.
SmtpClient::Options clearTextTo(quint16 port) {
    SmtpClient::Options options;
    options.host = u"127.0.0.1"_s;
    options.port = port;
    options.tls = MailSettings::Tls::None;
    options.timeoutMilliseconds = 30000;
    return options;
}
} // namespace

// The client's side of every step and fault, against a scripted server.
class TestSmtpDialogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogue_data();
    void dialogue();
    void successIsShownBeforeQuit();
    void everyCallOpensItsOwnConnection();
    void undecipherableAccountData();
    void dataLinesAreDotStuffed();
    void floodWhileAMessageIsShown_data();
    void floodWhileAMessageIsShown();
    void finalReplyBeforeTheMessageLeft();
    void nothingIsSentAfterARefusedOpening_data();
    void nothingIsSentAfterARefusedOpening();

private:
    MailTestAccount m_account;
};

void TestSmtpDialogue::dialogue_data() {
    QTest::addColumn<QStringList>("script"); // "STEP=reply" lines replacing standard replies
    QTest::addColumn<int>("tls");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("steps"); // what the server heard, in order
    QTest::addColumn<bool>("waitsForTimeout");

    const int clearTls = int(MailSettings::Tls::None);
    const int autoTls = int(MailSettings::Tls::Auto);
    // Ends with a space so that the steps after the login can be appended directly.
    const QString login = u"EHLO AUTH <user> <password> "_s;

    QTest::newRow("delivered after login")
        << QStringList() << clearTls << true << sent << fullDialogue << false;
    // The settings point to a port nobody listens on, while the server that is checked hears
    // nothing, hence the empty steps.
    QTest::newRow("connection refused")
        << QStringList() << clearTls << false << connectionFailed << QString() << false;
    // After a timeout the client just drops the connection: not even QUIT is sent, because the
    // server may still owe a reply.
    QTest::newRow("silence instead of a greeting")
        << QStringList{u"greeting="_s} << clearTls << true << connectionFailed << QString() << true;
    // A refusal that arrives as a proper reply leaves both sides in step, so the client still says
    // goodbye with QUIT.
    QTest::newRow("greeting other than 220")
        << QStringList{u"greeting=554 go away\r\n"_s} << clearTls << true << connectionFailed
        << u"QUIT"_s << false;
    QTest::newRow("multi-line greeting") << QStringList{u"greeting=220-hello\r\n220 ready\r\n"_s}
                                         << clearTls << true << sent << fullDialogue << false;
    // HELO brings no list of extensions, so no login is offered and the mail goes without one.
    QTest::newRow("EHLO refused, HELO accepted (no login offered)")
        << QStringList{u"EHLO=502 no\r\n"_s} << clearTls << true << sent
        << u"EHLO HELO MAIL RCPT DATA . QUIT"_s << false;
    QTest::newRow("EHLO and HELO refused")
        << QStringList{u"EHLO=502 no\r\n"_s, u"HELO=501 no\r\n"_s} << clearTls << true
        << connectionFailed << u"EHLO HELO QUIT"_s << false;
    // AUTH is offered, but not with the LOGIN mechanism. The client then sends without a login
    // instead of giving up.
    QTest::newRow("LOGIN not offered")
        << QStringList{u"EHLO=250-scripted\r\n250 AUTH PLAIN CRAM-MD5\r\n"_s} << clearTls << true
        << sent << u"EHLO MAIL RCPT DATA . QUIT"_s << false;
    QTest::newRow("old AUTH= form offers LOGIN")
        << QStringList{u"EHLO=250-scripted\r\n250 AUTH=LOGIN\r\n"_s} << clearTls << true << sent
        << fullDialogue << false;
    // The server is satisfied with the user name alone, so the password must not be sent.
    QTest::newRow("235 right after the user name")
        << QStringList{u"USER=235 accepted\r\n"_s} << clearTls << true << sent
        << u"EHLO AUTH <user> MAIL RCPT DATA . QUIT"_s << false;
    // A refusal after the opening is followed by RSET and then QUIT, and the user sees the sending
    // text, although no mail transaction has begun yet.
    QTest::newRow("AUTH LOGIN refused")
        << QStringList{u"AUTH=504 unrecognized\r\n"_s} << clearTls << true << sendingFailed
        << u"EHLO AUTH RSET QUIT"_s << false;
    QTest::newRow("user name refused") << QStringList{u"USER=535 no\r\n"_s} << clearTls << true
                                       << sendingFailed << u"EHLO AUTH <user> RSET QUIT"_s << false;
    QTest::newRow("password refused, multi-line")
        << QStringList{u"PASSWORD=535-bad\r\n535 credentials\r\n"_s} << clearTls << true
        << sendingFailed << login + u"RSET QUIT"_s << false;
    QTest::newRow("MAIL refused") << QStringList{u"MAIL=550 no\r\n"_s} << clearTls << true
                                  << sendingFailed << login + u"MAIL RSET QUIT"_s << false;
    QTest::newRow("RCPT refused") << QStringList{u"RCPT=550 no such user\r\n"_s} << clearTls << true
                                  << sendingFailed << login + u"MAIL RCPT RSET QUIT"_s << false;
    QTest::newRow("DATA refused") << QStringList{u"DATA=554 no\r\n"_s} << clearTls << true
                                  << sendingFailed << login + u"MAIL RCPT DATA RSET QUIT"_s
                                  << false;
    // With the connection gone there is nobody to send RSET or QUIT to, so the steps end at DATA.
    QTest::newRow("disconnect during the data")
        << QStringList{u"DATA_LINE=<close>"_s} << clearTls << true << sendingFailed
        << login + u"MAIL RCPT DATA"_s << false;
    QTest::newRow("final reply refused")
        << QStringList{u"DOT=554 spam\r\n"_s} << clearTls << true << sendingFailed
        << login + u"MAIL RCPT DATA . RSET QUIT"_s << false;
    // Without a final reply the client cannot know whether the mail was accepted. It reports
    // failure, and sends no RSET while that reply is outstanding.
    QTest::newRow("silence after the final dot")
        << QStringList{u"DOT="_s} << clearTls << true << sendingFailed
        << login + u"MAIL RCPT DATA ."_s << true;
    // The mail was accepted with the reply to the final dot, so silence after QUIT costs the
    // waiting time but leaves the success message and the result as they are.
    QTest::newRow("QUIT unanswered")
        << QStringList{u"QUIT="_s} << clearTls << true << sent << fullDialogue << true;
    // The _s literal takes its length from the compiler, so the NUL in the middle stays in the
    // string and reaches the server's reply.
    QTest::newRow("NUL in a reply") << QStringList{u"EHLO=250-scripted\0x\r\n250 ok\r\n"_s}
                                    << clearTls << true << connectionFailed << u"EHLO"_s << false;
    // A reply without a status code ends the session without QUIT: the client can no longer tell
    // which reply belongs to which command.
    QTest::newRow("malformed reply") << QStringList{u"EHLO=hello there\r\n"_s} << clearTls << true
                                     << connectionFailed << u"EHLO"_s << false;
    // 70004 bytes arrive without a line end. The row expects no timeout, so the client has to give
    // up because of the size, not because time runs out.
    QTest::newRow("over-long reply") << QStringList{u"EHLO=250-"_s + QString(70000, u'x')}
                                     << clearTls << true << connectionFailed << u"EHLO"_s << false;
    // The standard EHLO reply does not offer STARTTLS. When TLS is required the session ends
    // there, before the login or any part of the mail is sent in clear.
    QTest::newRow("STARTTLS required, not offered")
        << QStringList() << int(MailSettings::Tls::StartTls) << true << connectionFailed
        << u"EHLO QUIT"_s << false;
    // Auto allows clear text only where STARTTLS is not offered. Once offered, a refusal ends the
    // session instead of falling back.
    QTest::newRow("STARTTLS refused")
        << QStringList{u"EHLO=250-scripted\r\n250 STARTTLS\r\n"_s, u"STARTTLS=454 not now\r\n"_s}
        << autoTls << true << connectionFailed << u"EHLO STARTTLS QUIT"_s << false;
    // The extra line arrived in clear, before any encryption. If it were kept, it would later pass
    // for a reply from inside the encrypted session, so the connection is dropped without QUIT.
    QTest::newRow("bytes after the 220 to STARTTLS")
        << QStringList{u"EHLO=250-scripted\r\n250 STARTTLS\r\n"_s,
                       u"STARTTLS=220 go ahead\r\n250 injected\r\n"_s}
        << autoTls << true << connectionFailed << u"EHLO STARTTLS"_s << false;
    // The standard reply offers LOGIN, as the first row shows, yet under auto the client does not
    // use it on an unencrypted connection.
    QTest::newRow("auto without STARTTLS: the mail goes, the login stays home")
        << QStringList() << autoTls << true << sent << u"EHLO MAIL RCPT DATA . QUIT"_s << false;

    // Commands go one at a time: bytes behind a reply answer nothing yet asked.
    QTest::newRow("unasked reply behind the EHLO reply")
        << QStringList{u"EHLO=250-scripted\r\n250 AUTH LOGIN\r\n250 ok\r\n"_s} << clearTls << true
        << connectionFailed << u"EHLO"_s << false;
    // The second line would otherwise be taken as the answer to an RCPT not yet sent. The opening
    // is already over, so the sending text is shown.
    QTest::newRow("the reply to RCPT sent with the reply to MAIL")
        << QStringList{u"MAIL=250 sender ok\r\n250 recipient ok\r\n"_s} << clearTls << true
        << sendingFailed << login + u"MAIL"_s << false;
    // The early 250 must not count as acceptance of a mail whose text has not been sent; otherwise
    // a lost mail would be reported as delivered.
    QTest::newRow("354 and 250 in one packet, then close")
        << QStringList{u"DATA=354 go ahead\r\n250 queued\r\n<close>"_s} << clearTls << true
        << sendingFailed << login + u"MAIL RCPT DATA"_s << false;
    // Data keeps arriving here, so a timeout that restarts with each byte would never fire. The
    // client has to limit the reply as a whole.
    QTest::newRow("endless continuation lines")
        << QStringList{u"EHLO=250-scripted\r\n<flood>"_s} << clearTls << true << connectionFailed
        << u"EHLO"_s << false;
}

void TestSmtpDialogue::dialogue() {
    QFETCH(QStringList, script);
    QFETCH(int, tls);
    QFETCH(bool, listening);
    QFETCH(QString, message);
    QFETCH(QString, steps);
    QFETCH(bool, waitsForTimeout);

    ScriptedSmtpServer server;
    // The server has to listen before its port is read, since the settings are built from that
    // number.
    QVERIFY(server.listen());
    applyScript(server, script);
    MailSettings settings = m_account.settings(server.port());
    settings.tls = MailSettings::Tls(tls);
    // A silence that must run out does so after 1 s; anywhere else a wait would last a minute,
    // far beyond what a loaded machine needs for the round trips themselves.
    settings.timeoutSeconds = waitsForTimeout ? 1 : 60;
    if (!listening) {
        // Listening for a moment yields a port number that was free just now. The destructor
        // closes it again, so a connection to it is refused.
        ScriptedSmtpServer closed;
        QVERIFY(closed.listen());
        settings.port = closed.port(); // closed again when this block ends
    }

    QStringList shown;
    QElapsedTimer clock;
    clock.start();
    const bool result = SendMail(settings, {u"样品申请-测试"_s, u"样品申请\r\n"_s},
                                 [&](const QString& text) { shown << text; });
    // The time includes QUIT. The lower bound of 900 ms leaves some slack below the timeout of 1
    // s; the upper bound of 30 s is half the 60 s timeout, so a wait that should not happen is
    // caught even on a slow machine.
    const qint64 elapsed = clock.elapsed();

    // Comparing the whole list also proves that exactly one message was shown, never a success
    // followed by a failure.
    QCOMPARE(shown, QStringList{message});
    QCOMPARE(result, message == sent);
    // The comparison is retried because the server may record the last step only after SendMail
    // has returned.
    QTRY_COMPARE(server.steps().join(u' '), steps);
    // Only the round trips the dialogue needs: no pause unless a silence has to run out.
    if (waitsForTimeout)
        QVERIFY2(elapsed >= 900, qPrintable(QString::number(elapsed)));
    else
        QVERIFY2(elapsed < 30000, qPrintable(QString::number(elapsed)));

    if (steps.startsWith(u"EHLO")) {
        // first() needs at least one line, which the EHLO step has just guaranteed. "EHLO " is 5
        // characters long, so a greater size means that a host name follows.
        const QByteArray hello = server.commandLines().first();
        QVERIFY(hello.startsWith("EHLO ") && hello.size() > 5);
    }
    // The settings hold enciphered values, so this shows that they were deciphered before
    // encoding: "user" must arrive as dXNlcg== and, below, "secret" as c2VjcmV0.
    if (steps.contains(u"<user>"))
        QCOMPARE(server.userLine(), QByteArray("user").toBase64());
    if (steps.contains(u"<password>"))
        QCOMPARE(server.passwordLine(), QByteArray("secret").toBase64());
    if (steps.contains(u"MAIL")) {
        QVERIFY(server.commandLines().contains("MAIL FROM:<sender@example.com>"));
    }
    if (steps.contains(u"RCPT")) {
        QVERIFY(server.commandLines().contains("RCPT TO:<samples@example.com>"));
    }
}

void TestSmtpDialogue::successIsShownBeforeQuit() {
    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    MailSettings settings = m_account.settings(server.port());
    settings.timeoutSeconds = 10;
    // Starts as true so that the test also fails if the callback is never called.
    bool quitWhileShown = true;
    QVERIFY(SendMail(settings, {u"s"_s, u"b\r\n"_s}, [&](const QString&) {
        // Had the client sent QUIT already, the server would hear it within this time.
        quitWhileShown = QTest::qWaitFor([&] { return server.steps().contains(u"QUIT"); }, 300);
    }));
    QVERIFY(!quitWhileShown);
    // QUIT has to follow once the callback has returned; without this check a client that never
    // sends it would pass.
    QTRY_VERIFY(server.steps().endsWith(u"QUIT"_s));
}

void TestSmtpDialogue::everyCallOpensItsOwnConnection() {
    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    const MailSettings settings = m_account.settings(server.port());
    const auto ignore = [](const QString&) {
    };
    QVERIFY(SendMail(settings, {u"first"_s, u"one\r\n"_s}, ignore));
    QVERIFY(SendMail(settings, {u"second"_s, u"two\r\n"_s}, ignore));
    // The record runs on across both sessions, so two connections and the full dialogue twice
    // prove that the second mail logged in again and reused nothing.
    QCOMPARE(server.connections(), 2);
    QCOMPARE(server.steps().join(u' '), fullDialogue + u' ' + fullDialogue);
}

void TestSmtpDialogue::undecipherableAccountData() {
    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    QStringList shown;
    const auto record = [&](const QString& text) {
        shown << text;
    };

    // User name or password: part of connecting, so the connection message and no server.
    MailSettings badUser = m_account.settings(server.port());
    // Z is not a hexadecimal digit, so the user name cannot be deciphered. That has to be noticed
    // before a connection is opened.
    badUser.userName = u"5Z"_s;
    QVERIFY(!SendMail(badUser, {u"s"_s, u"b\r\n"_s}, record));
    QCOMPARE(shown, QStringList{u"连接失败,请重试!"_s});
    QCOMPARE(server.connections(), 0);

    // Sender address: an error for the caller, raised once the connection is closed again.
    MailSettings badSender = m_account.settings(server.port());
    badSender.senderAddress = u"0A"_s;
    // The callback only appends, so the text from the first half has to go before the list can
    // show that this failure is not announced to the user.
    shown.clear();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SendMail(badSender, {u"s"_s, u"b\r\n"_s}, record));
    QVERIFY(shown.isEmpty());
    // The sender address is deciphered after the opening and before the login: the server hears
    // EHLO, then QUIT, and no AUTH.
    QCOMPARE(server.steps().join(u' '), u"EHLO QUIT"_s);
}

// A line holding only a dot ends the data, so each line that begins with a dot gets a second one:
// "." travels as ".." and ".starts" as "..starts". The last line has no line break of its own and
// must still arrive as a separate line, not joined to the final dot.
void TestSmtpDialogue::dataLinesAreDotStuffed() {
    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    SmtpClient client;
    // runSmtpStep returns whether the started step succeeded, which is why the calls can stand
    // directly inside QVERIFY.
    const auto run = [&](auto&& start) {
        return runSmtpStep(client, start);
    };
    QVERIFY(run([&] { client.open(clearTextTo(server.port())); }));
    QVERIFY(run([&] {
        client.send({{}, {}, u"a@example.com"_s, u"b@example.com"_s},
                    "Subject: x\r\n\r\n.starts with a dot\r\n.\r\nlast line");
    }));
    // These are the lines as they travelled, before a receiving server would take the extra dots
    // off again.
    QCOMPARE(server.dataLines(),
             (QList<QByteArray>{"Subject: x", "", "..starts with a dot", "..", "last line"}));
    QCOMPARE(client.error(), SmtpClient::Error::None);
    QVERIFY(run([&] { client.quit(); }));
}

void TestSmtpDialogue::floodWhileAMessageIsShown_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("steps");

    // The steps stop before QUIT in each row, because the connection is lost while the message is
    // still on display.
    QTest::newRow("after the success message")
        << QStringList() << sent << u"EHLO AUTH <user> <password> MAIL RCPT DATA ."_s;
    // RSET belongs to the failed sending and goes out before the message is shown; only QUIT waits
    // until the user has read it.
    QTest::newRow("after the sending failure message")
        << QStringList{u"RCPT=550 no such user\r\n"_s} << sendingFailed
        << u"EHLO AUTH <user> <password> MAIL RCPT RSET"_s;
    QTest::newRow("after the connection failure message")
        << QStringList{u"greeting=554 go away\r\n"_s} << connectionFailed << QString();
}

// While the user reads the message, the session waits for nothing: a server that streams then
// loses its connection at once instead of filling the client's memory, and what the user was
// told stands.
void TestSmtpDialogue::floodWhileAMessageIsShown() {
    QFETCH(QStringList, script);
    QFETCH(QString, message);
    QFETCH(QString, steps);

    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    applyScript(server, script);
    MailSettings settings = m_account.settings(server.port());
    settings.timeoutSeconds = 30;

    QStringList shown;
    // Starts as false, so a callback that never runs fails the test as well.
    bool droppedWhileShown = false;
    const bool result = SendMail(settings, {u"s"_s, u"b\r\n"_s}, [&](const QString& text) {
        shown << text;
        // The flood begins inside the callback, when the outcome is already decided. What follows
        // can therefore test that the shown message and the result do not change.
        server.startFlood();
        droppedWhileShown = QTest::qWaitFor([&] { return server.disconnections() == 1; }, 60000);
    });

    QVERIFY(droppedWhileShown);
    // Staying below the limit shows that the connection was cut while the server still had more to
    // stream.
    QVERIFY2(server.floodedBytes() < ScriptedSmtpServer::floodLimit,
             qPrintable(QString::number(server.floodedBytes())));
    QCOMPARE(shown, QStringList{message});
    QCOMPARE(result, message == sent);
    QCOMPARE(server.steps().join(u' '), steps); // no QUIT on a dropped connection
}

// A server that answers the final dot while the message is still on its way did not read it.
void TestSmtpDialogue::finalReplyBeforeTheMessageLeft() {
    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    // The first line of the data is answered at once, and nothing more is read: most of the
    // message cannot leave the client (more than any kernel buffers between the two).
    server.setReply(u"DATA_LINE"_s, "250 queued\r\n<stall>");
    SmtpClient client;
    const auto run = [&](auto&& start) {
        return runSmtpStep(client, start);
    };
    QVERIFY(run([&] { client.open(clearTextTo(server.port())); }));

    // Each line has 1022 letters and a line break, 1024 bytes in all. Repeated 32768 times, that
    // makes 32 MiB plus a header of 14 bytes.
    const QByteArray message =
        "Subject: x\r\n\r\n" + (QByteArray(1022, 'x') + "\r\n").repeated(32768);
    QVERIFY(!run([&] { client.send({{}, {}, u"a@example.com"_s, u"b@example.com"_s}, message); }));
    // The 250 has the code of an acceptance but comes before the final dot was sent, so it counts
    // as a breach of protocol and send() fails.
    QCOMPARE(client.error(), SmtpClient::Error::Protocol);
    // There is no login because user name and password are empty, and no dot, RSET or QUIT because
    // the client drops a connection that is out of step.
    QCOMPARE(server.steps().join(u' '), u"EHLO MAIL RCPT DATA"_s);
}

void TestSmtpDialogue::nothingIsSentAfterARefusedOpening_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("tls");
    QTest::addColumn<SmtpClient::Error>("error");
    QTest::addColumn<QString>("steps");

    // Both rows refuse the opening with a proper reply, so the connection is still usable for QUIT
    // when send() is tried.
    QTest::newRow("STARTTLS required, not offered")
        << QStringList() << int(MailSettings::Tls::StartTls) << SmtpClient::Error::TlsUnavailable
        << u"EHLO QUIT"_s;
    QTest::newRow("greeting other than 220")
        << QStringList{u"greeting=554 go away\r\n"_s} << int(MailSettings::Tls::None)
        << SmtpClient::Error::Greeting << u"QUIT"_s;
}

// A refused opening keeps the connection for QUIT alone: a caller that goes on to send anyway
// must not get the mail out, least of all in clear when the settings asked for TLS.
void TestSmtpDialogue::nothingIsSentAfterARefusedOpening() {
    QFETCH(QStringList, script);
    QFETCH(int, tls);
    QFETCH(SmtpClient::Error, error);
    QFETCH(QString, steps);

    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    applyScript(server, script);
    SmtpClient client;
    SmtpClient::Options options = clearTextTo(server.port());
    options.tls = MailSettings::Tls(tls);
    QVERIFY(!runSmtpStep(client, [&] { client.open(options); }));
    // The account data is filled in so that a wrongly started login would show up in the steps.
    // Without the guard in the client, this call would send the mail over the open connection.
    QVERIFY(!runSmtpStep(client, [&] {
        client.send({u"user"_s, u"secret"_s, u"a@example.com"_s, u"b@example.com"_s}, "x");
    }));
    // The failed send() must not replace the error of the opening, which tells the caller the real
    // reason.
    QCOMPARE(client.error(), error);
    QVERIFY(runSmtpStep(client, [&] { client.quit(); }));
    // QUIT is all the server hears after the refusal: no AUTH and no MAIL, although send() was
    // called in between.
    QCOMPARE(server.steps().join(u' '), steps);
}

QTEST_GUILESS_MAIN(TestSmtpDialogue)
#include "tst_smtpdialogue.moc"
