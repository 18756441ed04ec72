/*
 * Runs the hand-out end to end against a temporary deployment and checks what a customer would
 * receive, byte for byte. A local mail server and a kit folder are made once and shared by the
 * tests; the deployment and its mail.ini are written again before each test, with the server's
 * port in it. A test then changes the deployment, runs the hand-out through one helper that also
 * collects check lines and progress, and unpacks the finished setup program or reads its zip to
 * compare the contents. Payload trailers and a hostile payload are tested on small hand-built
 * executables instead.
 */
#include "MailSink.h"
#include "maker/encipher/EncryptString.h"
#include "maker/handout/CodeSigning.h"
#include "maker/handout/DeploymentRevision.h"
#include "maker/handout/Handout.h"
#include "maker/handout/PayloadUnpacking.h"
#include "maker/handout/ZipWriting.h"
#include "support/HandoutKit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <minizip/unzip.h>

using namespace Qt::StringLiterals;

namespace {

// The mail server is started with this name and password in clear, while init() writes them to
// mail.ini encrypted with the key below, so both sides must keep using the same constants.
const QString userName = u"handout-user"_s;
const QString password = u"Pa55-handout"_s;
const QString key = u"Ke1-Handout"_s;

// Makes the parent folders first, so tests can name nested paths freely. An existing file is
// truncated, and a link is written through to its target. A short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file gives the same empty array as an empty file, so a test that needs
// the file to exist must check that separately.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below a folder with its bytes, by relative path.
QMap<QString, QByteArray> filesOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    // Hidden files are asked for explicitly because QDirIterator leaves them out otherwise, and a
    // stray hidden file should break a comparison. Links to folders are not followed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(QDir(folder).relativeFilePath(file), readFile(file));
    }
    return files;
}

// Reads a whole zip into memory, keyed by the entry names as stored. A file that cannot be opened
// as a zip gives an empty map, which then fails the caller's comparison.
QMap<QString, QByteArray> zipContents(const QString& path) {
    QMap<QString, QByteArray> entries;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return entries;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[512];
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        // The buffer takes its size from the entry's own header, so a single read call can fetch
        // the whole entry.
        QByteArray bytes(qsizetype(info.uncompressed_size), '\0');
        unzOpenCurrentFile(zip);
        unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
        unzCloseCurrentFile(zip);
        entries.insert(QString::fromUtf8(name), bytes);
    }
    unzClose(zip);
    return entries;
}

// Runs a program to its end, waiting up to 60 seconds. Error output is merged into the normal
// output, so a caller searching for a message finds it on either channel. A crash gives -1, which
// cannot be mistaken for the success code 0.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

// Qt Test calls initTestCase() once, then init() before each test and before each row of a
// data-driven one; a slot ending in _data supplies the rows of the slot it is named after.
class TestHandout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void payloadTrailer_data();
    void payloadTrailer();
    void handsOutExactlyTheDeployment();
    void newerHandoutCarriesTheNewLists();
    void refusals_data();
    void refusals();
    void caFileThatMustStayHome_data();
    void caFileThatMustStayHome();
    void signsWithTheMakersCertificate();
    void timeStampedWhenAServerIsNamed();
    void unpackingRefusesNamesLeadingOut();
    void kitProblemSaysWhatToDo();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Without a signing identity the hand-out is unsigned. toleratedSteps names check steps whose
    // failure should not stop it.
    HandoutResult handOut(std::optional<SigningIdentity> signing = std::nullopt,
                          const QStringList& toleratedSteps = {});

    // Declared before the mail server, so it is destroyed after it: the server's outbox lies
    // inside this folder.
    QTemporaryDir m_dir;
    MailSink m_sink;
    QString m_kitFolder;
    QString m_deployment;
    QString m_output;
    // Collects over all hand-outs of one test; init() empties it, handOut() does not.
    QList<CheckLine> m_lines;
    // Starts below zero so that a first report of 0 percent passes the check that progress never
    // falls.
    int m_lastPercent = -1;
};

