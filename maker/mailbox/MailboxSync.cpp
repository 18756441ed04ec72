#include "maker/mailbox/MailboxSync.h"

#include "maker/mailbox/ImapCancel.h"
#include "maker/mailbox/ImapReader.h"
#include "maker/mailbox/MailboxSettings.h"

#include <QHash>

#include <future>

using namespace Qt::StringLiterals;

namespace {

// The folder's mails in batches of at most limits.batchMails mails and limits.batchBytes bytes
// (a larger mail alone); the ones over the size read from a mailbox are set apart.
std::vector<std::vector<MailboxMessage>> batchesOf(const std::vector<MailboxMessage>& messages,
                                                   const SyncLimits& limits) {
    // Begins with one empty batch so that back() is valid. An empty list would yield that empty
    // batch, whose back() syncMailbox must not take; it returns before then.
    std::vector<std::vector<MailboxMessage>> batches(1);
    qint64 bytes = 0;
    for (const MailboxMessage& message : messages) {
        std::vector<MailboxMessage>& batch = batches.back();
        // With a limit of 16 MiB, mails of 10, 5 and 4 MiB give two batches: 10 + 5 fits, 15 + 4
        // does not.
        if (!batch.empty() &&
            (int(batch.size()) >= limits.batchMails || bytes + message.size > limits.batchBytes)) {
            batches.emplace_back();
            bytes = 0;
        }
        batches.back().push_back(message);
        bytes += message.size;
    }
    return batches;
}

void count(SyncOutcome& outcome, const RequestArchive::StoreResult& stored) {
    outcome.added += stored.added;
    outcome.newRequests += stored.newRequests;
    outcome.copies += stored.copies;
    outcome.answers += stored.answers;
    outcome.warnings += stored.warnings;
    outcome.archiveProblem = stored.problem;
}

} // namespace

QString syncProgressText(const SyncProgress& progress) {
    switch (progress.stage) {
    case ImapStage::Connecting:
        return u"正在连接邮箱…"_s;
    case ImapStage::LoggingIn:
        return u"正在登录邮箱…"_s;
    case ImapStage::OpeningFolder:
        return u"正在打开邮箱文件夹…"_s;
    case ImapStage::Listing:
        return u"正在查看有哪些新邮件…"_s;
    case ImapStage::Fetching:
        break;
    }
    return u"正在读取 %1/%2 封"_s.arg(progress.fetched).arg(progress.total);
}

