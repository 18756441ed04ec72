/*
 * Each test starts its own MailSink in a separate folder, hands a mail to SendMail and then checks
 * both ends: the result and messages on the sending side, the stored mails or logins on the server
 * side. The tests share one temporary folder and one account. initTestCase() must come first,
 * because the TLS tests read the certificates it writes there. The data tables cover charset
 * choice and line breaks, then the conditions under which the login may travel and a mail may go
 * out at all.
 */
#include "MailSink.h"
#include "mail/SendMail.h"
#include "support/MailTestAccount.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Delivery to a real SMTP server (aiosmtpd), each mail read back by Python's email package.
class TestMailDelivery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void deliversWhatWasSent_data();
    void deliversWhatWasSent();
    void replyToAndTestMarkArrive();
    void loginAcceptedAndRefused();
    void tlsPolicy_data();
    void tlsPolicy();
    void tlsRefusedWhenNotTrusted_data();
    void tlsRefusedWhenNotTrusted();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList send(const MailSettings& settings, const QString& subject, const QString& body,
                     bool* result = nullptr);

    // Holds the certificates and every sink's outbox, and is deleted with the test object.
    QTemporaryDir m_dir;
    // Shared by all tests, so one that needs other credentials changes a copy.
    MailTestAccount m_account;
};

// Qt Test runs this before the other tests and skips them if a check here fails. Each certificate
// yields a .pem and a .key file under the given name; "stranger" serves as a valid certificate
// that is not the server's.
void TestMailDelivery::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(MailSink::makeCertificate(path(u"server"_s)));
    QVERIFY(MailSink::makeCertificate(path(u"stranger"_s)));
}

// Collects the messages in the order they are shown, so comparing with a one-element list checks
// both the text and that exactly one message came. The mail carries subject and body only; a test
// that needs the other fields calls SendMail itself.
QStringList TestMailDelivery::send(const MailSettings& settings, const QString& subject,
                                   const QString& body, bool* result) {
    QStringList shown;
    const bool ok =
        SendMail(settings, {subject, body}, [&](const QString& text) { shown << text; });
    if (result)
        *result = ok;
    return shown;
}

void TestMailDelivery::deliversWhatWasSent_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("arrivedBody");
    QTest::addColumn<QString>("charset");

    // The blank line and the tab before the last line break are deliberate: arrivedBody is this
    // same string, so trimming or folding white space would fail the rows that use it.
    const QString requestBody = u"样品申请\r\n样品型号\tSR-100\t备注内容\t无\r\n用    途\t测试\r\n"
                                u"项目简介\t第一行\r\n第二行\r\n\r\n备注信息\t\r\n"_s;
    QTest::newRow("gb2312") << u"样品申请-某某科技有限公司-张三"_s << requestBody << requestBody
                            << u"gb2312"_s;
    // One charset serves the whole mail: a single character in the subject moves the body to
    // gb18030 as well, and the next row shows the reverse.
    QTest::newRow("gb18030 for a character outside gb2312 in the subject")
        << u"样品申请-朱镕基研究所-李四"_s << requestBody << requestBody << u"gb18030"_s;
    QTest::newRow("gb18030 for a character outside gb2312 in the body")
        << u"样品申请-公司-王五"_s << u"备注信息\t😀 €\r\n"_s << u"备注信息\t😀 €\r\n"_s
        << u"gb18030"_s;
    // GB 2312 has no no-break space: a substitute would be a plain space.
    QTest::newRow("no-break space and tab") << u"样品申请"_s << u"备注信息\t甲\u00a0乙\t丙\r\n"_s
                                            << u"备注信息\t甲\u00a0乙\t丙\r\n"_s << u"gb18030"_s;
    // The subject takes 134 bytes in GB2312 (64 + 2 Chinese characters of two bytes, two hyphens),
    // thus 180 in base64, while one encoded word may hold 75 characters in all. It must be split
    // without cutting a character in half.
    QTest::newRow("long subject spread over encoded words")
        << u"样品申请-"_s + QString(60, u'测') + u"-末尾"_s << requestBody << requestBody
        << u"gb2312"_s;
    // The last line has no break of its own and gains one on arrival.
    QTest::newRow("lone LF and CR become line breaks")
        << u"样品申请"_s << u"一\n二\r三"_s << u"一\r\n二\r\n三\r\n"_s << u"gb2312"_s;
    // In SMTP a line with a single dot ends the message, so a body sent raw would be cut off here.
    QTest::newRow("lines of dots")
        << u"样品申请"_s << u".\r\n..\r\n"_s << u".\r\n..\r\n"_s << u"gb2312"_s;
    // No line break is added to an empty body, unlike to an unfinished last line.
    QTest::newRow("empty body") << u"样品申请"_s << QString() << QString() << u"gb2312"_s;

    // Characters a lax GB2312 encoder takes, as bytes no GB2312 reader decodes: each must
    // arrive intact, in subject and body alike, under the charset the mail declares.
    const QList<std::pair<const char*, QString>> outsideGb2312{
        {"〇 in a date", u"二〇二五年"_s},  {"℡", u"℡"_s},
        {"small roman numeral ⅱ", u"ⅱ"_s},  {"parenthesized ㈱", u"㈱"_s},
        {"C1 control U+0085", u"\u0085"_s}, {"private use U+E000", u"\uE000"_s},
        {"𠮷 outside the BMP", u"𠮷"_s},
    };
    for (const auto& [name, text] : outsideGb2312) {
        QTest::newRow(name) << u"样品申请-"_s + text << u"日期\t"_s + text + u"\r\n"_s
                            << u"日期\t"_s + text + u"\r\n"_s << u"gb18030"_s;
    }
}

