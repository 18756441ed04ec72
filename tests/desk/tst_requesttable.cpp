// The requests page's table without a window: the archive's rows newest first, read a page at a
// time; the filter in SQL (search words, dates, province, model); new rows until seen; an
// archive of the first format brought up to date; the reply link.

#include "desk/RequestTableModel.h"
#include "maker/archive/RequestArchive.h"
#include "maker/collect/ReplyLink.h"
#include "support/ArchiveSql.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The fields of a request that these tests search, filter or sort by. Everything else that a
// stored mail needs is made up from a number in mailOf().
struct Sample {
    QString company;
    QDateTime sent; // invalid: no date
    QString province;
    QString model;
    // Has a default so that a sample without further text can leave it out.
    QString other = {};
};

// Builds a mail as the archive stores it. The number n goes into the message id, the reply
// address, the origin and the raw text, so mails that share an archive need different numbers: the
// samples take 1 to 5, a later arrival 50, the large batch 100 and up. The fixed pattern also lets
// a test tell from n alone what an archived mail holds, as with "buyer2@" or "body 3".
ArchiveMail mailOf(const Sample& sample, int n) {
    ArchiveMail mail;
    ReceivedRequest& reading = mail.request;
    reading.kind = ReceivedRequest::Kind::Request;
    reading.messageId = u"<%1@test.example>"_s.arg(n);
    reading.sent = sample.sent;
    reading.replyAddress = u"buyer%1@example.com"_s.arg(n);
    reading.texts.edt_Company = sample.company;
    reading.texts.cbb_Region1 = sample.province;
    reading.texts.cbb_Model = sample.model;
    reading.texts.mmo_OtherInfo = sample.other;
    reading.origin = {u"maker@imap.example.com:993"_s, u"INBOX"_s, 1, quint32(n), {}};
    mail.raw =
        "Message-ID: " + reading.messageId.toLatin1() + "\r\n\r\nbody " + QByteArray::number(n);
    mail.size = mail.raw.size();
    return mail;
}

// A local time in 2026, noon unless told otherwise. Being local, it names the same instant only as
// long as the process keeps its zone.
QDateTime day(int month, int dayOfMonth, int hour = 12) {
    return QDateTime(QDate(2026, month, dayOfMonth), QTime(hour, 0));
}

// Stored in this order; the table shows them newest first, the undated last.
const std::vector<Sample> samples{
    {u"星河电子"_s, day(3, 1), u"河北省"_s, u"NV-200"_s, u"100% 现货"_s},
    {u"北辰科技"_s, day(3, 2), u"广东省"_s, u"NV-200"_s},
    {u"Delta Works"_s, day(3, 3), u"广东省"_s, u"QX-10"_s, u"say \"hi\""_s},
    {u"无日期公司"_s, {}, u"河北省"_s, u"QX-10"_s},
    {u"星光照明"_s, day(3, 3, 23), u"浙江省"_s, u"NV-100"_s},
};

// Sixty requests for reading page by page: five without a date, the others sent at one of 25
// hours (so that many share one, and the order stored is not the order shown), with words found
// in every one of them, in every other, in most, in a few and in one.
constexpr int searchedCount = 60;

// Request n of the sixty. The hour (n * 7) % 25 runs through all 25 values before it repeats, so n
// and n + 25 share one: 2 and 27 are both sent at hour 14. Multiples of 13 (0, 13, 26, 39, 52)
// have no date.
ArchiveMail searchedMail(int n) {
    const bool undated = n % 13 == 0;
    ArchiveMail mail = mailOf({u"星河电子 %1"_s.arg(n),
                               undated ? QDateTime() : day(2, 1).addSecs(3600 * ((n * 7) % 25)),
                               {},
                               {}},
                              n);
    // Each word goes to a known set of numbers, which the data rows name again as a condition: the
    // Ä word to every even n, half of them in capitals, the next to every n not divisible by 3 (40
    // of them), and "zq" to 7, 27 and 47.
    QStringList other;
    // SQLite's lower() leaves Ä as it is; the index folds it to ä: a search finds either.
    if (n % 4 == 0)
        other << u"ÄRGER"_s;
    else if (n % 4 == 2)
        other << u"ärger"_s;
    if (n % 3 != 0)
        other << u"河北"_s;
    if (n % 20 == 7)
        other << u"zq"_s;
    mail.request.texts.mmo_OtherInfo = other.join(u' ');
    return mail;
}

