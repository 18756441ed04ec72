// The program's delivery goes through the delivery module it loads at the first send: the module
// must deliver, every failure must reach the window as an error with a text, and no module but
// the program's own file of its own build may ever run.
#include "MailSink.h"
#include "app/DeliveryModuleLoader.h"
#include "support/MailTestAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QString folderOf(const char* module) {
    return QFileInfo(QString::fromUtf8(module)).absolutePath();
}

} // namespace

class TestDeliveryModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deliversThroughTheModule();
    void failuresReachTheCaller_data();
    void failuresReachTheCaller();
    void loadsOnlyItsOwnFileName_data();
    void loadsOnlyItsOwnFileName();

private:
    // Sends one request through the module in moduleFolder to a fresh sink; the messages shown
    // go to shown, the mails received to received.
    bool send(const QString& moduleFolder, const MailSettings& base, QStringList& shown,
              QStringList& received);

    QTemporaryDir m_dir;
    MailTestAccount m_account;
};

bool TestDeliveryModule::send(const QString& moduleFolder, const MailSettings& base,
                              QStringList& shown, QStringList& received) {
    MailSink sink;
    if (!sink.start(m_dir.filePath(u"outbox-"_s +
                                   QString::fromLatin1(QTest::currentTestFunction()) +
                                   QString::fromLatin1(QTest::currentDataTag())),
                    {u"user:secret"_s, {}, {}}))
        throw std::logic_error(sink.errorText().toStdString());
    MailSettings settings = base;
    settings.port = sink.port();
    settings.timeoutSeconds = 10;
    const auto cleanup = qScopeGuard([&] { received = sink.receivedFiles(); });
    return sendMailThrough(moduleFolder, settings,
                           {u"样品申请-模块"_s, u"样品申请\r\n"_s, u"wang@xinghe.example"_s},
                           [&](const QString& text) { shown << text; });
}

void TestDeliveryModule::deliversThroughTheModule() {
    QStringList shown;
    QStringList received;
    QVERIFY(send(folderOf(DELIVERY_MODULE), m_account.settings(0), shown, received));
    QCOMPARE(shown, QStringList{u"邮件发送成功!"_s});
    QCOMPARE(received.size(), 1);
    const QJsonObject mail = MailSink::readMail(received.first());
    QCOMPARE(mail.value(u"subject").toString(), u"样品申请-模块"_s);
    QCOMPARE(mail.value(u"replyTo").toString(), u"wang@xinghe.example"_s);
}

void TestDeliveryModule::failuresReachTheCaller_data() {
    QTest::addColumn<QString>("moduleFolder");
    QTest::addColumn<bool>("senderDeciphers");
    QTest::addColumn<QString>("reported");

    const QString nowhere = m_dir.filePath(u"nowhere"_s);
    QTest::newRow("module missing")
        << nowhere << true << u"无法载入邮件发送模块 "_s + QDir::toNativeSeparators(nowhere);
    // Called, either would read the program's data with another layout, or abort.
    QTest::newRow("module of another build")
        << folderOf(OTHER_BUILD_MODULE) << true << u"build another"_s;
    QTest::newRow("module without a build identity")
        << folderOf(UNMARKED_MODULE) << true << u"没有构建标识"_s;
    // Same build folder, same version: only the module's interface differs.
    QTest::newRow("module of an older interface")
        << folderOf(OLDER_INTERFACE_MODULE) << true << u"该模块来自另一次构建"_s;
    // SendMail's own exception comes back across the module's C boundary with its text.
    QTest::newRow("sender address cannot be deciphered")
        << folderOf(DELIVERY_MODULE) << false << u"发件人地址无法解密"_s;
}

void TestDeliveryModule::failuresReachTheCaller() {
    QFETCH(QString, moduleFolder);
    QFETCH(bool, senderDeciphers);
    QFETCH(QString, reported);

    MailSettings settings = m_account.settings(0);
    if (!senderDeciphers)
        settings.senderAddress = u"not hexadecimal"_s;
    QStringList shown;
    QStringList received;
    try {
        send(moduleFolder, settings, shown, received);
        QFAIL("no error was raised");
    } catch (const std::runtime_error& error) {
        const QString text = QString::fromUtf8(error.what());
        QVERIFY2(text.contains(reported), qPrintable(text));
    }
    QCOMPARE(shown, QStringList());
    QVERIFY(received.isEmpty());
}

void TestDeliveryModule::loadsOnlyItsOwnFileName_data() {
    QTest::addColumn<QString>("wrongNamesHold");
    QTest::addColumn<bool>("rightFileThere");
    // Loaded, the module without an identity aborts, and the right module would deliver.
    QTest::newRow("beside the right file") << QString::fromUtf8(UNMARKED_MODULE) << true;
    QTest::newRow("alone") << QString::fromUtf8(DELIVERY_MODULE) << false;
}

// Files under names the module might once have had.
void TestDeliveryModule::loadsOnlyItsOwnFileName() {
    QFETCH(QString, wrongNamesHold);
    QFETCH(bool, rightFileThere);

    QTemporaryDir folder;
    const QFileInfo right(QString::fromUtf8(DELIVERY_MODULE));
    for (const QString& wrongName : {right.completeBaseName(), u"lib"_s + right.fileName()})
        QVERIFY(QFile::copy(wrongNamesHold, folder.filePath(wrongName)));
    if (rightFileThere)
        QVERIFY(QFile::copy(right.filePath(), folder.filePath(right.fileName())));

    QStringList shown;
    QStringList received;
    try {
        QVERIFY(send(folder.path(), m_account.settings(0), shown, received));
        QVERIFY(rightFileThere);
        QCOMPARE(received.size(), 1);
    } catch (const std::runtime_error& error) {
        QVERIFY2(!rightFileThere, error.what());
        QVERIFY(received.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestDeliveryModule)
#include "tst_deliverymodule.moc"