void TestMailDelivery::deliversWhatWasSent() {
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, arrivedBody);
    QFETCH(QString, charset);

    MailSink sink; // offers no AUTH: the enciphered account is deciphered but not used
    QVERIFY2(sink.start(path(u"outbox-"_s + QString::fromLatin1(QTest::currentDataTag())), {}),
             qPrintable(sink.errorText()));
    // Starts as the opposite of the expected value, so the check below passes only if send() wrote
    // it.
    bool result = false;
    QCOMPARE(send(m_account.settings(sink.port()), subject, body, &result),
             QStringList{u"邮件发送成功!"_s});
    QVERIFY(result);

    const QStringList files = sink.receivedFiles();
    QCOMPARE(files.size(), 1);
    const QJsonObject mail = MailSink::readMail(files.first());
    QCOMPARE(mail.value(u"from").toString(), m_account.sender);
    QCOMPARE(mail.value(u"to").toString(), m_account.recipient);
    QCOMPARE(mail.value(u"subject").toString(), subject);
    QCOMPARE(mail.value(u"body").toString(), arrivedBody);
    QCOMPARE(mail.value(u"charset").toString(), charset);
    // A single entry means that the subject uses no charset but the body's.
    QCOMPARE(mail.value(u"subjectCharsets").toVariant().toStringList(), QStringList{charset});
    QCOMPARE(mail.value(u"contentType").toString(), u"text/plain"_s);
    QCOMPARE(mail.value(u"transferEncoding").toString(), u"base64"_s);
    QCOMPARE(mail.value(u"mimeVersion").toString(), u"1.0"_s);
    QVERIFY(mail.value(u"hasDate").toBool());
    QVERIFY(mail.value(u"hasMessageId").toBool());

    // Base64 lines of 76 characters at most; every header line within 78.
    QFile raw(files.first());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // Only the '\n' is split off: a '\r' before it would count towards the 78.
    for (const QByteArray& line : raw.readAll().split('\n'))
        QVERIFY2(line.size() <= 78, line.constData());
}

// The customer's address and the check tool's mark reach the server as the header fields that
// carry them; the sender stays the maker's account.
void TestMailDelivery::replyToAndTestMarkArrive() {
    MailSink sink;
    QVERIFY2(sink.start(path(u"outbox-reply-to"_s), {}), qPrintable(sink.errorText()));
    // The third field becomes the reply address, and the final true sets the test mark, which
    // arrives as "yes".
    const OutgoingMail mail{u"样品申请-公司-王小明"_s, u"样品申请\r\n"_s, u"wang@xinghe.example"_s,
                            true};
    QCOMPARE(SendMail(m_account.settings(sink.port()), mail, [](const QString&) {}), true);

    const QStringList files = sink.receivedFiles();
    QCOMPARE(files.size(), 1);
    const QJsonObject arrived = MailSink::readMail(files.first());
    QCOMPARE(arrived.value(u"from").toString(), m_account.sender);
    QCOMPARE(arrived.value(u"replyTo").toString(), u"wang@xinghe.example"_s);
    QCOMPARE(arrived.value(u"testMark").toString(), u"yes"_s);
}

void TestMailDelivery::loginAcceptedAndRefused() {
    MailSink sink;
    QVERIFY2(sink.start(path(u"outbox-login"_s), {u"user:secret"_s, {}, {}}),
             qPrintable(sink.errorText()));

    QCOMPARE(send(m_account.settings(sink.port()), u"样品申请"_s, u"正文\r\n"_s),
             QStringList{u"邮件发送成功!"_s});
    QCOMPARE(sink.receivedFiles().size(), 1);

    // The same sink stays up for the second attempt, so its count of one mail must not grow after
    // the refused login.
    MailTestAccount wrongPassword = m_account;
    wrongPassword.password = u"guess"_s;
    bool result = true;
    QCOMPARE(send(wrongPassword.settings(sink.port()), u"样品申请"_s, u"正文\r\n"_s, &result),
             QStringList{u"邮件发送失败!"_s});
    QVERIFY(!result);
    QCOMPARE(sink.receivedFiles().size(), 1);
}

