/*
 * Checks how templates are filled and stored and how a reply is composed from a request, without
 * any server. Composed messages are handed to a separate mail parser and judged by the headers and
 * body it finds, not by their raw bytes. The request() and account() helpers supply the customer
 * and the sender, and a test changes its copy where it needs something else. The later tests
 * follow the path of a real answer: request to facts, facts to text, text to draft, draft to
 * message.
 */
#include "MailSink.h"
#include "maker/archive/ArchiveRequests.h"
#include "maker/collect/AnsweringMailReading.h"
#include "maker/reply/ReplyMail.h"
#include "maker/reply/ReplyTemplates.h"
#include "support/OwnUserFolders.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

ReceivedRequest request() {
    ReceivedRequest request = testMail(1, {}).request;
    request.texts.cbb_Model = u"SR-100"_s;
    request.texts.edt_Count = u"2"_s;
    request.progress.reference = u"SR-20270104-0001"_s;
    request.progress.owner = u"李娜"_s;
    request.progress.shipment.carrier = u"顺丰"_s;
    request.progress.shipment.trackingNumber = u"SF123"_s;
    return request;
}

// No connection is made in these tests. The sender's address matters, though: it becomes From, and
// its domain ends the Message-ID.
ReplyAccount account() {
    ReplyAccount account;
    account.smtpHost = u"127.0.0.1"_s;
    account.userName = u"sales"_s;
    account.senderAddress = u"sales@norvane.example"_s;
    return account;
}

} // namespace

// The templates, their placeholders and the answer composed from a request, read back by
// Python's email package.
class TestReplyMail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        useOwnUserFolders(m_dir.path());
    }
    void placeholdersFilled();
    void templatesKept();
    void answerThreadedWithReference();
    void acknowledgementInSentJoinsNothing();
    void headerInjection_data();
    void headerInjection();

private:
    QJsonObject readBack(const QByteArray& message);

    QTemporaryDir m_dir;
    // Raised before use, so the first message goes to mail-1.eml and no message overwrites an
    // earlier one.
    int m_mails = 0;
};

QJsonObject TestReplyMail::readBack(const QByteArray& message) {
    return MailSink::readMessage(message, m_dir.filePath(u"mail-%1.eml"_s.arg(++m_mails)));
}

void TestReplyMail::placeholdersFilled() {
    // Joining all the placeholders with a bar tests their order too: a placeholder added or moved
    // in replyPlaceholders() changes the expected line. The signature brings its own line break,
    // which has to survive.
    const ReplyFacts facts = replyFactsOf(request(), u"张三\n诺凡销售部"_s);
    QCOMPARE(fillReplyTemplate(replyPlaceholders().join(u'|'), facts),
             u"SR-20270104-0001|王工|星河电子|SR-100|2|顺丰|SF123|李娜|张三\n诺凡销售部"_s);
    // A typo stays to be seen; a fact that looks like a placeholder is pasted as it is.
    ReplyFacts tricky = facts;
    // The company now reads like the applicant's placeholder. It must come out unchanged, so
    // filled-in text is not searched again; otherwise a customer could have other facts pasted in.
    // The placeholder with a space before its brace and the unknown one stay as typed.
    tricky.company = u"{申请人}"_s;
    QCOMPARE(fillReplyTemplate(u"{企业名称} {申请人 } {未知}"_s, tricky),
             u"{申请人} {申请人 } {未知}"_s);
    // Every built-in one fills whole.
    for (const ReplyTemplate& builtIn : builtInReplyTemplates())
        QVERIFY2(!fillReplyTemplate(builtIn.text, facts).contains(u'{'), qPrintable(builtIn.name));
    // The acknowledgement text is not among the built-in templates and needs its own check. No
    // fact of this request holds a brace, so one left over would be a placeholder nobody filled.
    QVERIFY(!fillReplyTemplate(builtInAcknowledgementText(), facts).contains(u'{'));
}

