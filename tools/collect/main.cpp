// sample-request-collect: turns the request mails that reached the maker's mailbox into one
// table, as CSV and/or XLSX.

#include "maker/collect/RequestCollector.h"
#include "maker/collect/RequestTable.h"
#include "tools/collect/OutputRefusal.h"
#include "tools/common/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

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
    "do not change the exit status."_s;

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    CommandLine commandLine(u"sample-request-collect"_s, description,
                            u"0 全部读取并写入 / everything read and written; 1 有邮件或文件无法"
                            "读取、或无法写入 / a mail or file could not be read, or an output not "
                            "written"_s);
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption csv(
        u"csv"_s, u"写入 CSV 文件（UTF-8，Excel 可直接打开） / write a CSV file"_s, u"file"_s);
    const QCommandLineOption xlsx(u"xlsx"_s, u"写入 Excel 表格 / write an XLSX workbook"_s,
                                  u"file"_s);
    parser.addOption(csv);
    parser.addOption(xlsx);
    parser.addPositionalArgument(u"input"_s, u"邮件文件或文件夹 / mail files or folders"_s,
                                 u"input..."_s);

    if (const std::optional<int> status = commandLine.parse())
        return *status;
    const QStringList inputs = parser.positionalArguments();
    if (inputs.isEmpty())
        return CommandLine::usageError(u"请指定要读取的邮件文件或文件夹 / no input given"_s);
    if (!parser.isSet(csv) && !parser.isSet(xlsx))
        return CommandLine::usageError(
            u"请用 --csv 或 --xlsx 指定输出文件 / give --csv or --xlsx"_s);

    QStringList outputs;
    for (const QCommandLineOption& option : {csv, xlsx}) {
        if (parser.isSet(option))
            outputs << parser.value(option);
    }
    if (outputs.size() == 2 && sameFile(outputs.front(), outputs.back()))
        return CommandLine::usageError(
            u"--csv 和 --xlsx 不能写同一个文件 / --csv and --xlsx name one file"_s);
    for (const QString& output : outputs) {
        if (const QString refusal = outputRefusal(output, inputs); !refusal.isEmpty())
            return CommandLine::usageError(refusal);
    }

    RequestCollector collector;
    for (const QString& input : inputs)
        collector.addPath(input);
    const std::vector<CollectedRequest> rows = collector.rows();

    QTextStream err(stderr);
    const QStringList& problems = collector.problems();
    for (const QString& problem : problems)
        err << problem << '\n';
    for (const QString& warning : collector.warnings())
        err << u"⚠ "_s << warning << '\n';

    QString summary = u"读取 %1 封邮件：%2 份申请"_s.arg(collector.mailCount()).arg(rows.size());
    if (const int duplicates = collector.requestCount() - int(rows.size()))
        summary += u"（另有 %1 份重复，已合并）"_s.arg(duplicates);
    if (collector.skippedCount() > 0)
        summary += u"，%1 封不是申请，已跳过"_s.arg(collector.skippedCount());
    if (collector.testMailCount() > 0)
        summary += u"，%1 封是检查工具的测试邮件，已跳过"_s.arg(collector.testMailCount());
    if (!problems.isEmpty())
        summary += u"，%1 个问题（见上）"_s.arg(problems.size());
    err << summary << '\n';

    bool written = true;
    auto report = [&](const QString& path, const QString& failure, const QStringList& notes) {
        if (!failure.isEmpty()) {
            err << failure << '\n';
            written = false;
            return;
        }
        err << u"已写入 %1"_s.arg(QDir::toNativeSeparators(path)) << '\n';
        for (const QString& note : notes)
            err << u"⚠ "_s << note << '\n';
    };
    if (parser.isSet(csv))
        report(parser.value(csv), writeCsv(parser.value(csv), rows), {});
    if (parser.isSet(xlsx)) {
        QStringList notes;
        const QString failure = writeXlsx(parser.value(xlsx), rows, notes);
        report(parser.value(xlsx), failure, notes);
    }

    return problems.isEmpty() && written ? 0 : 1;
}
