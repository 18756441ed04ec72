// The headers a request mail carries beyond the fixed ones, composed without a server and read
// back by Python's email package: Reply-To only for one plain address, and the test mark.
#include "MailSink.h"
#include "mail/MimeMessage.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList headerNames(const QJsonObject& mail) {
    return mail.value(u"headers").toVariant().toStringList();
}

MailContent requestContent() {
    return {u"sender@example.com"_s, u"samples@example.com"_s, u"样品申请-公司-王小明"_s,
            u"样品申请\r\n"_s};
}

} // namespace

class TestMailHeaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void replyToOnlyForOnePlainAddress_data();
    void replyToOnlyForOnePlainAddress();
    void testMarkOnlyWhenAsked();

private:
    // The composed mail as Python's email package reads it.
    QJsonObject composedAndRead(const MailContent& content);

    QTemporaryDir m_dir;
    int m_mails = 0;
};

QJsonObject TestMailHeaders::composedAndRead(const MailContent& content) {
    const QString path = m_dir.filePath(u"%1.eml"_s.arg(++m_mails));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(composeMessage(content, QDateTime::currentDateTime())) < 0)
        return {};
    file.close();
    return MailSink::readMail(path);
}

void TestMailHeaders::replyToOnlyForOnePlainAddress_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("carried");

    const QString plain = u"wang@xinghe.example"_s;
    const QString domain = u"@xinghe.example"_s;
    QTest::newRow("plain address") << plain << true;
    QTest::newRow("dots, plus, hyphen, apostrophe")
        << u"o'brien.wang+samples@mail.xing-he.example"_s << true;
    QTest::newRow("254 characters") << QString(254 - domain.size(), u'w') + domain << true;
    QTest::newRow("255 characters") << QString(255 - domain.size(), u'w') + domain << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("CR LF and a header") << plain + u"\r\nBcc: all@example.com"_s << false;
    QTest::newRow("lone LF and a header") << plain + u"\nX-Priority: 1"_s << false;
    QTest::newRow("lone CR") << plain + u"\r"_s << false;
    QTest::newRow("second address after a comma") << plain + u",li@xinghe.example"_s << false;
    QTest::newRow("second address after a space") << plain + u" li@xinghe.example"_s << false;
    QTest::newRow("second @") << u"wang@li@xinghe.example"_s << false;
    QTest::newRow("display name with quotes") << u"\"Wang, Xiaoming\" <"_s + plain + u'>' << false;
    QTest::newRow("angle brackets") << u'<' + plain + u'>' << false;
    QTest::newRow("space around it") << u' ' + plain + u' ' << false;
    QTest::newRow("tab") << plain + u'\t' << false;
    QTest::newRow("comment") << u"wang(sales)@xinghe.example"_s << false;
    QTest::newRow("group") << u"all:"_s + plain + u';' << false;
    QTest::newRow("Chinese address") << u"王小明@星河.中国"_s << false;
    QTest::newRow("full-width @") << u"wang＠xinghe.example"_s << false;
    QTest::newRow("no @") << u"wang.xinghe.example"_s << false;
    QTest::newRow("nothing before @") << domain << false;
    QTest::newRow("nothing after @") << u"wang@"_s << false;
}

void TestMailHeaders::replyToOnlyForOnePlainAddress() {
    QFETCH(QString, typed);
    QFETCH(bool, carried);

    const QJsonObject without = composedAndRead(requestContent());
    MailContent content = requestContent();
    content.replyTo = typed;
    const QJsonObject mail = composedAndRead(content);
    QVERIFY(!mail.isEmpty());

    QCOMPARE(mail.value(u"replyTo").toString(), carried ? typed : QString());
    QStringList expectedHeaders = headerNames(without);
    if (carried)
        expectedHeaders.insert(expectedHeaders.indexOf(u"To"_s) + 1, u"Reply-To"_s);
    QCOMPARE(headerNames(mail), expectedHeaders);
    for (const char* same : {"from", "to", "subject", "body"})
        QCOMPARE(mail.value(QLatin1StringView(same)), without.value(QLatin1StringView(same)));
}

void TestMailHeaders::testMarkOnlyWhenAsked() {
    const QJsonObject request = composedAndRead(requestContent());
    QVERIFY(request.value(u"testMark").isNull());

    MailContent content = requestContent();
    content.markedAsTest = true;
    const QJsonObject test = composedAndRead(content);
    QCOMPARE(test.value(u"testMark").toString(), u"yes"_s);
    QStringList expectedHeaders = headerNames(request);
    expectedHeaders.insert(expectedHeaders.indexOf(u"Message-ID"_s) + 1,
                           u"X-Sample-Request-Test"_s);
    QCOMPARE(headerNames(test), expectedHeaders);
}

QTEST_GUILESS_MAIN(TestMailHeaders)
#include "tst_mailheaders.moc"
