// sample-request-handout: makes the customers' setup program and portable zip of a deployment
// folder from the maker's kit, as the desk's “生成安装程序…” does.

#include "form/MailboxLines.h"
#include "maker/check/CheckLineText.h"
#include "maker/handout/Handout.h"
#include "tools/common/CommandLine.h"
#include "tools/common/TerminalStream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

const QString description =
    u"把发布文件夹（config.xml、mail.ini 和 caFile）做成给客户的安装程序和绿色版压缩包：先检查"
    "（✗ 则停止），发布次数加一，有证书时签名。证书密码从环境变量 SAMPLE_SIGN_PASSWORD 读取。\n"
    "Makes the customers' setup program and portable zip of a deployment folder: checked first "
    "(a ✗ stops it), its revision raised, signed when a certificate is given. The certificate's "
    "password is read from the environment variable SAMPLE_SIGN_PASSWORD."_s;

// The check's server steps, whose ✗ --offline lets through.
const QStringList serverSteps{u"服务器"_s, u"登录"_s, u"测试邮件"_s};

// A megabyte is 1024 × 1024 bytes here, shown with one decimal: 52428800 bytes give "50.0 MB".
QString megabytes(qint64 bytes) {
    return u"%1 MB"_s.arg(double(bytes) / 1048576.0, 0, 'f', 1);
}

} // namespace

int main(int argc, char* argv[]) {
    // Qt chooses its platform plugin while the application object is constructed, so the variable
    // must be set before the next line.
    measureFontsWithoutDisplay();
    QGuiApplication app(argc, argv);
    CommandLine commandLine(
        u"sample-request-handout"_s, description,
        u"0 已生成 / made; 1 检查未通过或出错 / the check failed or an error"_s);
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption output({u"o"_s, u"output"_s},
                                    u"输出文件夹 / the folder to write into"_s, u"folder"_s);
    const QCommandLineOption kit(u"kit"_s,
                                 u"制作者工具包的文件夹，默认是本工具所在的文件夹 / the maker's "
                                 "kit; default: this tool's own folder"_s,
                                 u"folder"_s);
    const QCommandLineOption pkcs12(
        u"pkcs12"_s, u"代码签名证书（PKCS#12 文件）/ code-signing certificate"_s, u"file"_s);
    const QCommandLineOption timestamp(
        u"timestamp"_s, u"时间戳服务器地址 / RFC 3161 time-stamp server"_s, u"url"_s);
    const QCommandLineOption offline(
        u"offline"_s, u"服务器步骤的 ✗ 不阻止生成 / the server steps' ✗ does not stop it"_s);
    parser.addOptions({output, kit, pkcs12, timestamp, offline});
    parser.addPositionalArgument(u"deployment"_s, u"发布文件夹 / the deployment folder"_s);
    if (const std::optional<int> status = commandLine.parse())
        return *status;
    const QStringList arguments = parser.positionalArguments();
    // None and several are both refused, with status 2.
    if (arguments.size() != 1)
        return CommandLine::usageError(u"请指定一个发布文件夹 / give one deployment folder"_s);
    if (!parser.isSet(output))
        return CommandLine::usageError(u"请用 --output 指定输出文件夹 / give --output"_s);
    // Also false for a path that names a plain file, which therefore gets the same message as a
    // missing folder.
    if (!QFileInfo(arguments.first()).isDir())
        return CommandLine::usageError(
            u"找不到文件夹 %1 / no such folder"_s.arg(QDir::toNativeSeparators(arguments.first())));

    HandoutOptions options;
    options.check.folder = arguments.first();
    options.check.linesCuttingMailbox = linesCuttingMailbox;
    // handoutKitIn is given the --kit folder or, without that option, the folder of the running
    // program, not the current directory.
    options.kit = handoutKitIn(parser.isSet(kit) ? parser.value(kit)
                                                 : QCoreApplication::applicationDirPath());
    options.outputFolder = parser.value(output);
    // Without --offline the list keeps its default.
    if (parser.isSet(offline))
        options.toleratedSteps = serverSteps;
    // Signing is set up only when a certificate is named; the time-stamp address is read nowhere
    // else. An unset environment variable gives an empty password.
    if (parser.isSet(pkcs12)) {
        // From the environment, which no other user can read; never from the command line.
        options.signing =
            SigningIdentity{parser.value(pkcs12), qEnvironmentVariable("SAMPLE_SIGN_PASSWORD"),
                            parser.value(timestamp)};
    }

    TerminalStream out(stdout);
    HandoutReport report;
    // Both callbacks hold `out` by reference, so it has to outlive the handOut call. Qt::endl
    // flushes, so a line shows at once instead of waiting in the buffer.
    report.checkLine = [&](const CheckLine& line) {
        out << checkLineText(line) << Qt::endl;
    };
    report.progress = [&](int percent, const QString& what) {
        // The number is padded to three places, so 7 gives "[  7%]" and the lines stay aligned.
        // `what` is filled in last, so a "%1" inside it is left alone.
        out << u"[%1%] %2"_s.arg(percent, 3).arg(what) << Qt::endl;
    };
    QElapsedTimer clock;
    clock.start();
    const HandoutResult result = handOut(options, report);
    const double seconds = double(clock.elapsed()) / 1000.0;
    // Printed before the result is tested, so the notes of a failed run are shown too.
    for (const QString& note : result.notes)
        out << note << Qt::endl;
    // The revision, version and file names below are read only after a run that was done.
    if (!result.done) {
        out << result.problem << Qt::endl;
        return 1;
    }
    out << u"第 %1 次发布（%2），用时 %3 秒："_s.arg(result.revision)
               .arg(result.version)
               .arg(seconds, 0, 'f', 1)
        << Qt::endl;
    // The two-argument form of arg() fills both places in one pass, so a "%2" in a file's path is
    // not taken for the size's place. The sizes are read from the disk.
    for (const QString& file : {result.setupProgram, result.portableZip})
        out << u"  %1  %2"_s.arg(QDir::toNativeSeparators(file), megabytes(QFileInfo(file).size()))
            << Qt::endl;
    return 0;
}