// The companies of the requests `shown` lets through, in the table's order.
QStringList searchedCompanies(const std::function<bool(int)>& shown) {
    std::vector<int> numbers;
    for (int n = 0; n < searchedCount; ++n)
        if (shown(n))
            numbers.push_back(n);
    const auto sent = [](int n) {
        return searchedMail(n).request.sent;
    };
    // Dated before undated, then later before earlier, then the higher number first. Two undated
    // requests compare equal in time and so fall to the last rule as well. For example 27 comes
    // before 2, as both are sent at the same hour, and 52 leads the undated ones.
    std::sort(numbers.begin(), numbers.end(), [&](int a, int b) {
        if (sent(a).isValid() != sent(b).isValid())
            return sent(a).isValid();
        return sent(a) != sent(b) ? sent(a) > sent(b) : a > b;
    });
    QStringList companies;
    for (int n : numbers)
        companies << u"星河电子 %1"_s.arg(n);
    return companies;
}

// Sees only the rows the model has read so far; for a model with more than one page this is not
// yet everything that matches.
QStringList companies(const RequestTableModel& model) {
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.request(row).texts.edt_Company;
    return shown;
}

} // namespace

// Tests that need an archive make their own under a name of its own in the shared directory, so
// none depends on what another left behind. The time zone, however, belongs to the whole process:
// a test that changes it must put it back.
class TestRequestTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void newestFirstAPageAtATime();
    void filters_data();
    void filters();
    void laterFilterSupersedesASoughtOne_data();
    void laterFilterSupersedesASoughtOne();
    void everyPageInOrderWhateverTheSearch_data();
    void everyPageInOrderWhateverTheSearch();
    void searchFindsTheTimeAsShown_data();
    void searchFindsTheTimeAsShown();
    void searchFindsTheFieldsAsShown_data();
    void searchFindsTheFieldsAsShown();
    void newUntilOpened();
    void firstFormatArchiveUpgraded();
    void secondFormatArchiveIndexedAgain();
    void replyLinkEncodesEverything();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // An archive of `samples`; false when it could not be made.
    bool makeArchive(RequestArchive& archive, const QString& name);
    // The path of an archive of `samples` that `sql` made look as an older format did; empty when
    // it could not be made.
    QString olderArchive(const QString& name, const char* sql);

    // Removed with its contents when the test object goes, so no test has to delete its archives.
    QTemporaryDir m_dir;
};

namespace {

// The zone local time is read in, for this process and the C library's functions SQLite uses.
void setZone(const QByteArray& zone) {
    qputenv("TZ", zone);
    // The C library may go on using the zone it read before: localtime_r() need not look at TZ
    // again by itself, so changing the variable alone is not enough.
    tzset();
}

} // namespace

// Runs once before the other tests; when it fails, QTest runs none of them.
void TestRequestTable::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The dates are local days: the same wherever the test runs.
    setZone("Asia/Shanghai");
}

// open() answers with a problem's text, empty when all went well, and store() with the number of
// mails it added. A partly filled archive therefore counts as a failure too. Sample i gets number
// i + 1.
bool TestRequestTable::makeArchive(RequestArchive& archive, const QString& name) {
    if (!archive.open(path(name)).isEmpty())
        return false;
    std::vector<ArchiveMail> mails;
    for (std::size_t i = 0; i < samples.size(); ++i)
        mails.push_back(mailOf(samples[i], int(i) + 1));
    return archive.store(mails).added == int(samples.size());
}

QString TestRequestTable::olderArchive(const QString& name, const char* sql) {
    {
        // The inner block ends this archive object before the SQL runs, so that the file is
        // changed behind no open archive's back.
        RequestArchive archive;
        if (!makeArchive(archive, name))
            return {};
    }
    return executeOnArchive(path(name), sql) ? path(name) : QString();
}

