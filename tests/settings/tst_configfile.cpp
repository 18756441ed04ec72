// The bytes of config.xml on disk: what is no settings file is refused before it is read, and
// a save that fails leaves the old file as it was.
#include "SettingsFixture.h"
#include "settings/ConfigFile.h"
#include "settings/SettingsDocument.h"

#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A 64 KiB tmpfs mounted on a folder for as long as the object lives, where mounting is allowed.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const QString& path) : m_path(path) {
        QProcess mount;
        mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, path});
        m_mounted = mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit &&
                    mount.exitCode() == 0;
    }
    ~SmallTmpfs() {
        if (m_mounted)
            QProcess::execute(u"umount"_s, {m_path});
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return m_mounted; }

    // Takes every free byte, so that the next write fails.
    void fill() const {
        QFile filler(m_path + u"/filler"_s);
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) > 0) {
        }
    }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace

class TestConfigFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesWhatIsNoConfigFile_data();
    void refusesWhatIsNoConfigFile();
    void failedSaveLeavesOldFile();
    void fullDiskLeavesOldFile_data();
    void fullDiskLeavesOldFile();
};

void TestConfigFile::refusesWhatIsNoConfigFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder") << u"folder"_s << u"配置文件不是普通文件"_s;
    QTest::newRow("FIFO without a writer") << u"fifo"_s << u"配置文件不是普通文件"_s;
    QTest::newRow("endless device") << u"/dev/zero"_s << u"配置文件不是普通文件"_s;
    QTest::newRow("one byte over the limit") << u"large"_s << u"配置文件过大"_s;
}

void TestConfigFile::refusesWhatIsNoConfigFile() {
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QString path = dir.filePath(u"config.xml"_s);
    if (kind == u"folder"_s) {
        QVERIFY(QDir(dir.path()).mkdir(u"config.xml"_s));
    } else if (kind == u"fifo"_s) {
#ifdef Q_OS_UNIX
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
        QSKIP("no FIFOs here");
#endif
    } else if (kind == u"large"_s) {
        // Sparse: no disk space is used.
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(maxConfigFileSize + 1));
    } else {
        path = kind;
        if (!QFile::exists(path))
            QSKIP("no such device here");
    }

    checkLoad(path, {expected, QDir::toNativeSeparators(path)});
}

void TestConfigFile::failedSaveLeavesOldFile() {
    QTemporaryDir dir;
    const QString path = copyOf(dir, u"good.xml"_s);
    QVERIFY(!path.isEmpty());
    const QByteArray before = fileBytes(path);
    SettingsDocument settings;
    settings.load(path);

    const ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.refusesWrites())
        QSKIP("cannot make a folder refuse writes here");

    const QString error =
        errorOf([&] { settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s)); });
    QVERIFY2(error.contains(u"无法保存配置文件"_s), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"config.xml"_s});
}

void TestConfigFile::fullDiskLeavesOldFile_data() {
    QTest::addColumn<bool>("onTmpfs");

    // Every write past 64 bytes fails, as on a full disk: works everywhere without privileges.
    QTest::newRow("file size limit") << false;
    // A real full disk, where the test may mount one.
    QTest::newRow("full tmpfs") << true;
}

void TestConfigFile::fullDiskLeavesOldFile() {
    QFETCH(bool, onTmpfs);

    QTemporaryDir dir;
    std::optional<SmallTmpfs> tmpfs;
    if (onTmpfs) {
        tmpfs.emplace(dir.path());
        if (!tmpfs->mounted())
            QSKIP("cannot mount a tmpfs here");
    }
    // Smaller than Qt's write buffer: the lost write is the one that empties the buffer.
    const QString path = copyOf(dir.path(), u"good.xml"_s);
    QVERIFY(!path.isEmpty());
    const QByteArray before = fileBytes(path);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

    SettingsDocument settings;
    settings.load(path);
    const auto recordSend = [&] {
        return errorOf([&] { settings.recordSend(at(2025, 1, 2, 3, 4, 5), QLocale(u"zh_CN"_s)); });
    };
    QString error;
    if (onTmpfs) {
        tmpfs->fill();
        error = recordSend();
    } else {
#ifdef Q_OS_UNIX
        const FileSizeLimit limit(64);
        QVERIFY(limit.active());
        error = recordSend();
#else
        QSKIP("no file size limit here");
#endif
    }

    QVERIFY2(error.contains(u"无法保存配置文件"_s), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             filesBefore + (onTmpfs ? QStringList{u"filler"_s} : QStringList()));
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
