// The date-time value, days since 1899-12-30 in local time, on a day the clocks change too.
#include "SettingsFixture.h"
#include "settings/DateTimeValue.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestDateTimeValue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dateTimeValue_data();
    void dateTimeValue();
    void dateTimeValueMinutes();
    void dateTimeValueKeepsWallClockOnDstDay();
};

void TestDateTimeValue::dateTimeValue_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<double>("value");

    QTest::newRow("epoch") << at(1899, 12, 30, 0, 0) << 0.0;
    QTest::newRow("noon") << at(2024, 5, 6, 12, 0) << 45418.5;
    QTest::newRow("six in the evening") << at(2000, 1, 1, 18, 0) << 36526.75;
    QTest::newRow("last second") << at(2024, 5, 6, 23, 59, 59) << 45418.0 + 86399.0 / 86400.0;
}

void TestDateTimeValue::dateTimeValue() {
    QFETCH(QDateTime, time);
    QFETCH(double, value);

    QCOMPARE(toDateTimeValue(time), value);
    QCOMPARE(fromDateTimeValue(value), time);
}

void TestDateTimeValue::dateTimeValueMinutes() {
    const QDateTime sent = at(2024, 5, 6, 23, 58, 30);
    const double minutes = (toDateTimeValue(sent.addSecs(5 * 60)) - toDateTimeValue(sent)) * 1440.0;
    QVERIFY(qAbs(minutes - 5.0) < 1e-6);
    // A value a hair below midnight rounds to the next day, not to an invalid time of day.
    QCOMPARE(fromDateTimeValue(45418.0 - 1e-12), at(2024, 5, 6, 0, 0));
    QCOMPARE(fromDateTimeValue(45418.0 - 1e-10), at(2024, 5, 6, 0, 0));
}

void TestDateTimeValue::dateTimeValueKeepsWallClockOnDstDay() {
    // The test runs with TZ=Europe/Berlin, where clocks went forward on 2024-03-31.
    const QDateTime noon = at(2024, 3, 31, 12, 0);
    if (noon.offsetFromUtc() == at(2024, 1, 15, 12, 0).offsetFromUtc())
        QSKIP("the local time zone has no daylight saving time");
    QCOMPARE(toDateTimeValue(noon), 45382.5);
    QCOMPARE(fromDateTimeValue(45382.5), noon);
}

QTEST_GUILESS_MAIN(TestDateTimeValue)
#include "tst_datetimevalue.moc"