void TestRequestTable::newestFirstAPageAtATime() {
    RequestArchive archive;
    QVERIFY(makeArchive(archive, u"order.sqlite"_s));
    {
        // Five rows fit on one page, so the total is known at once, without waiting for a count.
        RequestTableModel model(archive);
        QCOMPARE(companies(model), QStringList({u"星光照明"_s, u"Delta Works"_s, u"北辰科技"_s,
                                                u"星河电子"_s, u"无日期公司"_s}));
        QCOMPARE(model.matching(), qint64(5));
        QVERIFY(!model.canFetchMore({}));
    }

    // More than a page: only the first is read until the view asks for more.
    const int total = 2 * RequestTableModel::pageRows + 7;
    std::vector<ArchiveMail> many;
    for (int n = 0; n < total; ++n)
        many.push_back(mailOf({u"批量 %1"_s.arg(n), day(1, 1).addSecs(n), {}, {}}, 100 + n));
    // The batch is dated 1 January, a second apart, so it sorts below the four samples of March
    // and above the undated one.
    QCOMPARE(archive.store(many).added, total);
    RequestTableModel model(archive);
    QCOMPARE(model.rowCount(), RequestTableModel::pageRows);
    // The first page is shown at once; the count follows from a thread of its own.
    QCOMPARE(model.matching(), RequestTableModel::unknownCount);
    QSignalSpy counted(&model, &RequestTableModel::matchingChanged);
    QVERIFY(counted.wait());
    QCOMPARE(model.matching(), qint64(total + 5));
    // A new filter while a count runs: only the newest filter's count is told.
    model.setFilter({u"批量"_s, {}, {}, {}, {}});
    model.setFilter({});
    // Drops whatever was told up to here; the one signal expected below then has to come from the
    // event loop that wait() runs.
    counted.clear();
    QVERIFY(counted.wait());
    QCOMPARE(counted.size(), 1);
    QCOMPARE(model.matching(), qint64(total + 5));
    QVERIFY(model.canFetchMore({}));
    model.fetchMore({});
    // With the five samples there are 2 * pageRows + 12 rows: two full pages and a third of
    // twelve. That is why the second fetch below ends at total + 5 and no further one is possible.
    QCOMPARE(model.rowCount(), 2 * RequestTableModel::pageRows);
    model.fetchMore({});
    QCOMPARE(model.rowCount(), total + 5);
    QVERIFY(!model.canFetchMore({}));
    // No row twice across the pages, the order kept: the batch after the four dated ones, newest
    // first, the undated one last.
    for (int n = 0; n < total; ++n)
        QCOMPARE(model.request(4 + n).texts.edt_Company, u"批量 %1"_s.arg(total - 1 - n));
    QCOMPARE(model.request(total + 4).texts.edt_Company, u"无日期公司"_s);
}

// Each row gives the five parts of a filter and the companies expected, in the table's order. An
// empty text or a null date stands for a part that does not narrow.
void TestRequestTable::filters_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("shown");

    const QDate none;
    QTest::newRow("nothing narrows") << QString() << none << none << QString() << QString()
                                     << QStringList{u"星光照明"_s, u"Delta Works"_s, u"北辰科技"_s,
                                                    u"星河电子"_s, u"无日期公司"_s};
    QTest::newRow("a word of three characters or more, any column")
        << u"buyer2@"_s << none << none << QString() << QString() << QStringList{u"北辰科技"_s};
    QTest::newRow("a word of one character") << u"星"_s << none << none << QString() << QString()
                                             << QStringList{u"星光照明"_s, u"星河电子"_s};
    // Found through 河北省. The undated request is among the matches and still comes last.
    QTest::newRow("a word of two characters, in a province")
        << u"河北"_s << none << none << QString() << QString()
        << QStringList{u"星河电子"_s, u"无日期公司"_s};
    // The blanks around and between the words do not count. 星 alone finds samples 1 and 5, nv-200
    // alone samples 1 and 2; only sample 1 has both.
    QTest::newRow("every word must be found") << u"  星  nv-200 "_s << none << none << QString()
                                              << QString() << QStringList{u"星河电子"_s};
    QTest::newRow("letters without case") << u"DELTA works"_s << none << none << QString()
                                          << QString() << QStringList{u"Delta Works"_s};
    // In a LIKE pattern a bare % stands for any text, and then NV-100 of 星光照明 would match as well;
    // only 星河电子 holds "100%" itself.
    QTest::newRow("a percent sign is a character")
        << u"100%"_s << none << none << QString() << QString() << QStringList{u"星河电子"_s};
    // As a LIKE wildcard the underscore would stand for the hyphen and find both NV-200 requests.
    QTest::newRow("an underscore is a character")
        << u"nv_2"_s << none << none << QString() << QString() << QStringList{};
    // Quotation marks have a meaning of their own in SQLite's full-text queries, so a typed one
    // must reach the search as plain text.
    QTest::newRow("a quotation mark is a character")
        << u"\"hi\""_s << none << none << QString() << QString() << QStringList{u"Delta Works"_s};
    // The company 星河电子 ends as this word begins, and its reply address goes on with "buyer".
    // Columns put together with nothing between them would make a match that no column holds.
    QTest::newRow("no word across two columns")
        << u"电子buyer"_s << none << none << QString() << QString() << QStringList{};
    // 星光照明 was sent at 23:00 on the last day, so the range has to reach to that day's end and not
    // to its midnight or noon. A request without a date lies in no range.
    QTest::newRow("a date range, both days included")
        << QString() << QDate(2026, 3, 2) << QDate(2026, 3, 3) << QString() << QString()
        << QStringList{u"星光照明"_s, u"Delta Works"_s, u"北辰科技"_s};
    QTest::newRow("from a day on") << QString() << QDate(2026, 3, 3) << none << QString()
                                   << QString() << QStringList{u"星光照明"_s, u"Delta Works"_s};
    QTest::newRow("a province") << QString() << none << none << u"广东省"_s << QString()
                                << QStringList{u"Delta Works"_s, u"北辰科技"_s};
    QTest::newRow("a model") << QString() << none << none << QString() << u"QX-10"_s
                             << QStringList{u"Delta Works"_s, u"无日期公司"_s};
    // The parts narrow together: the province alone lets two requests through and so does the
    // model, but only Delta Works is in both.
    QTest::newRow("all together") << u"delta"_s << QDate(2026, 3, 1) << QDate(2026, 3, 31)
                                  << u"广东省"_s << u"QX-10"_s << QStringList{u"Delta Works"_s};
}

