#include "support/ToolRun.h"

#include <QProcess>

namespace {

constexpr int timeLimitMs = 180'000;

} // namespace

ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess tool;
    tool.start(program, arguments);
    if (!input.isEmpty())
        tool.write(input);
    tool.closeWriteChannel();
    ToolRun run;
    if (!tool.waitForFinished(timeLimitMs)) {
        tool.kill();
        tool.waitForFinished();
    } else if (tool.exitStatus() == QProcess::NormalExit) {
        run.exitCode = tool.exitCode();
    }
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}
