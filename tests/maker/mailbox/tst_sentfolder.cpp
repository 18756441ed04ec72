// The answers found where the maker's mail programs put them, and the customers' answers in the
// request mailbox, against a real Dovecot: read-only, only what is new, joined to their requests.

#include "DovecotServer.h"
#include "RequestMails.h"
#include "maker/archive/RequestMessages.h"
#include "maker/archive/RequestWork.h"
#include "maker/collect/MailboxCollection.h"
#include "maker/mailbox/MailboxSettings.h"
#include "support/OwnUserFolders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Collects mail from a local Dovecot into request archives and checks which request each answer is
// joined to. The server is started once with three numbered requests in its mailbox, and mails
// added by one test stay there for the next. Each test opens an archive of its own and collects
// INBOX first, because an answer can only be joined to a request the archive already holds. It
// then adds answers, collects again and reads the result through RequestMessages and RequestWork
// on the same archive.
class TestSentFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sentFolderReadOnceJoinsItsAnswers();
    void customersAnswerJoinsItsRequest();

private:
    MailboxSettings account(const QString& folder) const;
    QTemporaryDir m_dir;
    DovecotServer m_dovecot;
};

namespace {

// The headers are spliced in before Content-Type, so each must be a whole line ending in CRLF; a
// missing one would merge two headers. The fixed Date is what the first contact is later compared
// with.
QByteArray mail(const QByteArray& headers, const QByteArray& body = "好的，谢谢。") {
    return "From: =?UTF-8?B?" + QByteArray("销售部").toBase64() +
           "?= <sales@maker.example>\r\nTo: wang@example.com\r\nDate: Mon, 04 Jan 2027 10:00:00 "
           "+0800\r\nMIME-Version: 1.0\r\n" +
           headers + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit" +
           "\r\n\r\n" + body + "\r\n";
}

// Base64 of the UTF-8 text in one encoded word, with the CRLF that mail() expects of its headers.
QByteArray subject(const QString& text) {
    return "Subject: =?UTF-8?B?" + text.toUtf8().toBase64() + "?=\r\n";
}

// Each request of the archive, by its company.
QHash<QString, ReceivedRequest> byCompany(RequestArchive& archive) {
    // Inserting a company again replaces its earlier request, so this suits only archives where
    // each company occurs once, as with the numbered mails.
    QHash<QString, ReceivedRequest> requests;
    for (const ReceivedRequest& request : archive.requests())
        requests.insert(request.texts.edt_Company, request);
    return requests;
}

} // namespace

void TestSentFolder::initTestCase() {
    QVERIFY(m_dir.isValid());
    useOwnUserFolders(m_dir.path());
    // start() hands back an error text, empty on success, which becomes the failure message.
    const QString started = m_dovecot.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // The same numbers, 1 to 3, are passed to numberedCompany() later to find these requests
    // again.
    for (int n = 1; n <= 3; ++n)
        QVERIFY(m_dovecot.addMail(numberedRequestMail(n)));
}

// Only the folder varies. The port and certificate come from the running server, so call this
// after initTestCase() has started it.
MailboxSettings TestSentFolder::account(const QString& folder) const {
    MailboxSettings settings;
    settings.host = u"localhost"_s;
    settings.port = m_dovecot.implicitPort();
    settings.tls = MailboxSettings::Tls::Implicit;
    settings.userName = DovecotServer::userName;
    settings.caFile = m_dovecot.caFile();
    settings.folder = folder;
    return settings;
}

