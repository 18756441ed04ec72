// The Windows Credential Manager as the mailbox password's store: what is written under a service
// and key reads back whole, a second write replaces the first, and a key never written has none.
// Only under Wine, whose store is the Wine prefix's: a real Windows's is its user's.

#include "maker/mailbox/CredentialStore.h"
#include "support/UnderWine.h"

#include <QRandomGenerator>
#include <QTest>

// After windows.h, whose types it uses.
#include <wincred.h>

using namespace Qt::StringLiterals;

class TestCredentialStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void writtenReadsBack_data();
    void writtenReadsBack();
    void neverWritten();

private:
    QString m_service =
        u"sample-request-test-%1"_s.arg(QRandomGenerator::global()->generate64(), 0, 16);
    QStringList m_keys;
};

void TestCredentialStore::initTestCase() {
    if (!runsUnderWine())
        QSKIP("only under Wine: the Credential Manager of a real Windows is its user's");
}

void TestCredentialStore::cleanupTestCase() {
    for (const QString& key : std::as_const(m_keys))
        CredDeleteW((m_service + u'/' + key).toStdWString().c_str(), CRED_TYPE_GENERIC, 0);
}

void TestCredentialStore::writtenReadsBack_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    QTest::newRow("plain") << u"samples@example.com@imap.example.com:993"_s << u"app-password"_s;
    QTest::newRow("Chinese, emoji and spaces")
        << u"样品@例子.中国@imap.例子.中国:993"_s << u" 授权码 🙂 "_s;
    // The store keeps at most 2 560 bytes a secret.
    QTest::newRow("the longest secret")
        << u"long@example.com@imap.example.com:993"_s << QString(2560, u'x');
}

void TestCredentialStore::writtenReadsBack() {
    QFETCH(QString, key);
    QFETCH(QString, secret);
    m_keys << key;
    QCOMPARE(writeCredential(m_service, key, u"an earlier one"_s), QString());
    QCOMPARE(writeCredential(m_service, key, secret), QString());
    QCOMPARE(readCredential(m_service, key), std::optional<QString>(secret));
}

void TestCredentialStore::neverWritten() {
    QCOMPARE(readCredential(m_service, u"nobody@example.com@imap.example.com:993"_s),
             std::optional<QString>());
}

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
