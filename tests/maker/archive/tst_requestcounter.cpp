// RequestCounter without a window: it counts what a filter lets through on a thread of its own,
// only the newest of counts started one after another is told, a stopped count is never told,
// and an archive that cannot be opened is said.

#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestCounter.h"
#include "maker/collect/MailFileImport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRequestCounter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void countsTheNewestFilter();
    void stoppedCountIsNotTold();
    void archiveThatCannotOpenIsSaid();

private:
    QTemporaryDir m_dir;
    QString m_archive;
    qint64 m_requests = 0;
};

void TestRequestCounter::initTestCase() {
    m_archive = m_dir.filePath(u"requests.sqlite"_s);
    RequestArchive archive;
    QCOMPARE(archive.open(m_archive), QString());
    const MailFileImport import =
        importMailFiles({QStringLiteral(TEST_FIXTURES_DIR "/mail/thunderbird.mbox"),
                         QStringLiteral(TEST_FIXTURES_DIR "/mail/maildir")},
                        archive);
    QCOMPARE(import.archiveProblem, QString());
    m_requests = import.requests;
    QVERIFY(m_requests > 1);
}

void TestRequestCounter::countsTheNewestFilter() {
    RequestCounter counter(m_archive);
    QSignalSpy counted(&counter, &RequestCounter::counted);
    RequestFilter nothing;
    nothing.search = u"没有这样的公司zzz"_s;
    counter.start(nothing);
    counter.start(RequestFilter{});
    // One thread counts in turn: had the first been told, it would have come first.
    QVERIFY(counted.wait());
    QCOMPARE(counted.first().at(0).toLongLong(), m_requests);
    QCOMPARE(counted.first().at(1).toString(), QString());

    counter.start(nothing);
    QVERIFY(counted.wait());
    QCOMPARE(counted.last().at(0).toLongLong(), 0);
}

void TestRequestCounter::stoppedCountIsNotTold() {
    RequestCounter counter(m_archive);
    QSignalSpy counted(&counter, &RequestCounter::counted);
    counter.start(RequestFilter{});
    counter.stop();
    // Counted after the stopped one on the counter's one thread: the first told.
    RequestFilter nothing;
    nothing.search = u"没有这样的公司zzz"_s;
    counter.start(nothing);
    QVERIFY(counted.wait());
    QCOMPARE(counted.first().at(0).toLongLong(), 0);
}

void TestRequestCounter::archiveThatCannotOpenIsSaid() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"requests.sqlite"_s));
    RequestCounter counter(dir.filePath(u"requests.sqlite"_s));
    QSignalSpy counted(&counter, &RequestCounter::counted);
    counter.start(RequestFilter{});
    QVERIFY(counted.wait());
    QCOMPARE(counted.first().at(0).toLongLong(), 0);
    QVERIFY(!counted.first().at(1).toString().isEmpty());
}

QTEST_GUILESS_MAIN(TestRequestCounter)
#include "tst_requestcounter.moc"