void TestReplyMail::templatesKept() {
    QSettings settings(m_dir.filePath(u"templates.ini"_s), QSettings::IniFormat);
    // The settings file does not exist yet, and loading from it gives the built-in templates.
    std::vector<ReplyTemplate> templates = loadReplyTemplates(settings);
    QCOMPARE(templates, builtInReplyTemplates());
    QCOMPARE(std::count_if(templates.begin(), templates.end(),
                           [](const ReplyTemplate& t) { return t.asksShipment; }),
             1);
    // Three changes in one go: the first template is edited, one of the maker's own is added at
    // the end, and the second built-in one is removed.
    templates[0].text = u"改过的 {申请编号}"_s;
    templates.push_back({u"报价"_s, u"报价单见附件 {签名}"_s});
    templates.erase(templates.begin() + 1); // a built-in one left out comes back
    saveReplyTemplates(settings, templates);

    const std::vector<ReplyTemplate> loaded = loadReplyTemplates(settings);
    // With n built-in templates, n are saved (one added, one removed), and loading puts the
    // missing one back, which makes n + 1.
    QCOMPARE(loaded.size(), builtInReplyTemplates().size() + 1);
    QCOMPARE(loaded[0].text, u"改过的 {申请编号}"_s);
    // The removed template returns at its old place with its original text, so the one after it is
    // again at index 2.
    QCOMPARE(loaded[1], builtInReplyTemplates()[1]);
    // The one template that asks for the shipment keeps that mark through saving and loading.
    QVERIFY(loaded[2].asksShipment);
    QCOMPARE(loaded.back().name, u"报价"_s);
    QVERIFY(!loaded.back().builtIn);
}

void TestReplyMail::answerThreadedWithReference() {
    const ReceivedRequest asked = request();
    const ReplyDraft draft = replyDraftOf(asked, u"收到\n谢谢"_s);
    QCOMPARE(draft.to, u"wang@example.com"_s);
    // The customer's own subject stays whole between the prefix and the bracketed reference.
    QCOMPARE(draft.subject, u"回复：样品申请-星河电子-王工 [SR-20270104-0001]"_s);
    const ReplyComposition composition =
        composeReply(account(), asked, draft, QDateTime::currentDateTime());
    QCOMPARE(composition.problem, QString());
    const QJsonObject mail = readBack(composition.reply.message);
    QCOMPARE(mail.value(u"from").toString(), u"sales@norvane.example"_s);
    QCOMPARE(mail.value(u"to").toString(), u"wang@example.com"_s);
    QCOMPARE(mail.value(u"subject").toString(), draft.subject);
    QCOMPARE(mail.value(u"inReplyTo").toString(), u"<1@example.com>"_s);
    QCOMPARE(mail.value(u"references").toString(), u"<1@example.com>"_s);
    // The composition gives the id without the angle brackets that the header needs.
    QCOMPARE(mail.value(u"messageId").toString(),
             u"<%1>"_s.arg(QString::fromLatin1(composition.reply.messageId)));
    QVERIFY(composition.reply.messageId.endsWith("@norvane.example"));
    // The text's bare line feeds become CR LF, as mail requires, and the last line gets an ending
    // too.
    QCOMPARE(mail.value(u"body").toString(), u"收到\r\n谢谢\r\n"_s);

    // A request without a usable Message-ID answers no thread; its number still joins it.
    ReceivedRequest bare = asked;
    // The space already makes this no valid id, and the line break would start a Bcc header. It is
    // dropped whole, not trimmed into something usable.
    bare.messageId = u"<a b@c>\r\nBcc: x@y"_s;
    const QJsonObject unthreaded =
        readBack(composeReply(account(), bare, draft, QDateTime::currentDateTime()).reply.message);
    // isNull is false for a key that is not there, so the parser must report the header as absent
    // with an explicit null.
    QVERIFY(unthreaded.value(u"inReplyTo").isNull());
    QVERIFY(!unthreaded.value(u"headers").toVariant().toStringList().contains(u"Bcc"_s));
}

// A server that keeps what was sent over SMTP in the Sent folder keeps the acknowledgement there:
// its reading must not take it for the maker's first answer, as it takes an answer.
void TestReplyMail::acknowledgementInSentJoinsNothing() {
    // Both messages are composed from the same request, draft and time; the last argument of
    // composeReply is the only difference, so it alone decides whether the message counts as an
    // answer.
    const ReceivedRequest asked = request();
    const ReplyDraft draft = replyDraftOf(asked, u"已收到"_s);
    const QDateTime now = QDateTime::currentDateTime();
    const ReceivedRequest answer =
        readSentForArchive(composeReply(account(), asked, draft, now).reply.message, {});
    QVERIFY(answer.answer);
    // The reading strips the angle brackets from the id.
    QCOMPARE(answer.answer->headers.inReplyTo, QStringList{u"1@example.com"_s});
    const ReceivedRequest acknowledgement =
        readSentForArchive(composeReply(account(), asked, draft, now, true).reply.message, {});
    // It is still recognised as a sent mail; only the answer, by which it would join the request,
    // is missing.
    QCOMPARE(acknowledgement.kind, ReceivedRequest::Kind::Sent);
    QVERIFY(!acknowledgement.answer);
}

