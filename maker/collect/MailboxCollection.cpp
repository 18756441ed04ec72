/*
 * Both entry points go through collectFolder, which logs in, has syncMailbox bring the archive up
 * to date and words a failure for the maker. They differ in the function that reads each mail and
 * in how the folder is chosen. A failure to open returns before the sync starts; a later one
 * leaves its text beside the outcome reached so far.
 */
#include "maker/collect/MailboxCollection.h"

#include "maker/collect/AnsweringMailReading.h"
#include "maker/collect/ArchiveReading.h"
#include "maker/mailbox/ImapReader.h"
#include "maker/mailbox/MailboxSettings.h"

namespace {

MailboxCollection collectFolder(const MailboxSettings& settings, QString password,
                                RequestArchive& archive, const MailReader& readMail,
                                const std::function<void(const SyncProgress&)>& progress,
                                SyncLimits limits, ImapCancel* cancel,
                                QString (*names)(QStringView key)) {
    MailboxCollection run;
    // Set before the connection is tried, so it is true after a failed login too.
    run.attempted = true;
    ImapReader reader(settings, cancel);
    // The listener refers to the caller's `progress`, which outlives this local reader. Stages are
    // reported with zero counts.
    if (progress)
        reader.setStageListener([&](ImapStage stage) { progress({stage, 0, 0}); });
    if (const ImapFailure failure = reader.open(std::move(password))) {
        run.outcome.failure = failure;
        // A cancel while opening arrives as a kind of failure; it is copied into the flag that
        // callers test.
        run.outcome.cancelled = failure.kind == ImapFailure::Kind::Cancelled;
        run.failure = imapFailureText(failure, settings, names);
        return run;
    }
    run.outcome = syncMailbox(reader, archive, settings, readMail, progress, limits, cancel);
    if (run.outcome.failure)
        run.failure = imapFailureText(run.outcome.failure, settings, names);
    return run;
}

} // namespace

MailboxCollection collectMailbox(const MailboxSettings& settings, QString password,
                                 RequestArchive& archive,
                                 const std::function<void(const SyncProgress&)>& progress,
                                 SyncLimits limits, ImapCancel* cancel,
                                 QString (*names)(QStringView key)) {
    return collectFolder(settings, std::move(password), archive, readMailForArchive, progress,
                         limits, cancel, names);
}

MailboxCollection collectSentFolder(const MailboxSettings& sentFolder, QString password,
                                    RequestArchive& archive,
                                    const std::function<void(const SyncProgress&)>& progress,
                                    SyncLimits limits, ImapCancel* cancel,
                                    QString (*names)(QStringView key)) {
    MailboxSettings settings = sentFolder;
    // Set on a copy, so the caller's settings stay as they were.
    settings.preferMarkedSent = true;
    return collectFolder(settings, std::move(password), archive, readSentForArchive, progress,
                         limits, cancel, names);
}
