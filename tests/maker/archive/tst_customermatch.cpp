// The same customer recognised: the keys its requests are matched by, and the archive's list of
// a customer's other requests.

#include "ArchiveRequests.h"
#include "maker/archive/CustomerMatch.h"
#include "maker/archive/RequestWork.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Tests the matching at two levels: the key functions alone, as a table of text pairs, and then
// the whole path through an archive on disk. For the latter, requests are stored in one batch, one
// of them changes its state through RequestWork, and the matches are read back both as a list and
// as the count in each row of the table. The slots share no state; QTest runs the data function
// before the slot it feeds.
class TestCustomerMatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void otherRequestsOfTheCustomer();
};

void TestCustomerMatch::keys_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");

    const QString phone = u"phone"_s;
    const QString mail = u"mail"_s;
    const QString company = u"company"_s;
    QTest::newRow("a number in groups") << phone << u"138 0013 8000"_s << u"13800138000"_s << true;
    QTest::newRow("dashes and +86") << phone << u"+86-138-0013-8000"_s << u"13800138000"_s << true;
    QTest::newRow("0086") << phone << u"0086 13800138000"_s << u"138-0013-8000"_s << true;
    QTest::newRow("full-width digits")
        << phone << u"１３８００１３８０００"_s << u"13800138000"_s << true;
    QTest::newRow("another number") << phone << u"13800138001"_s << u"13800138000"_s << false;
    // Both texts are equal here, yet no match is expected: the key itself has to be null, as in
    // the rows for "not a number", "blank", "no address" and "no company".
    QTest::newRow("too short to tell") << phone << u"8000"_s << u"8000"_s << false;
    QTest::newRow("not a number") << phone << u"无"_s << u"无"_s << false;
    QTest::newRow("blank") << phone << u" "_s << u""_s << false;
    QTest::newRow("mail in another case")
        << mail << u"Wang.Li@Example.COM "_s << u"wang.li@example.com"_s << true;
    QTest::newRow("another mailbox")
        << mail << u"wang@example.com"_s << u"li@example.com"_s << false;
    QTest::newRow("no address") << mail << u"wang"_s << u"wang"_s << false;
    QTest::newRow("full-width company")
        << company << u"深圳星河电子（ＡＢＣ）有限公司"_s << u"深圳星河电子(ABC)有限公司"_s << true;
    // One space is ASCII, the other the ideographic U+3000; both have to go.
    QTest::newRow("spaces in the name")
        << company << u"深圳 星河电子　有限公司"_s << u"深圳星河电子有限公司"_s << true;
    QTest::newRow("letters without case") << company << u"Acme Ltd"_s << u"ACME LTD"_s << true;
    QTest::newRow("no company") << company << u"个人"_s << u"个人"_s << false;
    QTest::newRow("a dash for none") << company << u"--"_s << u"--"_s << false;
    // Names are compared whole: two more characters (科技) make another company.
    QTest::newRow("a similar name")
        << company << u"深圳星河电子有限公司"_s << u"深圳星河电子科技有限公司"_s << false;
}

void TestCustomerMatch::keys() {
    QFETCH(QString, kind);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    // A kind other than phone or mail falls through to companyKey, so a new kind of key needs a
    // branch here as well as rows.
    const auto key = kind == u"phone"_s ? phoneKey : kind == u"mail"_s ? mailKey : companyKey;
    const QString a = key(first);
    const QString b = key(second);
    // A key that says nothing matches nothing.
    QCOMPARE(!a.isNull() && a == b, same);
}

// From the archive: the customer's other requests with their states, each once with every key
// that matched; a request of nobody else's finds none, and nothing is changed.
void TestCustomerMatch::otherRequestsOfTheCustomer() {
    // Declared before the archive so that it is destroyed after it: the folder is removed only
    // once the archive object is gone.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RequestArchive archive;
    QCOMPARE(archive.open(dir.filePath(u"customers.sqlite"_s)), QString());
    const QDateTime day(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);
    // Each of the next three requests shares exactly one key with the first: the phone once +86
    // and spaces are dropped, the mail without its case, the company without its space. The last
    // shares none.
    const std::vector<qint64> ids = storeRequests(
        archive,
        {{u"星河电子"_s, u"13800138000"_s, u"wang@example.com"_s, day, day},
         {u"星河电子有限公司"_s, u"+86 138 0013 8000"_s, u"li@example.com"_s, day, day.addDays(1)},
         {u"ＸＩＮＧＨＥ"_s, u"13900000000"_s, u"WANG@example.com"_s, day, day.addDays(2)},
         {u"星河 电子"_s, u""_s, u""_s, day, day.addDays(3)},
         {u"月光科技"_s, u"13700000000"_s, u"zhao@example.com"_s, day, day.addDays(4)}});
    // storeRequests returns an empty list when a request was not added; stopping here keeps the
    // indexing below in range.
    QCOMPARE(ids.size(), std::size_t(5));
    RequestWork work(archive);
    QVERIFY(
        work.setState({{ids[1], 1}}, RequestState::Refused, u"重复申请"_s, u"张三"_s, day).ok());

    const std::vector<CustomerRequest> others = work.sameCustomer(ids[0]);
    QCOMPARE(others.size(), std::size_t(3));
    QCOMPARE(others[0].id, ids[1]);
    // The whole value is compared, so a further key would fail: 星河电子有限公司 does not count as the
    // company 星河电子.
    QCOMPARE(others[0].matches, int(CustomerRequest::Phone));
    QCOMPARE(others[0].state, RequestState::Refused);
    QCOMPARE(others[0].company, u"星河电子有限公司"_s);
    QCOMPARE(others[1].id, ids[2]);
    QCOMPARE(others[1].matches, int(CustomerRequest::Mail));
    QCOMPARE(others[2].id, ids[3]);
    QCOMPARE(others[2].matches, int(CustomerRequest::Company));
    QCOMPARE(others[2].reference, work.progress(ids[3])->reference);
    QVERIFY(work.sameCustomer(ids[4]).empty());
    // An id that was never stored gives an empty list, just as a customer with a single request
    // does.
    QVERIFY(work.sameCustomer(999).empty());

    // The table's count of them, per request.
    QMap<qint64, int> counts;
    // QMap sorts by id, so the counts come out in the order stored, however the table orders its
    // rows.
    for (const ReceivedRequest& row : archive.requests())
        counts.insert(row.id, row.progress.sameCustomerCount);
    // Matching is not carried on from one request to the next: the first has three others, but
    // those three share no key among themselves and count only the first.
    QCOMPARE(counts.values(), (QList<int>{3, 1, 1, 1, 0}));
}

QTEST_GUILESS_MAIN(TestCustomerMatch)
#include "tst_customermatch.moc"
