/*
 * Starts a program, writes its input and closes that channel so that it sees the end, then waits
 * in a local event loop. The loop ends when the program finishes, fails to start or reaches the
 * time limit; only a normal exit sets the exit code.
 */
#include "support/ToolRun.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

constexpr int timeLimitMs = 180'000;

} // namespace

ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess tool;
    // The test's own servers answer from this thread's event loop while the tool runs.
    QEventLoop waiting;
    QObject::connect(&tool, &QProcess::finished, &waiting, &QEventLoop::quit);
    QObject::connect(&tool, &QProcess::errorOccurred, &waiting, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            waiting.quit();
    });
    QTimer::singleShot(timeLimitMs, &waiting, &QEventLoop::quit);
    tool.start(program, arguments);
    if (!input.isEmpty())
        tool.write(input);
    tool.closeWriteChannel();
    // A start that failed at once has already called quit, which has no effect before exec:
    // waiting now would last the full three minutes.
    if (tool.state() != QProcess::NotRunning)
        waiting.exec();

    ToolRun run;
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished();
    } else if (tool.error() != QProcess::FailedToStart &&
               tool.exitStatus() == QProcess::NormalExit) {
        run.exitCode = tool.exitCode();
    }
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}
