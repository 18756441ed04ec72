/*
 * Turns a deployment folder and the kit into a setup program and a portable zip. Handout::run
 * drives the steps in a fixed order: inputs, revision and CA file are read and the deployment is
 * checked before anything is built; then the files are staged in a temporary folder, signed,
 * zipped and joined to the generic setup program. Both products are moved to the output folder
 * only when complete, and the raised revision is stored last. The steps share m_result: the first
 * failure puts its text there and ends the run.
 */
#include "maker/handout/Handout.h"

#include "mail/MailSettingsFile.h"
#include "maker/check/ShippedCaFile.h"
#include "maker/handout/DeploymentRevision.h"
#include "maker/handout/SetupPayload.h"
#include "maker/handout/ZipWriting.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QString uninstallerName = u"Uninstall.exe"_s;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The deployment's files that go to the customers: config.xml, mail.ini, and the caFile mail.ini
// names, as readShippedCaFile read it: what was judged is what ships.
struct DeploymentFiles {
    QStringList names;  // relative to the folder
    QString caFileName; // relative to the folder, or empty
    QByteArray caFileBytes;
    QString problem;
};

DeploymentFiles deploymentFiles(const QString& folder) {
    DeploymentFiles files{{u"config.xml"_s, u"mail.ini"_s}, {}, {}, {}};
    // Without a caFile only the two fixed names ship, and the empty caFileName later tells stage
    // to write no certificate file.
    const QString caFile = loadMailSettings(folder).settings.caFile;
    if (caFile.isEmpty())
        return files;
    const ShippedCaFile read = readShippedCaFile(folder, caFile);
    if (!read.problem.isEmpty()) {
        files.problem =
            u"mail.ini 的 caFile：%1。%2"_s.arg(read.problem, withKeyNames(read.advice, nullptr));
        return files;
    }
    // Kept relative to the deployment folder, so that stage can put the file at the same place
    // below the staging folder, where the copied mail.ini expects it.
    files.caFileName = QDir(folder).relativeFilePath(caFile);
    files.caFileBytes = read.bytes;
    return files;
}

// Replaces `to` if it exists, as QFile::copy refuses to overwrite. A folder that could not be made
// is not reported here; the copy into it then fails and gives the message.
QString copyFile(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return u"无法复制 %1 到 %2"_s.arg(shown(from), shown(to));
    // The kit's files may be read-only; the staged copies are signed in place.
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    return {};
}

