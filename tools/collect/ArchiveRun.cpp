/*
 * Reads request mails from files, a mailbox or both into an archive, then writes the CSV and XLSX
 * tables from that archive. runWithArchive opens the archive first, imports the files, has
 * readMailbox fetch the mail and writes the tables last, so that they and the summary cover what
 * both sources added. Whether the reading was complete and whether the tables were written are
 * tracked apart, and both must hold for exit status 0. writeRequestTables stands apart: it writes
 * rows handed to it and needs no archive.
 */
#include "tools/collect/ArchiveRun.h"

#include "maker/archive/RequestArchive.h"
#include "maker/collect/ArchiveTables.h"
#include "maker/collect/MailFileImport.h"
#include "maker/collect/MailboxCollection.h"
#include "maker/collect/RequestTable.h"
#include "maker/mailbox/ImapCancel.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/mailbox/MailboxSettings.h"
#include "maker/mailbox/Terminal.h"
#include "tools/collect/InterruptSignals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// One line on a terminal's standard error, rewritten as mails arrive (at most ten times a
// second); nothing at all when standard error goes to a file or a pipe.
class ProgressLine {
public:
    // The clock for the rate starts here, before the mailbox is contacted, so the time spent
    // connecting lowers the first rates shown.
    ProgressLine(QTextStream& err) : m_err(err), m_shown(isTerminal(stderr)) { m_started.start(); }

    void show(const SyncProgress& progress) {
        // The first call draws because m_lastDrawn is not yet valid. A call with fetched equal to
        // total draws even within the 100 ms, so the line ends on the full count.
        if (!m_shown || (m_lastDrawn.isValid() && m_lastDrawn.elapsed() < 100 &&
                         progress.fetched < progress.total))
            return;
        m_lastDrawn.start();
        // At least one millisecond, so the rate never divides by zero. 45 mails after 1500 ms give
        // 45 / 1.5 = 30 a second.
        const double seconds = qMax<qint64>(1, m_started.elapsed()) / 1000.0;
        // The carriage return goes back over the old line, and the blanks at the end cover digits
        // left over when the rate gets shorter, as from 100 to 99.
        m_err << u"\r已读取 %1 / %2 封邮件，每秒 %3 封   "_s.arg(progress.fetched)
                     .arg(progress.total)
                     .arg(qRound(double(progress.fetched) / seconds));
        // There is no line end to push the text out, so it is flushed by hand.
        m_err.flush();
        m_drawn = true;
    }

    // Blanks out the line and returns to its start, so the next message does not begin in the
    // middle of old progress text. If nothing was drawn, nothing is written, which keeps stray
    // carriage returns out of a redirected log.
    void clear() {
        if (m_drawn)
            m_err << '\r' << QString(60, u' ') << '\r';
        m_drawn = false;
    }

private:
    QTextStream& m_err;
    const bool m_shown;
    bool m_drawn = false;
    QElapsedTimer m_started;
    QElapsedTimer m_lastDrawn;
};

// What readMailbox leaves for runWithArchive. Without a mailbox the defaults stay, and the summary
// then leaves out its mailbox part.
struct MailboxRun {
    bool attempted = false;
    bool interrupted = false; // by a signal: the maker wants the run to end
    SyncOutcome outcome;
    QString failure; // why the mailbox could not be read at all
};

