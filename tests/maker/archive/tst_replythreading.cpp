// The rules that join a mail to the request it answers, as a table of mails over an archive that
// holds two requests, an answer of ours to the first and a mail of the customer's.

#include "maker/archive/ReplyThreading.h"

#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;

using Rule = ThreadMatch::Rule;
// Each row is one mail's headers and subject, with the rule that should decide and the request it
// should lead to, 0 for none. The archive is replaced by two constant tables behind the lookup
// functions, so the rules run without a database. Together the rows fix the precedence:
// In-Reply-To, then References, then the subject, while a forward joins nothing. Rule is declared
// as a metatype because it is a column of the table.
Q_DECLARE_METATYPE(Rule)

class TestReplyThreading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answeredRequest_data();
    void answeredRequest();
    void referenceNumbersIn();
};

namespace {

// Request 1: its mail <req1@form>, SR-20270104-0001, our answer <ours1@maker>. Request 2: its mail
// <req2@form>, SR-20270104-0002.
const QHash<QString, qint64> knownIds{
    {u"req1@form"_s, 1}, {u"ours1@maker"_s, 1}, {u"req2@form"_s, 2}};
const QHash<QString, qint64> knownNumbers{{u"SR-20270104-0001"_s, 1}, {u"SR-20270104-0002"_s, 2}};

// Both functions have the same signature, so swapping them would still compile: Message-IDs come
// first, reference numbers second. An unknown key gives nullopt, which lets the rules go on to the
// next clue.
ThreadLookup lookup() {
    return {[](const QString& id) -> std::optional<qint64> {
                if (const auto found = knownIds.constFind(id); found != knownIds.cend())
                    return *found;
                return std::nullopt;
            },
            [](const QString& number) -> std::optional<qint64> {
                if (const auto found = knownNumbers.constFind(number); found != knownNumbers.cend())
                    return *found;
                return std::nullopt;
            }};
}

} // namespace

void TestReplyThreading::answeredRequest_data() {
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<QStringList>("inReplyTo");
    QTest::addColumn<QStringList>("references");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<qint64>("request");

    // Holds no reference number, so in the rows that use it only the headers can decide.
    const QString plain = u"Re: 样品申请-星河电子-王工"_s;
    // The header's angle brackets have to be dropped before the lookup, as the known ids are held
    // without them.
    QTest::newRow("In-Reply-To alone") << u"a@x"_s << QStringList{u"<req1@form>"_s} << QStringList{}
                                       << plain << Rule::InReplyTo << qint64(1);
    // References run from oldest to newest and are tried from the end: the unknown id is passed
    // over, ours1@maker gives request 1, and req2@form is not reached.
    QTest::newRow("References alone, the newest known decides")
        << u"a@x"_s << QStringList{}
        << QStringList{u"req2@form"_s, u"ours1@maker"_s, u"unknown@elsewhere"_s} << plain
        << Rule::References << qint64(1);
    QTest::newRow("In-Reply-To unknown, References known")
        << u"a@x"_s << QStringList{u"lost@x"_s} << QStringList{u"req2@form"_s} << plain
        << Rule::References << qint64(2);
    QTest::newRow("the reference number in the subject only")
        << u"a@x"_s << QStringList{} << QStringList{}
        << u"回复：样品申请-星河电子-王工 [SR-20270104-0002]"_s << Rule::Subject << qint64(2);
    QTest::newRow("headers before the subject")
        << u"a@x"_s << QStringList{u"req1@form"_s} << QStringList{} << u"Re: [SR-20270104-0002]"_s
        << Rule::InReplyTo << qint64(1);
    QTest::newRow("a reply to our reply")
        << u"b@customer"_s << QStringList{u"ours1@maker"_s}
        << QStringList{u"req1@form"_s, u"ours1@maker"_s}
        << u"Re: 回复：样品申请 [SR-20270104-0001]"_s << Rule::InReplyTo << qint64(1);
    // What counts is the number of different requests named, not how often a number occurs.
    QTest::newRow("the same number twice is one request")
        << u"a@x"_s << QStringList{} << QStringList{}
        << u"Re: 回复：[SR-20270104-0001] [SR-20270104-0001]"_s << Rule::Subject << qint64(1);
    // Both headers name request 1, yet the forward is recognised first and joins none.
    QTest::newRow("a forward, by its headers")
        << u"a@x"_s << QStringList{u"req1@form"_s} << QStringList{u"req1@form"_s}
        << u"Fwd: 样品申请-星河电子-王工"_s << Rule::Forward << qint64(0);
    QTest::newRow("a forward, in Chinese, by its number")
        << u"a@x"_s << QStringList{} << QStringList{} << u"转发：回复 [SR-20270104-0001]"_s
        << Rule::Forward << qint64(0);
    QTest::newRow("two reference numbers")
        << u"a@x"_s << QStringList{} << QStringList{}
        << u"回复：SR-20270104-0001 和 SR-20270104-0002"_s << Rule::TwoRequests << qint64(0);
    // A number the archive does not know is left out before counting, so one request remains and
    // the subject still decides.
    QTest::newRow("two numbers, one unknown")
        << u"a@x"_s << QStringList{} << QStringList{}
        << u"回复：SR-20270104-0001 和 SR-20991231-0009"_s << Rule::Subject << qint64(1);
    // The same subject as in the row for two reference numbers, but the header settles it before
    // the subject is looked at.
    QTest::newRow("two numbers, the headers decide")
        << u"a@x"_s << QStringList{u"req2@form"_s} << QStringList{}
        << u"回复：SR-20270104-0001 和 SR-20270104-0002"_s << Rule::InReplyTo << qint64(2);
    QTest::newRow("none named") << u"a@x"_s << QStringList{} << QStringList{u"other@x"_s}
                                << u"Re: 报价"_s << Rule::None << qint64(0);
    // A search that ignored word boundaries could cut SR-20270104-0001 out of this word and join
    // the mail to request 1.
    QTest::newRow("a number inside a longer word names nothing")
        << u"a@x"_s << QStringList{} << QStringList{} << u"Re: XSR-20270104-00012"_s << Rule::None
        << qint64(0);
    // The id is known and would lead to request 1; it is passed over because it is the mail's own.
    QTest::newRow("a mail naming itself answers nothing")
        << u"req1@form"_s << QStringList{u"<req1@form>"_s} << QStringList{} << plain << Rule::None
        << qint64(0);
}

void TestReplyThreading::answeredRequest() {
    QFETCH(QString, messageId);
    QFETCH(QStringList, inReplyTo);
    QFETCH(QStringList, references);
    QFETCH(QString, subject);
    QFETCH(Rule, rule);
    QFETCH(qint64, request);

    // The leading :: reaches the free function, which the slot of the same name hides. The fields
    // are filled by position, and the two header lists share a type, so their order matters.
    const ThreadMatch match =
        ::answeredRequest({messageId, inReplyTo, references, subject}, lookup());
    QCOMPARE(match.rule, rule);
    QCOMPARE(match.request, request);
}

// The last part may be longer than four digits and is kept whole. 20271399 has the form of a date
// but names a thirteenth month, so that number is dropped.
void TestReplyThreading::referenceNumbersIn() {
    QCOMPARE(::referenceNumbersIn(u"SR-20270104-0001、SR-20270104-12345 SR-20271399-0001"_s),
             (QStringList{u"SR-20270104-0001"_s, u"SR-20270104-12345"_s}));
}

QTEST_GUILESS_MAIN(TestReplyThreading)
#include "tst_replythreading.moc"
