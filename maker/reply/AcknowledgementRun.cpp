/*
 * Sends an automatic mail for each due request and counts how each attempt ended. A request passes
 * through the address check, composition, the claim in the archive, sending and marking, and a
 * failure at one of these moves on to the next request instead of ending the run. Composition
 * comes before the claim because the claim records the mail's message id. The archive carries the
 * state between runs; the report covers this run alone.
 */
#include "maker/reply/AcknowledgementRun.h"

#include "maker/archive/Acknowledgements.h"
#include "maker/archive/RequestArchive.h"
#include "maker/collect/RequestReply.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/reply/ReplyMail.h"
#include "maker/reply/ReplySending.h"
#include "maker/reply/ReplyTemplates.h"

using namespace Qt::StringLiterals;

bool inOwnDomains(const QString& address, const QStringList& domains) {
    const qsizetype at = address.lastIndexOf(u'@');
    // Without an @, lastIndexOf gives -1 and the whole text is taken as the domain.
    const QString domain = address.mid(at + 1).trimmed().toLower();
    for (QString own : domains) {
        own = own.trimmed().toLower();
        // An entry may be written as @example.com or example.com.
        if (own.startsWith(u'@'))
            own.remove(0, 1);
        // The added dot keeps the match to whole labels: example.com covers mail.example.com but
        // not myexample.com. An empty entry is skipped, as it would equal an empty domain.
        if (!own.isEmpty() && (domain == own || domain.endsWith(u'.' + own)))
            return true;
    }
    return false;
}

// settings.on is not looked at here, so the caller decides whether a run takes place.
AcknowledgementReport
acknowledgeNewRequests(const QString& archivePath, const ReplyAccount& account, QString password,
                       const AcknowledgementSettings& settings, const QDateTime& now,
                       const std::function<void(qint64 id, AcknowledgementStep)>& stepReached) {
    AcknowledgementReport report;
    const auto reached = [&](qint64 id, AcknowledgementStep step) {
        // Calling an empty std::function would throw, and the parameter is empty by default.
        if (stepReached)
            stepReached(id, step);
    };
    RequestArchive archive;
    if (const QString problem = archive.open(archivePath); !problem.isEmpty()) {
        report.problems << problem;
        wipePassword(password);
        return report;
    }
    Acknowledgements acknowledgements(archive);
    QString problem;
    // Claims left by a run that broke off are settled before the due requests are listed.
    report.interrupted = acknowledgements.settleInterrupted(now, &problem);
    const std::vector<qint64> due = acknowledgements.due(settings.since, &problem);
    if (!problem.isEmpty())
        report.problems << problem;
    for (const qint64 id : due) {
        const std::optional<ReceivedRequest> request = archive.request(id, &problem);
        if (!request)
            continue;
        const QString address = replyAddressOf(request->texts).address;
        if (address.isEmpty() || inOwnDomains(address, settings.ownDomains) ||
            settings.ownAddresses.contains(address, Qt::CaseInsensitive)) {
            ++report.withheld;
            acknowledgements.withhold(
                id, address.isEmpty() ? u"申请中没有一个邮件地址"_s : u"本公司的域名"_s, now);
            continue;
        }
        const QString text =
            fillReplyTemplate(settings.text, replyFactsOf(*request, settings.signature));
        ReplyDraft draft = replyDraftOf(*request, text);
        // The mail must go to the very address checked above, whatever the draft proposed.
        draft.to = address;
        ReplyComposition composition =
            composeReply(account, *request, draft, now.toLocalTime(), true);
        // Nothing has been claimed yet, so a mail that cannot be composed leaves no claim behind.
        if (!composition.problem.isEmpty()) {
            report.problems << composition.problem;
            ++report.failed;
            continue;
        }
        const Acknowledgements::ClaimResult claim =
            acknowledgements.claim(id, address, composition.reply.messageId, now);
        // Counted as withheld, but withhold() is not called, so no reason is recorded here as it
        // is for an unsuitable address.
        if (claim.claim == Acknowledgements::Claim::OverDailyBound)
            ++report.withheld;
        if (claim.claim == Acknowledgements::Claim::Failed)
            report.problems << claim.problem;
        // Only a won claim gives the right to send; any other result leaves the request alone.
        if (claim.claim != Acknowledgements::Claim::Won)
            continue;
        if (claim.messageId != composition.reply.messageId) {
            // A retry goes with the id of its first claim.
            composition.reply.message =
                composedAgain(composition.reply, claim.messageId, now.toLocalTime());
            composition.reply.messageId = claim.messageId;
        }
        reached(id, AcknowledgementStep::Claimed);
        // sendReply takes its password by move, and the requests still to come need it too.
        QString copy = password;
        // No copy in the Sent folder: it is no answer of the maker's, and a reading of that folder
        // must not take it for the first contact.
        const ReplySendResult result =
            sendReply(account, std::move(copy), composition.reply, SentCopy::None);
        if (result.sent) {
            reached(id, AcknowledgementStep::Sent);
            ++report.sent;
            // The mail has left by now, so it counts as sent even when marking fails; a claim left
            // unmarked is what a later run reports as interrupted.
            if (const QString marked = acknowledgements.markSent(id, now); !marked.isEmpty())
                report.problems << marked;
        } else {
            ++report.failed;
            report.problems << result.problem;
            acknowledgements.markFailed(id, result.problem);
        }
    }
    // Wiped only after the loop, since each sending copies from it.
    wipePassword(password);
    return report;
}