void TestRequestTable::filters() {
    QFETCH(QString, search);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, province);
    QFETCH(QString, model);
    QFETCH(QStringList, shown);

    RequestArchive archive;
    QVERIFY(makeArchive(archive,
                        u"filter-%1.sqlite"_s.arg(QString::fromLatin1(QTest::currentDataTag()))));
    RequestTableModel table(archive);
    table.setFilter({search, from, to, province, model});
    QCOMPARE(table.problem(), QString());
    QCOMPARE(companies(table), shown);
    // The result fits on one page, so the number must be right without waiting for the count's
    // signal.
    QCOMPARE(table.matching(), qint64(shown.size()));
}

void TestRequestTable::laterFilterSupersedesASoughtOne_data() {
    QTest::addColumn<bool>("alsoSought");
    QTest::newRow("a later key") << true;
    QTest::newRow("a read on the window's thread") << false;
}

// seek() reads in the background, while setFilter() reads before it returns. Either one, coming
// after a seek still under way, must win, whichever reading ends first.
void TestRequestTable::laterFilterSupersedesASoughtOne() {
    QFETCH(bool, alsoSought);
    RequestArchive archive;
    QVERIFY(makeArchive(archive, u"sought-%1.sqlite"_s.arg(int(alsoSought))));
    RequestTableModel table(archive);
    QStringList seen; // the companies of every reset, in turn
    // Connected only after the model's first reading, whose unfiltered rows hold 星 themselves and
    // would spoil the check at the end.
    connect(&table, &QAbstractItemModel::modelReset, this,
            [&] { seen << companies(table).join(u'|'); });
    RequestFilter earlier;
    earlier.search = u"星"_s;
    RequestFilter later;
    later.search = u"Delta"_s;
    table.seek(earlier);
    QVERIFY(table.isSeeking());
    if (alsoSought)
        table.seek(later);
    else
        table.setFilter(later);
    // The seek's result arrives through the event loop, which QTRY_VERIFY keeps running while it
    // waits.
    QTRY_VERIFY(!table.isSeeking());
    QCOMPARE(companies(table), QStringList{u"Delta Works"_s});
    QCOMPARE(table.filter(), later);
    // Whatever the first reading found is never shown, not even once the later one is.
    QTest::qWait(200);
    QCOMPARE(companies(table), QStringList{u"Delta Works"_s});
    // The earlier filter would show 星光照明 and 星河电子, the later one only Delta Works. A single 星 in
    // any reset therefore betrays a result that should have been dropped.
    QVERIFY2(!seen.join(u'/').contains(u"星"_s), qPrintable(seen.join(u'/')));
    QTRY_COMPARE(table.matching(), qint64(1));
}

