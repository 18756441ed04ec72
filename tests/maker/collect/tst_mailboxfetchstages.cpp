// MailboxFetch without a window, against the scripted IMAP server: unusable settings end the
// reading before any password; asking each time asks the maker, and the password given reads
// the folder with its stages and progress; a cancel while the question is open ends it; a cancel
// and the fetch's end both end the connection to a silent server at once.

#include "RequestMails.h"
#include "ScriptedImapServer.h"
#include "maker/collect/MailboxFetch.h"
#include "maker/mailbox/MailboxPassword.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// One scripted server serves the whole class, while each test makes its own MailboxFetch. init()
// runs before each test and each data row and gives it a new folder, so neither the settings file
// nor the archive of an earlier run is found again. What outlives a row, the server's fault, its
// command log and the process environment, has to be reset or allowed for.
class TestMailboxFetchStages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void unusableSettingsEndBeforeAnyPassword();
    void askedPasswordReadsTheFolder();
    void cancelWhileAskedEnds();
    void cancelAndEndCloseASilentServerAtOnce_data();
    void cancelAndEndCloseASilentServerAtOnce();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    bool writeIni();

    ScriptedImapServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMailboxFetchStages::initTestCase() {
    QVERIFY(m_server.listen());
    std::vector<ScriptedImapServer::Mail> mails;
    for (int n = 1; n <= 250; ++n)
        mails.push_back({quint32(n), numberedRequestMail(n)});
    m_server.setFolder(7, std::move(mails));
}

void TestMailboxFetchStages::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The silent-server test puts the password into the process environment, where it would stay
    // for the rows and tests that run after it.
    qunsetenv(mailboxPasswordVariable);
    m_server.setFault(ScriptedImapServer::Fault::None);
}

// Gives false when the file cannot be opened or nothing is written. The port is asked of the
// listening server, so listen() must have succeeded before. The file closes as the function
// returns, so a fetch started afterwards finds the whole text.
bool TestMailboxFetchStages::writeIni() {
    QFile file(path(u"mailbox.ini"_s));
    return file.open(QIODevice::WriteOnly) &&
           file.write(u"[Mailbox]\nhost=localhost\nport=%1\ntls=none\nuserName=maker\n"
                      "timeoutSeconds=30\n"_s.arg(m_server.port())
                          .toUtf8()) > 0;
}

void TestMailboxFetchStages::unusableSettingsEndBeforeAnyPassword() {
    MailboxFetch fetch;
    QSignalSpy asked(&fetch, &MailboxFetch::passwordWanted);
    QSignalSpy finished(&fetch, &MailboxFetch::finished);
    // start() accepts even a settings file that does not exist: true means only that the reading
    // began, and the problem comes later as the second argument of finished.
    QVERIFY(fetch.start(path(u"missing.ini"_s), path(u"requests.sqlite"_s)));
    QVERIFY(fetch.running());
    QVERIFY(!fetch.start(path(u"missing.ini"_s), path(u"requests.sqlite"_s)));
    QVERIFY(finished.wait());
    QVERIFY(!finished.first().at(1).toString().isEmpty());
    QVERIFY(asked.isEmpty());
    QVERIFY(!fetch.running());
}