void TestHandout::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Has to run before init(), which writes the server's port into mail.ini.
    QVERIFY2(m_sink.start(path(u"outbox"_s), {userName + u':' + password, {}, {}}),
             qPrintable(m_sink.errorText()));
    // Leaves server.pem and server.key in the temporary folder. The certificate becomes each
    // deployment's caFile, and the key is used to build a caFile that must be refused.
    QVERIFY(MailSink::makeCertificate(path(u"server"_s)));

    // The kit as the maker's setup program installs it.
    m_kitFolder = path(u"kit"_s);
    QVERIFY(writeHandoutKit(m_kitFolder));
}

// A fresh deployment folder (Chinese and a space in its name, its caFile in a folder of its
// own, a file of the maker's that must stay home) and output folder for each test.
void TestHandout::init() {
    // The folder is named after the test function, not the row, so the rows of one data-driven
    // test work in the same deployment. What an earlier row added and init() does not rewrite is
    // still there.
    const QString name = QString::fromLatin1(QTest::currentTestFunction());
    m_deployment = path(name + u"/发布 文件夹"_s);
    m_output = path(name + u"/output"_s);
    const QDir deployment(m_deployment);
    QVERIFY(writeFile(deployment.filePath(u"config.xml"_s),
                      readFile(QStringLiteral(TEST_SOURCE_DIR "/../resources/config.xml"))));
    QVERIFY(writeFile(deployment.filePath(u"证书/ca.pem"_s), readFile(path(u"server.pem"_s))));
    // Nothing in mail.ini mentions this file. If it were shipped, the exact comparison in
    // handsOutExactlyTheDeployment() would find one file too many.
    QVERIFY(writeFile(deployment.filePath(u"制作者笔记.txt"_s), "not for customers"));
    // The key line has to carry the very key the three values above it were encrypted with.
    const QStringList mailIni{
        u"[MailSettings]"_s,
        u"host=127.0.0.1"_s,
        u"port=%1"_s.arg(m_sink.port()),
        u"userName="_s + EncryptString(userName, key, 0x21),
        u"password="_s + EncryptString(password, key, 0x9A),
        u"senderAddress="_s + EncryptString(u"maker@example.net"_s, key, 0x5C),
        u"recipientAddress=samples@example.com"_s,
        u"key="_s + key,
        u"tls=none"_s,
        u"caFile=证书/ca.pem"_s,
        u"timeoutSeconds=20"_s,
    };
    // The closing newline matters: refusals() replaces whole lines including their line end, so
    // the last line needs one as well.
    QVERIFY(writeFile(deployment.filePath(u"mail.ini"_s), mailIni.join(u'\n').toUtf8() + '\n'));
    m_lines.clear();
    m_lastPercent = -1;
}

// Runs the real hand-out on the folders init() prepared. The member hides the free function of the
// same name, hence the :: in the call at the end.
HandoutResult TestHandout::handOut(std::optional<SigningIdentity> signing,
                                   const QStringList& toleratedSteps) {
    HandoutOptions options;
    options.toleratedSteps = toleratedSteps;
    options.check.folder = m_deployment;
    options.kit = handoutKitIn(m_kitFolder);
    options.outputFolder = m_output;
    options.signing = std::move(signing);
    // Reset here as well as in init(), because a second hand-out in the same test starts counting
    // from the beginning.
    m_lastPercent = -1;
    HandoutReport report;
    report.checkLine = [this](const CheckLine& line) {
        m_lines.append(line);
    };
    report.progress = [this](int percent, const QString&) {
        // QVERIFY returns from the lambda only. A falling percentage marks the test as failed, but
        // the hand-out itself runs on.
        QVERIFY(percent >= m_lastPercent);
        m_lastPercent = percent;
    };
    return ::handOut(options, report);
}

