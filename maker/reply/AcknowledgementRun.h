#pragma once

#include "maker/mailbox/ReplyAccount.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// What the maker set of the acknowledgement (桌面设置): off until turned on.
struct AcknowledgementSettings {
    bool on = false;
    QString text; // a template (ReplyTemplates.h)
    // Only requests that arrived from this moment on, when it was turned on: turning it on never
    // writes to the customers of the archive's older requests.
    QDateTime since;
    // The maker's own domains (and their subdomains) and addresses: never acknowledged, so that
    // a request sent in the maker's name, or a test, gets no mail. Addresses apart from domains:
    // the maker's own mailbox may be at a provider (qq.com, 163.com) that customers use too.
    QStringList ownDomains;
    QStringList ownAddresses;
    QString signature;
};

// Whether `address` lies in one of `domains` or below one, without case.
bool inOwnDomains(const QString& address, const QStringList& domains);

struct AcknowledgementReport {
    int sent = 0;
    int failed = 0;       // retried at a later reading
    int withheld = 0;     // no plain address, the maker's own domain, or over the daily bound
    int interrupted = 0;  // found claimed but never marked: not sent again
    QStringList problems; // Chinese, one per failure; the archive's own first
};

// One step of an acknowledgement, for whoever watches (a status line; a test stopping there).
enum class AcknowledgementStep { Claimed, Sent };

// Acknowledges each request due (Acknowledgements::due) with the account: its one plain address
// (replyAddressOf) outside the maker's domains, within the daily bound, claimed before it is sent
// and marked after (maker/archive/Acknowledgements.h). Opens its own connection to the archive at
// `archivePath`; blocks, with an event loop of its own for SMTP: call it from a worker thread.
AcknowledgementReport
acknowledgeNewRequests(const QString& archivePath, const ReplyAccount& account, QString password,
                       const AcknowledgementSettings& settings, const QDateTime& now,
                       const std::function<void(qint64 id, AcknowledgementStep)>& stepReached = {});
