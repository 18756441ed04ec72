// sample-request-collect: turns the request mails that reached the maker's mailbox into one
// table, as CSV and/or XLSX.

#include "maker/archive/RequestArchive.h"
#include "maker/collect/OutputRefusal.h"
#include "maker/collect/RequestCollector.h"
#include "maker/collect/RequestTable.h"
#include "maker/run/RegularExpressionJit.h"
#include "tools/collect/ArchiveRun.h"
#include "tools/common/CommandLine.h"
#include "tools/common/TerminalStream.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

const QString description =
    u"把收到的样品申请邮件汇总成一张表（每份申请一行）。\n"
    "Collects the sample request mails into one table, one row per request.\n\n"
    "输入可以是 .eml 文件、存放邮件的文件夹、mbox 文件和 Maildir 文件夹，可任意混合。\n"
    "Inputs: .eml files, folders of them, mbox files and Maildir folders, in any mix.\n\n"
    "输出文件是输入之一，或已存在却不是本工具写的表格时，什么也不读、不写（退出状态 2）。\n"
    "Nothing is read or written when an output is one of the inputs, or an existing file that "
    "is not a table this tool wrote (exit status 2).\n\n"
    "以 ⚠ 开头的行是需要核对的地方（例如正文可以有两种读法），不影响退出状态。\n"
    "Lines starting with ⚠ point at what to look at (a body that reads two ways, for one); they "
    "do not change the exit status.\n\n"
    "用 --mailbox "
    "直接从邮箱（IMAP，只读）读取，每封邮件存入档案，表格由档案写出，每次只取新邮件。\n"
    "With --mailbox the request mailbox is read over IMAP (read-only) into the archive, and the\n"
    "table is written from the archive; each run fetches only what is new.\n"
    "密码来源 / password: 环境变量 SAMPLE_MAILBOX_PASSWORD，系统凭据管理器（--remember-password），终端输入。"_s;

} // namespace