void TestRequestTable::everyPageInOrderWhateverTheSearch_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("a word in every request")
        << u"星河电子"_s << searchedCompanies([](int) { return true; });
    // The word typed is in neither of the two spellings stored, ÄRGER and ärger, so both sides
    // must be folded, Ä included.
    QTest::newRow("a word in every other, its letters folded beyond ASCII")
        << u"äRGER"_s << searchedCompanies([](int n) { return n % 2 == 0; });
    QTest::newRow("a word in one request")
        << u"buyer17@"_s << searchedCompanies([](int n) { return n == 17; });
    QTest::newRow("a short word in most")
        << u"河北"_s << searchedCompanies([](int n) { return n % 3 != 0; });
    QTest::newRow("a short word in a few")
        << u"ZQ"_s << searchedCompanies([](int n) { return n % 20 == 7; });
    // The long word narrows nothing, so the short one alone must bring the sixty down to 47, 27
    // and 7, whatever order they are tested in.
    QTest::newRow("a word in every request and a short word in a few")
        << u"星河电子 zq"_s << searchedCompanies([](int n) { return n % 20 == 7; });
}

void TestRequestTable::everyPageInOrderWhateverTheSearch() {
    QFETCH(QString, search);
    QFETCH(QStringList, shown);

    // Asks the archive directly, without the model, so that the page can be as small as four and
    // the sixty requests give many seams where a row could be lost or repeated.
    RequestArchive archive;
    QCOMPARE(
        archive.open(path(u"pages-%1.sqlite"_s.arg(QString::fromLatin1(QTest::currentDataTag())))),
        QString());
    std::vector<ArchiveMail> mails;
    for (int n = 0; n < searchedCount; ++n)
        mails.push_back(searchedMail(n));
    QCOMPARE(archive.store(mails).added, searchedCount);
    // Pages of four: each read on from the last row of the one before, however it was read
    // (the requests tested newest first, or the index's matches listed).
    const RequestFilter filter{search, {}, {}, {}, {}};
    QStringList read;
    std::vector<ReceivedRequest> page;
    do {
        QString problem;
        // The last row of the previous page marks where to go on; null starts at the top.
        // page.back() is valid here because the loop only repeats after a full page, and page is
        // assigned only once the call has returned. With 60 or 40 matches the last full page is
        // followed by an empty one, which ends the loop.
        page = archive.requestRows(filter, read.isEmpty() ? nullptr : &page.back(), 4, &problem);
        QCOMPARE(problem, QString());
        for (const ReceivedRequest& row : page)
            read << row.texts.edt_Company;
    } while (page.size() == 4);
    QCOMPARE(read, shown);
    QCOMPARE(archive.countRequests(filter), qint64(shown.size()));
}

// Times in UTC and the same moment as the table shows it: 08:50 plus eight hours in Beijing, 21:50
// minus five in New York's winter, 20:50 minus four in its summer. The last two need the offset of
// the request's own day, not today's.
void TestRequestTable::searchFindsTheTimeAsShown_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("sent");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Beijing") << QByteArray("Asia/Shanghai")
                             << QDateTime(QDate(2016, 1, 1), QTime(8, 50), Qt::UTC)
                             << u"2016-01-01 16:50:00"_s;
    QTest::newRow("New York in winter")
        << QByteArray("America/New_York") << QDateTime(QDate(2016, 1, 1), QTime(21, 50), Qt::UTC)
        << u"2016-01-01 16:50:00"_s;
    QTest::newRow("New York in summer")
        << QByteArray("America/New_York") << QDateTime(QDate(2016, 7, 1), QTime(20, 50), Qt::UTC)
        << u"2016-07-01 16:50:00"_s;
}

