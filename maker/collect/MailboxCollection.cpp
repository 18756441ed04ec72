#include "maker/collect/MailboxCollection.h"

#include "maker/collect/ArchiveReading.h"
#include "maker/mailbox/ImapReader.h"
#include "maker/mailbox/MailboxSettings.h"

MailboxCollection collectMailbox(const MailboxSettings& settings, QString password,
                                 RequestArchive& archive,
                                 const std::function<void(const SyncProgress&)>& progress,
                                 SyncLimits limits, const std::atomic<bool>* cancel) {
    MailboxCollection run;
    run.attempted = true;
    ImapReader reader(settings);
    if (const ImapFailure failure = reader.open(std::move(password))) {
        run.failure = imapFailureText(failure, settings);
        return run;
    }
    run.outcome =
        syncMailbox(reader, archive, settings, readMailForArchive, progress, limits, cancel);
    if (run.outcome.failure)
        run.failure = imapFailureText(run.outcome.failure, settings);
    return run;
}
