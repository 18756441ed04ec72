#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class RequestArchive;

// What the archive keeps of the acknowledgement of each request (the mail that tells the
// customer their request arrived, with its reference number), so that it goes at most once
// whatever happens: a row per request is claimed in one transaction before the mail is sent, and
// marked when the server has answered.
//
//   claim: an atomic insert; of two desks (or programs) only one wins, the other skips.
//   send, then markSent or markFailed.
//   A failure (the server refused, no connection) is retried at a later reading, up to
//   mostAttempts times.
//   A claim never marked (the program ended between the claim and the mark: a crash, a kill, a
//   power cut) may have been sent or not: nobody can tell. It is never sent again. Once older than
//   staleSeconds (no desk's sending lasts that long) it is marked uncertain, with a line in the
//   request's history that tells the maker to look in the Sent folder.
// The daily bound per address counts the claims of the last 24 hours that did not fail, in the
// claim's own transaction, so that two desks together never exceed it.
class Acknowledgements {
public:
    static constexpr int mostPerAddressPerDay = 3;
    static constexpr int mostAttempts = 5;
    static constexpr qint64 staleSeconds = 3600;
    // Who the history lines name.
    static inline const QString who = QStringLiteral("自动确认");

    // The archive stores the number: never renumber.
    enum class State { Claimed = 0, Sent = 1, Failed = 2, Uncertain = 3, Withheld = 4 };

    struct Record {
        State state = State::Claimed;
        int attempts = 0;
        QString address;
        QByteArray messageId;
        QDateTime claimedAt; // UTC
        QDateTime sentAt;    // invalid until sent
        QString problem;     // the last failure's
    };

    enum class Claim { Won, Handled, OverDailyBound, Failed };
    struct ClaimResult {
        Claim claim = Claim::Failed;
        QByteArray messageId; // the acknowledgement's own, kept for its retries
        QString problem;      // Failed: why the archive could not be written
    };

    explicit Acknowledgements(RequestArchive& archive) : m_archive(archive) {}

    // The requests that arrived at or after `since` and are to be acknowledged now: none claimed
    // yet, or failed fewer than mostAttempts times. Oldest first.
    std::vector<qint64> due(const QDateTime& since, QString* problem = nullptr);
    // Claims the request's acknowledgement to `address` (compared without case) at `now`; the
    // given message id is taken for a first claim.
    ClaimResult claim(qint64 id, const QString& address, const QByteArray& messageId,
                      const QDateTime& now);
    // The server accepted it: a line in the request's history says when. Empty when written.
    QString markSent(qint64 id, const QDateTime& at);
    // It was not sent: kept for a later reading's retry with why not.
    QString markFailed(qint64 id, const QString& problem);
    // Never to be sent (no plain address, the maker's own domain): no later reading looks at it
    // again. A request already claimed stays as it is.
    QString withhold(qint64 id, const QString& why, const QDateTime& now);
    // Claims older than staleSeconds at `now` become uncertain, each with a history line; how
    // many did.
    int settleInterrupted(const QDateTime& now, QString* problem = nullptr);

    std::optional<Record> record(qint64 id, QString* problem = nullptr);

private:
    RequestArchive& m_archive;
};

// The table of those rows, for the archive's schema.
QByteArray acknowledgementSchema();
