#pragma once

#include <QCommandLineParser>
#include <QString>

#include <optional>

// The command line the maker's tools share: -h/--help in Chinese and English, and every usage
// error on standard error under the tool's name with exit status 2, so that scripts can tell a
// mistyped command from a failed run. A tool with this command line leaves no core dump
// (CoreDumps.h).
// For a tool that measures text in the request window's fonts but shows nothing: Qt's offscreen
// platform where no display may be (Linux); Windows measures without one. Before the
// application object.
void measureFontsWithoutDisplay();

class CommandLine {
public:
    // `exitStatus` says what 0 and 1 mean for this tool; the help adds 2, the usage error.
    CommandLine(const QString& tool, const QString& description, const QString& exitStatus);

    // The status to exit with at once: 0 once the help is printed, 2 after a usage error; none
    // when the tool goes on.
    std::optional<int> parse();

    static int usageError(const QString& text);

    QCommandLineParser parser;

private:
    QCommandLineOption m_help;
};
