// The system's credential store as the mailbox password's: what is written under a service and
// key reads back whole, a second write replaces the first, and a key never written has none; the
// store answers in any thread, with or without an event loop, fetch after fetch; where it cannot
// be used, it says so. On Linux a Secret Service of the test's own (gnome-keyring on a session
// bus of its own); on Windows the Credential Manager, only under Wine, whose store is the Wine
// prefix's: a real Windows's is its user's.

#include "maker/mailbox/CredentialStore.h"
#include "maker/mailbox/MailboxPassword.h"
#include "support/SecretServiceSession.h"
#include "support/UnderWine.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

#ifdef _WIN32
// After windows.h, whose types it uses.
#include <wincred.h>
#endif

using namespace Qt::StringLiterals;

class TestCredentialStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // In this order on Linux: no Secret Service, then one without a keyring, then an unlocked
    // keyring for the rest.
    void noSecretServiceSaysWhatToDo();
    void noKeyringSaysWhatToDo();
    void writtenReadsBack_data();
    void writtenReadsBack();
    void neverWritten();
    void answersInEveryThreadAgainAndAgain();
    void laterAnswersInTheContextsThreadOrNotAtAll();

private:
    QString m_service =
        u"sample-request-test-%1"_s.arg(QRandomGenerator::global()->generate64(), 0, 16);
    QStringList m_keys;
    std::unique_ptr<SecretServiceSession> m_session;
    bool m_unlocked = false;
    void unlockKeyring();
};

void TestCredentialStore::initTestCase() {
#ifdef _WIN32
    if (!runsUnderWine())
        QSKIP("only under Wine: the Credential Manager of a real Windows is its user's");
#else
    m_session = std::make_unique<SecretServiceSession>();
    const QString started = m_session->start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_session->address());
    qunsetenv(mailboxPasswordVariable);
#endif
}

void TestCredentialStore::cleanupTestCase() {
#ifdef _WIN32
    for (const QString& key : std::as_const(m_keys))
        CredDeleteW((m_service + u'/' + key).toStdWString().c_str(), CRED_TYPE_GENERIC, 0);
#endif
}

void TestCredentialStore::unlockKeyring() {
    if (!m_session || m_unlocked)
        return;
    QString problem = m_session->keyring();
    if (problem.isEmpty())
        problem = m_session->unlock();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    m_unlocked = true;
}

void TestCredentialStore::noSecretServiceSaysWhatToDo() {
    if (!m_session || m_unlocked)
        QSKIP("a session bus with no Secret Service on it: Linux, before the keyring starts");
    const QString key = u"nobody@example.com@imap.example.com:993"_s;
    const CredentialRead read = readCredentialEntry(m_service, key);
    QVERIFY(!read.secret);
    QVERIFY(!read.failure.isEmpty());
    QVERIFY(!writeCredential(m_service, key, u"secret"_s).isEmpty());
    // In the maker's words, with what to do.
    const QString problem = rememberPassword(key, u"secret"_s);
    QVERIFY2(problem.startsWith(u"无法把密码存入系统的凭据管理器"_s) &&
                 problem.contains(u"gnome-keyring"_s) && problem.contains(u"已解锁"_s),
             qPrintable(problem));
}

void TestCredentialStore::noKeyringSaysWhatToDo() {
    if (!m_session || m_unlocked)
        QSKIP("a Secret Service without a keyring: Linux, before the keyring is unlocked");
    const QString started = m_session->keyring();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString problem = rememberPassword(u"maker@example.com@imap.example.com:993"_s, u"s"_s);
    QVERIFY2(problem.startsWith(u"无法把密码存入系统的凭据管理器"_s) &&
                 problem.contains(u"gnome-keyring"_s),
             qPrintable(problem));
}

