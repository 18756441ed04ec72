#include "ScriptedSmtpServer.h"
#include "maker/check/CheckFixture.h"
#include "maker/check/CheckLineText.h"
#include "maker/check/DeploymentCheck.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"

#include <QRegularExpression>
#include <QSslCertificate>
#include <QUrl>

#include <memory>

namespace {

// The check's lines as the maker reads them, the command's summary after them, and the status
// the command would exit with: the library's report without the command.
CheckRun runCheck(const QString& folder) {
    DeploymentCheckOptions options;
    options.folder = folder;
    QStringList lines;
    int failed = 0;
    const bool passed = checkDeployment(options, [&](const CheckLine& line) {
        if (line.mark == CheckLine::Mark::Failed)
            ++failed;
        lines << checkLineText(line);
    });
    lines << checkSummaryText(passed, failed);
    return {passed ? 0 : 1, lines.join(u'\n') + u'\n'};
}

} // namespace

// Deployments checked by the library against aiosmtpd, each failing at its one step, and the
// lines it reports: what caFile would ship, and nothing of the account a server echoes.
class TestDeploymentCheck : public QObject, private CheckFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startServers(); }
    void deployments_data();
    void deployments();
    void caFileThatWouldShip_data();
    void caFileThatWouldShip();
    void serverEchoingTheAccount_data();
    void serverEchoingTheAccount();
};

void TestDeploymentCheck::deployments_data() {
    QTest::addColumn<QString>("config");
    QTest::addColumn<int>("server");
    QTest::addColumn<QStringList>("iniChanges");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("failingStep");
    QTest::addColumn<QString>("why"); // in the failing step's line

    const int tls = int(Server::Tls);
    QTest::newRow("good") << goodConfig << tls << QStringList() << false << QString() << QString();
    QTest::newRow("missing config.xml")
        << QString() << tls << QStringList() << false << u"config.xml"_s << u"找不到"_s;
    QTest::newRow("config.xml in another encoding than declared")
        << QString(goodConfig).replace(u"UTF-8"_s, u"US-ASCII"_s) << tls << QStringList() << false
        << u"config.xml"_s << u"另存为 UTF-8"_s;
    QTest::newRow("config without CBB_DUTY")
        << QString(goodConfig).remove(u"<CBB_DUTY items=\"工程师\" />"_s) << tls << QStringList()
        << false << u"下拉列表"_s << u"缺少 CBB_DUTY"_s;
    QTest::newRow("province without cities")
        << QString(goodConfig).replace(u"items=\"石家庄市\""_s, u"items=\"\""_s) << tls
        << QStringList() << false << u"城市"_s << u"没有城市：河北省"_s;
    QTest::newRow("future sendDateTime")
        << QString(goodConfig)
               .replace(u"<SAMPLE>"_s, u"<SAMPLE sendDateTime=\"2099/01/01 08:00:00\">"_s)
        << tls << QStringList() << false << u"sendDateTime"_s << u"晚于现在"_s;
    QTest::newRow("read-only folder")
        << goodConfig << tls << QStringList() << true << u"文件夹可写"_s << u"无法在"_s;
    QTest::newRow("missing mail.ini field")
        << goodConfig << tls << QStringList{u"recipientAddress"_s} << false << u"mail.ini"_s
        << u"缺少 recipientAddress"_s;
    QTest::newRow("key that does not decipher")
        << goodConfig << tls << QStringList{u"key=Wrong-key9"_s} << false << u"解密"_s
        << u"key 可能不对"_s;
    QTest::newRow("sender address naming two mailboxes")
        << goodConfig << tls
        << QStringList{u"senderAddress="_s +
                       EncryptString(u"samples@example.com,boss@example.com"_s, key, 0x5C)}
        << false << u"解密"_s << u"senderAddress 解密后不像邮件地址"_s;
    QTest::newRow("wrong password refused by the server")
        << goodConfig << tls
        << QStringList{u"password="_s + EncryptString(u"guess-again"_s, key, 0x9A)} << false
        << u"登录"_s << u"535"_s;
    QTest::newRow("no STARTTLS under tls=starttls")
        << goodConfig << int(Server::PlainText) << QStringList() << false << u"服务器"_s
        << u"不提供 STARTTLS"_s;
    QTest::newRow("untrusted certificate") << goodConfig << tls << QStringList{u"caFile"_s} << false
                                           << u"服务器"_s << u"证书无法验证"_s;
    QTest::newRow("closed port") << goodConfig << int(Server::ClosedPort) << QStringList() << false
                                 << u"服务器"_s << u"无法连接"_s;
}

