#include "maker/bodyreader/RequestBodyReader.h"
#include "maker/collect/CollectFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Request bodies read back by the maker's reader: the worst shapes a mail may take.
class TestRequestBodyReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostileBodies_data();
    void hostileBodies();
};

// Spam that starts like a request and then repeats label lines: each line is a place where a
// field might end, and trying them all grew with the cube of the lines. Such a body is read to
// the end and told apart by what is wrong with it, not given up on; one that can be read is.
void TestRequestBodyReader::hostileBodies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("problem"); // empty: the body reads

    const QString body = composeRequestBody(filledIn());
    const QString start = body.left(body.indexOf(u"项目时间"_s));
    QTest::newRow("16000 lines of duration and dosage in turn")
        << start + u"项目时间\tY\r\n预计用量\tZ\r\n"_s.repeated(8000)
        << u"“项目时间”一行缺少“个月”"_s;
    QTest::newRow("16000 duration lines")
        << start + u"项目时间\t1\r\n"_s.repeated(16000) << u"“项目时间”一行缺少“个月”"_s;
    QTest::newRow("16000 lines of whole durations and dosages in turn")
        << start + u"项目时间\t1个月\r\n预计用量\tZ\r\n"_s.repeated(8000)
        << u"缺少“企业名称”一行"_s;
    QTest::newRow("15000 lines of duration, dosage and company in turn")
        << start + u"项目时间\t1个月\r\n预计用量\t2\r\n企业名称\t3\r\n"_s.repeated(5000)
        << u"“预计用量”一行之后缺少空行"_s;

    RequestTexts echoing = filledIn();
    echoing.mmo_Brief = u"项目时间\t1个月\r\n预计用量\t2\r\n企业名称\t3"_s.repeated(50);
    QTest::newRow("a memo holding the lines after it") << composeRequestBody(echoing) << QString();
    RequestTexts pasted = filledIn();
    pasted.mmo_Brief = body.repeated(3);
    pasted.mmo_OtherInfo = body.repeated(3);
    QTest::newRow("requests pasted into both memos") << composeRequestBody(pasted) << QString();
}

void TestRequestBodyReader::hostileBodies() {
    QFETCH(QString, body);
    QFETCH(QString, problem);

    const RequestBodyReading reading = readRequestBody(body);
    QCOMPARE(bool(reading.texts), problem.isEmpty());
    if (reading.texts)
        QCOMPARE(composeRequestBody(*reading.texts), body);
    else
        QCOMPARE(reading.problem, problem);
}

QTEST_GUILESS_MAIN(TestRequestBodyReader)
#include "tst_requestbodyreader.moc"
