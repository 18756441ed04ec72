/*
 * Sends composed answers to an SMTP sink and has them copied into the Sent folder of a Dovecot
 * server, both started by the tests. A reply passes through three separate steps: composeReply
 * builds the message, sendReply delivers and copies it, and recordSentReply enters it in the
 * archive, which sendReply never touches. Each test has its own sink, but all share the one
 * Dovecot, so its Sent folder carries copies over from one test to the next.
 */
#include "DovecotServer.h"
#include "MailSink.h"
#include "ReplyFixture.h"
#include "maker/archive/ArchiveRequests.h"
#include "maker/archive/RequestMessages.h"
#include "maker/archive/RequestWork.h"
#include "maker/reply/ReplyRecord.h"
#include "maker/reply/ReplySending.h"
#include "support/OwnUserFolders.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// An answer sent with the reply account to aiosmtpd (STARTTLS, its certificate checked, a login
// required) and copied into a Dovecot's Sent folder; then in the request's history.
class TestReplySending : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sentThreadedCopiedAndRecorded();
    void refused_data();
    void refused();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Started once in initTestCase and used by every test.
    DovecotServer m_dovecot;
    QString m_caFile;
};

void TestReplySending::initTestCase() {
    QVERIFY(m_dir.isValid());
    useOwnUserFolders(m_dir.path());
    QVERIFY(MailSink::makeCertificate(path(u"smtp"_s)));
    QCOMPARE(m_dovecot.start(), QString());
    m_caFile = path(u"trusted.pem"_s);
    // The account takes a single CA file for both connections, so the certificates of the SMTP
    // sink and of Dovecot are joined in one.
    QVERIFY(joinCertificates(m_caFile, {path(u"smtp.pem"_s), m_dovecot.caFile()}));
}

void TestReplySending::sentThreadedCopiedAndRecorded() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"sent.sqlite"_s)), QString());
    // Stores one request with default values; at() throws if none was stored, where an index would
    // read past the end.
    const qint64 id = storeRequests(archive, {{}}).at(0);
    // Read back from the archive because storing gives the request the reference that the subject
    // is compared with below.
    const ReceivedRequest asked = *archive.request(id);

    MailSink sink;
    QVERIFY2(sink.start(path(u"outbox"_s), ReplyTestAccount::sinkOptions(path(u"smtp"_s))),
             qPrintable(sink.errorText()));
    const ReplyAccount account =
        ReplyTestAccount::account(sink.port(), m_caFile, m_dovecot.implicitPort());
    const ReplyComposition composition = composeReply(
        account, asked, replyDraftOf(asked, u"您好，已收到。"_s), QDateTime::currentDateTime());
    QCOMPARE(composition.problem, QString());

    const ReplySendResult result =
        sendReply(account, ReplyTestAccount::password, composition.reply);
    QCOMPARE(result.problem, QString());
    // Sending and copying are reported apart, so a failed copy is not mistaken for a mail that
    // never went out.
    QCOMPARE(result.copyProblem, QString());
    QVERIFY(result.sent);
    QVERIFY(result.copied);
    // Exactly one login, and that one over TLS: the password was not tried on the connection
    // before it was encrypted.
    QCOMPARE(sink.loginAttempts(), QStringList{u"tls"_s});

    const QStringList received = sink.receivedFiles();
    QCOMPARE(received.size(), 1);
    const QJsonObject mail = MailSink::readMail(received.first());
    QCOMPARE(mail.value(u"to").toString(), u"wang@example.com"_s);
    QCOMPARE(mail.value(u"subject").toString(),
             u"回复：样品申请-星河电子-王工 [%1]"_s.arg(asked.progress.reference));
    QCOMPARE(mail.value(u"inReplyTo").toString(), u"<1@example.com>"_s);

    // In the Sent folder, read, with the same Message-ID.
    const QStringList copies = m_dovecot.mailFiles(u"Sent"_s);
    // Counts on no other test having left a copy in the shared folder; the refused ones add none.
    QCOMPARE(copies.size(), 1);
    // Maildir keeps a mail's flags in its file name after ":2,", and S stands for seen.
    QVERIFY2(copies.first().contains(u":2,S"_s), qPrintable(copies.first()));
    QVERIFY(m_dovecot.mailBytes(copies.first(), u"Sent"_s)
                .contains("Message-ID: <" + composition.reply.messageId + '>'));

    const QDateTime at = QDateTime::currentDateTimeUtc();
    // Recording is the caller's step after a successful send. It is what makes the request
    // Contacted and sets the first contact.
    QCOMPARE(recordSentReply(archive, id, composition.reply, u"张三"_s, at), QString());
    RequestWork work(archive);
    const RequestProgress progress = *work.progress(id);
    QCOMPARE(progress.state, RequestState::Contacted);
    QVERIFY(progress.firstContact.isValid());
    const std::vector<JoinedMessage> joined = RequestMessages(archive).forRequest(id);
    QCOMPARE(joined.size(), std::size_t(1));
    // The archive holds the id under which the mail went out, the same one that the copy in the
    // Sent folder carries.
    QCOMPARE(joined[0].messageId, QString::fromLatin1(composition.reply.messageId));
    QCOMPARE(joined[0].text, u"您好，已收到。"_s);
    QCOMPARE(joined[0].source, JoinedMessage::Source::Desk);
}