void TestCredentialStore::writtenReadsBack_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    QTest::newRow("plain") << u"samples@example.com@imap.example.com:993"_s << u"app-password"_s;
    QTest::newRow("Chinese, emoji and spaces")
        << u"样品@例子.中国@imap.例子.中国:993"_s << u" 授权码 🙂 "_s;
    // The Credential Manager keeps at most 2 560 bytes a secret.
    QTest::newRow("the longest secret")
        << u"long@example.com@imap.example.com:993"_s << QString(2560, u'x');
}

void TestCredentialStore::writtenReadsBack() {
    unlockKeyring();
    QFETCH(QString, key);
    QFETCH(QString, secret);
    m_keys << key;
    QCOMPARE(writeCredential(m_service, key, u"an earlier one"_s), QString());
    QCOMPARE(writeCredential(m_service, key, secret), QString());
    QCOMPARE(readCredential(m_service, key), std::optional<QString>(secret));
}

void TestCredentialStore::neverWritten() {
    unlockKeyring();
    const CredentialRead read =
        readCredentialEntry(m_service, u"nobody@example.com@imap.example.com:993"_s);
    QCOMPARE(read.secret, std::optional<QString>());
    QCOMPARE(read.failure, QString());
}

// As the desk's fetches did, each in a thread of its own that then ends, with writes from the
// window's thread between: every read answers, none crashes or waits for ever.
void TestCredentialStore::answersInEveryThreadAgainAndAgain() {
    unlockKeyring();
    const QString key = u"threads@example.com@imap.example.com:993"_s;
    m_keys << key;
    for (int round = 1; round <= 5; ++round) {
        const QString secret = u"password of round %1"_s.arg(round);
        QCOMPARE(writeCredential(m_service, key, secret), QString());

        // A Qt thread, as the desk's fetch had.
        std::optional<QString> inQtThread;
        std::unique_ptr<QThread> fetch(
            QThread::create([&] { inQtThread = readCredential(m_service, key); }));
        fetch->start();
        QVERIFY(fetch->wait(QDeadlineTimer(120'000)));
        QCOMPARE(inQtThread, std::optional<QString>(secret));

        // A thread Qt never saw, with no event loop at all.
        std::optional<QString> inPlainThread;
        std::thread plain([&] { inPlainThread = readCredential(m_service, key); });
        plain.join();
        QCOMPARE(inPlainThread, std::optional<QString>(secret));

        // This thread, whose event loop does not run meanwhile.
        QCOMPARE(readCredential(m_service, key), std::optional<QString>(secret));
    }
}

void TestCredentialStore::laterAnswersInTheContextsThreadOrNotAtAll() {
    unlockKeyring();
    const QString key = u"later@example.com@imap.example.com:993"_s;
    m_keys << key;
    QCOMPARE(writeCredential(m_service, key, u"later"_s), QString());

    QObject context;
    QThread* answeredIn = nullptr;
    std::optional<QString> answer;
    readCredentialLater(m_service, key, &context, [&](CredentialRead read) {
        answeredIn = QThread::currentThread();
        answer = read.secret;
    });
    QVERIFY(!answer); // never before the caller is back in its event loop
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 120'000);
    QCOMPARE(answeredIn, QThread::currentThread());
    QCOMPARE(*answer, u"later"_s);

    QString written = u"none yet"_s;
    writeCredentialLater(m_service, key, u"changed"_s, &context,
                         [&](const QString& failure) { written = failure; });
    QTRY_COMPARE_WITH_TIMEOUT(written, QString(), 120'000);
    QCOMPARE(readCredential(m_service, key), std::optional<QString>(u"changed"_s));

    // A context that went before the answer came hears nothing, and nothing crashes.
    bool heard = false;
    auto gone = std::make_unique<QObject>();
    readCredentialLater(m_service, key, gone.get(), [&](const CredentialRead&) { heard = true; });
    gone.reset();
    // A later answer gives the first one the time to come.
    bool next = false;
    readCredentialLater(m_service, key, &context, [&](const CredentialRead&) { next = true; });
    QTRY_VERIFY_WITH_TIMEOUT(next, 120'000);
    QVERIFY(!heard);
}

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