void TestMailboxFetchStages::askedPasswordReadsTheFolder() {
    QVERIFY(writeIni());
    MailboxFetch fetch;
    fetch.setAskEachTime(true);
    QList<ImapStage> stages;
    connect(&fetch, &MailboxFetch::stageReached, this, [&](ImapStage stage) { stages << stage; });
    // Each report adds two entries, done and then total, so the last two entries are the last
    // report.
    QList<qint64> fetched;
    connect(&fetch, &MailboxFetch::progress, this,
            [&](qint64 done, qint64 total) { fetched << done << total; });
    QSignalSpy asked(&fetch, &MailboxFetch::passwordWanted);
    QSignalSpy finished(&fetch, &MailboxFetch::finished);
    QVERIFY(fetch.start(path(u"mailbox.ini"_s), path(u"requests.sqlite"_s)));
    QVERIFY(asked.wait());
    QVERIFY(asked.first().at(0).toString().contains(u"maker"_s));
    fetch.givePassword(QString::fromLatin1(ScriptedImapServer::password));
    // Without an argument wait() gives up after five seconds; reading 250 mails gets a minute.
    QVERIFY(finished.wait(60'000));
    QCOMPARE(finished.first().at(1).toString(), QString());
    const auto collection = finished.first().at(0).value<MailboxCollection>();
    QCOMPARE(collection.outcome.fetched, 250);
    // The archive lies in the folder init() has just made, so it starts empty and every fetched
    // request counts as new.
    QCOMPARE(collection.outcome.newRequests, 250);
    QVERIFY(!stages.isEmpty());
    QCOMPARE(stages.first(), ImapStage::Connecting);
    QCOMPARE(fetched.mid(fetched.size() - 2), (QList<qint64>{250, 250}));
    QVERIFY(!fetch.running());
}

void TestMailboxFetchStages::cancelWhileAskedEnds() {
    QVERIFY(writeIni());
    MailboxFetch fetch;
    fetch.setAskEachTime(true);
    QSignalSpy asked(&fetch, &MailboxFetch::passwordWanted);
    QSignalSpy finished(&fetch, &MailboxFetch::finished);
    // The server's log still holds the logins of earlier tests; only commands from here on count.
    const qsizetype earlier = m_server.commands().size();
    // The same fetch runs twice, so a cancelled reading must also leave it fit to start again.
    for (const bool answeredAfter : {false, true}) {
        QVERIFY(fetch.start(path(u"mailbox.ini"_s), path(u"requests.sqlite"_s)));
        QVERIFY(asked.wait());
        fetch.cancel();
        // A password given after the cancel logs in nowhere.
        if (answeredAfter)
            fetch.givePassword(QString::fromLatin1(ScriptedImapServer::password));
        // wait() counts only signals sent while it waits: finished has to come through the event
        // loop, after cancel() has returned.
        QVERIFY(finished.wait());
        QCOMPARE(finished.size(), 1);
        if (!answeredAfter)
            QCOMPARE(finished.first().at(1).toString(), u"已取消收取"_s);
        // Emptied so that the size and the first entry checked in the next pass are that pass's
        // own.
        finished.clear();
        QVERIFY(!fetch.running());
    }
    QVERIFY(m_server.commands().mid(earlier).filter(u"LOGIN"_s).isEmpty());
}

void TestMailboxFetchStages::cancelAndEndCloseASilentServerAtOnce_data() {
    QTest::addColumn<bool>("end"); // the fetch goes, rather than being cancelled
    QTest::newRow("cancel") << false;
    QTest::newRow("end") << true;
}

// The time limit is 30 s away: only the cancel's closing of the connection ends it sooner.
void TestMailboxFetchStages::cancelAndEndCloseASilentServerAtOnce() {
    QFETCH(bool, end);
    QVERIFY(writeIni());
    m_server.setFault(ScriptedImapServer::Fault::Silent);
    // With the password in the environment the reading reaches the server without a question that
    // nobody here would answer.
    qputenv(mailboxPasswordVariable, ScriptedImapServer::password);
    auto fetch = std::make_unique<MailboxFetch>();
    QSignalSpy stalled(&m_server, &ScriptedImapServer::stalled);
    QSignalSpy finished(fetch.get(), &MailboxFetch::finished);
    QVERIFY(fetch->start(path(u"mailbox.ini"_s), path(u"requests.sqlite"_s)));
    // Ending the fetch before the server has fallen silent would test another moment than the one
    // meant.
    QVERIFY(stalled.wait(60'000));

    // A hang guard far under the time limit, not a measure of speed.
    QElapsedTimer ending;
    ending.start();
    if (end) {
        // The destructor itself must return in time; no finished signal is expected from a fetch
        // that is gone.
        fetch.reset();
    } else {
        fetch->cancel();
        QVERIFY(finished.wait(10'000));
        // A cancel during the reading leaves the problem text empty, unlike one at the password
        // question, which says there that the reading was cancelled.
        QCOMPARE(finished.first().at(1).toString(), QString());
    }
    QVERIFY2(ending.elapsed() < 10'000, qPrintable(QString::number(ending.elapsed())));
}

QTEST_GUILESS_MAIN(TestMailboxFetchStages)
#include "tst_mailboxfetchstages.moc"