void TestDeploymentCheck::deployments() {
    QFETCH(QString, config);
    QFETCH(int, server);
    QFETCH(QStringList, iniChanges);
    QFETCH(bool, readOnly);
    QFETCH(QString, failingStep);
    QFETCH(QString, why);

    const quint16 port = Server(server) == Server::Tls         ? m_tlsSink.port()
                         : Server(server) == Server::PlainText ? m_plainSink.port()
                                                               : m_closedPort;
    const QString folder =
        deployment(QString::fromLatin1(QTest::currentDataTag()), config, port, iniChanges);
    std::unique_ptr<ReadOnlyFolder> locked;
    if (readOnly) {
        locked = std::make_unique<ReadOnlyFolder>(folder);
#ifdef Q_OS_WIN
        // A folder's read-only attribute does not stop Windows from creating files in it.
        if (!locked->refusesWrites())
            QSKIP("no folder here refuses writes");
#else
        QVERIFY(locked->refusesWrites());
#endif
    }
    const qsizetype mailsBefore = m_tlsSink.receivedFiles().size();

    const CheckRun run = runCheck({folder});
    QCOMPARE(run.exitCode, failingStep.isEmpty() ? 0 : 1);
    const QStringList failures = failedLines(run.output);
    if (failingStep.isEmpty()) {
        QVERIFY2(failures.isEmpty(), qPrintable(run.output));
        QVERIFY2(run.output.contains(u"✓ 登录：AUTH LOGIN 通过"_s), qPrintable(run.output));
        QCOMPARE(run.output.count(u"⚠ "_s), 1); // the account's, below
    } else {
        QVERIFY2(failures.size() == 1 && failures.first().startsWith(failingStep + u"："_s) &&
                     failures.first().contains(why),
                 qPrintable(run.output));
    }
    for (const QString& secret : {userName, password, senderAddress, u"owner"_s, u"Pa55"_s})
        QVERIFY2(!run.output.contains(secret), qPrintable(run.output));
    // Honest about what the enciphering protects, whatever else happened; no word about clear
    // text where there is none.
    const QStringList lines = run.output.trimmed().split(u'\n');
    QVERIFY2(lines.size() >= 2 && lines.at(lines.size() - 2).startsWith(u"⚠ 账户："_s),
             qPrintable(run.output));
    QVERIFY2(!run.output.contains(u"⚠ tls"_s), qPrintable(run.output));
    QCOMPARE(m_tlsSink.receivedFiles().size(), mailsBefore); // nothing sent without --send-test
}

// What caFile names goes to every customer with the hand-out: it must be the certificate
// itself, inside the folder. A link is followed to where it leads; a file holding a private
// key, or no certificate the program can read, fails.
void TestDeploymentCheck::caFileThatWouldShip_data() {
    QTest::addColumn<QString>("caFile");   // as mail.ini names it
    QTest::addColumn<QString>("made");     // how the test makes it
    QTest::addColumn<QString>("expected"); // the caFile line, without its mark

    QTest::newRow("certificate and its private key")
        << u"bundle.pem"_s << u"certificate+key"_s << u"✗ caFile：根证书文件 .*含有私钥"_s;
    QTest::newRow("an EC key behind the certificate")
        << u"bundle.pem"_s << u"certificate+ec key"_s << u"✗ caFile：根证书文件 .*含有私钥"_s;
    QTest::newRow("binary certificate (DER)")
        << u"server.cer"_s << u"der"_s << u"✗ caFile：根证书文件 .*不是文本格式"_s;
    QTest::newRow("text without a certificate")
        << u"notes.pem"_s << u"text"_s << u"✗ caFile：根证书文件 .*没有 PEM 证书"_s;
    QTest::newRow("path leading out of the folder")
        << u"../outside.pem"_s << u"outside"_s << u"✗ caFile：根证书文件 .*不在发布文件夹里"_s;
    QTest::newRow("link to a file outside the folder")
        << u"link.pem"_s << u"link to outside"_s
        << u"✗ caFile：根证书文件 .*不在发布文件夹里（它实际是 .*outside.pem）"_s;
    QTest::newRow("folder link leading outside")
        << u"certs/outside.pem"_s << u"folder link to outside"_s
        << u"✗ caFile：根证书文件 .*不在发布文件夹里"_s;
    QTest::newRow("link to the certificate inside the folder")
        << u"link.pem"_s << u"link inside"_s << u"✓ caFile：.* 含 1 个证书"_s;
}

