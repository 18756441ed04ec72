// The 24-hour promise: how long a request waits and for how long it waited, counted in real
// time from its arrival, whatever the local clocks do.

#include "BerlinZone.h"
#include "maker/archive/WaitingTime.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestWaitingTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void waiting_data();
    void waiting();
};

void TestWaitingTime::waiting_data() {
    QTest::addColumn<QDateTime>("arrived");
    QTest::addColumn<QDateTime>("firstContact");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<bool>("berlin"); // the row's local times need Berlin's zone

    const QDateTime arrived(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);
    const auto after = [&](qint64 seconds) {
        return arrived.addSecs(seconds);
    };
    QTest::newRow("just arrived") << arrived << QDateTime() << arrived << u"等待 0 分钟"_s << false
                                  << false;
    QTest::newRow("25 minutes") << arrived << QDateTime() << after(25 * 60 + 59)
                                << u"等待 25 分钟"_s << false << false;
    QTest::newRow("3 hours") << arrived << QDateTime() << after(3 * 3600 + 1) << u"等待 3 小时"_s
                             << false << false;
    QTest::newRow("a second short of 24 hours")
        << arrived << QDateTime() << after(promisedSeconds - 1) << u"等待 23 小时"_s << false
        << false;
    QTest::newRow("exactly 24 hours")
        << arrived << QDateTime() << after(promisedSeconds) << u"已等 1 天"_s << true << false;
    QTest::newRow("27 hours") << arrived << QDateTime() << after(27 * 3600) << u"已等 1 天 3 小时"_s
                              << true << false;
    QTest::newRow("2 days 5 hours")
        << arrived << QDateTime() << after(53 * 3600) << u"已等 2 天"_s << true << false;
    QTest::newRow("contacted after 3 hours, looked at days later")
        << arrived << after(3 * 3600 + 600) << after(9 * 24 * 3600) << u"3 小时后联系"_s << false
        << false;
    QTest::newRow("contacted late")
        << arrived << after(50 * 3600) << after(60 * 3600) << u"2 天后联系"_s << false << false;
    QTest::newRow("contacted within minutes")
        << arrived << after(600) << after(700) << u"10 分钟后联系"_s << false << false;
    QTest::newRow("a clock set back before the arrival")
        << arrived << QDateTime() << after(-3600) << u"等待 0 分钟"_s << false << false;
    QTest::newRow("no arrival") << QDateTime() << QDateTime() << arrived << QString() << false
                                << false;
    // Noon to noon across the night the clocks go forward is 23 hours; across the night they go
    // back, 25: the promise counts real hours.
    QTest::newRow("across spring forward")
        << QDateTime(QDate(2024, 3, 30), QTime(12, 0)) << QDateTime()
        << QDateTime(QDate(2024, 3, 31), QTime(12, 0)) << u"等待 23 小时"_s << false << true;
    QTest::newRow("across fall back, 11:00 the next day")
        << QDateTime(QDate(2024, 10, 26), QTime(12, 0)) << QDateTime()
        << QDateTime(QDate(2024, 10, 27), QTime(11, 0)) << u"已等 1 天"_s << true << true;
    // Stored in UTC, shown in local time: the same instant either way.
    QTest::newRow("an arrival in UTC, now in local time")
        << QDateTime(QDate(2024, 7, 1), QTime(8, 0), Qt::UTC) << QDateTime()
        << QDateTime(QDate(2024, 7, 1), QTime(12, 0)) << u"等待 2 小时"_s << false << true;
}

void TestWaitingTime::waiting() {
    QFETCH(QDateTime, arrived);
    QFETCH(QDateTime, firstContact);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QFETCH(bool, overdue);
    QFETCH(bool, berlin);
    if (berlin && !inBerlinsZone())
        QSKIP("needs the zone CTest gives the test (Europe/Berlin)");

    QCOMPARE(waitingText(arrived, firstContact, now), text);
    QCOMPARE(isOverdue(arrived, firstContact, now), overdue);
    QCOMPARE(overdueText(arrived, firstContact, now), overdue ? u"超过24小时未联系"_s : QString());
}

QTEST_GUILESS_MAIN(TestWaitingTime)
#include "tst_waitingtime.moc"
