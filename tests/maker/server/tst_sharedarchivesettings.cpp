// Where the shared archive is: archive.ini kept and read back, and the postgresql://… form of
// the command line, which never carries a password.

#include "maker/server/SharedArchiveSettings.h"
#include "maker/server/SharedArchiveUrl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSharedArchiveSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void urls_data();
    void urls();
    void urlRoundTrip();
    void iniRoundTrip();
    void iniProblems_data();
    void iniProblems();

private:
    QTemporaryDir m_dir;
};

void TestSharedArchiveSettings::initTestCase() {
    QVERIFY(m_dir.isValid());
    QFile ca(m_dir.filePath(u"ca.pem"_s));
    QVERIFY(ca.open(QIODevice::WriteOnly));
}

void TestSharedArchiveSettings::urls_data() {
    QTest::addColumn<QString>("url");
    // "" for a usable form; else words its problem holds.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<int>("timeout");

    const QString ca = m_dir.filePath(u"ca.pem"_s);
    QTest::newRow("encoded name, own port")
        << u"postgresql://%E7%8E%8B%E5%B7%A5@db.example.com:6543/samples"_s << QString()
        << u"王工@db.example.com:6543/samples"_s << QString() << 10;
    QTest::newRow("postgres scheme, usual port")
        << u"postgres://李娜@127.0.0.1/样品"_s << QString() << u"李娜@127.0.0.1:5432/样品"_s
        << QString() << 10;
    QTest::newRow("relative root, time-out, verify-full")
        << u"postgresql://li@localhost/samples?sslrootcert=ca.pem&connect_timeout=20&sslmode=verify-full"_s
        << QString() << u"li@localhost:5432/samples"_s << ca << 20;
    QTest::newRow("IPv6") << u"postgresql://li@[::1]:5433/samples"_s << QString()
                          << u"li@::1:5433/samples"_s << QString() << 10;
    QTest::newRow("password") << u"postgresql://王工:s3cret-Pw@db.example.com/samples"_s
                              << u"不能写密码"_s << QString() << QString() << 0;
    QTest::newRow("empty password") << u"postgresql://王工:@db.example.com/samples"_s
                                    << u"不能写密码"_s << QString() << QString() << 0;
    QTest::newRow("password parameter")
        << u"postgresql://王工@db.example.com/samples?password=s3cret-Pw"_s << u"password="_s
        << QString() << QString() << 0;
    QTest::newRow("weaker TLS") << u"postgresql://li@db.example.com/samples?sslmode=require"_s
                                << u"verify-full"_s << QString() << QString() << 0;
    QTest::newRow("unknown parameter")
        << u"postgresql://li@db.example.com/samples?host=evil.example.com"_s << u"不认识参数 host"_s
        << QString() << QString() << 0;
    QTest::newRow("no user") << u"postgresql://db.example.com/samples"_s << u"缺少用户名"_s
                             << QString() << QString() << 0;
    QTest::newRow("no database") << u"postgresql://li@db.example.com"_s << u"缺少数据库"_s
                                 << QString() << QString() << 0;
    QTest::newRow("missing root")
        << u"postgresql://li@db.example.com/samples?sslrootcert=none.pem"_s << u"none.pem"_s
        << QString() << QString() << 0;
    QTest::newRow("time-out out of range")
        << u"postgresql://li@db.example.com/samples?connect_timeout=0"_s << u"connect_timeout"_s
        << QString() << QString() << 0;
    QTest::newRow("a file's name")
        << u"/home/li/requests.sqlite"_s << u"postgresql://"_s << QString() << QString() << 0;
}

void TestSharedArchiveSettings::urls() {
    QFETCH(QString, url);
    QFETCH(QString, problem);
    const SharedArchiveUrl parsed = parseSharedArchiveUrl(url, m_dir.path());
    if (!problem.isEmpty()) {
        QVERIFY2(parsed.problem.contains(problem), qPrintable(parsed.problem));
        QVERIFY(!parsed.problem.contains(u"s3cret"_s));
        return;
    }
    QVERIFY(isSharedArchiveUrl(url));
    QCOMPARE(parsed.problem, QString());
    QTEST(parsed.settings.account(), "account");
    QTEST(parsed.settings.caFile, "caFile");
    QTEST(parsed.settings.timeoutSeconds, "timeout");
}