void TestMailDelivery::tlsPolicy_data() {
    QTest::addColumn<int>("tls");
    QTest::addColumn<bool>("offersTls"); // STARTTLS, or TLS from the first byte for implicit
    QTest::addColumn<bool>("loginRequired");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("logins"); // as the server received them

    // The enum travels through the table as int; tlsPolicy() casts it back.
    const int none = int(MailSettings::Tls::None);
    const int autoTls = int(MailSettings::Tls::Auto);
    const int startTls = int(MailSettings::Tls::StartTls);
    const int implicit = int(MailSettings::Tls::Implicit);
    const QString sent = u"邮件发送成功!"_s;
    const QStringList inTls{u"tls"_s};
    const QStringList inClear{u"clear"_s};

    QTest::newRow("none: login in clear") << none << false << true << sent << inClear;
    QTest::newRow("none: login in clear, STARTTLS unused")
        << none << true << true << sent << inClear;
    QTest::newRow("auto, STARTTLS offered: login inside TLS")
        << autoTls << true << true << sent << inTls;
    // Without STARTTLS, auto withholds the account but still offers the mail. The server's
    // loginRequired then decides: accepted here, refused in the next row, with no login attempted
    // in either.
    QTest::newRow("auto, STARTTLS left out: no login, mail accepted")
        << autoTls << false << false << sent << QStringList();
    QTest::newRow("auto, STARTTLS left out: no login, mail refused")
        << autoTls << false << true << u"邮件发送失败!"_s << QStringList();
    QTest::newRow("starttls, offered: login inside TLS")
        << startTls << true << true << sent << inTls;
    // Unlike auto, this setting gives up before any mail is offered, and the message reports a
    // failed connection instead of a failed sending.
    QTest::newRow("starttls, left out: nothing sent")
        << startTls << false << false << u"连接失败,请重试!"_s << QStringList();
    QTest::newRow("implicit: login inside TLS") << implicit << true << true << sent << inTls;
}

// Whatever the server offers, the account reaches it in clear only when tls says none.
void TestMailDelivery::tlsPolicy() {
    QFETCH(int, tls);
    QFETCH(bool, offersTls);
    QFETCH(bool, loginRequired);
    QFETCH(QString, message);
    QFETCH(QStringList, logins);

    // With certificate and key left empty the sink offers no TLS; both are filled in together
    // below.
    MailSink::Options options{u"user:secret"_s, {}, {}};
    if (offersTls) {
        options.tlsCert = path(u"server.pem"_s);
        options.tlsKey = path(u"server.key"_s);
        options.implicitTls = MailSettings::Tls(tls) == MailSettings::Tls::Implicit;
    }
    options.authRequired = loginRequired;
    MailSink sink;
    QVERIFY2(
        sink.start(path(u"outbox-tls-"_s + QString::fromLatin1(QTest::currentDataTag())), options),
        qPrintable(sink.errorText()));
    MailSettings settings = m_account.settings(sink.port());
    settings.tls = MailSettings::Tls(tls);
    // Trusting the server's own certificate lets the TLS rows pass verification, so their outcome
    // depends on the policy alone.
    settings.caFile = path(u"server.pem"_s);
    settings.timeoutSeconds = 10;

    bool result = false;
    QCOMPARE(send(settings, u"样品申请-加密"_s, u"正文\r\n"_s, &result), QStringList{message});
    QCOMPARE(result, message == u"邮件发送成功!"_s);
    // Compares the number of logins as well as their channel: an empty list means that the account
    // never reached the server.
    QCOMPARE(sink.loginAttempts(), logins);
    const QStringList files = sink.receivedFiles();
    QCOMPARE(files.size(), result ? 1 : 0);
    if (result) {
        QCOMPARE(MailSink::readMail(files.first()).value(u"subject").toString(),
                 u"样品申请-加密"_s);
    }
}

// The server's certificate is vouched for neither by the system's authorities nor by an unrelated
// certificate, so merely naming a CA file must not be enough.
void TestMailDelivery::tlsRefusedWhenNotTrusted_data() {
    QTest::addColumn<QString>("caFile");
    QTest::newRow("system authorities only") << QString();
    QTest::newRow("another certificate") << u"stranger.pem"_s;
}

void TestMailDelivery::tlsRefusedWhenNotTrusted() {
    QFETCH(QString, caFile);
    MailSink sink;
    QVERIFY2(sink.start(path(u"outbox-untrusted-"_s + QString::fromLatin1(QTest::currentDataTag())),
                        {u"user:secret"_s, path(u"server.pem"_s), path(u"server.key"_s)}),
             qPrintable(sink.errorText()));
    MailSettings settings = m_account.settings(sink.port());
    settings.tls = MailSettings::Tls::Auto; // not even auto falls back to clear text
    // An empty name must stay empty, since path() would turn it into the temporary folder itself.
    settings.caFile = caFile.isEmpty() ? QString() : path(caFile);
    settings.timeoutSeconds = 10;

    bool result = true;
    // The connection message shows that sending stopped at the TLS stage, before a login or a
    // mail.
    QCOMPARE(send(settings, u"样品申请"_s, u"正文\r\n"_s, &result),
             QStringList{u"连接失败,请重试!"_s});
    QVERIFY(!result);
    QVERIFY(sink.receivedFiles().isEmpty());
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMailDelivery)
#include "tst_maildelivery.moc"