namespace {

// Why signatures cannot be made or checked here; empty where they can.
QString signingUnavailable() {
#ifdef Q_OS_WIN
    return u"checked with osslsigncode on Linux by scripts/windows' handout step"_s;
#else
    // Callers pass a non-empty text to QSKIP, so a desk without the signing tool skips these tests
    // instead of failing them.
    return canSign() ? QString() : u"osslsigncode is not installed (scripts/setup installs it)"_s;
#endif
}

// A self-signed code-signing certificate as PEM (for the verifier) and PKCS#12 (for the signer).
bool makeSigningCertificate(const QString& certificate, const QString& pkcs12,
                            const QString& secret) {
    // openssl does not create folders, and the private key has to lie somewhere between the two
    // commands, so both use the certificate's folder. The key is written without a passphrase
    // (-nodes) so that the export can read it unattended; the && skips the export if no
    // certificate was made.
    const QString folder = QFileInfo(certificate).absolutePath();
    const QString key = folder + u"/key.pem"_s;
    QDir().mkpath(folder);
    const bool made =
        run(u"openssl"_s,
            {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
             u"-subj"_s, u"/CN=Handout test signing"_s, u"-addext"_s,
             u"keyUsage=critical,digitalSignature"_s, u"-addext"_s,
             u"extendedKeyUsage=codeSigning"_s, u"-keyout"_s, key, u"-out"_s, certificate}) == 0 &&
        run(u"openssl"_s, {u"pkcs12"_s, u"-export"_s, u"-in"_s, certificate, u"-inkey"_s, key,
                           u"-out"_s, pkcs12, u"-passout"_s, u"pass:"_s + secret}) == 0;
    // Removed whether or not the export worked. After success the key remains only inside the
    // PKCS#12 file, under the given password.
    QFile::remove(key);
    return made;
}

} // namespace

// signerPadding is the number of zero bytes between the trailer and the certificate table. Empty
// damage replaces nothing and leaves the trailer as encoded.
void TestHandout::payloadTrailer_data() {
    QTest::addColumn<int>("signerPadding");
    QTest::addColumn<bool>("withSignature");
    QTest::addColumn<QByteArray>("damage"); // replaces the trailer's first bytes
    QTest::addColumn<bool>("found");
    QTest::newRow("as written") << 0 << false << QByteArray() << true;
    QTest::newRow("signed, certificate table right after") << 0 << true << QByteArray() << true;
    QTest::newRow("signed after zero padding") << 5 << true << QByteArray() << true;
    // The seven bytes overwrite the start of the trailer, so the file keeps its length and layout
    // but must be read as having no payload.
    QTest::newRow("no trailer") << 0 << false << QByteArray("NotOurs") << false;
}