// The folder the server marks \Sent, whatever the setting names. Answers of any mail program: by
// In-Reply-To, by the reference number a web mail kept in the subject; a forward and a mail about
// something else join nothing. Read again, nothing is new; a mail sent since is the only one
// fetched.
void TestSentFolder::sentFolderReadOnceJoinsItsAnswers() {
    RequestArchive archive;
    QCOMPARE(archive.open(m_dir.filePath(u"sent.sqlite"_s)), QString());
    QVERIFY(
        collectMailbox(account(u"INBOX"_s), DovecotServer::password, archive).outcome.complete());
    const QHash<QString, ReceivedRequest> requests = byCompany(archive);
    const ReceivedRequest first = requests.value(numberedCompany(1));
    const ReceivedRequest second = requests.value(numberedCompany(2));
    const ReceivedRequest third = requests.value(numberedCompany(3));
    // value() gives a default-constructed request for a company that is not there, so the ids are
    // checked before anything is built from them.
    QVERIFY(first.id && second.id && third.id);

    // The archive's message id has no angle brackets, so they are added here to form a valid
    // In-Reply-To.
    QVERIFY(m_dovecot.addMail(mail("Message-ID: <a1@maker.example>\r\nIn-Reply-To: <" +
                                   first.messageId.toUtf8() + ">\r\n" + subject(u"Re: 样品申请"_s)),
                              u"Sent"_s));
    // No In-Reply-To or References here: the reference number in the subject is the only link to
    // the second request.
    QVERIFY(m_dovecot.addMail(mail("Message-ID: <a2@maker.example>\r\n" +
                                   subject(u"回复：样品申请-%1 [%2]"_s.arg(
                                       numberedCompany(2), second.progress.reference))),
                              u"Sent"_s));
    // Names the third request both in References and by its reference number, and still must not
    // count as an answer, so that request has to stay New.
    QVERIFY(m_dovecot.addMail(mail("Message-ID: <f1@maker.example>\r\nReferences: <" +
                                   third.messageId.toUtf8() + ">\r\n" +
                                   subject(u"转发：样品申请 [%1]"_s.arg(third.progress.reference))),
                              u"Sent"_s));
    QVERIFY(m_dovecot.addMail(mail("Message-ID: <w1@maker.example>\r\n" + subject(u"周报"_s)),
                              u"Sent"_s));

    const MailboxCollection read =
        collectSentFolder(account(u"已发送"_s), DovecotServer::password, archive);
    QVERIFY2(read.outcome.complete(), qPrintable(read.failure));
    // All four mails are fetched, but only a1 and a2 count as answers; the forward and the weekly
    // report do not.
    QCOMPARE(read.outcome.fetched, 4);
    QCOMPARE(read.outcome.answers, 2);
    RequestWork work(archive);
    // The Date header says 10:00 at +0800, which is 02:00 UTC. The first contact must be the time
    // the mail was sent, not the time it was collected.
    const QDateTime sentAt(QDate(2027, 1, 4), QTime(2, 0), Qt::UTC);
    for (const ReceivedRequest& answered : {first, second}) {
        const RequestProgress progress = *work.progress(answered.id);
        QCOMPARE(progress.state, RequestState::Contacted);
        QCOMPARE(progress.firstContact, sentAt);
        QCOMPARE(work.history(answered.id).front().who, u"发件箱"_s);
    }
    QCOMPARE(work.progress(third.id)->state, RequestState::New);
    RequestMessages messages(archive);
    const JoinedMessage found = messages.forRequest(first.id).at(0);
    QCOMPARE(found.source, JoinedMessage::Source::SentFolder);
    QCOMPARE(found.text, u"好的，谢谢。"_s);
    QCOMPARE(found.from, u"销售部 <sales@maker.example>"_s);
    // Mails from the sent folder never add requests, not even those that joined nothing.
    QCOMPARE(archive.requests().size(), std::size_t(3));

    const MailboxCollection again =
        collectSentFolder(account(u"已发送"_s), DovecotServer::password, archive);
    QVERIFY(again.outcome.complete());
    QCOMPARE(again.outcome.fetched, 0);
    // Replies to a1, the maker's own answer, and has no reference number, so it reaches the first
    // request only through the answer joined earlier.
    QVERIFY(m_dovecot.addMail(mail("Message-ID: <a3@maker.example>\r\nIn-Reply-To: "
                                   "<a1@maker.example>\r\n" +
                                   subject(u"Re: Re: 样品申请"_s)),
                              u"Sent"_s));
    const MailboxCollection later =
        collectSentFolder(account(u"已发送"_s), DovecotServer::password, archive);
    QCOMPARE(later.outcome.fetched, 1);
    QCOMPARE(later.outcome.answers, 1);
    // a1 and a3. The messages object was made before this collection and still sees the new mail,
    // so it reads the archive on each call.
    QCOMPARE(messages.forRequest(first.id).size(), std::size_t(2));
}

// The customer's “Re:” in the request mailbox: kept, joined to the request, unseen until opened,
// its attachment listed by name and size; no request is made of it.
void TestSentFolder::customersAnswerJoinsItsRequest() {
    // A fresh archive, so the three requests are collected anew, whatever the other test has
    // already read.
    RequestArchive archive;
    QCOMPARE(archive.open(m_dir.filePath(u"inbox.sqlite"_s)), QString());
    QVERIFY(
        collectMailbox(account(u"INBOX"_s), DovecotServer::password, archive).outcome.complete());
    const ReceivedRequest first = byCompany(archive).value(numberedCompany(1));
    const QByteArray pdf(3000, 'x');
    // In-Reply-To names a9, a mail this archive has never seen, so the join has to come from the
    // request's own id, listed first in References.
    QVERIFY(m_dovecot.addMail(
        "From: wang@example.com\r\nTo: samples@example.com\r\nMessage-ID: <c1@customer.example>\r\n"
        "In-Reply-To: <a9@maker.example>\r\nReferences: <" +
        first.messageId.toUtf8() + "> <a9@maker.example>\r\n" + subject(u"Re: 样品申请-测试"_s) +
        "Date: Tue, 05 Jan 2027 09:00:00 +0800\r\nMIME-Version: 1.0\r\nContent-Type: "
        "multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain; "
        "charset=gb18030\r\n\r\n" +
        QByteArray::fromHex("cad5b5bd") + // 收到
        "\r\n--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
        "filename*=UTF-8''%E8%A7%84%E6%A0%BC.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        pdf.toBase64() + "\r\n--b--\r\n"));

    const SyncOutcome read =
        collectMailbox(account(u"INBOX"_s), DovecotServer::password, archive).outcome;
    // The three requests were collected just before and are not counted again, and the answer does
    // not become a fourth.
    QCOMPARE(read.newRequests, 0);
    QCOMPARE(read.answers, 1);
    RequestMessages messages(archive);
    QCOMPARE(messages.unreadCount(first.id), qint64(1));
    const JoinedMessage answer = messages.forRequest(first.id).at(0);
    QCOMPARE(answer.direction, JoinedMessage::Direction::Customer);
    // These bytes are not valid UTF-8, so the text comes out right only if the charset of the part
    // itself is used.
    QCOMPARE(answer.text, u"收到"_s);
    // The name is percent-decoded from filename*, and the size is that of the decoded file: 3000
    // bytes, not the 4000 base64 characters sent.
    QCOMPARE(answer.attachments,
             (std::vector<AttachmentNote>{{u"规格.pdf"_s, qint64(pdf.size())}}));
    // First contact means the maker wrote to the customer, so a mail from the customer must leave
    // it unset.
    QVERIFY(!RequestWork(archive).progress(first.id)->firstContact.isValid());
    QCOMPARE(archive.requests().size(), std::size_t(3));
}

QTEST_GUILESS_MAIN(TestSentFolder)
#include "tst_sentfolder.moc"
