// What the requests page's filters take: a typed day as typed, or none; the provinces in the
// deployment's order, the customers' window's, with those it does not list after.

#include "maker/archive/TypedDate.h"
#include "maker/deployment/ProvinceOrder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks the day parser and the province ordering with neither a window nor an archive. Qt Test
// runs the day test once for each row of its data function, which it finds by the _data suffix.
// The province test writes its own configuration into a temporary directory, reads the list back
// and feeds it to the ordering.
class TestRequestFilters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedDay_data();
    void typedDay();
    void provincesInTheDeploymentsOrder();
};

void TestRequestFilters::typedDay_data() {
    // Column names and types must match the QFETCH calls in typedDay.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected"); // invalid: refused

    const QDate newYear(2027, 1, 1);
    QTest::newRow("as shown") << u"2027-01-01"_s << newYear;
    QTest::newRow("no leading zeros") << u"2027-1-1"_s << newYear;
    QTest::newRow("slashes") << u"2027/01/01"_s << newYear;
    QTest::newRow("eight digits") << u"20270101"_s << newYear;
    QTest::newRow("年月日") << u"2027年1月1日"_s << newYear;
    QTest::newRow("full-width") << u"２０２７－０１－０１"_s << newYear;
    QTest::newRow("spaces around") << u" 2027-01-01 "_s << newYear;
    QTest::newRow("leap day") << u"2028-02-29"_s << QDate(2028, 2, 29);
    // 2027 is no leap year, so the day accepted for 2028 above is refused here.
    QTest::newRow("no such day") << u"2027-02-29"_s << QDate();
    QTest::newRow("month 13") << u"2027-13-01"_s << QDate();
    QTest::newRow("two-digit year") << u"27-01-01"_s << QDate();
    QTest::newRow("day and month only") << u"01-01"_s << QDate();
    QTest::newRow("a letter") << u"2027-0l-01"_s << QDate();
    // Unicode gives ² the digit value 2 without making it a decimal digit; read by value alone
    // this would pass as 2 January.
    QTest::newRow("superscript digit") << u"2027-01-0²"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
    QTest::newRow("a long run") << u"2027-01-0000000001"_s << QDate();
}

void TestRequestFilters::typedDay() {
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    // A refusal becomes a null QDate, equal to the one in the refused rows.
    QCOMPARE(typedDate(typed).value_or(QDate()), expected);
}

void TestRequestFilters::provincesInTheDeploymentsOrder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile config(dir.filePath(u"config.xml"_s));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SAMPLE><COMBOBOXS>"
                 "<CBB_MODEL items=\"A\"/><CBB_PERSON items=\"B\"/><CBB_PURPOSE items=\"C\"/>"
                 "<CBB_DUTY items=\"D\"/><CBB_REGION items=\"北京市|广东省|浙江省|安徽省\"/>"
                 "</COMBOBOXS></SAMPLE>\n"_s.toUtf8());
    // Flushes the buffered text before the file is read again by name.
    config.close();
    const QStringList deployment = deploymentProvinces(config.fileName());
    QCOMPARE(deployment, (QStringList{u"北京市"_s, u"广东省"_s, u"浙江省"_s, u"安徽省"_s}));
    QVERIFY(deploymentProvinces(dir.filePath(u"missing.xml"_s)).isEmpty());

    // As the archive lists them, by code point: 安徽省 before 广东省.
    const QStringList archived{u"上海市"_s, u"北京市"_s, u"安徽省"_s, u"广东省"_s, u"火星"_s};
    // 浙江省 is in the deployment but not archived, so it is not added; 上海市 and 火星 keep their
    // archived order at the end.
    QCOMPARE(inProvinceOrder(archived, deployment),
             (QStringList{u"北京市"_s, u"广东省"_s, u"安徽省"_s, u"上海市"_s, u"火星"_s}));
    QCOMPARE(inProvinceOrder(archived, {}), archived);
}

QTEST_GUILESS_MAIN(TestRequestFilters)
#include "tst_requestfilters.moc"
