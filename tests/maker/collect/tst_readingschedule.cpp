// The schedule's rules without a window: when the next reading is due after the start, a reading
// and a change of the schedule; nothing while a reading runs, while off or while a reading waits
// for the maker's password; a clock set back. And what the notice says of the requests a reading
// brought, a mail's values bounded and their controls visible.

#include "maker/archive/ReceivedRequest.h"
#include "maker/collect/NewRequestsNotice.h"
#include "maker/collect/ReadingSchedule.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QDateTime start(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);

QDateTime at(int minutes) {
    return start.addSecs(60LL * minutes);
}

ReceivedRequest request(const QString& company, const QString& model) {
    ReceivedRequest made;
    made.kind = ReceivedRequest::Kind::Request;
    made.texts.edt_Company = company;
    made.texts.cbb_Model = model;
    return made;
}

} // namespace

class TestReadingSchedule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstReadingWaitsAnIntervalAfterStart();
    void aReadingEndCountsTheNextInterval();
    void nothingDueWhileRunningOffOrWaitingForTheMaker();
    void aClockSetBackCountsFromNow();
    void noticeTexts_data();
    void noticeTexts();
};

void TestReadingSchedule::firstReadingWaitsAnIntervalAfterStart() {
    ReadingTimetable timetable({true, 10}, start);
    QCOMPARE(timetable.nextDue(start), std::optional(at(10)));
    QVERIFY(!timetable.isDue(at(9)));
    QVERIFY(timetable.isDue(at(10)));
    // A timer that woke late (a computer asleep) finds it due all the same.
    QVERIFY(timetable.isDue(at(300)));
}

void TestReadingSchedule::aReadingEndCountsTheNextInterval() {
    ReadingTimetable timetable({true, 10}, start);
    // The maker's own reading at minute 4 ends at 5: the next one is not due at 10.
    timetable.readingStarted();
    timetable.readingEnded(at(5), true);
    QVERIFY(!timetable.isDue(at(10)));
    QCOMPARE(timetable.nextDue(at(10)), std::optional(at(15)));
    // A shorter interval set at 7 counts from then, not from the reading: no reading at the click.
    timetable.setSchedule({true, 2}, at(7));
    QVERIFY(!timetable.isDue(at(7)));
    QCOMPARE(timetable.nextDue(at(7)), std::optional(at(9)));
    // Out of range: held to the fewest minutes.
    timetable.setSchedule({true, 0}, at(9));
    QCOMPARE(timetable.nextDue(at(9)), std::optional(at(10)));
}

void TestReadingSchedule::nothingDueWhileRunningOffOrWaitingForTheMaker() {
    ReadingTimetable timetable({true, 10}, start);
    timetable.readingStarted();
    QVERIFY(timetable.readingRuns());
    QCOMPARE(timetable.nextDue(at(60)), std::nullopt);
    timetable.readingEnded(at(61), false);
    QCOMPARE(timetable.nextDue(at(61)), std::optional(at(71)));

    // Off with one click, on again: counted from the click.
    timetable.setSchedule({false, 10}, at(62));
    QCOMPARE(timetable.nextDue(at(100)), std::nullopt);
    timetable.setSchedule({true, 10}, at(100));
    QCOMPARE(timetable.nextDue(at(100)), std::optional(at(110)));

    // A scheduled reading found no password: the schedule's own readings and an import do not end
    // the wait; the mailbox settings saved or the maker's own reading do.
    timetable.waitForMaker();
    timetable.readingEnded(at(111), false);
    QCOMPARE(timetable.nextDue(at(200)), std::nullopt);
    timetable.stopWaitingForMaker();
    QCOMPARE(timetable.nextDue(at(200)), std::optional(at(121)));
    timetable.waitForMaker();
    timetable.readingStarted();
    timetable.readingEnded(at(201), true);
    QVERIFY(!timetable.waitsForMaker());
    QCOMPARE(timetable.nextDue(at(201)), std::optional(at(211)));
}

void TestReadingSchedule::aClockSetBackCountsFromNow() {
    ReadingTimetable timetable({true, 10}, start);
    // Set back an hour: the reading is due ten minutes from now, not in seventy.
    const QDateTime earlier = at(-60);
    QCOMPARE(timetable.nextDue(earlier), std::optional(at(-50)));
    QVERIFY(timetable.isDue(at(-50)));
}

void TestReadingSchedule::noticeTexts_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("line");

    QTest::newRow("one") << 1 << u"华东电子有限公司"_s << u"XK-200"_s
                         << u"新的样品申请：华东电子有限公司 — XK-200"_s;
    QTest::newRow("several, the newest named")
        << 3 << u"华东电子有限公司"_s << u"XK-200"_s
        << u"3 份新的样品申请：最新的一份：华东电子有限公司 — XK-200"_s;
    QTest::newRow("values left empty")
        << 1 << u"  "_s << QString() << u"新的样品申请：（未填企业名称） — （未填型号）"_s;
    QTest::newRow("a line break and an override shown, not obeyed")
        << 1 << u"甲公司\n已付款\u202e"_s << u"X\u001b[2J"_s
        << u"新的样品申请：甲公司␊已付款\\u202e — X␛[2J"_s;
    QTest::newRow("a long company cut")
        << 2 << QString(500, u'长') << u"M"_s
        << u"2 份新的样品申请：最新的一份：%1… — M"_s.arg(QString(60, u'长'));
}

void TestReadingSchedule::noticeTexts() {
    QFETCH(int, count);
    QFETCH(QString, company);
    QFETCH(QString, model);
    QFETCH(QString, line);
    const std::optional<NewRequestsNotice> notice =
        newRequestsNotice(count, request(company, model));
    QVERIFY(notice);
    QCOMPARE(notice->line(), line);
    QVERIFY(line.startsWith(notice->title + u"："_s));
    QVERIFY(!newRequestsNotice(0, request(company, model)));
}

QTEST_GUILESS_MAIN(TestReadingSchedule)
#include "tst_readingschedule.moc"
