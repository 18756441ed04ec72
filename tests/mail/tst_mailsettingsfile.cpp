/*
 * Checks how loadMailSettings turns the mail.ini of a directory into settings, or into one text
 * that describes the problems. Most tests pass their content through writeIni, which replaces
 * mail.ini in a temporary directory shared by the whole class and returns that directory for
 * loading. An empty problem text means success, and only then are the settings compared. For a
 * failure the text has to give the path of the file and the name of each field at fault.
 */
#include "mail/MailSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMailSettingsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsCompleteFile();
    void optionalFieldsDefault();
    void readsTls_data();
    void readsTls();
    void reportsProblems_data();
    void reportsProblems();
    void reportsMissingFile();

private:
    QString writeIni(const QByteArray& content);
    QTemporaryDir m_dir;
};

// Opening for writing truncates the file, so nothing from an earlier test or row remains. The
// QFile closes on return, before the caller loads the directory. A failed or short write returns
// an empty path instead of the directory.
QString TestMailSettingsFile::writeIni(const QByteArray& content) {
    QFile file(m_dir.filePath(u"mail.ini"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return m_dir.path();
}

// Holds just the fields that have no default. It ends with a line break, so a test can append
// further lines and they still belong to [MailSettings]. The three enciphered values share the
// beginning that reportsProblems looks for in the problem text.
const QByteArray requiredFields = "[MailSettings]\n"
                                  "host=smtp.example.com\n"
                                  "port=25\n"
                                  "userName=5AA36BB445D1\n"
                                  "password=5AA36BB445D2\n"
                                  "senderAddress=5AA36BB445D3\n"
                                  "recipientAddress=samples@example.com\n"
                                  "key=abcdefghij\n";

void TestMailSettingsFile::readsCompleteFile() {
    // A caFile that does not exist counts as a problem, so the file has to be there before
    // loading; empty content is enough. The folder is made first because QFile does not create
    // directories.
    QFile ca(m_dir.filePath(u"certs/extra.pem"_s));
    QVERIFY(QDir(m_dir.path()).mkpath(u"certs"_s) && ca.open(QIODevice::WriteOnly));
    ca.close();
    // The layout makers are shown: comments after the values, spaces before them.
    const QString dir = writeIni("[MailSettings]\n"
                                 "host=smtp.example.com\n"
                                 "port=587\n"
                                 "userName=5AA36BB445D1          ; enciphered, hexadecimal\n"
                                 "password=5AA36BB445D2          ; enciphered, hexadecimal\n"
                                 "senderAddress=5AA36BB445D3     ; enciphered, hexadecimal\n"
                                 "recipientAddress=samples@example.com\n"
                                 "key=\"ab;cd,ef\"\n"
                                 "tls=starttls              ; auto | starttls | implicit | none\n"
                                 "caFile=certs/extra.pem\n"
                                 "timeoutSeconds=12\n");
    const MailSettingsLoad load = loadMailSettings(dir);
    QCOMPARE(load.problem, QString());
    const MailSettings& s = load.settings;
    QCOMPARE(s.host, u"smtp.example.com"_s);
    QCOMPARE(s.port, 587);
    QCOMPARE(s.userName, u"5AA36BB445D1"_s);
    QCOMPARE(s.password, u"5AA36BB445D2"_s);
    QCOMPARE(s.senderAddress, u"5AA36BB445D3"_s);
    QCOMPARE(s.recipientAddress, u"samples@example.com"_s);
    QCOMPARE(s.key, u"ab;cd,ef"_s);
    QCOMPARE(s.tls, MailSettings::Tls::StartTls);
    // The relative caFile is resolved against the directory of mail.ini, not against the working
    // directory of the process.
    QCOMPARE(s.caFile, QDir::cleanPath(m_dir.filePath(u"certs/extra.pem"_s)));
    QCOMPARE(s.timeoutSeconds, 12);
}

// Without the optional lines the result is STARTTLS, no CA file and 30 seconds. The port stays at
// the 25 given in the file.
void TestMailSettingsFile::optionalFieldsDefault() {
    const MailSettingsLoad load = loadMailSettings(writeIni(requiredFields));
    QCOMPARE(load.problem, QString());
    QCOMPARE(load.settings.tls, MailSettings::Tls::StartTls);
    QCOMPARE(load.settings.caFile, QString());
    QCOMPARE(load.settings.timeoutSeconds, 30);
    QCOMPARE(load.settings.port, 25);
}

void TestMailSettingsFile::readsTls_data() {
    // The enum travels as int in this table, and readsTls casts the loaded value to int for the
    // comparison.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("tls");
    // Leaving tls out, or empty, must not let the account travel in clear.
    QTest::newRow("empty") << QByteArray("tls=\n") << int(MailSettings::Tls::StartTls);
    QTest::newRow("starttls") << QByteArray("tls=starttls\n") << int(MailSettings::Tls::StartTls);
    QTest::newRow("auto") << QByteArray("tls=auto\n") << int(MailSettings::Tls::Auto);
    // The spelling with a capital, like NONE in the next row, shows that case does not matter.
    QTest::newRow("implicit") << QByteArray("tls=Implicit\n") << int(MailSettings::Tls::Implicit);
    QTest::newRow("none") << QByteArray("tls=NONE ; own network\n") << int(MailSettings::Tls::None);
}

void TestMailSettingsFile::readsTls() {
    QFETCH(QByteArray, line);
    QFETCH(int, tls);
    const MailSettingsLoad load = loadMailSettings(writeIni(requiredFields + line));
    QCOMPARE(load.problem, QString());
    QCOMPARE(int(load.settings.tls), tls);
}

void TestMailSettingsFile::reportsProblems_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("named"); // each must appear in the one text

    QByteArray noHostNoKey = requiredFields;
    // Both lines are taken out together, so a loader that stopped at the first absent field would
    // fail to name the second.
    noHostNoKey.replace("host=smtp.example.com\n", "").replace("key=abcdefghij\n", "");
    QTest::newRow("missing fields, all named") << noHostNoKey << QStringList{u"host"_s, u"key"_s};

    QByteArray badPort = requiredFields;
    badPort.replace("port=25", "port=twenty-five");
    QTest::newRow("port not a number") << badPort << QStringList{u"port"_s};

    QByteArray noPort = requiredFields;
    noPort.replace("port=25\n", "");
    QTest::newRow("port missing") << noPort << QStringList{u"port"_s};

    QByteArray emptyPassword = requiredFields;
    // The field name stays and only its value goes: a required field that is present but empty is
    // reported as well.
    emptyPassword.replace("password=5AA36BB445D2", "password=");
    QTest::newRow("empty enciphered field") << emptyPassword << QStringList{u"password"_s};

    // Three separate faults in otherwise complete settings must all appear in one text. Zero
    // seconds is refused, not taken as "no limit", and the CA file is looked for while loading.
    QTest::newRow("unknown tls, bad timeout, absent caFile")
        << requiredFields + "tls=sometimes\ntimeoutSeconds=0\ncaFile=nowhere.pem\n"
        << QStringList{u"tls"_s, u"timeoutSeconds"_s, u"caFile"_s};

    // The replacement works on a copy, because requiredFields is constant and shared. Under
    // another section name none of the seven required fields is found, so all seven have to be
    // named.
    QTest::newRow("wrong section")
        << QByteArray(requiredFields).replace("[MailSettings]", "[Mail]")
        << QStringList{u"host"_s,     u"port"_s,          u"userName"_s,
                       u"password"_s, u"senderAddress"_s, u"recipientAddress"_s,
                       u"key"_s};
}

void TestMailSettingsFile::reportsProblems() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, named);
    const MailSettingsLoad load = loadMailSettings(writeIni(content));
    // The path is compared with the platform's own separators, since the text shows it that way.
    QVERIFY(load.problem.contains(QDir::toNativeSeparators(m_dir.filePath(u"mail.ini"_s))));
    for (const QString& name : named)
        QVERIFY2(load.problem.contains(name), qPrintable(name));
    // The secret fields are named, never quoted.
    QVERIFY(!load.problem.contains(u"5AA36BB445D"_s));
}

void TestMailSettingsFile::reportsMissingFile() {
    // A fresh directory is needed, because m_dir may still hold the mail.ini of an earlier test.
    QTemporaryDir empty;
    const MailSettingsLoad load = loadMailSettings(empty.path());
    QVERIFY(load.problem.contains(QDir::toNativeSeparators(empty.filePath(u"mail.ini"_s))));
    QVERIFY(load.problem.contains(u"找不到"_s));
}

QTEST_GUILESS_MAIN(TestMailSettingsFile)
#include "tst_mailsettingsfile.moc"