// Whatever a customer typed, through every field a placeholder or the subject takes it from
// and through the address the answer goes to, adds no header and ends no line.
void TestReplyMail::headerInjection_data() {
    // Four text fields with three kinds of line break each, and three bad addresses, make fifteen
    // rows.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("hostile");
    const QString bcc = u"\r\nBcc: victim@example.net"_s;
    for (const char* field : {"edt_Company", "edt_Proposer", "cbb_Model", "edt_Count"}) {
        QTest::newRow((field + QByteArray(" CR LF")).constData())
            << QString::fromLatin1(field) << u"甲"_s + bcc;
        QTest::newRow((field + QByteArray(" lone LF")).constData())
            << QString::fromLatin1(field) << u"乙\nBcc: victim@example.net"_s;
        // The _s literal knows its length, so the NUL does not cut the string short. U+2028 is
        // Unicode's line separator, which some parsers treat as the end of a line.
        QTest::newRow((field + QByteArray(" NUL and U+2028")).constData())
            << QString::fromLatin1(field) << u"丙\u0000\u2028Bcc: victim@example.net"_s;
    }
    QTest::newRow("address with a second header") << u"edt_EMail"_s << u"wang@example.com"_s + bcc;
    QTest::newRow("address with a second address")
        << u"edt_EMail"_s << u"wang@example.com, victim@example.net"_s;
    QTest::newRow("address with a display name")
        << u"edt_EMail"_s << u"\"x\r\nBcc: victim@example.net\" <wang@example.com>"_s;
}

void TestReplyMail::headerInjection() {
    QFETCH(QString, field);
    QFETCH(QString, hostile);
    ReceivedRequest asked = request();
    // Finds the field by its name and writes through the member pointer. A name that matches
    // nothing would leave the request as it was, and the check of the body at the end would fail.
    for (const RequestField& known : requestFields) {
        if (known.name == field)
            asked.texts.*known.text = hostile;
    }
    // Uses every placeholder, one to a line, so the hostile value reaches the body whichever field
    // it came from.
    const QString text =
        fillReplyTemplate(replyPlaceholders().join(u'\n'), replyFactsOf(asked, {}));
    const ReplyComposition composition =
        composeReply(account(), asked, replyDraftOf(asked, text), QDateTime::currentDateTime());
    // An address is refused where other fields are cleaned: a wrong guess at the recipient would
    // send the answer to a stranger.
    if (field == u"edt_EMail"_s) {
        // No plain address to answer: nothing is composed.
        QVERIFY(!composition.problem.isEmpty());
        QVERIFY(composition.reply.message.isEmpty());
        return;
    }
    QCOMPARE(composition.problem, QString());
    const QJsonObject mail = readBack(composition.reply.message);
    // The exact list in its order: a header slipped in under any name fails here, not just a Bcc.
    QCOMPARE(mail.value(u"headers").toVariant().toStringList(),
             (QStringList{u"From"_s, u"To"_s, u"Subject"_s, u"Date"_s, u"Message-ID"_s,
                          u"In-Reply-To"_s, u"References"_s, u"MIME-Version"_s, u"Content-Type"_s,
                          u"Content-Transfer-Encoding"_s}));
    QCOMPARE(mail.value(u"to").toString(), u"wang@example.com"_s);
    const QString subject = mail.value(u"subject").toString();
    QVERIFY2(!subject.contains(u'\r') && !subject.contains(u'\n') && !subject.contains(u'\0'),
             qPrintable(subject));
    // The text as typed stays where it belongs: in the body.
    QVERIFY(mail.value(u"body").toString().contains(u"victim@example.net"_s));
}

QTEST_GUILESS_MAIN(TestReplyMail)
#include "tst_replymail.moc"
