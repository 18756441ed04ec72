// MailFileImportRun without a window: mail files read into the archive on a thread of their own,
// the same files again nothing twice, and an archive that cannot be opened said, nothing read.

#include "maker/collect/MailFileImportRun.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMailFileImportRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsIntoTheArchiveOnce();
    void archiveThatCannotOpenIsSaid();
};

namespace {

const QStringList fixtures{QStringLiteral(TEST_FIXTURES_DIR "/mail/thunderbird.mbox"),
                           QStringLiteral(TEST_FIXTURES_DIR "/mail/maildir")};

MailFileImport importAndWait(MailFileImportRun& run, const QString& archive) {
    QSignalSpy finished(&run, &MailFileImportRun::finished);
    if (!run.start(fixtures, archive) || !run.running() || run.start(fixtures, archive) ||
        !finished.wait(60'000))
        return {};
    return finished.first().at(0).value<MailFileImport>();
}

} // namespace

void TestMailFileImportRun::readsIntoTheArchiveOnce() {
    QTemporaryDir dir;
    MailFileImportRun run;
    const QString archive = dir.filePath(u"requests.sqlite"_s);
    const MailFileImport first = importAndWait(run, archive);
    QCOMPARE(first.archiveProblem, QString());
    QVERIFY(first.requests > 0);
    QCOMPARE(first.newRequests, first.requests);
    QVERIFY(!run.running());
    const MailFileImport again = importAndWait(run, archive);
    QCOMPARE(again.requests, first.requests);
    QCOMPARE(again.newRequests, 0);
}

void TestMailFileImportRun::archiveThatCannotOpenIsSaid() {
    QTemporaryDir dir;
    MailFileImportRun run;
    // A folder where the archive's file would be.
    QVERIFY(QDir(dir.path()).mkdir(u"requests.sqlite"_s));
    const MailFileImport import = importAndWait(run, dir.filePath(u"requests.sqlite"_s));
    QVERIFY(!import.archiveProblem.isEmpty());
    QCOMPARE(import.mails, 0);
}

QTEST_GUILESS_MAIN(TestMailFileImportRun)
#include "tst_mailfileimportrun.moc"