// A refusal says what to look at; nothing goes out and nothing is copied.
void TestReplySending::refused_data() {
    // Each row has a single fault: a wrong password with a good recipient, then the right password
    // with a recipient the server refuses. `said` is the part of the problem text that must tell
    // the two apart.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("said");
    QTest::newRow("login") << u"wrong"_s << u"wang@example.com"_s << u"拒绝了登录"_s;
    QTest::newRow("recipient") << ReplyTestAccount::password << u"gone@example.com"_s
                               << u"拒绝了这封邮件（服务器答复 550）"_s;
}

void TestReplySending::refused() {
    QFETCH(QString, password);
    QFETCH(QString, to);
    QFETCH(QString, said);
    MailSink::Options options = ReplyTestAccount::sinkOptions(path(u"smtp"_s));
    // Set for both rows, though in the login row the refusal comes before any recipient is named.
    options.refusedRecipients = {u"gone@example.com"_s};
    MailSink sink;
    QVERIFY2(
        sink.start(path(u"refused-"_s + QString::fromLatin1(QTest::currentDataTag())), options),
        qPrintable(sink.errorText()));
    const ReplyAccount account =
        ReplyTestAccount::account(sink.port(), m_caFile, m_dovecot.implicitPort());
    ReceivedRequest asked = testMail(1, {}).request;
    ReplyDraft draft = replyDraftOf(asked, u"正文"_s);
    // Replaces the request's own address in the draft, so composing succeeds and the refusal comes
    // from the server.
    draft.to = to;
    const ReplyComposition composition =
        composeReply(account, asked, draft, QDateTime::currentDateTime());
    // The folder may already hold the copy made by the test before, so the count is compared with
    // this one and not with zero.
    const qsizetype copiesBefore = m_dovecot.mailFiles(u"Sent"_s).size();

    const ReplySendResult result = sendReply(account, password, composition.reply);
    QVERIFY(!result.sent);
    QVERIFY(!result.copied);
    QVERIFY2(result.problem.contains(said), qPrintable(result.problem));
    // The problem text is shown to people and must not repeat the password, not even a wrong one.
    QVERIFY(!result.problem.contains(password));
    QCOMPARE(sink.receivedFiles().size(), 0);
    QCOMPARE(m_dovecot.mailFiles(u"Sent"_s).size(), copiesBefore);
}

QTEST_GUILESS_MAIN(TestReplySending)
#include "tst_replysending.moc"