// 2 when the run cannot start; otherwise the mailbox read as far as it went.
int readMailbox(const ArchiveRunOptions& options, RequestArchive& archive, TerminalStream& err,
                MailboxRun& run) {
    const MailboxSettingsLoad load = loadMailboxSettings(options.mailboxIni);
    if (!load.problem.isEmpty()) {
        err << load.problem << '\n';
        return 2;
    }
    const MailboxSettings& settings = load.settings;

    QString password;
    if (options.rememberPassword) {
        std::optional<QString> typed = askPasswordOnTerminal(
            u"邮箱 %1 的密码（输入时不显示，将存入系统的凭据管理器）："_s.arg(settings.account()));
        if (!typed) {
            err << u"--remember-password 需要在终端中运行并输入密码"_s << '\n';
            return 2;
        }
        password = std::move(*typed);
        // Failing to store the password is only a warning: password still holds what was typed and
        // is not moved away until collectMailbox.
        if (const QString problem = rememberPassword(settings.account(), password);
            !problem.isEmpty())
            err << u"⚠ "_s << problem << u"；本次仍用输入的密码读取"_s << '\n';
    } else {
        PasswordLookup lookup = mailboxPassword(settings.account());
        if (!lookup.password) {
            err << lookup.problem << '\n';
            return 2;
        }
        password = std::move(*lookup.password);
    }
    if (settings.tls == MailboxSettings::Tls::None)
        err << u"⚠ mailbox.ini 设定了 tls=none：密码和邮件以明文传送，只应用于本机所在网络中的服务器"_s
            << '\n';

    ProgressLine progress(err.raw());
    ImapCancel cancel;
    MailboxCollection collected;
    {
        // The block limits how long signals are caught: the usual handling returns when interrupts
        // is destroyed. cancel is declared outside because it must outlive interrupts, which
        // refers to it, and received() has to be asked before the block ends.
        const InterruptSignals interrupts(cancel);
        collected = collectMailbox(
            settings, std::move(password), archive,
            [&](const SyncProgress& shown) {
                if (shown.stage == ImapStage::Fetching)
                    progress.show(shown);
            },
            {}, &cancel);
        run.interrupted = interrupts.received();
    }
    progress.clear();
    run.attempted = collected.attempted;
    run.outcome = collected.outcome;
    run.failure = collected.failure;
    // Also 0 when the mailbox could not be read: the caller judges by run, and the tables are
    // still written from what the archive holds.
    return 0;
}

// A written file is reported written; what the maker should look at in it follows as ⚠ lines
// and does not count as a failure.
bool reportTable(TerminalStream& err, const QString& path, const QString& failure,
                 const QStringList& notes) {
    if (!failure.isEmpty()) {
        err << failure << '\n';
        return false;
    }
    err << u"已写入 %1"_s.arg(QDir::toNativeSeparators(path)) << '\n';
    for (const QString& note : notes)
        err << u"⚠ "_s << note << '\n';
    return true;
}

} // namespace

bool writeRequestTables(TerminalStream& err, const QString& csvPath, const QString& xlsxPath,
                        const std::vector<ReceivedRequest>& rows) {
    bool written = true;
    // The report stands to the left of && on purpose. With the operands swapped, a failed CSV
    // would keep the XLSX result below from being reported.
    if (!csvPath.isEmpty())
        written = reportTable(err, csvPath, writeCsv(csvPath, rows), {}) && written;
    if (!xlsxPath.isEmpty()) {
        QStringList notes;
        const QString failure = writeXlsx(xlsxPath, rows, notes);
        written = reportTable(err, xlsxPath, failure, notes) && written;
    }
    return written;
}

