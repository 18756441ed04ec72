#include "ScriptedSmtpServer.h"
#include "maker/check/CheckFixture.h"
#include "support/ToolRun.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

CheckRun runCheck(const QStringList& arguments) {
    const ToolRun run = runTool(QStringLiteral(CHECK_PROGRAM), arguments);
    // Error output is appended after the standard output, not interleaved with it. That matters to
    // tests which look at a line's position in the text.
    return {run.exitCode, QString::fromUtf8(run.out + run.err)};
}

} // namespace

// The check command: what it sends with --send-test, what it measures in the window's fonts, the
// terminal it writes to, and its arguments.
class TestCheck : public QObject, private CheckFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startServers(); }
    void sendTestDeliversAnExampleRequest();
    void warnings_data();
    void warnings();
    void serverWordsShownNotObeyed();
    void usageErrors_data();
    void usageErrors();
};

void TestCheck::sendTestDeliversAnExampleRequest() {
    const QString folder = deployment(u"send-test"_s, goodConfig, m_tlsSink.port(), {});
    const qsizetype mailsBefore = m_tlsSink.receivedFiles().size();

    const CheckRun run = runCheck({u"--send-test"_s, folder});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(u"✓ 测试邮件："_s), qPrintable(run.output));
    // One line tells what was sent; none says that nothing was.
    QCOMPARE(run.output.count(u"测试邮件"_s), 1);
    QVERIFY2(!run.output.contains(u"没有发送邮件"_s), qPrintable(run.output));
    const QStringList files = m_tlsSink.receivedFiles();
    QCOMPARE(files.size(), mailsBefore + 1);
    // Takes the last file for the new mail, which relies on the list being in order of arrival.
    const QJsonObject mail = MailSink::readMail(files.last());
    QCOMPARE(mail.value(u"subject").toString(), u"样品申请-测试-测试"_s);
    QCOMPARE(mail.value(u"from").toString(), senderAddress);
    QCOMPARE(mail.value(u"to").toString(), u"samples@example.com"_s);
    QCOMPARE(mail.value(u"testMark").toString(), u"yes"_s); // the collecting tool leaves it out
    QVERIFY(mail.value(u"body").toString().startsWith(u"样品申请\r\n样品型号\t"_s));
}

// What passes the checks yet would show in every customer's window: each is a warning, and the
// check still passes.
void TestCheck::warnings_data() {
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("iniChanges");
    QTest::addColumn<QString>("warning"); // a line of the output matches it

    QTest::newRow("empty entry between two bars")
        << QString(goodConfig).replace(u"甲型|乙型"_s, u"甲型||乙型"_s) << QStringList()
        << u"^⚠ 空选项：.*CBB_MODEL"_s;
    QTest::newRow("bar at the end of a list")
        << QString(goodConfig).replace(u"\"工程师\""_s, u"\"工程师|\""_s) << QStringList()
        << u"^⚠ 空选项：.*CBB_DUTY"_s;
    QTest::newRow("bar at the end of a province's cities")
        << QString(goodConfig).replace(u"\"石家庄市\""_s, u"\"石家庄市|\""_s) << QStringList()
        << u"^⚠ 空选项：.*河北省"_s;
    // A time in the past only warns; the same attribute with a year of 2099 is a failed step in
    // deployments().
    QTest::newRow("time of an earlier send")
        << QString(goodConfig)
               .replace(u"<SAMPLE>"_s, u"<SAMPLE sendDateTime=\"2024/05/14 10:30:00\">"_s)
        << QStringList() << u"^⚠ sendDateTime：.*2024/05/14 10:30:00"_s;
    QTest::newRow("mailbox address longer than the window's lines")
        << goodConfig
        << QStringList{u"recipientAddress=sample-requests.north-china@norvane-electronics.example"_s}
        << u"^⚠ recipientAddress：.*截断"_s;
}

void TestCheck::warnings() {
    QFETCH(QString, config);
    QFETCH(QStringList, iniChanges);
    QFETCH(QString, warning);

    // The prefix keeps these folders apart from those of the other tests, which share the one
    // temporary folder and also use their row names.
    const QString folder = deployment(u"warn-"_s + QString::fromLatin1(QTest::currentDataTag()),
                                      config, m_tlsSink.port(), iniChanges);
    const CheckRun run = runCheck({folder});
    QVERIFY2(run.exitCode == 0 && failedLines(run.output).isEmpty(), qPrintable(run.output));
    // With this option "^" matches at the start of each line and not just of the whole output. As
    // "." does not match a line end, mark and detail must stand in the same line.
    const QRegularExpression line(warning, QRegularExpression::MultilineOption);
    QVERIFY2(line.match(run.output).hasMatch(), qPrintable(run.output));
    QCOMPARE(run.output.count(u"⚠ "_s), 2); // this one and the account's
}

// A server's greeting quoted in a line reaches the terminal with its control characters visible:
// an ESC sequence in it would clear the maker's screen or write the clipboard (OSC 52).
void TestCheck::serverWordsShownNotObeyed() {
    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    server.setReply(u"greeting"_s, "554 \x1b]52;c;ZWNobyBoaQ==\x07\x1b[2J\xc2\x9b"
                                   "2J go away\r\n");
    const QString folder =
        deployment(u"escapes"_s, goodConfig, server.port(), {u"tls=none"_s, u"caFile"_s});
    const ToolRun run = runTool(QStringLiteral(CHECK_PROGRAM), {folder});
    const QString output = QString::fromUtf8(run.out + run.err);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(!run.out.contains('\x1b') && !run.out.contains('\x07') &&
                 !run.out.contains("\xc2\x9b"),
             qPrintable(output));
    QVERIFY2(
        failedLines(output).join(u'\n').contains(u"554 ␛]52;c;ZWNobyBoaQ==␇␛[2J\\x9b2J go away"_s),
        qPrintable(output));
}

void TestCheck::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    // One letter off --send-test: a mistyped option must stop the run, not be passed over or taken
    // for a folder.
    QTest::newRow("unknown option") << QStringList{u"--sent-test"_s};
    QTest::newRow("two folders") << QStringList{m_dir.path(), m_dir.path()};
    QTest::newRow("no such folder") << QStringList{path(u"nowhere"_s)};
}

void TestCheck::usageErrors() {
    QFETCH(QStringList, arguments);
    const CheckRun run = runCheck(arguments);
    // Differs from the 1 of a failed step, so a script can tell a wrong call from a faulty
    // deployment.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.output.contains(u"--help"_s), qPrintable(run.output));
}

// Supplies a main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