void TestRequestTable::searchFindsTheTimeAsShown() {
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, sent);
    QFETCH(QString, shown);

    setZone(zone);
    // Puts the zone back even when a failed check leaves the function early; otherwise the tests
    // that follow would read their days in another zone.
    const auto back = qScopeGuard([] { setZone("Asia/Shanghai"); });
    RequestArchive archive;
    QCOMPARE(
        archive.open(path(u"time-%1.sqlite"_s.arg(QString::fromLatin1(QTest::currentDataTag())))),
        QString());
    // The second mail is three days and one hour older, so neither the day nor the hour searched
    // for fits it. In Beijing it shows 2015-12-29 15:50:00.
    QCOMPARE(archive
                 .store({mailOf({u"星河电子"_s, sent, {}, {}}, 1),
                         mailOf({u"北辰科技"_s, sent.addDays(-3).addSecs(-3600), {}, {}}, 2)})
                 .added,
             2);
    RequestTableModel table(archive);
    QCOMPARE(table.data(table.index(0, 0)).toString(), shown);
    // The whole text, the time alone ("16:50:00") and the beginning up to the hour ("2016-01-01
    // 16").
    for (const QString& search : {shown, shown.section(u' ', 1), shown.left(13)}) {
        table.setFilter({search, {}, {}, {}, {}});
        QCOMPARE(companies(table), QStringList{u"星河电子"_s});
    }
    // The time in UTC is not what the table shows.
    table.setFilter({sent.toString(u"HH:mm:ss"_s), {}, {}, {}, {}});
    QCOMPARE(companies(table), QStringList());

    // The computer's zone changed since: opened again, the archive finds the time shown now.
    setZone("Europe/Berlin");
    RequestArchive again;
    QCOMPARE(again.open(archive.filePath()), QString());
    RequestTableModel later(again);
    const QString shownNow = later.data(later.index(0, 0)).toString();
    QCOMPARE(shownNow, sent.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
    // Makes sure that the new zone really changed the text, as from 16:50 to 09:50 for the Beijing
    // row; otherwise the search below would prove nothing.
    QVERIFY(shownNow != shown);
    later.setFilter({shownNow, {}, {}, {}, {}});
    QCOMPARE(companies(later), QStringList{u"星河电子"_s});
}

void TestRequestTable::searchFindsTheFieldsAsShown_data() {
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("found");

    const QString nul(QChar(0));
    QTest::newRow("a NUL hides no later column")
        << u"星河"_s + nul + u"电子"_s << u"13512345678"_s << QString() << u"13512345678"_s << true;
    QTest::newRow("a NUL hides nothing after it in its field")
        << u"星河"_s + nul + u"电子公司"_s << QString() << QString() << u"电子公司"_s << true;

    // The words run from w000x to w499x, all of one length, so none is part of another. The same
    // text is stored and searched for; adding w500x leaves exactly one word unfound.
    QStringList words;
    for (int n = 0; n < 500; ++n)
        words << u"w%1x"_s.arg(n, 3, 10, QChar(u'0'));
    const QString many = words.join(u' ');
    QTest::newRow("500 words, every one found")
        << u"星河电子"_s << QString() << many << many << true;
    QTest::newRow("500 words, one missing")
        << u"星河电子"_s << QString() << many << many + u" w500x"_s << false;
    // Only 星 and 河, 250 times each. Both are in the company, and repeating a word must not change
    // the result.
    QTest::newRow("500 short words") << u"星河电子"_s << QString() << QString()
                                     << (u"星 "_s.repeated(250) + u"河 "_s.repeated(250)) << true;

    struct Phone {
        const char* name;
        QString stored;
        QString typed;
        bool found;
    };
    // A number matches however either side is grouped and whether or not it has a country code.
    // Typed groups must also match one by one: "5678 135" joined together is nowhere in 135 1234
    // 5678, but both groups are. "+86" alone must find nothing, rather than be dropped and leave
    // an empty search that lets every request through.
    const Phone phones[] = {
        {"+86 and spaces, found by the digits", u"+86 135 1234 5678"_s, u"13512345678"_s, true},
        {"+86 and spaces, found by a part", u"+86 135 1234 5678"_s, u"1351234"_s, true},
        {"0086 and dashes, found by the digits", u"0086-135-1234-5678"_s, u"13512345678"_s, true},
        {"0086 and dashes, found by a part", u"0086-135-1234-5678"_s, u"1351234"_s, true},
        {"spaces, found by the digits", u"135 1234 5678"_s, u"13512345678"_s, true},
        {"spaces, found by a part", u"135 1234 5678"_s, u"1351234"_s, true},
        {"digits, found by +86 and spaces", u"13512345678"_s, u"+86 135 1234 5678"_s, true},
        {"digits, found by 0086 and dashes", u"13512345678"_s, u"0086-135-1234-5678"_s, true},
        {"digits, found by spaces", u"13512345678"_s, u"135 1234 5678"_s, true},
        {"digits, found by a part in groups", u"13512345678"_s, u"135 12"_s, true},
        {"digits, among other words", u"13512345678"_s, u"星河 135-1234-5678 电子"_s, true},
        {"groups typed in another order, each found", u"135 1234 5678"_s, u"5678 135"_s, true},
        {"another number", u"13512345678"_s, u"+86 135 1234 5679"_s, false},
        {"the country code alone is no number", u"13512345678"_s, u"+86"_s, false},
    };
    for (const Phone& phone : phones)
        QTest::newRow(phone.name) << u"星河电子"_s << phone.stored << QString() << phone.typed
                                  << phone.found;
}

