/*
 * Gives a tool its shared options, help and usage errors, and turns the outcome of parsing into an
 * exit status. The constructor sets the application name that usageError prints. The tool adds its
 * own options to the public parser before it calls parse(), which needs the application object for
 * its arguments.
 */
#include "tools/common/CommandLine.h"

#include "tools/common/CoreDumps.h"
#include "tools/common/TerminalStream.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

CommandLine::CommandLine(const QString& tool, const QString& description, const QString& exitStatus)
    : m_help({u"h"_s, u"help"_s}, u"显示本说明 / show this help"_s) {
    keepOutOfCoreDumps();
    QCoreApplication::setApplicationName(tool);
    parser.setApplicationDescription(description + u"\n\n退出状态 / exit status: "_s + exitStatus +
                                     u"; 2 用法错误 / usage error."_s);
    parser.addOption(m_help);
}

std::optional<int> CommandLine::parse() {
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    // Tested after parsing has succeeded, so --help beside an unknown option is still a usage
    // error.
    if (parser.isSet(m_help)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    return std::nullopt;
}

int CommandLine::usageError(const QString& text) {
    // The text may quote what was typed: a file's name can hold any character.
    TerminalStream(stderr) << QCoreApplication::applicationName() << ": " << text << '\n'
                           << u"用法见 --help / see --help"_s << '\n';
    return 2;
}

void measureFontsWithoutDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A platform the user has already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}
