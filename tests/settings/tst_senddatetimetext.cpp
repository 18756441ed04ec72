// The stored sendDateTime: written year first, read back whatever the locale's date order.
#include "SettingsFixture.h"
#include "settings/SettingsDocument.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test pairs a slot with the slot of the same name ending in `_data` and runs it once per row;
// QFETCH then finds the columns by name and type, so a renamed column must change in both.
class TestSendDateTimeText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatSendDateTime_data();
    void formatSendDateTime();
    void roundTripUnderLocale_data();
    void roundTripUnderLocale();
    void parseSendDateTime_data();
    void parseSendDateTime();
};

void TestSendDateTimeText::formatSendDateTime_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");

    // Month, day, hour, minute and second are all single digits, so the expected texts also prove
    // the zero padding, and 5 against 6 would show a swapped month and day.
    const QDateTime morning = at(2024, 5, 6, 9, 3, 7);
    QTest::newRow("zh_CN") << QLocale(u"zh_CN"_s) << morning << u"2024/05/06 09:03:07"_s;
    QTest::newRow("en_US") << QLocale(u"en_US"_s) << morning << u"2024/05/06 09:03:07"_s;
    QTest::newRow("de_DE dots") << QLocale(u"de_DE"_s) << morning << u"2024.05.06 09:03:07"_s;
    // British dates put the day first, yet the stored text stays year first: the locale lends its
    // separators, not its order.
    QTest::newRow("en_GB day first") << QLocale(u"en_GB"_s) << morning << u"2024/05/06 09:03:07"_s;
    QTest::newRow("sv_SE dashes") << QLocale(u"sv_SE"_s) << morning << u"2024-05-06 09:03:07"_s;
    QTest::newRow("fi_FI time dots") << QLocale(u"fi_FI"_s) << morning << u"2024.05.06 09.03.07"_s;
    QTest::newRow("hour 23") << QLocale(u"zh_CN"_s) << at(2023, 12, 31, 23, 59, 59)
                             << u"2023/12/31 23:59:59"_s;
    QTest::newRow("midnight") << QLocale(u"zh_CN"_s) << at(2024, 1, 1, 0, 0)
                              << u"2024/01/01 00:00:00"_s;
}

void TestSendDateTimeText::formatSendDateTime() {
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);

    // The leading `::` is needed: the plain name would find this slot, which takes no arguments
    // and hides the free function.
    QCOMPARE(::formatSendDateTime(time, locale), expected);
}

void TestSendDateTimeText::roundTripUnderLocale_data() {
    QTest::addColumn<QLocale>("locale");

    for (const QString& name : {u"zh_CN"_s, u"de_DE"_s, u"en_GB"_s, u"en_US"_s, u"fi_FI"_s})
        QTest::newRow(qPrintable(name)) << QLocale(name);
}

void TestSendDateTimeText::roundTripUnderLocale() {
    QFETCH(QLocale, locale);

    // Days and months below 13 would hide a day-month swap; the 23rd would not parse swapped.
    for (const QDateTime& time : {at(2024, 5, 23, 18, 4, 59), at(2025, 11, 2, 7, 30, 0)}) {
        const QString text = ::formatSendDateTime(time, locale);
        // Comparing whole optionals makes a text that does not parse fail the row instead of being
        // dereferenced.
        QCOMPARE(::parseSendDateTime(text, locale), std::optional<QDateTime>(time));
    }
}

void TestSendDateTimeText::parseSendDateTime_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: no date-time

    const QLocale german(u"de_DE"_s);
    const QLocale british(u"en_GB"_s);
    const QLocale chinese(u"zh_CN"_s);
    const QDateTime stored = at(2024, 5, 23, 10, 30, 15);
    // A default-constructed QDateTime is invalid, which the test reads as "no value expected".
    const QDateTime none;

    QTest::newRow("slashes under de_DE") << german << u"2024/05/23 10:30:15"_s << stored;
    QTest::newRow("dashes under zh_CN") << chinese << u"2024-05-23 10:30:15"_s << stored;
    QTest::newRow("dots under en_GB") << british << u"2024.05.23 10.30.15"_s << stored;
    QTest::newRow("single digits") << chinese << u"2024/5/23 9:05:00"_s << at(2024, 5, 23, 9, 5);
    QTest::newRow("surrounding spaces") << german << u"  2024/05/23 10:30:15 "_s << stored;
    QTest::newRow("future as is") << german << u"2099/12/31 23:59:59"_s
                                  << at(2099, 12, 31, 23, 59, 59);
    // Texts without seconds are read in the locale's own short form: here day first, and the
    // two-digit year 24 becomes 2024.
    QTest::newRow("de_DE short form") << german << u"23.05.24 10:30"_s << at(2024, 5, 23, 10, 30);
    // Both numbers could be a month, so this row settles the order: 6 May, not 5 June.
    QTest::newRow("en_GB short form, day first")
        << british << u"06/05/2024 10:30"_s << at(2024, 5, 6, 10, 30);
    QTest::newRow("zh_CN short form") << chinese << u"2024/5/6 10:30"_s << at(2024, 5, 6, 10, 30);

    QTest::newRow("empty") << german << QString() << none;
    QTest::newRow("words") << chinese << u"昨天下午"_s << none;
    QTest::newRow("date only") << chinese << u"2024/05/23"_s << none;
    QTest::newRow("month 13") << chinese << u"2024/13/01 10:00:00"_s << none;
    QTest::newRow("February 30") << chinese << u"2024/02/30 10:00:00"_s << none;
    QTest::newRow("hour 24") << chinese << u"2024/05/23 24:00:00"_s << none;
    QTest::newRow("mixed separators") << chinese << u"2024/05-23 10:30:15"_s << none;
    QTest::newRow("trailing text") << german << u"2024/05/23 10:30:15 Uhr"_s << none;
    // Day first is refused under a locale that writes the year first, so 23/05/2024 is not guessed
    // at.
    QTest::newRow("day first with seconds, zh_CN") << chinese << u"23/05/2024 10:30:15"_s << none;
}

void TestSendDateTimeText::parseSendDateTime() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);

    const std::optional<QDateTime> parsed = ::parseSendDateTime(text, locale);
    // QCOMPARE returns from the slot when it fails, so below this line a parsed value implies a
    // valid expected one. For the rows without a date-time the test ends here.
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed)
        QCOMPARE(*parsed, expected);
}

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSendDateTimeText)
#include "tst_senddatetimetext.moc"