// Rebuilds the tree of `from` below `to` file by file and stops at the first failure. Folders come
// into being only through the files in them, so an empty folder is not carried over.
QString copyFolder(const QString& from, const QString& to) {
    const QDir root(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString problem = copyFile(file, QDir(to).filePath(root.relativeFilePath(file)));
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

// Our own executables and DLLs; Qt's, ICU's and MinGW's are not ours to sign.
QStringList ownExecutables(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {u"sample-request*.exe"_s, u"sample-request*.dll"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // QDirIterator promises no order; sorting makes signing and its progress lines run the same
    // way each time.
    files.sort();
    return files;
}

// The generic setup program, the payload zip, zero padding and the trailer, into `path`.
QString writeSetupProgram(const QString& path, const QString& setupProgram,
                          const QString& payloadZip, const QString& version) {
    QFile stub(setupProgram);
    QFile payload(payloadZip);
    if (!stub.open(QIODevice::ReadOnly))
        return u"无法读取 %1：%2"_s.arg(shown(setupProgram), stub.errorString());
    if (!payload.open(QIODevice::ReadOnly))
        return u"无法读取 %1：%2"_s.arg(shown(payloadZip), payload.errorString());
    const QByteArray stubBytes = stub.readAll();
    // A generic setup program that was signed would lose its signature's meaning under the
    // payload: the kit carries it unsigned.
    const auto end = setup_payload::signedDataEnd(
        std::string_view(stubBytes.constData(), static_cast<std::size_t>(stubBytes.size())),
        static_cast<std::uint64_t>(stubBytes.size()));
    // The signed data must end exactly at the file's end. An earlier end means a signature
    // follows, and no end at all means the headers were not recognised; both are refused.
    if (!end || *end != static_cast<std::uint64_t>(stubBytes.size()))
        return u"%1 不是未签名的 64 位安装程序"_s.arg(shown(setupProgram));
    // Nothing appears under `path` until commit, so a failure part way leaves no truncated setup
    // program there.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return u"无法写入 %1：%2"_s.arg(shown(path), out.errorString());
    out.write(stubBytes);
    setup_payload::Trailer trailer;
    // The zip starts right after the stub. With a stub of 1000 bytes and a zip of 5000, zipOffset
    // is 1000, zipSize is 5000 and the padding is worked out for position 6000. The unpacker finds
    // the zip by these two numbers alone.
    trailer.zipOffset = static_cast<std::uint64_t>(stubBytes.size());
    trailer.zipSize = static_cast<std::uint64_t>(payload.size());
    trailer.version = version.toStdString();
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 read = 0;
    // The payload is copied in pieces of 64 KiB, so its size does not decide how much memory is
    // needed. The loop ends on 0 at the end of the file and on -1 after a read error, which is
    // looked at below.
    while ((read = payload.read(buffer.data(), buffer.size())) > 0)
        out.write(buffer.constData(), read);
    const std::size_t padding = setup_payload::paddingBefore(trailer.zipOffset + trailer.zipSize);
    out.write(QByteArray(static_cast<qsizetype>(padding), '\0'));
    const std::string encoded = setup_payload::encodeTrailer(trailer);
    out.write(encoded.data(), static_cast<qint64>(encoded.size()));
    // The single writes above are not checked: QSaveFile remembers a write error and commit then
    // fails. `read` has to be tested first, as a payload that could not be read to its end is no
    // error of `out` and would otherwise be committed short.
    if (read < 0 || !out.flush() || !out.commit() || out.error() != QFileDevice::NoError)
        return u"无法写入 %1：%2，磁盘可能已满"_s.arg(shown(path), out.errorString());
    return {};
}

class Handout {
public:
    Handout(const HandoutOptions& options, const HandoutReport& report)
        : m_options(options), m_report(report) {}

    HandoutResult run();

private:
    // Always false, so that a step can store its problem and stop in one statement.
    bool fail(const QString& problem) {
        m_result.problem = problem;
        return false;
    }
    void progress(int percent, const QString& what) const {
        if (m_report.progress)
            m_report.progress(percent, what);
    }
    bool checkInputs();
    bool checkDeploymentFolder();
    bool stage(const QString& staging, const DeploymentFiles& files);
    bool sign(const QStringList& files, int fromPercent, int toPercent);

    // Both are references to the caller's objects, which must outlive this one; handOut sees to
    // that by creating and running it in a single expression.
    const HandoutOptions& m_options;
    const HandoutReport& m_report;
    HandoutResult m_result;
};

bool Handout::checkInputs() {
    if (const QString problem = handoutKitProblem(m_options.kit); !problem.isEmpty())
        return fail(problem);
    const QString deployment = m_options.check.folder;
    if (!QFileInfo(deployment).isDir())
        return fail(u"找不到发布文件夹 %1"_s.arg(shown(deployment)));
    if (!QDir().mkpath(m_options.outputFolder))
        return fail(u"无法建立文件夹 %1"_s.arg(shown(m_options.outputFolder)));
    // What is written must never land on what it is made from.
    if (liesInside(m_options.outputFolder, deployment) ||
        liesInside(m_options.outputFolder, m_options.kit.programFolder) ||
        liesInside(m_options.kit.programFolder, m_options.outputFolder))
        return fail(
            u"输出文件夹不能是发布文件夹或工具包里的文件夹，请另选一个，例如桌面上的新文件夹"_s);
    // Signing is first needed after staging, so a build that cannot sign or a missing certificate
    // file is reported here, before any such work. The password is not tried at this point.
    if (m_options.signing) {
        if (!canSign())
            return fail(u"这台电脑上的工具包无法签名（没有 osslsigncode）"_s);
        if (!QFileInfo(m_options.signing->pkcs12).isFile())
            return fail(u"找不到证书文件 %1"_s.arg(shown(m_options.signing->pkcs12)));
    }
    return true;
}

bool Handout::checkDeploymentFolder() {
    progress(0, u"检查发布文件夹"_s);
    int blocking = 0;
    int tolerated = 0;
    checkDeployment(m_options.check, [&](const CheckLine& line) {
        if (line.mark == CheckLine::Mark::Failed) {
            // Only failed lines count, and a tolerated step is matched by its exact name. One
            // failure outside the list blocks the hand-out, however many others are tolerated.
            if (m_options.toleratedSteps.contains(line.step))
                ++tolerated;
            else
                ++blocking;
        }
        // Each line is passed on whatever its mark, so the maker sees tolerated failures as well
        // as blocking ones.
        if (m_report.checkLine)
            m_report.checkLine(line);
    });
    if (blocking > 0)
        return fail(
            u"检查有 %1 项未通过（✗），没有生成安装程序。请按提示修改后再试。"_s.arg(blocking));
    if (tolerated > 0)
        m_result.notes.append(u"检查的 %1 项服务器步骤未通过，按要求仍然继续"_s.arg(tolerated));
    return true;
}

bool Handout::stage(const QString& staging, const DeploymentFiles& files) {
    progress(30, u"准备程序文件"_s);
    if (const QString problem = copyFolder(m_options.kit.programFolder, staging);
        !problem.isEmpty())
        return fail(problem);
    // The deployment's files come after the kit's, so a config.xml or mail.ini in the program
    // folder would be replaced by the customer's.
    const QDir deployment(m_options.check.folder);
    for (const QString& name : files.names) {
        if (const QString problem =
                copyFile(deployment.filePath(name), QDir(staging).filePath(name));
            !problem.isEmpty())
            return fail(problem);
    }
    if (files.caFileName.isEmpty())
        return true;
    // Written from the bytes read earlier, not copied again from the deployment folder. The name
    // may contain subfolders, hence the mkpath.
    const QString caFile = QDir(staging).filePath(files.caFileName);
    QDir().mkpath(QFileInfo(caFile).absolutePath());
    QFile out(caFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(files.caFileBytes) != files.caFileBytes.size() || !out.flush())
        return fail(u"无法写入 %1：%2，磁盘可能已满"_s.arg(shown(caFile), out.errorString()));
    return true;
}

bool Handout::sign(const QStringList& files, int fromPercent, int toPercent) {
    if (!m_options.signing)
        return true;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Spreads the range evenly over the files: four files between 40 and 60 report 40, 45, 50
        // and 55. An empty list never enters the loop, so there is no division by zero.
        progress(fromPercent + static_cast<int>((toPercent - fromPercent) * i / files.size()),
                 u"签名 %1"_s.arg(QFileInfo(files[i]).fileName()));
        if (const QString problem = signExecutable(files[i], *m_options.signing);
            !problem.isEmpty())
            return fail(problem);
    }
    return true;
}

HandoutResult Handout::run() {
    if (!checkInputs())
        return m_result;
    // Read before the long work, so that an unreadable number stops the hand-out early instead of
    // restarting the count.
    const RevisionRead current = deploymentRevision(m_options.check.folder);
    if (!current.problem.isEmpty()) {
        fail(current.problem);
        return m_result;
    }
    const DeploymentFiles shipped = deploymentFiles(m_options.check.folder);
    if (!shipped.problem.isEmpty()) {
        fail(shipped.problem);
        return m_result;
    }
    if (!checkDeploymentFolder())
        return m_result;

    // A stored 2 becomes 3 here, in memory only. The file keeps 2 until both products are in
    // place.
    m_result.revision = current.revision + 1;
    m_result.version = handoutVersion(m_options.kit.version, m_result.revision);
    const QString baseName = u"sample-request-%1"_s.arg(m_result.version);
    // Made inside the output folder so that the final renames stay within one folder tree and need
    // not copy large files across drives. It is removed with everything left in it when run
    // returns, on failure too.
    QTemporaryDir work(QDir(m_options.outputFolder).filePath(u".handout-XXXXXX"_s));
    if (!work.isValid()) {
        fail(u"无法在 %1 里建立临时文件夹"_s.arg(shown(m_options.outputFolder)));
        return m_result;
    }
    const QString staging = work.filePath(u"program"_s);
    // Kept beside the staging folder, not in it: the uninstaller belongs to the setup program's
    // payload, while the portable zip is made from the staging folder alone.
    const QString uninstaller = work.filePath(uninstallerName);
    if (!stage(staging, shipped))
        return m_result;
    if (const QString problem = copyFile(m_options.kit.uninstaller, uninstaller);
        !problem.isEmpty()) {
        fail(problem);
        return m_result;
    }
    // Must come before both zips are written, as they pack these very files; signing later would
    // leave unsigned copies inside them.
    if (!sign(ownExecutables(staging) << uninstaller, 40, 60))
        return m_result;

    progress(60, u"压缩程序文件"_s);
    QList<ZipItem> payloadItems = zipItemsOf(staging);
    payloadItems.append({uninstaller, uninstallerName});
    const QString payloadZip = work.filePath(u"payload.zip"_s);
    if (const QString problem = writeZip(payloadZip, payloadItems); !problem.isEmpty()) {
        fail(problem);
        return m_result;
    }
    progress(75, u"生成安装程序"_s);
    const QString setupWork = work.filePath(baseName + u"-setup.exe"_s);
    if (const QString problem =
            writeSetupProgram(setupWork, m_options.kit.setupProgram, payloadZip, m_result.version);
        !problem.isEmpty()) {
        fail(problem);
        return m_result;
    }
    // Signed only once payload and trailer are attached, so that the signature covers them. Bytes
    // appended afterwards would not belong to the signed data, and the unpacker looks for the
    // trailer before the signature.
    if (!sign({setupWork}, 80, 85))
        return m_result;

    progress(85, u"生成绿色版压缩包"_s);
    const QString zipWork = work.filePath(baseName + u"-win64.zip"_s);
    // The prefix puts all entries under one folder named after the version, so unpacking does not
    // scatter files.
    if (const QString problem = writeZip(zipWork, zipItemsOf(staging, baseName + u"-win64/"_s));
        !problem.isEmpty()) {
        fail(problem);
        return m_result;
    }

    const QDir output(m_options.outputFolder);
    m_result.setupProgram = output.filePath(QFileInfo(setupWork).fileName());
    m_result.portableZip = output.filePath(QFileInfo(zipWork).fileName());
    for (const auto& [from, to] :
         {std::pair{setupWork, m_result.setupProgram}, std::pair{zipWork, m_result.portableZip}}) {
        // QFile::rename does not overwrite. Files of the same name can be left from an attempt
        // that ended before its revision was stored.
        QFile::remove(to);
        if (!QFile::rename(from, to)) {
            fail(u"无法写入 %1"_s.arg(shown(to)));
            return m_result;
        }
    }
    // Stored last, so a hand-out that failed earlier uses up no number and the next attempt takes
    // the same one. `done` stays false if this write fails.
    if (const QString problem = writeDeploymentRevision(m_options.check.folder, m_result.revision);
        !problem.isEmpty()) {
        fail(problem);
        return m_result;
    }
    if (!m_options.signing)
        m_result.notes.append(u"没有指定代码签名证书：安装程序和程序都没有签名"_s);
    progress(100, u"完成"_s);
    m_result.done = true;
    return m_result;
}

} // namespace

// Only builds paths and reads the version; a version file that cannot be opened leaves the version
// empty, which handoutKitProblem reports as missing.
HandoutKit handoutKitIn(const QString& folder) {
    const QDir root(folder);
    HandoutKit kit;
    kit.programFolder = root.filePath(u"customer"_s);
    kit.setupProgram = root.filePath(u"customer-setup/setup.exe"_s);
    kit.uninstaller = root.filePath(u"customer-setup/Uninstall.exe"_s);
    QFile version(root.filePath(u"customer-setup/version.txt"_s));
    if (version.open(QIODevice::ReadOnly))
        kit.version = QString::fromLatin1(version.read(64).trimmed());
    return kit;
}

QString handoutKitProblem(const HandoutKit& kit) {
#ifndef Q_OS_WIN
    // A desk built from source on Linux has no kit beside it: no reinstalling brings one. Setup
    // programs come from the kit on Windows, or from the packing on a Linux machine.
    if (!QFileInfo::exists(QFileInfo(kit.setupProgram).absolutePath()) &&
        !QFileInfo::exists(kit.programFolder))
        return u"安装程序在 Windows 上生成：请在 Windows 电脑上用制作者工具包里的“样品申请管理”"
               u"（或 sample-request-handout.exe）生成。在 Linux 的打包机上，用源代码里的 "
               u"scripts/windows --ship 发布文件夹 生成客户的安装程序。"_s;
#endif
    // Gathers all missing parts before answering, so that one message names them together.
    QStringList missing;
    if (!QFileInfo(QDir(kit.programFolder).filePath(u"sample-request.exe"_s)).isFile())
        missing.append(shown(QDir(kit.programFolder).filePath(u"sample-request.exe"_s)));
    for (const QString& file : {kit.setupProgram, kit.uninstaller})
        if (!QFileInfo(file).isFile())
            missing.append(shown(file));
    if (kit.version.isEmpty())
        missing.append(u"程序版本号"_s);
    if (missing.isEmpty())
        return {};
    return u"工具包不完整，缺少：%1。请重新安装制作者工具包。"_s.arg(missing.join(u"、"_s));
}

QString handoutVersion(const QString& programVersion, int revision) {
    return u"%1-r%2"_s.arg(programVersion).arg(revision);
}

HandoutResult handOut(const HandoutOptions& options, const HandoutReport& report) {
    return Handout(options, report).run();
}
