/*
 * Carries new mails from the open folder into the archive. The stored folder state gives the first
 * UID to list, and the list is cut into batches. Within a batch, oversized mails and fetched ones
 * meet in a map by UID, are put back into the list's order and go to the archive together with the
 * state they justify. The outcome gathers counts and notes on the way, and a failure of either
 * side ends the loop after that batch's store.
 */
#include "maker/mailbox/MailboxSync.h"

#include "maker/mailbox/ImapReader.h"
#include "maker/mailbox/MailboxSettings.h"

#include <QHash>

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
    outcome.warnings += stored.warnings;
    outcome.archiveProblem = stored.problem;
}

} // namespace

SyncOutcome syncMailbox(ImapReader& reader, RequestArchive& archive,
                        const MailboxSettings& settings, const MailReader& readMail,
                        const std::function<void(const SyncProgress&)>& progress, SyncLimits limits,
                        const std::atomic<bool>* cancel) {
    SyncOutcome outcome;
    MailOrigin folder{settings.account(), settings.folder, reader.uidValidity(), 0, {}};
    const std::optional<FolderState> held = archive.folderState(folder.mailbox, folder.folder);
    quint32 first = 1;
    if (held && held->uidValidity == reader.uidValidity()) {
        first = held->lastUid + 1;
        // Nothing has come since: no need to ask.
        if (reader.uidNext() != 0 && reader.uidNext() <= first)
            return outcome;
    } else if (held) {
        // first stays 1, as UIDs kept under another UIDVALIDITY say nothing about this one.
        outcome.rescan = true;
    }

    std::vector<MailboxMessage> messages;
    if ((outcome.failure = reader.list(first, messages)))
        return outcome;
    FolderState state{reader.uidValidity(), first - 1};
    if (messages.empty()) {
        // Records an empty folder that is new or renumbered, so the next run finds its
        // UIDVALIDITY; otherwise the stored state already holds.
        if (!held || outcome.rescan)
            count(outcome, archive.store({}, &folder, &state));
        return outcome;
    }

    SyncProgress shown{0, qint64(messages.size())};
    for (const std::vector<MailboxMessage>& batch : batchesOf(messages, limits)) {
        if (cancel && cancel->load()) {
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
            ArchiveMail skipped{folder, {}, message.size, {}};
            skipped.reading.kind = MailReading::Kind::TooLarge;
            skipped.reading.note =
                u"%1：邮件有 %2 MB，超过读取上限 %3 MB，未读取（仍在邮箱中）"_s.arg(folder.text())
                    .arg(double(message.size) / (1 << 20), 0, 'f', 1)
                    .arg(ImapReader::maxMailSize >> 20);
            outcome.problems << skipped.reading.note;
            ++outcome.tooLarge;
            // Counts as arrived, though without its bytes, so it makes no gap and later runs start
            // above it.
            arrived.insert(message.uid, std::move(skipped));
        }

        outcome.failure = reader.fetch(wanted, [&](quint32 uid, QByteArray mail) {
            folder.uid = uid;
            ArchiveMail fetched{folder, std::move(mail), 0, {}};
            // Taken from fetched.raw, since mail has been moved from.
            fetched.size = fetched.raw.size();
            fetched.reading = readMail(fetched.raw, folder.text());
            if (fetched.reading.kind == MailReading::Kind::Unreadable)
                outcome.problems << fetched.reading.note;
            else if (!fetched.reading.note.isEmpty())
                outcome.warnings << fetched.reading.note; // a request read, with fields in doubt
            arrived.insert(uid, std::move(fetched));
            ++outcome.fetched;
            // Oversized mails are in the total but not here: with one among ten, progress ends at
            // 9 of 10.
            ++shown.fetched;
            if (progress)
                progress(shown);
        });

        // In UID order; the state moves up to the last mail before the first one missing.
        std::vector<ArchiveMail> mails;
        // If a fetch of UIDs 5, 6 and 7 fails without 6, mails 5 and 7 are stored but the state
        // stops at 5, and the next run lists from 6. Without a failure it moves to 7.
        bool gap = false;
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
        // A mail that vanished while the batch was fetched (expunged by another program) leaves
        // no gap: only a failure does.
        if (!outcome.failure)
            state.lastUid = batch.back().uid;
        count(outcome, archive.store(mails, &folder, &state));
        // Going on would let a later batch move the state past mails that were not stored.
        if (!outcome.complete())
            break;
    }
    return outcome;
}