void TestDeploymentCheck::caFileThatWouldShip() {
    QFETCH(QString, caFile);
    QFETCH(QString, made);
    QFETCH(QString, expected);
#ifdef Q_OS_WIN
    if (made.startsWith(u"link"_s) || made.startsWith(u"folder link"_s))
        QSKIP("links are a Linux folder's here");
#endif
    const QString name =
        u"ca-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString folder = deployment(name, goodConfig, m_tlsSink.port(), {u"caFile="_s + caFile});
    const QDir dir(folder);
    const QByteArray certificate = fileBytes(path(u"server.pem"_s));
    const QString outside = path(name + u"-outside"_s);
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(
        writeBytes(outside + u"/outside.pem"_s, certificate + fileBytes(path(u"server.key"_s))));
    if (made == u"certificate+key"_s) {
        QVERIFY(writeBytes(dir.filePath(caFile), certificate + fileBytes(path(u"server.key"_s))));
    } else if (made == u"certificate+ec key"_s) {
        QVERIFY(writeBytes(dir.filePath(caFile), certificate +
                                                     "-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIB\n"
                                                     "-----END EC PRIVATE KEY-----\n"));
    } else if (made == u"der"_s) {
        QVERIFY(writeBytes(dir.filePath(caFile), QSslCertificate(certificate).toDer()));
    } else if (made == u"text"_s) {
        QVERIFY(writeBytes(dir.filePath(caFile), "the certificate goes here\n"));
    } else if (made == u"outside"_s) {
        QVERIFY(writeBytes(dir.filePath(caFile), certificate));
    } else if (made == u"link to outside"_s) {
        QVERIFY(QFile::link(outside + u"/outside.pem"_s, dir.filePath(caFile)));
    } else if (made == u"folder link to outside"_s) {
        QVERIFY(QFile::link(outside, dir.filePath(u"certs"_s)));
    } else {
        QVERIFY(QFile::link(dir.filePath(u"server.pem"_s), dir.filePath(caFile)));
    }

    const CheckRun run = runCheck({folder});
    const QRegularExpression line(u"^"_s + expected, QRegularExpression::MultilineOption);
    QVERIFY2(line.match(run.output).hasMatch(), qPrintable(run.output));
    QCOMPARE(run.exitCode, expected.startsWith(u"✓"_s) ? 0 : 1);
}

// A server that repeats the account back in every form it might. From AUTH on the tool shows
// reply codes only, so none of it reaches the maker's screen (nor the provider the maker sends
// that line to). The password holds two spaces, which a filter collapsing white space misses.
void TestDeploymentCheck::serverEchoingTheAccount_data() {
    QTest::addColumn<QString>("step"); // the step whose reply echoes
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("exitCode");

    const QByteArray user = userName.toUtf8();
    const QByteArray spaced = "Pa55  w0rd-Zq";
    QTest::newRow("whole") << u"PASSWORD"_s << "535 5.7.8 " + user + " / " + spaced + "\r\n" << 1;
    QTest::newRow("split over reply lines")
        << u"PASSWORD"_s
        << QByteArray("535-5.7.8 user owner-\r\n535-7QX, password Pa55 \r\n535  w0rd-Zq\r\n") << 1;
    QTest::newRow("base64, padded and not")
        << u"PASSWORD"_s
        << "535 " + user.toBase64() + " " + spaced.toBase64() + " " +
               spaced.toBase64(QByteArray::OmitTrailingEquals) + "\r\n"
        << 1;
    QTest::newRow("hex") << u"PASSWORD"_s
                         << "535 " + user.toHex() + " " + spaced.toHex().toUpper() + "\r\n"
                         << 1;
    QTest::newRow("percent-encoded")
        << u"PASSWORD"_s
        << "535 " + QUrl::toPercentEncoding(QString::fromUtf8(user)) +
               "&p=" + QUrl::toPercentEncoding(QString::fromUtf8(spaced)) + "\r\n"
        << 1;
    QTest::newRow("inside other text")
        << u"USER"_s << "535 no-such-user" + user + "here;pw=" + spaced + "xx\r\n"
        << 1;
    QTest::newRow("accepted, with a greeting by name")
        << u"PASSWORD"_s << "235 2.7.0 welcome " + user + " (" + spaced + ")\r\n"
        << 0;
    QTest::newRow("refusal after the login")
        << u"RSET"_s << "550 " + user + " may not " + spaced + "\r\n"
        << 1;
}

void TestDeploymentCheck::serverEchoingTheAccount() {
    QFETCH(QString, step);
    QFETCH(QByteArray, reply);
    QFETCH(int, exitCode);

    const QString spaced = u"Pa55  w0rd-Zq"_s;
    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    server.setReply(step, reply);
    const QString folder = deployment(
        u"echo-"_s + QString::fromLatin1(QTest::currentDataTag()), goodConfig, server.port(),
        {u"password="_s + EncryptString(spaced, key, 0x9A), u"tls=none"_s, u"caFile"_s});

    const CheckRun run = runCheck({folder});
    const QString output = run.output;
    QCOMPARE(run.exitCode, exitCode);
    if (step != u"USER"_s) // the account really went to the server
        QVERIFY2(server.passwordLine() == spaced.toUtf8().toBase64(), qPrintable(output));

    QStringList forbidden{u"owner"_s, u"7QX"_s, u"Pa55"_s, u"w0rd"_s};
    for (const QString& secret : {userName, spaced}) {
        const QByteArray bytes = secret.toUtf8();
        forbidden << secret.simplified() << QString::fromLatin1(bytes.toBase64())
                  << QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals))
                  << QString::fromLatin1(bytes.toHex())
                  << QString::fromLatin1(bytes.toHex().toUpper())
                  << QString::fromLatin1(QUrl::toPercentEncoding(secret));
    }
    for (const QString& trace : forbidden)
        QVERIFY2(!output.contains(trace, Qt::CaseInsensitive),
                 qPrintable(trace + u" in:\n"_s + output));
    QVERIFY2(output.contains(u"⚠ tls=none："_s) && output.contains(u"⚠ 账户："_s),
             qPrintable(output));
}

QTEST_GUILESS_MAIN(TestDeploymentCheck)
#include "tst_deploymentcheck.moc"
