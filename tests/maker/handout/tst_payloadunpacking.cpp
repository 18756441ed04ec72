#include "maker/handout/PayloadUnpacking.h"
#include "support/FileBytes.h"
#include "support/HandoutKit.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <minizip/zip.h>

using namespace Qt::StringLiterals;

namespace {

// An entry of a payload made in memory: `size` bytes of `bytes` repeated, so that a huge entry
// costs the test no file of that size.
struct Entry {
    QByteArray name;
    QByteArray bytes;
    qint64 size = -1; // -1: bytes once
    bool stored = false;
};

QByteArray zipOf(const QList<Entry>& entries, const QString& path) {
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    for (const Entry& entry : entries) {
        const zip_fileinfo info{};
        const qint64 size = entry.size < 0 ? entry.bytes.size() : entry.size;
        if (zipOpenNewFileInZip64(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0,
                                  nullptr, entry.stored ? 0 : Z_DEFLATED, Z_BEST_COMPRESSION,
                                  size >= 0xffffffffLL) != ZIP_OK)
            return {};
        for (qint64 written = 0; written < size; written += entry.bytes.size()) {
            const qint64 part = qMin<qint64>(entry.bytes.size(), size - written);
            if (zipWriteInFileInZip(zip, entry.bytes.constData(), unsigned(part)) != ZIP_OK)
                return {};
        }
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return fileBytes(path);
}

// A setup program as the hand-out makes it: a stub, the zip, padding and the trailer.
QByteArray setupProgramWith(const QByteArray& zip) {
    QByteArray image = minimalPe("stub");
    const setup_payload::Trailer trailer{quint64(image.size()), quint64(zip.size()), "1"};
    image += zip;
    image += QByteArray(qsizetype(setup_payload::paddingBefore(quint64(image.size()))), '\0');
    image += QByteArray::fromStdString(setup_payload::encodeTrailer(trailer));
    return image;
}

// Everything below a folder, files and folders, hidden ones too, relative to it.
QStringList entriesOf(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

QStringList installedList(const QString& path) {
    const QByteArray bytes = fileBytes(path);
    if (!bytes.startsWith("\xff\xfe"))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2)
        .split(u"\r\n"_s, Qt::SkipEmptyParts);
}

const QList<Entry> goodEntries{
    {"sample-request.exe", minimalPe("program")},
    {"config.xml", "<SAMPLE/>"},
    {"证书/ca.pem", "-----BEGIN CERTIFICATE-----"},
};

} // namespace

// The customers' unpacker (packaging/unpack/) as the setup program runs it: installPayload.
class TestPayloadUnpacking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void installsEveryFileWithTheList();
    void refusedPayloadLeavesNothing_data();
    void refusedPayloadLeavesNothing();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString setupProgram(const QString& name, const QList<Entry>& entries) {
        const QString setup = path(name + u"-setup.exe"_s);
        const QByteArray zip = zipOf(entries, path(name + u".zip"_s));
        return !zip.isEmpty() && writeBytes(setup, setupProgramWith(zip)) ? setup : QString();
    }

    QTemporaryDir m_dir;
};

// A good payload lands in the install folder with the uninstaller's list beside it, over an
// earlier file of the same name; what the customer keeps there stays; no staging is left.
void TestPayloadUnpacking::installsEveryFileWithTheList() {
    const QString setup = setupProgram(u"good"_s, goodEntries);
    QVERIFY(!setup.isEmpty());
    const QString target = path(u"安装 目录"_s);
    QVERIFY(QDir().mkpath(target));
    QVERIFY(writeBytes(QDir(target).filePath(u"config.xml"_s), "earlier"));
    QVERIFY(writeBytes(QDir(target).filePath(u"客户的文件.txt"_s), "mine"));

    const setup_payload::Unpacked installed =
        setup_payload::installPayload(setup.toStdU16String(), target.toStdU16String());
    QVERIFY2(installed.problem.empty(), installed.problem.c_str());
    QCOMPARE(installed.files,
             (std::vector<std::string>{"sample-request.exe", "config.xml", "证书/ca.pem"}));
    QCOMPARE(entriesOf(target),
             (QStringList{u"Uninstall.lst"_s, u"config.xml"_s, u"sample-request.exe"_s,
                          u"客户的文件.txt"_s, u"证书"_s, u"证书/ca.pem"_s}));
    for (const Entry& entry : goodEntries)
        QCOMPARE(fileBytes(QDir(target).filePath(QString::fromUtf8(entry.name))), entry.bytes);
    QCOMPARE(fileBytes(QDir(target).filePath(u"客户的文件.txt"_s)), QByteArray("mine"));
    QCOMPARE(
        installedList(QDir(target).filePath(u"Uninstall.lst"_s)),
        (QStringList{u"sample-request.exe"_s, u"config.xml"_s, u"证书\\ca.pem"_s, u"证书\\"_s}));
}

