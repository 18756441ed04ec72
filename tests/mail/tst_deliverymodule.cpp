// The program's SendMail goes through the delivery module it loads at the first send: the module
// must deliver, and every failure must reach the window as an error with a text.
#include "MailSink.h"
#include "app/DeliveryModuleLoader.h"
#include "support/MailTestSettings.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

class TestDeliveryModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deliversThroughTheModule();
    void failuresReachTheCaller_data();
    void failuresReachTheCaller();

private:
    QTemporaryDir m_dir;
    MailTestAccount m_account;
};

void TestDeliveryModule::deliversThroughTheModule() {
    MailSink sink;
    QVERIFY2(sink.start(m_dir.filePath(u"outbox"_s), {u"user:secret"_s, {}, {}}),
             qPrintable(sink.errorText()));
    MailSettings settings = m_account.settings(sink.port());
    settings.timeoutSeconds = 10;

    QStringList shown;
    QVERIFY(sendMailThrough(QStringLiteral(DELIVERY_MODULE), settings, u"样品申请-模块"_s,
                            u"样品申请\r\n"_s, [&](const QString& text) { shown << text; }));
    QCOMPARE(shown, QStringList{u"邮件发送成功!"_s});
    const QStringList files = sink.receivedFiles();
    QCOMPARE(files.size(), 1);
    QCOMPARE(MailSink::readMail(files.first()).value(u"subject").toString(), u"样品申请-模块"_s);
}

void TestDeliveryModule::failuresReachTheCaller_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("senderDeciphers");
    QTest::addColumn<QString>("reported");

    QTest::newRow("module missing")
        << m_dir.filePath(u"nowhere/sample-request-mail"_s) << true << u"邮件发送模块"_s;
    // SendMail's own exception comes back across the module's C boundary with its text.
    QTest::newRow("sender address cannot be deciphered")
        << QStringLiteral(DELIVERY_MODULE) << false << u"发件人地址无法解密"_s;
}

void TestDeliveryModule::failuresReachTheCaller() {
    QFETCH(QString, module);
    QFETCH(bool, senderDeciphers);
    QFETCH(QString, reported);

    MailSink sink;
    QVERIFY2(sink.start(m_dir.filePath(u"outbox-"_s + QString::fromLatin1(QTest::currentDataTag())),
                        {u"user:secret"_s, {}, {}}),
             qPrintable(sink.errorText()));
    MailSettings settings = m_account.settings(sink.port());
    settings.timeoutSeconds = 10;
    if (!senderDeciphers)
        settings.senderAddress = u"not hexadecimal"_s;

    QStringList shown;
    try {
        sendMailThrough(module, settings, u"样品申请"_s, u"样品申请\r\n"_s,
                        [&](const QString& text) { shown << text; });
        QFAIL("no error was raised");
    } catch (const std::runtime_error& error) {
        const QString text = QString::fromUtf8(error.what());
        QVERIFY2(text.contains(reported), qPrintable(text));
    }
    QCOMPARE(shown, QStringList());
    QVERIFY(sink.receivedFiles().isEmpty());
}

QTEST_GUILESS_MAIN(TestDeliveryModule)
#include "tst_deliverymodule.moc"
