// The desk's side of the reply measurement: one answer to a request, composed from its template
// and sent with the reply account (STARTTLS, the server's certificate checked against a file),
// as the reply editor's 发送 does: composed once to check it, again once the password is in,
// then sent on its thread; the same window-free calls, without the window and the credential
// store. With an IMAP port, the account names that server (implicit TLS, the same certificate)
// and the copy goes into its Sent folder by APPEND, as the desk's answer does after sending.
//
//   bench-reply send <port> <caFile> <count> [<imapPort>]
//       answers <count> times in one process; prints a line per answer: the milliseconds from
//       the press to the SMTP server's acceptance (and the copy's, with an IMAP port), then the
//       process's CPU milliseconds in that time, all its threads. Exit code 0 when every answer
//       was sent (and copied).
//   bench-reply message <port> <caFile> <file>
//       writes the same answer, as it goes over the wire, for the other mailer to send.
// The account's password comes in BENCH_REPLY_PASSWORD.

#include "maker/reply/ReplyMail.h"
#include "maker/reply/ReplySending.h"
#include "maker/reply/ReplyTemplates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

ReceivedRequest answered() {
    ReceivedRequest request;
    request.kind = ReceivedRequest::Kind::Request;
    request.messageId = u"3f2a9c@hengyuan-elec.example"_s;
    request.texts.cbb_Model = u"SRX-C202 多层陶瓷电容 1206"_s;
    request.texts.edt_Count = u"20"_s;
    request.texts.edt_Company = u"石家庄恒远电子科技有限公司"_s;
    request.texts.edt_Proposer = u"王晓明"_s;
    request.texts.edt_EMail = u"samples@example.com"_s;
    request.progress.reference = u"SR-20270104-0001"_s;
    return request;
}

ReplyAccount account(const QStringList& arguments) {
    ReplyAccount account;
    if (arguments.size() == 6) {
        account.imapHost = u"127.0.0.1"_s;
        account.imapPort = arguments.at(5).toInt();
        account.imapTls = MailTls::Implicit;
    }
    account.smtpHost = u"127.0.0.1"_s;
    account.smtpPort = arguments.at(2).toInt();
    account.smtpTls = MailTls::StartTls;
    account.caFile = arguments.at(3);
    account.userName = u"bench-user"_s;
    account.senderAddress = u"sender@example.com"_s;
    return account;
}

double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

int usage() {
    std::fprintf(stderr, "usage: bench-reply send <port> <caFile> <count> [<imapPort>]\n"
                         "       bench-reply message <port> <caFile> <file>\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5 && !(arguments.size() == 6 && arguments.at(1) == u"send"))
        return usage();
    const ReplyAccount sending = account(arguments);
    const ReceivedRequest request = answered();
    const auto compose = [&] {
        const QString text = fillReplyTemplate(builtInReplyTemplates().front().text,
                                               replyFactsOf(request, u"诺凡销售部"_s));
        return composeReply(sending, request, replyDraftOf(request, text),
                            QDateTime::currentDateTime());
    };

    if (arguments.at(1) == u"message") {
        QFile out(arguments.at(4));
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       out.write(compose().reply.message) >= 0
                   ? 0
                   : 1;
    }
    if (arguments.at(1) != u"send")
        return usage();
    const QString password = qEnvironmentVariable("BENCH_REPLY_PASSWORD");
    const int count = arguments.at(4).toInt();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = cpuMilliseconds();
        // The editor composes at the press to refuse a faulty answer at once, and again with
        // the password in.
        if (!compose().problem.isEmpty())
            return 1;
        const ReplyComposition composition = compose();
        const ReplySendResult result = sendReply(sending, password, composition.reply);
        if (!result.sent || (!sending.imapHost.isEmpty() && !result.copied)) {
            std::fprintf(stderr, "%s%s\n", qPrintable(result.problem),
                         qPrintable(result.copyProblem));
            return 1;
        }
        std::printf("%.3f %.3f\n", double(clock.nsecsElapsed()) / 1e6, cpuMilliseconds() - cpu);
    }
    return 0;
}
