// Where the maker's answer to a request goes, and what is copied for web mail: the customer's
// 邮箱, else the 企业邮箱, else none; never the mail's sender, the maker's own account.

#include "maker/collect/RequestReply.h"
#include "maker/collect/RequestTable.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The account the customer's program sends from: the From of every request.
const QString sendingAccount = u"requests@maker.example"_s;

} // namespace

class TestRequestReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addressOfTheRequest_data();
    void addressOfTheRequest();
    void answerForWebMail();
};

void TestRequestReply::addressOfTheRequest_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("companyEmail");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("fromCompany");

    const QString wang = u"wang@xinghe.example"_s;
    const QString office = u"office@xinghe.example"_s;
    QTest::newRow("邮箱 plain") << wang << office << wang << false;
    QTest::newRow("邮箱 with the spaces of a paste")
        << u"\u3000 wang@xinghe.example\t"_s << office << wang << false;
    QTest::newRow("邮箱 empty") << QString() << office << office << true;
    QTest::newRow("邮箱 two addresses")
        << u"wang@xinghe.example, li@xinghe.example"_s << office << office << true;
    QTest::newRow("邮箱 a name and an address")
        << u"王 <wang@xinghe.example>"_s << office << office << true;
    QTest::newRow("邮箱 no @") << u"wang"_s << office << office << true;
    QTest::newRow("both empty") << QString() << QString() << QString() << false;
    QTest::newRow("both invalid") << u"wang@"_s << u"a@b@c"_s << QString() << false;
    QTest::newRow("企业邮箱 a list")
        << QString() << u"a@x.example;b@x.example"_s << QString() << false;
}

void TestRequestReply::addressOfTheRequest() {
    QFETCH(QString, email);
    QFETCH(QString, companyEmail);
    QFETCH(QString, expected);
    QFETCH(bool, fromCompany);
    RequestTexts texts;
    texts.edt_EMail = email;
    texts.edt_CompanyEMail = companyEmail;
    texts.edt_Company = u"星河电子"_s;
    texts.edt_Proposer = u"王小明"_s;

    const ReplyAddress reply = replyAddressOf(texts);
    QCOMPARE(reply.address, expected);
    QCOMPARE(reply.source == ReplyAddress::Source::CompanyEmail, fromCompany);
    QCOMPARE(reply.source == ReplyAddress::Source::None, expected.isEmpty());
    // The maker reads where it came from, or that there is none.
    const QString said = replyAddressText(reply);
    QVERIFY2(expected.isEmpty() ? said.contains(u"无"_s) : said.startsWith(expected),
             qPrintable(said));
    QCOMPARE(said.contains(u"企业邮箱"_s), expected.isEmpty() || fromCompany);

    // The mail came from the sending account, without a Reply-To when 邮箱 was not plain: the
    // table's 回复地址, the request's text and its answer never name it.
    ReceivedRequest row;
    row.replyAddress = sendingAccount;
    row.texts = texts;
    QCOMPARE(requestTableRow(row).at(requestTableHeadings().indexOf(u"回复地址"_s)), expected);
    QVERIFY(!requestText(row).contains(sendingAccount));
    QVERIFY(!replyText(row).contains(sendingAccount));
}

void TestRequestReply::answerForWebMail() {
    ReceivedRequest row;
    row.texts.edt_Company = u"星河电子"_s;
    row.texts.edt_Proposer = u"王小明"_s;
    row.texts.edt_EMail = u"wang@xinghe.example"_s;
    row.texts.mmo_Brief = u"第一行\r\n第二行"_s;
    QCOMPARE(replySubject(row.texts), u"回复：样品申请-星河电子-王小明"_s);
    const QStringList lines = replyText(row).split(u'\n');
    QCOMPARE(lines.first(), u"王小明，您好："_s);
    // The request below, quoted line by line as a mail program quotes it.
    QVERIFY(lines.contains(u"> 回复地址：wang@xinghe.example"_s));
    QVERIFY(lines.contains(u"> 第二行"_s));
    const qsizetype quoted = lines.indexOf(u"> 回复地址：wang@xinghe.example"_s);
    for (qsizetype i = quoted; i < lines.size() - 1; ++i)
        QVERIFY2(lines.at(i).startsWith(u'>'), qPrintable(lines.at(i)));
}

QTEST_GUILESS_MAIN(TestRequestReply)
#include "tst_requestreply.moc"