// The trailer is found where the setup program's unpacker looks: before the certificate table
// the PE header points to, past a signer's padding.
void TestHandout::payloadTrailer() {
    QFETCH(int, signerPadding);
    QFETCH(bool, withSignature);
    QFETCH(QByteArray, damage);
    QFETCH(bool, found);
    QByteArray image = minimalPe("stub");
    const QByteArray zip = "PK-zip-bytes";
    // Has to be built before the zip is appended, because the image's size at this moment is the
    // zip's offset.
    setup_payload::Trailer trailer{quint64(image.size()), quint64(zip.size()), "1.0.0.71-r4"};
    image += zip;
    // The padding is chosen so that the image ends on a multiple of 8 once the trailer is added,
    // which is checked a few lines below.
    image += QByteArray(qsizetype(setup_payload::paddingBefore(quint64(image.size()))), '\0');
    const std::string encoded = setup_payload::encodeTrailer(trailer);
    QByteArray trailerBytes(encoded.data(), qsizetype(encoded.size()));
    trailerBytes.replace(0, damage.size(), damage);
    image += trailerBytes;
    QCOMPARE(image.size() % 8, 0);
    // Five zeros, for example, move the end of the data off the 8-byte boundary, and the reader
    // has to step back over them to reach the trailer.
    image += QByteArray(signerPadding, '\0');
    const qsizetype dataEnd = image.size();
    if (withSignature) {
        // The optional header starts at 0x58 in this image; in a 64-bit PE file its data
        // directories begin 112 bytes in, at 8 bytes each. Entry 4, the certificate table, is
        // therefore at 88 + 112 + 32 = 232.
        const int entry = 0x58 + 112 + 4 * 8;
        // Unlike the other directories, this one holds a file offset instead of a memory address.
        // The first four bytes of dataEnd are its low half on a little-endian machine, which is
        // what the field takes.
        image.replace(entry, 4,
                      QByteArray::fromRawData(reinterpret_cast<const char*>(&dataEnd), 4));
        // The second field of the entry is the table's size, matching the 16 filler bytes appended
        // next.
        image[entry + 4] = 16;
        image += QByteArray(16, 'S');
    }
    const QString file =
        path(u"trailer-%1.exe"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(writeFile(file, image));
    const std::optional<setup_payload::Trailer> read =
        setup_payload::readTrailer(file.toStdU16String());
    // Compared first, since the optional may be dereferenced only when a trailer was found.
    QCOMPARE(read.has_value(), found);
    if (found) {
        QCOMPARE(read->version, trailer.version);
        QCOMPARE(read->zipOffset, trailer.zipOffset);
        QCOMPARE(read->zipSize, trailer.zipSize);
    }
}

// The setup program carries the kit's program, the uninstaller and exactly the deployment's
// config.xml, mail.ini and caFile; installed (unpacked as its unpacker does), they are the
// deployment's byte for byte. The zip holds the same files in a folder of its own name.
void TestHandout::handsOutExactlyTheDeployment() {
    const HandoutResult result = handOut();
    QVERIFY2(result.done, qPrintable(result.problem));
    // A deployment that was never handed out counts as revision 0, so its first hand-out is
    // revision 1, and that number appears in the version and both file names.
    QCOMPARE(result.revision, 1);
    QCOMPARE(result.version, u"1.0.0.71-r1"_s);
    QCOMPARE(QFileInfo(result.setupProgram).fileName(), u"sample-request-1.0.0.71-r1-setup.exe"_s);
    QCOMPARE(QFileInfo(result.portableZip).fileName(), u"sample-request-1.0.0.71-r1-win64.zip"_s);
    QCOMPARE(deploymentRevision(m_deployment).revision, 1);
    QCOMPARE(m_lastPercent, 100);
    // Warnings are reported but do not stop a hand-out: this one is done although the check gave
    // at least one.
    QVERIFY(std::any_of(m_lines.begin(), m_lines.end(), [](const CheckLine& line) {
        return line.mark == CheckLine::Mark::Warning;
    }));
    // An unsigned hand-out must say so in its notes; the text means "not signed".
    QVERIFY(result.notes.join(u'\n').contains(u"没有签名"_s));
    // Hidden entries are counted too, so a work file left beside the setup program and the zip
    // would fail here.
    QCOMPARE(
        QDir(m_output).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);

    const QString installed = path(u"installed"_s);
    const setup_payload::Unpacked unpacked = setup_payload::unpackPayload(
        result.setupProgram.toStdU16String(), installed.toStdU16String());
    QVERIFY2(unpacked.problem.empty(), unpacked.problem.c_str());
    // The expectation is built from the sources, the kit's customer folder plus three deployment
    // files, and maps are compared whole, so a missing, extra or altered file fails.
    QMap<QString, QByteArray> expected = filesOf(QDir(m_kitFolder).filePath(u"customer"_s));
    for (const QString& name : {u"config.xml"_s, u"mail.ini"_s, u"证书/ca.pem"_s})
        expected.insert(name, readFile(QDir(m_deployment).filePath(name)));
    // Kept as a separate copy because the uninstaller belongs to the installed files but must not
    // be in the portable zip.
    QMap<QString, QByteArray> withUninstaller = expected;
    withUninstaller.insert(u"Uninstall.exe"_s,
                           readFile(QDir(m_kitFolder).filePath(u"customer-setup/Uninstall.exe"_s)));
    QCOMPARE(filesOf(installed), withUninstaller);
    QCOMPARE(setup_payload::readTrailer(result.setupProgram.toStdU16String())->version,
             std::string("1.0.0.71-r1"));

    QMap<QString, QByteArray> zipped;
    const QMap<QString, QByteArray> zip = zipContents(result.portableZip);
    for (auto it = zip.begin(); it != zip.end(); ++it) {
        QVERIFY2(it.key().startsWith(u"sample-request-1.0.0.71-r1-win64/"_s), qPrintable(it.key()));
        zipped.insert(it.key().section(u'/', 1), it.value());
    }
    QCOMPARE(zipped, expected);

    // The uninstaller's list: every file, then the folders deepest first.
    std::vector<std::string> files(unpacked.files.begin(), unpacked.files.end());
    QVERIFY(setup_payload::writeInstalledList(path(u"installed.lst"_s).toStdU16String(), files));
    // The list is UTF-16 behind a two-byte mark, so the text starts at byte 2 and has (size - 2) /
    // 2 units. The temporary array lives until the end of this statement, long enough for
    // fromUtf16 to copy from it.
    const QString list = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(readFile(path(u"installed.lst"_s)).constData() + 2),
        (readFile(path(u"installed.lst"_s)).size() - 2) / 2);
    const QStringList lines = list.split(u"\r\n"_s, Qt::SkipEmptyParts);
    // The two extra lines are the folders platforms and 证书. They end in a backslash and stand
    // last, since a folder can be removed only once its files are gone.
    QCOMPARE(lines.size(), qsizetype(files.size()) + 2);
    QVERIFY(lines.contains(u"证书\\ca.pem"_s));
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{u"platforms\\"_s, u"证书\\"_s}));
}