SyncOutcome syncMailbox(ImapReader& reader, RequestArchive& archive,
                        const MailboxSettings& settings, const MailReader& readMail,
                        const std::function<void(const SyncProgress&)>& progress, SyncLimits limits,
                        const ImapCancel* cancel) {
    SyncOutcome outcome;
    auto tell = [&](const SyncProgress& now) {
        if (progress)
            progress(now);
    };
    MailOrigin folder{settings.account(), settings.folder, reader.uidValidity(), 0, {}};
    const std::optional<FolderState> held = archive.folderState(folder.mailbox, folder.folder);
    quint32 first = 1;
    if (held && held->uidValidity == reader.uidValidity()) {
        first = held->lastUid + 1;
        // Nothing has come since: no need to ask.
        if (reader.uidNext() != 0 && reader.uidNext() <= first)
            return outcome;
    } else if (held) {
        outcome.rescan = true;
    }

    tell({ImapStage::Listing, 0, 0});
    std::vector<MailboxMessage> messages;
    if ((outcome.failure = reader.list(first, messages))) {
        outcome.cancelled = outcome.failure.kind == ImapFailure::Kind::Cancelled;
        return outcome;
    }
    FolderState state{reader.uidValidity(), first - 1};
    if (messages.empty()) {
        if (!held || outcome.rescan)
            count(outcome, archive.store({}, &folder, &state));
        return outcome;
    }

    SyncProgress shown{ImapStage::Fetching, 0, qint64(messages.size())};
    tell(shown);
    // Each batch is stored on a thread of its own while the next one is fetched and read: the
    // server and the archive work at once. The batches are stored one after the other, in
    // order, each with its folder state; a batch whose store failed stops the run, and the one
    // fetched meanwhile is dropped, to be fetched again by the next run.
    std::future<RequestArchive::StoreResult> storing;
    const auto stored = [&] {
        if (storing.valid())
            count(outcome, storing.get());
    };
    bool gap = false; // a mail before was not stored: the state stays before it
    for (const std::vector<MailboxMessage>& batch : batchesOf(messages, limits)) {
        if (cancel && cancel->cancelled()) {
            outcome.cancelled = true;
            break;
        }
        std::vector<MailboxMessage> wanted;
        QHash<quint32, ArchiveMail> arrived;
        for (const MailboxMessage& message : batch) {
            if (message.size <= ImapReader::maxMailSize) {
                wanted.push_back(message);
                continue;
            }
            folder.uid = message.uid;
            ArchiveMail skipped{{}, {}, message.size};
            skipped.request.kind = ReceivedRequest::Kind::TooLarge;
            skipped.request.origin = folder;
            skipped.request.note =
                u"%1：邮件有 %2 MB，超过读取上限 %3 MB，未读取（仍在邮箱中）"_s.arg(folder.text())
                    .arg(double(message.size) / (1 << 20), 0, 'f', 1)
                    .arg(ImapReader::maxMailSize >> 20);
            outcome.problems << skipped.request.note;
            ++outcome.tooLarge;
            arrived.insert(message.uid, std::move(skipped));
        }

        const ImapReader::Receiver receive = [&](quint32 uid, QByteArray mail, QDateTime when) {
            folder.uid = uid;
            ArchiveMail fetched{{}, std::move(mail), 0};
            fetched.size = fetched.raw.size();
            fetched.request = readMail(fetched.raw, folder);
            fetched.request.arrived = when;
            fetched.request.origin = folder; // where it was fetched, whatever the reader said
            if (fetched.request.kind == ReceivedRequest::Kind::Unreadable)
                outcome.problems << fetched.request.note;
            else if (!fetched.request.note.isEmpty())
                outcome.warnings << fetched.request.note; // a request read, with fields in doubt
            arrived.insert(uid, std::move(fetched));
            ++outcome.fetched;
            ++shown.fetched;
            tell(shown);
        };
        outcome.failure = reader.fetch(wanted, receive);
        // A server may leave a mail out of its answer and still say OK: asked for once more,
        // and still missing, named, never passed over in silence.
        auto notArrived = [&](const std::vector<MailboxMessage>& asked) {
            std::vector<MailboxMessage> left;
            for (const MailboxMessage& message : asked) {
                if (!arrived.contains(message.uid))
                    left.push_back(message);
            }
            return left;
        };
        if (!outcome.failure) {
            const std::vector<MailboxMessage> again = notArrived(wanted);
            if (!again.empty())
                outcome.failure = reader.fetch(again, receive);
            if (!outcome.failure) {
                for (const MailboxMessage& message : notArrived(again)) {
                    folder.uid = message.uid;
                    outcome.problems
                        << u"%1：邮箱服务器列出了这封邮件，却两次都没有发来（也许它刚被别的程序删除）；下次运行会再取"_s
                               .arg(folder.text());
                }
            }
        }

        // In UID order; the state moves up to the last mail before the first one missing.
        std::vector<ArchiveMail> mails;
        for (const MailboxMessage& message : batch) {
            auto found = arrived.find(message.uid);
            if (found == arrived.end()) {
                gap = true;
                continue;
            }
            if (!gap)
                state.lastUid = message.uid;
            mails.push_back(std::move(found.value()));
        }
        stored();
        if (!outcome.archiveProblem.isEmpty())
            break;
        storing =
            std::async(std::launch::async, [&archive, mails = std::move(mails), folder, state] {
                return archive.store(mails, &folder, &state);
            });
        if (!outcome.complete())
            break;
    }
    stored();
    outcome.cancelled = outcome.cancelled || outcome.failure.kind == ImapFailure::Kind::Cancelled;
    return outcome;
}
