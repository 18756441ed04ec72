// sample-request-check: is the folder about to be shipped ready? Checks config.xml, mail.ini and
// the mail server as the program would meet them.

#include "form/MailboxLines.h"
#include "maker/check/CheckLineText.h"
#include "maker/check/DeploymentCheck.h"
#include "tools/common/CommandLine.h"
#include "tools/common/TerminalStream.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

const QString description =
    u"检查要发布的程序文件夹：config.xml、mail.ini，以及用解密后的账户登录邮件服务器"
    "（登录后 RSET、QUIT；不加 --send-test 就不发送邮件）。每一步打印一行：✓ 通过，✗ 未通过及"
    "处理办法，⚠ 不影响通过、但会带给每位客户的问题。\n"
    "Checks the folder about to be shipped: config.xml, mail.ini, and a login to the mail server "
    "with the deciphered account (then RSET and QUIT; nothing is sent without --send-test). One "
    "line per step: ✓ passed, ✗ failed with what to do, ⚠ passes but would reach every "
    "customer."_s;

// The handler in force before onlyQtFailures took over, which still gets the messages let through.
// While it is null, they go to standard error in Qt's own format.
QtMessageHandler qtHandler = nullptr;

// Qt's remarks on the display it does not use (no runtime folder, say) are noise beside the
// check's lines; what stops Qt itself still shows.
void onlyQtFailures(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Both types are named because QtInfoMsg has a higher value than QtFatalMsg: a test for "less
    // than critical" would let information messages through.
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (qtHandler)
        qtHandler(type, context, message);
    else
        QTextStream(stderr) << qFormatLogMessage(type, context, message) << '\n';
}

} // namespace

int main(int argc, char* argv[]) {
    measureFontsWithoutDisplay();
    // Installed before the application object is built, since building it already loads the
    // display platform and can bring up the remarks to be dropped.
    qtHandler = qInstallMessageHandler(onlyQtFailures);
    QGuiApplication app(argc, argv);
    CommandLine commandLine(u"sample-request-check"_s, description,
                            u"0 全部通过 / every step passed; 1 有一步未通过 / a step failed"_s);
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption sendTest(
        u"send-test"_s,
        u"另外发一封测试申请（主题“样品申请-测试-测试”）到 recipientAddress / also send one "
        "test request to recipientAddress"_s);
    parser.addOption(sendTest);
    parser.addPositionalArgument(
        u"folder"_s,
        u"要检查的文件夹，默认是本工具所在的文件夹 / the folder to check; default: this tool's "
        "own folder"_s,
        u"[folder]"_s);

    // A status here means the run is already over, and it becomes the exit status; an empty
    // optional lets the check go on.
    if (const std::optional<int> status = commandLine.parse())
        return *status;
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() > 1)
        return CommandLine::usageError(u"只能指定一个文件夹 / give one folder at most"_s);
    // applicationDirPath needs the application object, so the default folder cannot be worked out
    // before app exists.
    const QString folder =
        arguments.isEmpty() ? QCoreApplication::applicationDirPath() : arguments.first();
    if (!QFileInfo(folder).isDir())
        return CommandLine::usageError(
            u"找不到文件夹 %1 / no such folder"_s.arg(QDir::toNativeSeparators(folder)));

    TerminalStream out(stdout);
    DeploymentCheckOptions options;
    options.folder = folder;
    options.sendTest = parser.isSet(sendTest);
    options.linesCuttingMailbox = linesCuttingMailbox;
    int failed = 0;
    // The lambda adds to failed by reference while the steps run, so the count is complete when
    // the summary is printed. Lines with any other mark leave it alone. The exit status follows
    // the result of checkDeployment, not this count.
    const bool passed = checkDeployment(options, [&](const CheckLine& line) {
        if (line.mark == CheckLine::Mark::Failed)
            ++failed;
        out << checkLineText(line) << Qt::endl; // each line as soon as its step ends
    });
    out << checkSummaryText(passed, failed) << Qt::endl;
    return passed ? 0 : 1;
}
