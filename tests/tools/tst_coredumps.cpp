// The maker's programs leave no core dump holding a password: the desk and every tool are not
// dumpable once they run (Linux). A library preloaded into each reads prctl(PR_GET_DUMPABLE) there
// as it ends; a program that never asks shows the reading itself is sound.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCoreDumps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void toolsAreNotDumpable_data();
    void toolsAreNotDumpable();
    void deskIsNotDumpable();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QProcessEnvironment probed() const;
    QByteArray reported() const;

    QTemporaryDir m_dir;
};

void TestCoreDumps::initTestCase() {
    QVERIFY(m_dir.isValid());
    QFile ini(path(u"mailbox.ini"_s));
    // A port nobody listens on: the tool gets the password, tries, and ends.
    QVERIFY(ini.open(QIODevice::WriteOnly) &&
            ini.write("[Mailbox]\nhost=127.0.0.1\nport=1\ntls=none\nuserName=maker\n") > 0);
}

QProcessEnvironment TestCoreDumps::probed() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LD_PRELOAD"_s, QStringLiteral(DUMPABLE_REPORT));
    environment.insert(u"SAMPLE_DUMPABLE_REPORT"_s, path(u"report"_s));
    environment.insert(u"SAMPLE_MAILBOX_PASSWORD"_s, u"Pw-not-in-a-core"_s);
    // Per-user files and the session bus of the test's own: the user's are never touched.
    for (const char* variable :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(variable), path(QString::fromLatin1(variable)));
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + path(u"no-bus"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
}

QByteArray TestCoreDumps::reported() const {
    QFile report(path(u"report"_s));
    return report.open(QIODevice::ReadOnly) ? report.readAll() : QByteArray("no report");
}

void TestCoreDumps::toolsAreNotDumpable_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("dumpable");
    QTest::newRow("sample-request-collect reading the mailbox")
        << QStringLiteral(COLLECT_PROGRAM)
        << QStringList{u"--mailbox"_s, path(u"mailbox.ini"_s),
                       u"--archive"_s, path(u"requests.sqlite"_s),
                       u"--csv"_s,     path(u"requests.csv"_s)}
        << QByteArray("0");
    QTest::newRow("sample-request-encipher")
        << QStringLiteral(ENCIPHER_PROGRAM) << QStringList{u"--key"_s, u"k3y"_s, u"secret"_s}
        << QByteArray("0");
    QTest::newRow("sample-request-check")
        << QStringLiteral(CHECK_PROGRAM) << QStringList{u"--help"_s} << QByteArray("0");
    QTest::newRow("sample-request-handout")
        << QStringLiteral(HANDOUT_PROGRAM) << QStringList{u"--help"_s} << QByteArray("0");
    QTest::newRow("a program that does not ask")
        << u"/bin/true"_s << QStringList{} << QByteArray("1");
}

void TestCoreDumps::toolsAreNotDumpable() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, dumpable);
    QFile::remove(path(u"report"_s));
    QProcess tool;
    tool.setProcessEnvironment(probed());
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    QVERIFY(tool.waitForFinished(120'000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reported(), dumpable);
}

void TestCoreDumps::deskIsNotDumpable() {
    QFile::remove(path(u"report"_s));
    QProcess desk;
    desk.setProcessEnvironment(probed());
    desk.start(QStringLiteral(DESK_PROGRAM), {});
    // Running once its archive is there; then asked to end, as a session's end does.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile::exists(path(u"XDG_DATA_HOME/sample-request-collect/requests.sqlite"_s)), 120'000);
    desk.terminate();
    QVERIFY(desk.waitForFinished(120'000));
    QCOMPARE(reported(), QByteArray("0"));
}

QTEST_GUILESS_MAIN(TestCoreDumps)
#include "tst_coredumps.moc"