void TestRequestTable::searchFindsTheFieldsAsShown() {
    QFETCH(QString, company);
    QFETCH(QString, phone);
    QFETCH(QString, other);
    QFETCH(QString, search);
    QFETCH(bool, found);

    RequestArchive archive;
    QCOMPARE(archive.open(
                 path(u"fields-%1.sqlite"_s.arg(QString::number(qHash(QTest::currentDataTag()))))),
             QString());
    ArchiveMail mail = mailOf({company, day(3, 1), {}, {}, other}, 1);
    mail.request.texts.edt_Phone = phone;
    mail.request.texts.edt_Address = u"星河路 8 号"_s;
    // The second mail holds none of the words searched for, so a filter that let everything
    // through would show two rows.
    QCOMPARE(archive.store({mail, mailOf({u"北辰科技"_s, day(3, 2), {}, {}}, 2)}).added, 2);
    RequestTableModel table(archive);
    table.setFilter({search, {}, {}, {}, {}});
    QCOMPARE(table.problem(), QString());
    QCOMPARE(table.rowCount(), found ? 1 : 0);
    QCOMPARE(table.matching(), qint64(found ? 1 : 0));
    // The phone comes back exactly as stored: making it searchable by its digits must not change
    // what is shown.
    if (found)
        QCOMPARE(table.request(0).texts.edt_Phone, phone);
    // A page of one: the requests tested one by one, newest first, as for a search found in many.
    QString problem;
    const std::vector<ReceivedRequest> page =
        archive.requestRows({search, {}, {}, {}, {}}, nullptr, 1, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(page.size(), std::size_t(found ? 1 : 0));
}

void TestRequestTable::newUntilOpened() {
    RequestArchive archive;
    QVERIFY(makeArchive(archive, u"seen.sqlite"_s));
    RequestTableModel model(archive);
    QVERIFY(model.request(0).unseen);
    // A new request is shown in bold. Once it is seen the model gives no font at all, and the view
    // falls back on its own.
    QVERIFY(model.data(model.index(0, 3), Qt::FontRole).value<QFont>().bold());
    model.markSeen(0);
    QVERIFY(!model.request(0).unseen);
    QVERIFY(!model.data(model.index(0, 3), Qt::FontRole).isValid());

    // Remembered in the archive: another session shows it seen, the others still new.
    RequestArchive again;
    QCOMPARE(again.open(path(u"seen.sqlite"_s)), QString());
    RequestTableModel later(again);
    QVERIFY(!later.request(0).unseen);
    QVERIFY(later.request(1).unseen);
    // Row 1 is Delta Works, the third sample stored, hence number 3 in its raw mail: the row's id
    // must lead to its own mail, not to the one at the same position.
    QCOMPARE(again.rawMail(later.request(1).id),
             QByteArray("Message-ID: <3@test.example>\r\n\r\nbody 3"));
}

void TestRequestTable::firstFormatArchiveUpgraded() {
    // What the first format had: none of the later tables, indexes and triggers.
    const QString file =
        olderArchive(u"first-format.sqlite"_s, SAMPLE_ARCHIVE_BACK_TO_THIRD_FORMAT
                     "DROP TRIGGER mail_arrives; DROP TRIGGER mail_leaves;"
                     "DROP TABLE unseen; DROP TABLE request_search; DROP TABLE search_zone;"
                     "DROP INDEX mail_requests_newest; DROP INDEX mail_requests_by_province;"
                     "DROP INDEX mail_requests_by_model; PRAGMA user_version = 1;");
    QVERIFY(!file.isEmpty());
    RequestArchive archive;
    // Opening is what brings the file up to date; the format it finds is the user_version set
    // above.
    QCOMPARE(archive.open(file), QString());
    RequestTableModel model(archive);
    // The requests held are searchable and count as seen; a request stored now is new.
    model.setFilter({u"星河电子"_s, {}, {}, {}, {}});
    QCOMPARE(companies(model), QStringList{u"星河电子"_s});
    // The samples were new when stored, but that was lost with the unseen table. The upgrade must
    // not mark a whole old archive as new.
    QVERIFY(!model.request(0).unseen);
    QCOMPARE(archive.store({mailOf({u"新来的公司"_s, day(4, 1), {}, {}}, 50)}).added, 1);
    model.setFilter({u"新来的"_s, {}, {}, {}, {}});
    QCOMPARE(companies(model), QStringList{u"新来的公司"_s});
    QVERIFY(model.request(0).unseen);
}

void TestRequestTable::secondFormatArchiveIndexedAgain() {
    // An index of other content, as the second format's was, and its trigger.
    const QString file =
        olderArchive(u"second-format.sqlite"_s, SAMPLE_ARCHIVE_BACK_TO_THIRD_FORMAT
                     "DELETE FROM request_search;"
                     "INSERT INTO request_search (rowid, text) SELECT id, 'held' FROM mail;"
                     "DROP TRIGGER mail_arrives; CREATE TRIGGER mail_arrives AFTER INSERT ON mail"
                     " BEGIN INSERT INTO unseen (id) VALUES (new.id);"
                     " INSERT INTO request_search (rowid, text) VALUES (new.id, 'held'); END;"
                     "DROP TABLE search_zone; PRAGMA user_version = 2;");
    QVERIFY(!file.isEmpty());
    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    RequestTableModel model(archive);
    QCOMPARE(model.matching(), qint64(samples.size()));
    // No sample contains this word; only the old index did, for every request. Finding nothing
    // shows that the old entries are gone.
    model.setFilter({u"held"_s, {}, {}, {}, {}});
    QCOMPARE(companies(model), QStringList());
    model.setFilter({u"2026-03-03 23:00"_s, {}, {}, {}, {}});
    QCOMPARE(companies(model), QStringList{u"星光照明"_s});
    ArchiveMail mail = mailOf({u"新来的公司"_s, day(4, 1), {}, {}}, 50);
    mail.request.texts.edt_Phone = u"+86 135 1234 5678"_s;
    QCOMPARE(archive.store({mail}).added, 1);
    // The old trigger would have indexed just "held" for this mail. Finding its phone by the
    // digits shows that the trigger was replaced too, not only the entries of the requests already
    // held.
    model.setFilter({u"13512345678"_s, {}, {}, {}, {}});
    QCOMPARE(companies(model), QStringList{u"新来的公司"_s});
}

// The address and the company hold characters that divide a link into parts. Unencoded, the '?'
// would end the address early and the '&' would cut the subject short.
void TestRequestTable::replyLinkEncodesEverything() {
    ReceivedRequest request;
    request.replyAddress = u"a&b?c@example.com"_s;
    request.texts.edt_EMail = request.replyAddress;
    request.texts.edt_Company = u"星河&电子"_s;
    request.texts.edt_Proposer = u"王 小明"_s;
    const QUrl link = replyLink(request);
    const QByteArray encoded = link.toEncoded();
    QVERIFY2(encoded.startsWith("mailto:a%26b%3Fc@example.com?subject="), encoded.constData());
    // Only one query item: the company's '&' does not start another.
    QCOMPARE(encoded.count('&'), 0);
    // Takes what follows "subject=", eight characters long, and decodes it. fromPercentEncoding()
    // leaves a '+' as it is, so a space in the subject has to be written as %20 to come back.
    QCOMPARE(QUrl::fromPercentEncoding(encoded.mid(encoded.indexOf("subject=") + 8)),
             u"回复："_s + composeRequestSubject(request.texts));
    // With no address to reply to there is no link, not a mailto: without a recipient.
    QVERIFY(replyLink(ReceivedRequest{}).isEmpty());
}

// A core application without a GUI is enough: the tests need its event loop for signals and
// waiting, but open no window.
QTEST_GUILESS_MAIN(TestRequestTable)
#include "tst_requesttable.moc"
