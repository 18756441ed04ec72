// The desk's reading of the reply account's Sent folder, without a window: every mail of the
// folder not read before fetched and joined to the request it answers, in the archive given.
// Prints how many mails were fetched and joined.
//
//   SAMPLE_MAILBOX_PASSWORD=… bench-sent <mailbox.ini of the Sent folder> <archive>

#include "maker/archive/RequestArchive.h"
#include "maker/collect/MailboxCollection.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/mailbox/MailboxSettings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() != 3 || qEnvironmentVariableIsEmpty(mailboxPasswordVariable)) {
        err << "usage: SAMPLE_MAILBOX_PASSWORD=... bench-sent <mailbox.ini> <archive>\n";
        return 2;
    }
    const MailboxSettingsLoad load = loadMailboxSettings(arguments.at(1));
    RequestArchive archive;
    const QString opened = load.problem.isEmpty() ? archive.open(arguments.at(2)) : load.problem;
    if (!opened.isEmpty()) {
        err << opened << '\n';
        return 2;
    }
    const MailboxCollection read =
        collectSentFolder(load.settings, qEnvironmentVariable(mailboxPasswordVariable), archive);
    QTextStream(stdout) << read.outcome.fetched << ' ' << read.outcome.answers << '\n';
    if (!read.outcome.complete()) {
        err << read.failure << read.outcome.archiveProblem << '\n';
        return 1;
    }
    return 0;
}