// Each hand-out raises the revision, and its setup program carries the lists as they are now.
void TestHandout::newerHandoutCarriesTheNewLists() {
    QVERIFY(handOut().done);
    const QString configPath = QDir(m_deployment).filePath(u"config.xml"_s);
    const QByteArray newer =
        readFile(configPath).replace("<CBB_MODEL items=\"", "<CBB_MODEL items=\"NEW-R2|");
    // Guards the test itself: if config.xml had no such element, the replacement would change
    // nothing and the comparison at the end would prove nothing.
    QVERIFY(newer.contains("NEW-R2"));
    QVERIFY(writeFile(configPath, newer));
    const HandoutResult second = handOut();
    QVERIFY2(second.done, qPrintable(second.problem));
    QCOMPARE(second.revision, 2);
    QCOMPARE(deploymentRevision(m_deployment).revision, 2);
    const QString installed = path(u"installed-newer"_s);
    QVERIFY(setup_payload::unpackPayload(second.setupProgram.toStdU16String(),
                                         installed.toStdU16String())
                .problem.empty());
    // The first hand-out carried the older lists, so equality with the edited bytes shows that the
    // second one read the deployment again.
    QCOMPARE(readFile(QDir(installed).filePath(u"config.xml"_s)), newer);
    QCOMPARE(setup_payload::readTrailer(second.setupProgram.toStdU16String())->version,
             std::string("1.0.0.71-r2"));
}

void TestHandout::refusals_data() {
    QTest::addColumn<QString>("mailIniChange"); // sed-like: a line replaced by another
    QTest::addColumn<QString>("output");        // relative to the deployment, or empty
    QTest::addColumn<bool>("checkFails");
    QTest::addColumn<QString>("problem");
    QTest::newRow("check fails: no host") << u"host=127.0.0.1=>"_s << QString() << true << u"✗"_s;
    QTest::newRow("caFile outside the folder")
        << u"caFile=证书/ca.pem=>caFile=../ca.pem"_s << QString() << false << u"caFile"_s;
    QTest::newRow("output into the deployment")
        << QString() << u"."_s << false << u"输出文件夹不能是发布文件夹"_s;
    QTest::newRow("output inside the deployment")
        << QString() << u"setup"_s << false << u"输出文件夹不能是发布文件夹"_s;
}

// A deployment that fails its check, a caFile outside the folder, or an output folder inside
// the deployment: nothing is written and the revision stays.
void TestHandout::refusals() {
    QFETCH(QString, mailIniChange);
    QFETCH(QString, output);
    QFETCH(bool, checkFails);
    QFETCH(QString, problem);
    const QString iniPath = QDir(m_deployment).filePath(u"mail.ini"_s);
    if (!mailIniChange.isEmpty()) {
        QString ini = QString::fromUtf8(readFile(iniPath));
        ini.replace(mailIniChange.section(u"=>"_s, 0, 0) + u'\n',
                    mailIniChange.section(u"=>"_s, 1) + u'\n');
        QVERIFY(writeFile(iniPath, ini.toUtf8()));
        // Puts a real certificate at ../ca.pem, so that the caFile row is refused for where the
        // file lies and not because it is missing. QFile::copy does not overwrite, so a copy left
        // by an earlier row simply stays.
        QFile::copy(path(u"server.pem"_s), QDir(m_deployment).filePath(u"../ca.pem"_s));
    }
    if (!output.isEmpty())
        m_output = QDir(m_deployment).filePath(output);
    // Taken after the row's own edits, so the later comparison shows only what the hand-out itself
    // changed.
    const QMap<QString, QByteArray> before = filesOf(m_deployment);
    const HandoutResult result = handOut();
    QVERIFY(!result.done);
    // A failed check is recognised by 未通过 (not passed); the other refusals must contain their
    // row's text.
    QVERIFY2(result.problem.contains(checkFails ? u"未通过"_s : problem),
             qPrintable(result.problem));
    // The refusals about caFile and the output folder come from the hand-out and not from the
    // check, so no line may be marked as failed there.
    QCOMPARE(
        std::any_of(m_lines.begin(), m_lines.end(),
                    [](const CheckLine& line) { return line.mark == CheckLine::Mark::Failed; }),
        checkFails);
    QCOMPARE(filesOf(m_deployment), before);
    QVERIFY(QDir(m_output).entryList({u"sample-request-*"_s, u".handout-*"_s}).isEmpty());
}