// Checks the command line in full before it opens an input, so a usage error, status 2, comes
// before any reading. Then one of two routes runs: with --mailbox or --archive the whole job goes
// to runWithArchive, otherwise the given files are collected here, reported on and written as
// tables.
int main(int argc, char* argv[]) {
    // The mailbox is read on threads of their own, as in the desk.
    avoidRegularExpressionJitStacks();
    QCoreApplication app(argc, argv);
    CommandLine commandLine(
        u"sample-request-collect"_s, description,
        u"0 全部读取成功 / everything read; 1 有邮件或文件无法读取、邮箱读取不完整或无法写入 "
        "/ a mail or file could not be read, the mailbox was not read to its end, "
        "or an output not written; 2 也表示 mailbox.ini 有误或没有密码 / also "
        "a wrong mailbox.ini or no password"_s);
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption csv(
        u"csv"_s, u"写入 CSV 文件（UTF-8，Excel 可直接打开） / write a CSV file"_s, u"file"_s);
    const QCommandLineOption xlsx(u"xlsx"_s, u"写入 Excel 表格 / write an XLSX workbook"_s,
                                  u"file"_s);
    const QCommandLineOption mailbox(
        u"mailbox"_s, u"从 mailbox.ini 所指的邮箱读取申请 / read the request mailbox"_s,
        u"mailbox.ini"_s);
    const QCommandLineOption archive(
        u"archive"_s,
        u"档案文件（默认在本用户的应用数据文件夹中） / the archive (default: the user's data folder)"_s,
        u"file"_s);
    const QCommandLineOption remember(
        u"remember-password"_s,
        u"在终端输入邮箱密码并存入系统的凭据管理器 / ask for the mailbox password once and keep it "
        "in the system's credential store"_s);
    parser.addOption(csv);
    parser.addOption(xlsx);
    parser.addOption(mailbox);
    parser.addOption(archive);
    parser.addOption(remember);
    parser.addPositionalArgument(u"input"_s, u"邮件文件或文件夹 / mail files or folders"_s,
                                 u"input..."_s);

    // A value here ends the run at once, with 0 after the help or 2 after a parse error. The
    // options must be added before this call, or the parser would reject them as unknown.
    if (const std::optional<int> status = commandLine.parse())
        return *status;
    const QStringList inputs = parser.positionalArguments();
    // Only --mailbox can stand in for inputs. Giving --archive with neither inputs nor --mailbox
    // ends here with status 2.
    if (inputs.isEmpty() && !parser.isSet(mailbox))
        return CommandLine::usageError(
            u"请指定要读取的邮件文件、文件夹或 --mailbox / no input given"_s);
    if (!parser.isSet(csv) && !parser.isSet(xlsx))
        return CommandLine::usageError(
            u"请用 --csv 或 --xlsx 指定输出文件 / give --csv or --xlsx"_s);
    if (parser.isSet(remember) && !parser.isSet(mailbox))
        return CommandLine::usageError(
            u"--remember-password 只与 --mailbox 一起使用 / --remember-password needs --mailbox"_s);
    // Holds one or two paths, the CSV first, so a size of 2 below means that both options were
    // given.
    QStringList outputs;
    for (const QCommandLineOption& option : {csv, xlsx}) {
        if (parser.isSet(option))
            outputs << parser.value(option);
    }
    // Compared before anything is written, since the second table would otherwise replace the
    // first under the same name.
    if (outputs.size() == 2 && sameFile(outputs.front(), outputs.back()))
        return CommandLine::usageError(
            u"--csv 和 --xlsx 不能写同一个文件 / --csv and --xlsx name one file"_s);
    // --archive alone is enough to take the archive route, even when the inputs are plain files.
    // Without either option archivePath stays empty; with --mailbox alone it is the default path.
    const bool keepsArchive = parser.isSet(mailbox) || parser.isSet(archive);
    const QString archivePath = !keepsArchive           ? QString()
                                : parser.isSet(archive) ? parser.value(archive)
                                                        : RequestArchive::defaultPath();
    // Each output is tested against the inputs and the archive while all of them are still
    // untouched. An empty refusal means the output may be written; the first that is not empty
    // ends the run.
    for (const QString& output : outputs) {
        if (const QString refusal = outputRefusal(output, inputs, archivePath); !refusal.isEmpty())
            return CommandLine::usageError(refusal);
    }

    // The mailbox value is empty when only --archive was given, and an output not asked for is an
    // empty path too. The result of runWithArchive becomes the exit status as it is.
    if (keepsArchive)
        return runWithArchive({inputs, parser.value(mailbox), archivePath, parser.isSet(remember),
                               parser.value(csv), parser.value(xlsx)});

    // Adding a path returns nothing, so an input with a problem does not stop the loop; the
    // problems are asked for afterwards.
    RequestCollector collector;
    for (const QString& input : inputs)
        collector.addPath(input);
    // Taken once all inputs are added, because duplicates are merged and rows sorted across the
    // inputs together.
    const std::vector<ReceivedRequest> rows = collector.rows();

    TerminalStream err(stderr);
    const QStringList& problems = collector.problems();
    for (const QString& problem : problems)
        err << problem << '\n';
    // Warnings are printed only; unlike problems they play no part in the exit status below.
    for (const QString& warning : collector.warnings())
        err << u"⚠ "_s << warning << '\n';

    QString summary = u"读取 %1 封邮件：%2 份申请"_s.arg(collector.mailCount()).arg(rows.size());
    // requestCount() still includes duplicates, so the difference is the number merged away: 12
    // requests read and 10 rows give 2. A difference of 0 is false and leaves the phrase out.
    if (const int duplicates = collector.requestCount() - int(rows.size()))
        summary += u"（另有 %1 份重复，已合并）"_s.arg(duplicates);
    if (collector.skippedCount() > 0)
        summary += u"，%1 封不是申请，已跳过"_s.arg(collector.skippedCount());
    if (collector.testMailCount() > 0)
        summary += u"，%1 封是检查工具的测试邮件，已跳过"_s.arg(collector.testMailCount());
    if (!problems.isEmpty())
        summary += u"，%1 个问题（见上）"_s.arg(problems.size());
    err << summary << '\n';

    // The tables are written even when there were problems, so the requests that could be read are
    // not lost. The call stands before the return so that a problem cannot short-circuit it. One
    // unreadable mail with both tables written still gives 1.
    const bool written = writeRequestTables(err, parser.value(csv), parser.value(xlsx), rows);
    return problems.isEmpty() && written ? 0 : 1;
}