void TestPayloadUnpacking::refusedPayloadLeavesNothing_data() {
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("blocker"); // a folder already in the install folder, or empty
    QTest::addColumn<QString>("problem");

    const QByteArray zeros(1 << 20, '\0');
    const auto after = [](QList<Entry> last) {
        return goodEntries + last;
    };
    QTest::newRow("name of 1 100 bytes")
        << after({{QByteArray(1100, 'n'), "x"}}) << QString() << u"1100 bytes long"_s;
    QTest::newRow("name of 65 535 bytes")
        << QList<Entry>{{QByteArray(65535, 'n'), "x"}} << QString() << u"65535 bytes long"_s;
    QTest::newRow("name leading out after good ones")
        << after({{"证书/../../evil.txt", "evil"}}) << QString() << u"refused name"_s;
    QTest::newRow("control character in a name")
        << after({{"a\x01.txt", "x"}}) << QString() << u"refused name"_s;
    QTest::newRow("the same name twice")
        << after({{"CONFIG.xml", "again"}}) << QString() << u"refused name"_s;
    QTest::newRow("the uninstaller's list as an entry")
        << after({{"uninstall.lst", "C:\\Windows\\"}}) << QString() << u"refused name"_s;
    QTest::newRow("damaged data after good ones")
        << after({{"last.txt", "DAMAGED-CONTENT", -1, true}}) << QString() << u"CRC"_s;
    // Deflate packs a thousand zeros into about one byte.
    QTest::newRow("one entry of 256 MB zeros")
        << after({{"bomb.bin", zeros, 256 << 20}}) << QString() << u"too large"_s;
    QList<Entry> bombs;
    for (int i = 0; i < 20; ++i)
        bombs.append({"bomb" + QByteArray::number(i) + ".bin", zeros});
    QTest::newRow("twenty entries of 1 MB zeros") << after(bombs) << QString() << u"too large"_s;
    QTest::newRow("a folder where a file goes")
        << goodEntries << u"config.xml/kept"_s << u"cannot write"_s;
}

// A payload refused at any entry, or one that cannot be moved into place, leaves the install
// folder as it was: no file of the payload, no list, no staging folder.
void TestPayloadUnpacking::refusedPayloadLeavesNothing() {
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, blocker);
    QFETCH(QString, problem);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString setup = setupProgram(name, entries);
    QVERIFY(!setup.isEmpty());
    QByteArray image = fileBytes(setup);
    QVERIFY(image.size() < 300 * 1024); // small, whatever it unpacks to
    if (image.contains("DAMAGED-CONTENT")) {
        image.replace("DAMAGED-CONTENT", "DAMAGED-C0NTENT");
        QVERIFY(writeBytes(setup, image));
    }
    const QString target = path(name + u"/安装目录"_s);
    QVERIFY(QDir().mkpath(target));
    QVERIFY(writeBytes(QDir(target).filePath(u"客户的文件.txt"_s), "mine"));
    if (!blocker.isEmpty())
        QVERIFY(QDir(target).mkpath(blocker));
    const QStringList before = entriesOf(target);

    const setup_payload::Unpacked installed =
        setup_payload::installPayload(setup.toStdU16String(), target.toStdU16String());
    QCOMPARE(entriesOf(target), before);
    QVERIFY2(QString::fromStdString(installed.problem).contains(problem),
             installed.problem.c_str());
    QVERIFY(installed.files.empty());

    // Into a folder that was not there, nothing is left either, not even the folder.
    if (blocker.isEmpty()) {
        const QString fresh = path(name + u"/new"_s);
        QVERIFY(!setup_payload::installPayload(setup.toStdU16String(), fresh.toStdU16String())
                     .problem.empty());
        QVERIFY(!QFileInfo::exists(fresh));
    }
}

QTEST_GUILESS_MAIN(TestPayloadUnpacking)
#include "tst_payloadunpacking.moc"