void TestSharedArchiveSettings::urlRoundTrip() {
    const QString odd = m_dir.filePath(u"根 证书&%41.pem"_s);
    QFile file(odd);
    QVERIFY(file.open(QIODevice::WriteOnly));
    SharedArchiveSettings settings;
    settings.host = u"db.example.com"_s;
    settings.port = 6543;
    settings.database = u"样品 档案"_s;
    settings.userName = u"王工@销售"_s;
    settings.caFile = odd;
    settings.timeoutSeconds = 25;
    const SharedArchiveUrl parsed = parseSharedArchiveUrl(sharedArchiveUrl(settings), u"/"_s);
    QCOMPARE(parsed.problem, QString());
    QCOMPARE(parsed.settings.account(), settings.account());
    QCOMPARE(parsed.settings.caFile, odd);
    QCOMPARE(parsed.settings.timeoutSeconds, 25);
}

void TestSharedArchiveSettings::iniRoundTrip() {
    const QString ini = m_dir.filePath(u"kept/archive.ini"_s);
    QCOMPARE(loadArchiveChoice(ini).place, ArchivePlace::Local);
    QCOMPARE(loadArchiveChoice(ini).problem, QString());

    SharedArchiveSettings settings;
    settings.host = u"db.example.com"_s;
    settings.port = 6543;
    settings.database = u"samples"_s;
    settings.userName = u"王工"_s;
    settings.caFile = m_dir.filePath(u"ca.pem"_s);
    settings.timeoutSeconds = 15;
    QCOMPARE(saveArchiveChoice(ini, ArchivePlace::Shared, settings), QString());
    ArchiveChoice read = loadArchiveChoice(ini);
    QCOMPARE(read.problem, QString());
    QCOMPARE(read.place, ArchivePlace::Shared);
    QCOMPARE(read.shared.account(), settings.account());
    QCOMPARE(read.shared.caFile, settings.caFile);
    QCOMPARE(read.shared.timeoutSeconds, 15);
#ifndef _WIN32
    QCOMPARE(QFile::permissions(ini) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
#endif
    {
        // Closed before the next save: Windows replaces no file that is open.
        QFile written(ini);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(!written.readAll().toLower().contains("password"));
    }

    // Back to the local archive: the server's settings stay for the next time.
    QCOMPARE(saveArchiveChoice(ini, ArchivePlace::Local, settings), QString());
    read = loadArchiveChoice(ini);
    QCOMPARE(read.place, ArchivePlace::Local);
    QCOMPARE(read.shared.account(), settings.account());
}

void TestSharedArchiveSettings::iniProblems_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("shared without a server") << QByteArray("[Archive]\nplace=shared\nuserName=li\n")
                                             << QStringList{u"缺少服务器"_s, u"缺少数据库"_s};
    QTest::newRow("unknown place")
        << QByteArray("[Archive]\nplace=cloud\n") << QStringList{u"档案位置应为 local 或 shared"_s};
    QTest::newRow("port and root")
        << QByteArray("[Archive]\nplace=shared\nhost=h\ndatabase=d\nuserName=u\nport=70000\n"
                      "caFile=missing.pem\n")
        << QStringList{u"端口应为 1 到 65535"_s, u"missing.pem"_s};
    QTest::newRow("local needs nothing") << QByteArray("[Archive]\nplace=local\n") << QStringList();
}

void TestSharedArchiveSettings::iniProblems() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, problems);
    const QString ini = m_dir.filePath(u"%1.ini"_s.arg(QString::fromUtf8(QTest::currentDataTag())));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const ArchiveChoice read = loadArchiveChoice(ini, sharedArchiveFieldName);
    if (problems.isEmpty())
        QCOMPARE(read.problem, QString());
    for (const QString& problem : problems)
        QVERIFY2(read.problem.contains(problem), qPrintable(read.problem));
}

QTEST_GUILESS_MAIN(TestSharedArchiveSettings)
#include "tst_sharedarchivesettings.moc"