int runWithArchive(const ArchiveRunOptions& options) {
    TerminalStream err(stderr);
    RequestArchive archive;
    const QString archivePath =
        options.archivePath.isEmpty() ? RequestArchive::defaultPath() : options.archivePath;
    if (const QString problem = archive.open(archivePath); !problem.isEmpty()) {
        err << problem << '\n';
        return 1;
    }
    // Whatever would be read could not be kept: nothing is read.
    if (!archive.isWritable()) {
        err << u"档案 %1 是只读的（文件或它所在的文件夹不能写入），读到的邮件无法存入，什么也没有读取"_s
                   .arg(QDir::toNativeSeparators(archivePath))
            << '\n';
        return 1;
    }

    bool complete = true;
    // Sums both sources: 3 new requests from files and 4 from the mailbox are reported as 7.
    int newRequests = 0;
    // Mail files: read as without the archive, their requests kept in it.
    if (!options.inputs.isEmpty()) {
        const MailFileImport read = importMailFiles(options.inputs, archive);
        for (const QString& problem : read.problems)
            err << problem << '\n';
        for (const QString& warning : read.warnings)
            err << u"⚠ "_s << warning << '\n';
        // A problem with the archive ends the run before the mailbox is tried. A problem with a
        // mail file only makes the run incomplete, and warnings do not even do that.
        if (!read.archiveProblem.isEmpty()) {
            err << read.archiveProblem << '\n';
            return 1;
        }
        complete = read.problems.isEmpty();
        newRequests += read.newRequests;
    }

    MailboxRun mailbox;
    if (!options.mailboxIni.isEmpty()) {
        // Requests imported from files above are in the archive by now, but a run stopped here
        // writes no table for them.
        if (const int status = readMailbox(options, archive, err, mailbox); status == 2)
            return status;
        const SyncOutcome& outcome = mailbox.outcome;
        if (mailbox.interrupted) {
            // Asked to end: at once, without the table, whose writing may take its time.
            err << u"已收到终止信号，停止读取：已取得的 %1 封邮件已存入档案，下次运行会从中断处继续；本次没有写出表格"_s
                       .arg(outcome.fetched)
                << '\n';
            return 1;
        }
        for (const QString& problem : outcome.problems)
            err << problem << '\n';
        for (const QString& warning : outcome.warnings)
            err << u"⚠ "_s << warning << '\n';
        if (!outcome.archiveProblem.isEmpty())
            err << outcome.archiveProblem << '\n';
        if (!mailbox.failure.isEmpty()) {
            err << mailbox.failure << '\n';
            if (mailbox.attempted && outcome.fetched > 0)
                err << u"本次读取不完整：已取得的 %1 封邮件已存入档案，下次运行会从中断处继续"_s
                           .arg(outcome.fetched)
                    << '\n';
            else
                err << u"本次读取不完整：没有从邮箱取得邮件"_s << '\n';
        }
        // Combined with the earlier value, so a mailbox read in full does not hide a mail file
        // that failed.
        complete = complete && mailbox.failure.isEmpty() && outcome.complete() &&
                   outcome.problems.isEmpty();
        newRequests += outcome.newRequests;
    }

    // Written before the summary, which counts what they hold; a table the archive has not
    // changed since it was written there is left as it is.
    const ArchiveTables tables = writeArchiveTables(archive, options.csvPath, options.xlsxPath);
    // This problem stops the whole step; the failure of a single table arrives in its own outcome
    // below.
    if (!tables.problem.isEmpty()) {
        err << tables.problem << '\n';
        return 1;
    }

    QString summary =
        u"档案中共有 %1 份申请，本次新增 %2 份"_s.arg(tables.requests).arg(newRequests);
    // Opens a bracket that is closed at the end of this block; the parts between appear only when
    // they have something to say.
    if (mailbox.attempted) {
        const SyncOutcome& outcome = mailbox.outcome;
        summary += u"（从邮箱读取 %1 封邮件"_s.arg(outcome.fetched);
        if (outcome.copies > 0)
            summary += u"，%1 封档案中已有"_s.arg(outcome.copies);
        if (outcome.tooLarge > 0)
            summary += u"，%1 封过大未读取"_s.arg(outcome.tooLarge);
        if (outcome.rescan)
            summary += u"；邮箱文件夹的 UIDVALIDITY 已变，已重新核对全部邮件"_s;
        summary += u"）"_s;
    }
    err << summary << '\n';
    err << u"档案：%1"_s.arg(QDir::toNativeSeparators(archivePath)) << '\n';

    bool written = true;
    // One failed table does not keep the others from being reported, and an unchanged one counts
    // as success.
    for (const ArchiveTable& table : tables.tables) {
        const QString path = QDir::toNativeSeparators(table.path);
        switch (table.outcome) {
        case ArchiveTable::Outcome::Unchanged:
            err << u"%1 已是最新，未重写（档案自上次写出以来没有变化）"_s.arg(path) << '\n';
            break;
        case ArchiveTable::Outcome::Written:
            reportTable(err, table.path, {}, table.notes);
            break;
        case ArchiveTable::Outcome::Failed:
            err << table.problem << '\n';
            written = false;
            break;
        }
    }
    // One unreadable mail gives 1 even when both tables were written.
    return complete && written ? 0 : 1;
}
