// The hand-out's certificate password as the desk finds it, answered later, never waited for: a
// typed one as typed; none typed and none kept says what to do; typed and remembered, the next
// hand-out of that certificate finds it, under the certificate's absolute path; a store without a
// keyring still lets the typed password sign and says why it was not kept. A Secret Service of
// the test's own.

#include "maker/handout/SigningPassword.h"
#include "support/SecretServiceSession.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

class TestSigningPassword : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // In this order: a Secret Service without a keyring, then an unlocked keyring.
    void typedWithoutAKeyringSignsAndSaysWhy();
    void rememberedIsFoundNextTime();

private:
    // The answer, once it came; none when it never did.
    std::optional<SigningPasswordAnswer> answer(const QString& pkcs12, const QString& typed,
                                                bool remember);

    SecretServiceSession m_session;
};

void TestSigningPassword::initTestCase() {
    const QString started = m_session.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_session.address());
    const QString keyring = m_session.keyring();
    QVERIFY2(keyring.isEmpty(), qPrintable(keyring));
}

std::optional<SigningPasswordAnswer>
TestSigningPassword::answer(const QString& pkcs12, const QString& typed, bool remember) {
    std::optional<SigningPasswordAnswer> answered;
    QObject context;
    signingPasswordLater(pkcs12, typed, remember, &context,
                         [&](SigningPasswordAnswer given) { answered = std::move(given); });
    // Later, never before the call returns.
    if (answered)
        return SigningPasswordAnswer{std::nullopt, u"answered before returning"_s};
    (void)QTest::qWaitFor([&] { return answered.has_value(); }, 60'000);
    return answered;
}

void TestSigningPassword::typedWithoutAKeyringSignsAndSaysWhy() {
    const auto typed = answer(u"/certs/maker.p12"_s, u"typed-Pw1"_s, false);
    QVERIFY(typed);
    QCOMPARE(typed->password, u"typed-Pw1"_s);
    QCOMPARE(typed->problem, QString());

    const auto unkept = answer(u"/certs/maker.p12"_s, u"typed-Pw1"_s, true);
    QVERIFY(unkept);
    QCOMPARE(unkept->password, u"typed-Pw1"_s);
    QVERIFY2(unkept->problem.startsWith(u"无法把密码存入系统的凭据管理器"_s),
             qPrintable(unkept->problem));

    const auto none = answer(u"/certs/maker.p12"_s, {}, false);
    QVERIFY(none);
    QVERIFY(!none->password);
    QCOMPARE(none->problem, u"请输入证书密码（凭据管理器里没有记住这个证书的密码）。"_s);
}

void TestSigningPassword::rememberedIsFoundNextTime() {
    const QString unlocked = m_session.unlock();
    QVERIFY2(unlocked.isEmpty(), qPrintable(unlocked));
    QTemporaryDir certificates;
    const QString certificate = certificates.filePath(u"maker.p12"_s);
    const auto kept = answer(certificate, u"kept-Pw2"_s, true);
    QVERIFY(kept);
    QCOMPARE(kept->problem, QString());

    // The same certificate named from its folder; another certificate has none.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(certificates.path()));
    const auto found = answer(u"maker.p12"_s, {}, false);
    QDir::setCurrent(before);
    QVERIFY(found);
    QCOMPARE(found->password, u"kept-Pw2"_s);
    const auto other = answer(certificates.filePath(u"other.p12"_s), {}, false);
    QVERIFY(other);
    QVERIFY(!other->password);
}

QTEST_GUILESS_MAIN(TestSigningPassword)
#include "tst_signingpassword.moc"
