#include "maker/collect/MailFileImport.h"

#include "maker/archive/RequestArchive.h"
#include "maker/collect/RequestCollector.h"

MailFileImport importMailFiles(const QStringList& paths, RequestArchive& archive,
                               const std::function<void(int mails)>& progress,
                               const std::atomic<bool>* cancel) {
    RequestCollector collector;
    collector.watch(progress, cancel);
    for (const QString& path : paths)
        collector.addPath(path);
    MailFileImport import;
    import.mails = collector.mailCount();
    import.skipped = collector.skippedCount() + collector.testMailCount();
    import.cancelled = collector.stopped();
    import.problems = collector.problems();
    import.warnings = collector.warnings();

    // A request read from a file keeps its reading and its file, not its bytes: the file stays
    // with the maker, and an mbox does not give its mails' bytes apart.
    std::vector<ArchiveMail> mails;
    for (ReceivedRequest& request : collector.rows())
        mails.push_back({std::move(request), {}, 0});
    import.requests = int(mails.size());
    const RequestArchive::StoreResult stored = archive.store(mails);
    import.archiveProblem = stored.problem;
    import.newRequests = stored.newRequests;
    import.warnings += stored.warnings;
    return import;
}