void TestHandout::caFileThatMustStayHome_data() {
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("problem"); // empty: handed out
    QTest::newRow("certificate with its private key") << u"key"_s << u"含有私钥"_s;
    QTest::newRow("link to a certificate and key outside")
        << u"link to outside"_s << u"不在发布文件夹里"_s;
    QTest::newRow("folder link leading outside")
        << u"folder link to outside"_s << u"不在发布文件夹里"_s;
    // Keep this row last. It is the one that succeeds, and the rows before it expect the shared
    // deployment to be at revision 0.
    QTest::newRow("link to the certificate inside") << u"link inside"_s << QString();
}

// The caFile goes to every customer: a private key, or whatever a link leads to outside the
// folder, never goes with it, even when the check's caFile line is let through. A link inside
// the folder ships as the file it leads to.
void TestHandout::caFileThatMustStayHome() {
    QFETCH(QString, made);
    QFETCH(QString, problem);
#ifdef Q_OS_WIN
    if (made != u"key"_s)
        QSKIP("links are a Linux folder's here");
#endif
    const QDir deployment(m_deployment);
    const QByteArray certificate = readFile(path(u"server.pem"_s));
    const QByteArray key = readFile(path(u"server.key"_s));
    QVERIFY(key.contains("PRIVATE KEY-----"));
    // Lies beside the deployment under the row's name. The file in it holds the certificate and
    // the key, so following a link to it would mean shipping a private key.
    const QString outside = path(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(writeFile(outside + u"/ca.pem"_s, certificate + key));
    const QString caFile = deployment.filePath(u"证书/ca.pem"_s);
    // Has to go first: a link cannot be made over an existing name, and rmdir below works only on
    // an empty folder.
    QVERIFY(QFile::remove(caFile));
    if (made == u"key"_s) {
        QVERIFY(writeFile(caFile, certificate + key));
    } else if (made == u"link to outside"_s) {
        QVERIFY(QFile::link(outside + u"/ca.pem"_s, caFile));
    } else if (made == u"folder link to outside"_s) {
        QVERIFY(deployment.rmdir(u"证书"_s));
        QVERIFY(QFile::link(outside, deployment.filePath(u"证书"_s)));
    } else {
        QVERIFY(writeFile(deployment.filePath(u"ca-real.pem"_s), certificate));
        QVERIFY(QFile::link(deployment.filePath(u"ca-real.pem"_s), caFile));
    }

    // Tolerating the check's caFile step takes that barrier away, so a refusal has to come from
    // the hand-out's own look at the file.
    const HandoutResult result = handOut(std::nullopt, {u"caFile"_s});
    if (problem.isEmpty()) {
        QVERIFY2(result.done, qPrintable(result.problem));
        const QString installed = path(u"installed-"_s + made.replace(u' ', u'-'));
        QVERIFY(setup_payload::unpackPayload(result.setupProgram.toStdU16String(),
                                             installed.toStdU16String())
                    .problem.empty());
        // The customer must get a plain file with the certificate's bytes; a link would point to a
        // path that exists only at the maker's.
        const QFileInfo shipped(QDir(installed).filePath(u"证书/ca.pem"_s));
        QVERIFY(shipped.isFile() && !shipped.isSymLink());
        QCOMPARE(readFile(shipped.filePath()), certificate);
        return;
    }
    QVERIFY(!result.done);
    QVERIFY2(result.problem.contains(u"caFile"_s) && result.problem.contains(problem),
             qPrintable(result.problem));
    QVERIFY(QDir(m_output).entryList({u"sample-request-*"_s, u".handout-*"_s}).isEmpty());
    // A refused hand-out uses up no revision number.
    QCOMPARE(deploymentRevision(m_deployment).revision, 0);
}

// With the maker's certificate: the setup program, the uninstaller inside it and our own
// executables carry signatures osslsigncode verifies; Qt's DLLs are not ours to sign; the
// payload is still found behind the signature; the password is in no file written.
void TestHandout::signsWithTheMakersCertificate() {
    const QString certificate = path(u"signing/certificate.pem"_s);
    const QString pkcs12 = path(u"signing/证书 文件.p12"_s);
    const QString secret = u"pkcs12-Secret-77"_s;
    if (const QString why = signingUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(makeSigningCertificate(certificate, pkcs12, secret));

    // The wrong password is tried first, on the same deployment, to show that a signing failure
    // leaves the revision at 0 before the good hand-out follows.
    SigningIdentity wrong{pkcs12, u"not-the-password"_s, {}};
    const HandoutResult refused = handOut(wrong);
    QVERIFY(!refused.done);
    QVERIFY2(refused.problem.contains(u"无法签名"_s), qPrintable(refused.problem));
    QCOMPARE(deploymentRevision(m_deployment).revision, 0);

    const HandoutResult result = handOut(SigningIdentity{pkcs12, secret, {}});
    QVERIFY2(result.done, qPrintable(result.problem));
    QVERIFY(!result.notes.join(u'\n').contains(u"没有签名"_s));
    const QString installed = path(u"installed-signed"_s);
    QVERIFY(setup_payload::unpackPayload(result.setupProgram.toStdU16String(),
                                         installed.toStdU16String())
                .problem.empty());
    // The certificate is self-signed, so it serves as its own authority for the check. Both the
    // exit code and the message are required before a signature counts as good.
    const auto verifies = [&](const QString& file) {
        QByteArray output;
        const int status = run(u"osslsigncode"_s,
                               {u"verify"_s, u"-CAfile"_s, certificate, u"-in"_s, file}, &output);
        return status == 0 && output.contains("Signature verification: ok");
    };
    for (const QString& file : {result.setupProgram, QDir(installed).filePath(u"Uninstall.exe"_s),
                                QDir(installed).filePath(u"sample-request.exe"_s),
                                QDir(installed).filePath(u"sample-request-mail.dll"_s)})
        QVERIFY2(verifies(file), qPrintable(file));
    // Also shows that the check above can fail, so its successes mean something.
    QVERIFY(!verifies(QDir(installed).filePath(u"Qt6Core.dll"_s)));
    QDirIterator it(m_output, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY(!readFile(it.next()).contains(secret.toUtf8()));
}

// With a time-stamp server named, the setup program's signature carries its time stamp (a
// server of the test's own on loopback, tests/support/timestamp_server.py).
void TestHandout::timeStampedWhenAServerIsNamed() {
    const QString certificate = path(u"stamped/certificate.pem"_s);
    const QString pkcs12 = path(u"stamped/certificate.p12"_s);
    if (const QString why = signingUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(makeSigningCertificate(certificate, pkcs12, u"stamp-Secret-3"_s));
    QProcess server;
    server.start(u"python3"_s, {QStringLiteral(TIMESTAMP_SERVER), path(u"authority"_s)});
    QByteArray ready;
    // The ready line may arrive in pieces, so output is gathered until a newline. The loop also
    // ends if nothing comes for 20 seconds, and the check after it then fails.
    while (!ready.contains('\n') && server.waitForReadyRead(20000))
        ready += server.readAllStandardOutput();
    QVERIFY2(ready.startsWith("ready "), ready.constData());
    // The line is "ready " followed by the port: "ready 40123" without its first six characters
    // gives 40123.
    const QString url = u"http://127.0.0.1:%1"_s.arg(QString::fromLatin1(ready.mid(6).trimmed()));

    const HandoutResult result =
        handOut(SigningIdentity{pkcs12, u"stamp-Secret-3"_s, url, QStringLiteral("Norvane")});
    // Done before the result is checked, so the server is wound down even when the hand-out
    // failed. It gets ten seconds to end after its input closes.
    server.closeWriteChannel();
    server.waitForFinished(10000);
    QVERIFY2(result.done, qPrintable(result.problem));
    QByteArray output;
    // Two authorities are needed: the signing certificate vouches for the signature, and the
    // server's tsa.pem for the time stamp.
    QCOMPARE(run(u"osslsigncode"_s,
                 {u"verify"_s, u"-CAfile"_s, certificate, u"-TSA-CAfile"_s,
                  path(u"authority/tsa.pem"_s), u"-in"_s, result.setupProgram},
                 &output),
             0);
    QVERIFY2(output.contains("Timestamp Server Signature verification: ok"), output.constData());
}

// A payload whose names lead out of the install folder writes nothing there.
// A kit with a part missing is reinstalled; a desk with no kit at all beside it (built from
// source on Linux) is told where setup programs are made, since reinstalling brings nothing.
void TestHandout::kitProblemSaysWhatToDo() {
    // A complete kit has no problem, which is reported as an empty text.
    QCOMPARE(handoutKitProblem(handoutKitIn(m_kitFolder)), QString());

    // A kit of its own, because the file removed next would be missing from the shared kit in the
    // other tests.
    const QString partial = path(u"kit-partial"_s);
    QVERIFY(writeHandoutKit(partial));
    QVERIFY(QFile::remove(QDir(partial).filePath(u"customer-setup/Uninstall.exe"_s)));
    const QString reinstall = handoutKitProblem(handoutKitIn(partial));
    // The message has to name the missing part and advise reinstalling (重新安装).
    QVERIFY2(reinstall.contains(u"Uninstall.exe"_s) && reinstall.contains(u"重新安装"_s),
             qPrintable(reinstall));

    // This folder is never created. On Windows the advice is still to reinstall; elsewhere the
    // text must avoid that and point to Windows and the script instead.
    const QString none = handoutKitProblem(handoutKitIn(path(u"no-kit"_s)));
#ifdef Q_OS_WIN
    QVERIFY2(none.contains(u"重新安装"_s), qPrintable(none));
#else
    QVERIFY2(!none.contains(u"重新安装"_s) && none.contains(u"Windows"_s) &&
                 none.contains(u"scripts/windows --ship"_s),
             qPrintable(none));
#endif
}

void TestHandout::unpackingRefusesNamesLeadingOut() {
    QVERIFY(writeFile(path(u"evil.txt"_s), "evil"));
    const QString payload = path(u"evil.zip"_s);
    // Seen from target/inner, sub/../../evil.txt goes into sub, back out, and up once more, which
    // would land at target/evil.txt. writeZip returns a problem text, so empty means the zip was
    // made.
    QVERIFY(writeZip(payload, {{path(u"evil.txt"_s), u"sub/../../evil.txt"_s}}).isEmpty());
    QByteArray image = minimalPe("stub");
    const QByteArray zip = readFile(payload);
    const setup_payload::Trailer trailer{quint64(image.size()), quint64(zip.size()), "1"};
    // Same order as in payloadTrailer(): zip, padding, trailer. The trailer itself is valid, so
    // the refusal has to come from the entry's name.
    image += zip;
    image += QByteArray(qsizetype(setup_payload::paddingBefore(quint64(image.size()))), '\0');
    image += QByteArray::fromStdString(setup_payload::encodeTrailer(trailer));
    QVERIFY(writeFile(path(u"evil-setup.exe"_s), image));
    // One level deeper than needed, so that a file escaping the install folder would still fall
    // inside the temporary folder, where the checks below can see it.
    const QString target = path(u"target/inner"_s);
    const setup_payload::Unpacked unpacked = setup_payload::unpackPayload(
        path(u"evil-setup.exe"_s).toStdU16String(), target.toStdU16String());
    QVERIFY(!unpacked.problem.empty());
    QVERIFY(!QFile::exists(path(u"target/evil.txt"_s)));
    // Covers the install folder as well: no file may be left in it either.
    QVERIFY(filesOf(path(u"target"_s)).isEmpty());
}

// Runs without a graphical application object, so the tests need no display.
QTEST_GUILESS_MAIN(TestHandout)
#include "tst_handout.moc"
