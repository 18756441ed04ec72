// The headers a request mail carries beyond the fixed ones, composed without a server and read
// back by Python's email package: Reply-To only for one plain address, and the test mark.
#include "MailSink.h"
#include "mail/ComposeMessage.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The names keep the order and the repeats of the JSON array, so comparing two of these lists also
// catches a header that moved or came twice.
QStringList headerNames(const QJsonObject& mail) {
    return mail.value(u"headers").toVariant().toStringList();
}

// Sets neither a Reply-To address nor the test mark: each test composes this as its baseline, then
// changes one field of a second copy.
MailContent requestContent() {
    return {u"sender@example.com"_s,
            u"samples@example.com"_s,
            {u"样品申请-公司-王小明"_s, u"样品申请\r\n"_s}};
}

} // namespace

class TestMailHeaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, which all write their mails into this
    // folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void replyToOnlyForOnePlainAddress_data();
    void replyToOnlyForOnePlainAddress();
    void testMarkOnlyWhenAsked();

private:
    // The composed mail as Python's email package reads it.
    QJsonObject composedAndRead(const MailContent& content);

    QTemporaryDir m_dir;
    // Numbers the mail files (1.eml, 2.eml and so on), as one data row composes two mails in the
    // same folder.
    int m_mails = 0;
};

// The time is taken anew at each call, so two mails of one test may differ in their date; the
// tests therefore compare header names and chosen values, not whole messages.
QJsonObject TestMailHeaders::composedAndRead(const MailContent& content) {
    return MailSink::readMessage(composeMessage(content, QDateTime::currentDateTime()),
                                 m_dir.filePath(u"%1.eml"_s.arg(++m_mails)));
}

void TestMailHeaders::replyToOnlyForOnePlainAddress_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("carried"); // empty: no Reply-To

    const QString plain = u"wang@xinghe.example"_s;
    const QString domain = u"@xinghe.example"_s;
    const QString none;
    QTest::newRow("plain address") << plain << plain;
    QTest::newRow("dots, plus, hyphen, apostrophe")
        << u"o'brien.wang+samples@mail.xing-he.example"_s
        << u"o'brien.wang+samples@mail.xing-he.example"_s;
    // The domain with its @ has 15 characters, so 239 letters before it make 254, the longest
    // address still carried; the next row has 240 and is refused.
    const QString longest = QString(254 - domain.size(), u'w') + domain;
    QTest::newRow("254 characters") << longest << longest;
    QTest::newRow("255 characters") << QString(255 - domain.size(), u'w') + domain << none;
    QTest::newRow("empty") << QString() << none;
    // Written out as typed, the line break would start a header of its own; the comparison of all
    // header names would then show the Bcc.
    QTest::newRow("CR LF and a header") << plain + u"\r\nBcc: all@example.com"_s << none;
    QTest::newRow("lone LF and a header") << plain + u"\nX-Priority: 1"_s << none;
    QTest::newRow("second address after a comma") << plain + u",li@xinghe.example"_s << none;
    QTest::newRow("second address after a space") << plain + u" li@xinghe.example"_s << none;
    QTest::newRow("second @") << u"wang@li@xinghe.example"_s << none;
    QTest::newRow("display name with quotes") << u"\"Wang, Xiaoming\" <"_s + plain + u'>' << none;
    QTest::newRow("angle brackets") << u'<' + plain + u'>' << none;
    // GMime reads two mailboxes from it.
    QTest::newRow("square brackets") << u"wang@[10.0.0.1]boss"_s << none;
    QTest::newRow("address literal") << u"wang@[10.0.0.1]"_s << none;
    QTest::newRow("comment") << u"wang(sales)@xinghe.example"_s << none;
    QTest::newRow("group") << u"all:"_s + plain + u';' << none;
    QTest::newRow("Chinese address") << u"王小明@星河.中国"_s << none;
    QTest::newRow("full-width @") << u"wang＠xinghe.example"_s << none;
    QTest::newRow("no @") << u"wang.xinghe.example"_s << none;
    QTest::newRow("nothing before @") << domain << none;
    QTest::newRow("nothing after @") << u"wang@"_s << none;
    // A paste brings white space along: around the address it is left off.
    QTest::newRow("spaces around it") << u"  "_s + plain + u' ' << plain;
    QTest::newRow("tab and line break after it") << plain + u"\t\r\n"_s << plain;
    QTest::newRow("ideographic spaces around it") << u"\u3000"_s + plain + u"\u3000"_s << plain;
    QTest::newRow("white space alone") << u" \u3000\t"_s << none;
    // Unlike the ideographic space, this one is not left off, and the address is refused with it.
    QTest::newRow("no-break space after it") << plain + u"\u00a0"_s << none;
    // 256 characters are typed and 255 remain after trimming, still one too many.
    QTest::newRow("255 characters once trimmed")
        << u' ' + QString(255 - domain.size(), u'w') + domain << none;
}

void TestMailHeaders::replyToOnlyForOnePlainAddress() {
    QFETCH(QString, typed);
    QFETCH(QString, carried);

    const QJsonObject without = composedAndRead(requestContent());
    MailContent content = requestContent();
    content.mail.replyTo = typed;
    const QJsonObject mail = composedAndRead(content);
    // A mail that could not be read would have an empty replyTo too, and so pass that check in the
    // rows that expect none.
    QVERIFY(!mail.isEmpty());

    // A missing or null value gives an empty string, which equals the empty `carried`.
    QCOMPARE(mail.value(u"replyTo").toString(), carried);
    QStringList expectedHeaders = headerNames(without);
    // Reply-To must stand directly after To, with the other headers in their baseline order.
    if (!carried.isEmpty())
        expectedHeaders.insert(expectedHeaders.indexOf(u"To"_s) + 1, u"Reply-To"_s);
    QCOMPARE(headerNames(mail), expectedHeaders);
    // What was typed as the reply address must not alter the rest of the mail, whether it was
    // carried or refused.
    for (const char* same : {"from", "to", "subject", "body"})
        QCOMPARE(mail.value(QLatin1StringView(same)), without.value(QLatin1StringView(same)));
}

void TestMailHeaders::testMarkOnlyWhenAsked() {
    const QJsonObject request = composedAndRead(requestContent());
    // The key must be present with a JSON null: a missing key reads as undefined, for which
    // isNull() is false, so an empty object fails here.
    QVERIFY(request.value(u"testMark").isNull());

    MailContent content = requestContent();
    content.mail.markedAsTest = true;
    const QJsonObject test = composedAndRead(content);
    QCOMPARE(test.value(u"testMark").toString(), u"yes"_s);
    QStringList expectedHeaders = headerNames(request);
    // The mark is one more header directly after Message-ID; nothing else in the list may change.
    expectedHeaders.insert(expectedHeaders.indexOf(u"Message-ID"_s) + 1,
                           u"X-Sample-Request-Test"_s);
    QCOMPARE(headerNames(test), expectedHeaders);
}

QTEST_GUILESS_MAIN(TestMailHeaders)
#include "tst_mailheaders.moc"
