#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a program left behind. exitCode stays -1 when it crashed or never finished.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end with `input` on its standard input. One that hangs is killed after
// minutes, far beyond what any run needs on a slow machine, so that its test fails in place of
// waiting for ever.
ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {});
