#pragma once

#include "maker/archive/RequestStates.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class RequestArchive;

// A request as the caller saw it: its id and the version of its follow-up row then.
struct SeenRequest {
    qint64 id = 0;
    qint64 version = 0;
};

// What one change sets; a part left empty (nullopt) stays as stored.
struct ProgressChange {
    std::optional<RequestState> state;
    // The outcome (已完成) or the reason (已拒绝) going with `state`; required for those two,
    // ignored (and cleared) for the others.
    QString reason;
    std::optional<Shipment> shipment; // usually with 已寄样; also to correct one sent
    std::optional<QString> owner;     // empty: nobody
    std::optional<QDate> followUp;    // invalid: none

    bool operator==(const ProgressChange&) const = default;
};

// A change refused for one request, because another desk changed it since the caller saw it.
struct ProgressConflict {
    qint64 id = 0;
    qint64 seenVersion = 0;
    RequestProgress stored; // what the archive holds now
    ProgressChange asked;   // what the caller asked for
};

struct ChangeResult {
    // Why nothing was written: the archive could not be read or written, a request it does not
    // hold, a state that needs a reason without one. Chinese, for the maker.
    QString problem;
    // Requests changed by another desk since the caller saw them; when any, nothing was written.
    std::vector<ProgressConflict> conflicts;
    // Each request as stored after the change, in the order asked (with their new versions).
    std::vector<RequestProgress> changed;

    bool ok() const { return problem.isEmpty() && conflicts.empty(); }
};

// One line of a request's history. Rows are only ever added: the archive refuses to change or
// remove one.
struct HistoryEntry {
    // The archive stores the number: never renumber.
    enum class Kind {
        State = 0,        // before/after: the states' texts; detail: the outcome or reason
        Owner = 1,        // before/after: the owners (empty: nobody)
        FollowUp = 2,     // before/after: the days, yyyy-MM-dd (empty: none)
        Shipment = 3,     // before/after: Shipment::text()
        Note = 4,         // detail: the note
        FirstContact = 5, // after: the moment, ISO 8601 UTC (a reply recorded, or the first state
                          // change away from 新申请)
    };
    qint64 request = 0;
    QDateTime at; // UTC
    QString who;
    Kind kind = Kind::Note;
    QString before;
    QString after;
    QString detail;

    bool operator==(const HistoryEntry&) const = default;
};

// Another request of the same customer.
struct CustomerRequest {
    // Which keys matched; several may.
    enum Match { Phone = 1, Mail = 2, Company = 4 };
    qint64 id = 0;
    QString reference;
    RequestState state = RequestState::New;
    QDateTime arrived;
    QString company;
    QString applicant;
    int matches = 0;
};

// The maker's work on the requests of one archive: states, owners, follow-up dates, shipments,
// notes and their history; the same customer; the two lists the maker edits; a stamp that tells a
// desk the archive changed. Every change is one transaction, durable when it returns (synced to
// the disk: a maker's click is not read again from a mailbox, unlike a batch of mails), and names
// `who` made it (the desk's user; recorded as given). Every read of outside text is bound, never
// written into SQL. Uses the archive's connection: from the thread that uses the archive.
class RequestWork {
public:
    explicit RequestWork(RequestArchive& archive) : m_archive(archive) {}

    // The follow-up row of a request; nothing for an id the archive holds no request under
    // (problem set when the archive could not be read).
    std::optional<RequestProgress> progress(qint64 id, QString* problem = nullptr);

    // Applies `change` to every request in `requests` in one transaction: all of them or none.
    // Refused whole (conflicts listed) when any request's version is not the one seen. A part
    // equal to what is stored is no change: it adds no history and raises no version. Each part
    // that changes adds a history line; the first change away from 新申请 sets firstContact to
    // `at` when it is unset.
    ChangeResult change(const std::vector<SeenRequest>& requests, const ProgressChange& change,
                        const QString& who, const QDateTime& at);
    // Shorthands of change().
    ChangeResult setState(const std::vector<SeenRequest>& requests, RequestState state,
                          const QString& reason, const QString& who, const QDateTime& at);
    ChangeResult setOwner(const std::vector<SeenRequest>& requests, const QString& owner,
                          const QString& who, const QDateTime& at);
    ChangeResult setFollowUp(const std::vector<SeenRequest>& requests, const QDate& day,
                             const QString& who, const QDateTime& at);
    // Sets 已寄样 with the shipment.
    ChangeResult ship(const SeenRequest& request, const Shipment& shipment, const QString& who,
                      const QDateTime& at);

    // Adds a note (备注, 跟进记录) to the history and makes it the request's last note. Needs no
    // version: it writes over nothing. Empty when done; a text saying why not (an empty note, a
    // request the archive does not hold, the archive's failure).
    QString addNote(qint64 id, const QString& note, const QString& who, const QDateTime& at);

    // Sets the request's first contact to `when` only when it has none yet (a reply sent or
    // received, recorded by the mail's side); a history line when set. Empty when done or already
    // set; otherwise why not.
    QString recordFirstContact(qint64 id, const QDateTime& when, const QString& who);

    // Every line of the request's history, oldest first (the order written for one moment).
    std::vector<HistoryEntry> history(qint64 id, QString* problem = nullptr);

    // The customer's other requests — the same mobile number (spaces, dashes, +86 and 0086
    // aside), the same e-mail address (without case) or the same company name (full-width and
    // half-width alike, spaces aside) — oldest first. Nothing is merged or changed.
    std::vector<CustomerRequest> sameCustomer(qint64 id, QString* problem = nullptr);

    // The lists the maker edits, in the maker's order; setChoices replaces one whole (blank and
    // repeated entries left out). A reason stored with a request stays when it leaves the list.
    QStringList choices(ChoiceList list, QString* problem = nullptr);
    QString setChoices(ChoiceList list, const QStringList& entries);

    // Changes with every change of the archive by any program: a mail stored, a request's row or
    // history, a list, a request seen. A desk that reads it every second and sees it move reads its page again.
    // A cheap read of one row; 0 when it could not be read.
    qint64 changeStamp();

private:
    RequestArchive& m_archive;
};
