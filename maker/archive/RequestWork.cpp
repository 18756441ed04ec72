/*
 * Keeps the follow-up rows, their history and the two choice lists in SQLite, over the archive's
 * own connection. Each writer opens a WorkTransaction, checks that it is open, and counts as done
 * only once commit() succeeds; an early return leaves it uncommitted. The setters and ship() only
 * fill a ProgressChange, and change() does the work: it compares versions, adds history lines,
 * updates the rows and reads them back. Readers hand back what they could read and report a
 * failure through `problem`, so a caller has to look at both.
 */
#include "maker/archive/RequestWork.h"

#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/SqliteStatement.h"
#include "maker/archive/WorkRows.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Every row of the query, each as `read` makes it; false when a step failed.
template <typename Rows, typename Read> bool readEveryRow(Statement& query, Rows& rows, Read read) {
    int step;
    // Rows read before a failing step stay in `rows`; only the result tells a whole list from a
    // cut one.
    while ((step = query.step()) == SQLITE_ROW)
        rows.push_back(read(query));
    return step == SQLITE_DONE;
}

// An invalid moment becomes the current UTC time, so callers may pass QDateTime() for "now".
QString momentText(const QDateTime& at) {
    return dateText(at.isValid() ? at : QDateTime::currentDateTimeUtc());
}

} // namespace

// The placeholders stand in the order in which addHistory binds them, 1 to 7; change both
// together.
const QByteArray historyInsert = "INSERT INTO request_history (request_id, at, who, kind, "
                                 "before, after, detail) VALUES (?, ?, ?, ?, ?, ?, ?)";

// Prepares the statement for a single line; a caller with many lines can prepare historyInsert
// once and use the overload that takes a Statement.
bool addHistory(sqlite3* db, qint64 id, const QString& at, const QString& who,
                HistoryEntry::Kind kind, const QString& before, const QString& after,
                const QString& detail) {
    Statement insert(db, historyInsert);
    return addHistory(insert, id, at, who, kind, before, after, detail);
}

bool addHistory(Statement& insert, qint64 id, const QString& at, const QString& who,
                HistoryEntry::Kind kind, const QString& before, const QString& after,
                const QString& detail) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this must
    // come before the binds when the statement is used again.
    insert.reset();
    // Callers pass {} for a part that does not apply; it is stored as empty text and not left to
    // how a null QString would be bound.
    const auto text = [](const QString& value) {
        return value.isNull() ? u""_s : value;
    };
    insert.bind(1, id)
        .bind(2, at)
        .bind(3, text(who))
        .bind(4, qint64(kind))
        .bind(5, text(before))
        .bind(6, text(after))
        .bind(7, text(detail));
    return insert.step() == SQLITE_DONE;
}

std::optional<RequestProgress> RequestWork::progress(qint64 id, QString* problem) {
    Statement query(m_archive.m_db,
                    "SELECT " + progressColumns() + " FROM request_work w WHERE w.request_id = ?");
    query.bind(1, id);
    const int step = query.step();
    if (step == SQLITE_ROW)
        return progressAt(query, 0);
    // SQLITE_DONE here means that no such request exists: the result is nullopt and `problem`
    // stays untouched. Callers tell "not found" from "not readable" by that alone, so they pass an
    // empty string in.
    if (step != SQLITE_DONE && problem)
        *problem = m_archive.failure(u"读取"_s);
    return std::nullopt;
}

// Works in two passes. The first reads every row and collects every conflict, the second writes,
// so a stale version is found before anything has been written. A later failure leaves through
// fail() without a commit.
ChangeResult RequestWork::change(const std::vector<SeenRequest>& requests,
                                 const ProgressChange& change, const QString& who,
                                 const QDateTime& at) {
    ChangeResult result;
    const QString reason = change.reason.trimmed();
    // Checked before the transaction opens, so a refusal here never takes the write lock. The
    // reason is already trimmed: one of spaces only counts as missing.
    if (change.state && stateNeedsReason(*change.state) && reason.isEmpty()) {
        result.problem = u"“%1”需要注明%2"_s.arg(
            stateText(*change.state),
            *change.state == RequestState::Done ? u"结果"_s : u"拒绝原因"_s);
        return result;
    }
    sqlite3* db = m_archive.m_db;
    WorkTransaction transaction(db);
    if (!transaction.isOpen()) {
        result.problem = m_archive.failure(u"写入"_s);
        return result;
    }
    // Starts from a fresh ChangeResult, so a failure halfway does not hand back rows in `changed`
    // that were never committed.
    const auto fail = [&](const QString& doing) {
        result = ChangeResult{};
        result.problem = m_archive.failure(doing);
        return result;
    };

    // Read inside the write lock: no other desk can change a row between the check and the write.
    std::vector<RequestProgress> stored;
    for (const SeenRequest& seen : requests) {
        QString problem;
        std::optional<RequestProgress> now = progress(seen.id, &problem);
        if (!problem.isEmpty())
            return fail(u"读取"_s);
        if (!now) {
            result.problem = u"档案中没有这份申请（编号 %1）"_s.arg(seen.id);
            return result;
        }
        // If the caller saw version 3 and the row is now at 4, the stored row and the wish are
        // both listed. The loop goes on, so the caller learns of all conflicts at once.
        if (now->version != seen.version)
            result.conflicts.push_back({seen.id, seen.version, *now, change});
        // Pushed for a conflicting row too, which keeps stored[i] the row of requests[i] for the
        // second pass.
        stored.push_back(*now);
    }
    if (!result.conflicts.empty())
        return result;

    // Taken once, so all history lines of this change carry the same moment, over all its
    // requests.
    const QString moment = momentText(at);
    // The WHERE clause ties the write to the version read above. A request should be listed once:
    // given twice at version 4 with a real change, the first update makes it 5, the second matches
    // no row, and the whole change fails.
    Statement update(db, "UPDATE request_work SET state = ?, reason = ?, owner = ?, follow_up = ?, "
                         "carrier = ?, tracking_number = ?, shipped_on = ?, shipped_quantity = ?, "
                         "first_contact = ?, version = version + 1 "
                         "WHERE request_id = ? AND version = ?");
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const RequestProgress& before = stored[i];
        RequestProgress after = before;
        const qint64 id = requests[i].id;
        // The reason is looked at only together with a state. Going from Done to Contacted clears
        // the old outcome, while a change of owner alone keeps it.
        if (change.state) {
            after.state = *change.state;
            after.reason = stateNeedsReason(after.state) ? reason : QString();
        }
        if (change.shipment)
            after.shipment = *change.shipment;
        // Trimmed before the comparison below, so an owner that differs from the stored one only
        // by outer spaces is no change.
        if (change.owner)
            after.owner = change.owner->trimmed();
        if (change.followUp)
            after.followUp = *change.followUp;
        // Each later step runs only while `written` holds, so the first history line that fails
        // stops the rest and is reported once below.
        bool written = true;
        // A new reason under the same state is logged as a State line as well. QString treats null
        // and empty as equal, so a cleared reason over an empty stored one adds nothing.
        if (after.state != before.state || after.reason != before.reason)
            written = addHistory(db, id, moment, who, HistoryEntry::Kind::State,
                                 stateText(before.state), stateText(after.state), after.reason);
        // text() of an empty Shipment would still give its four labels, so the `before` of a first
        // shipment is left blank.
        if (written && after.shipment != before.shipment)
            written = addHistory(db, id, moment, who, HistoryEntry::Kind::Shipment,
                                 before.shipment.isEmpty() ? QString() : before.shipment.text(),
                                 after.shipment.text());
        if (written && after.owner != before.owner)
            written = addHistory(db, id, moment, who, HistoryEntry::Kind::Owner, before.owner,
                                 after.owner);
        if (written && after.followUp != before.followUp)
            written = addHistory(db, id, moment, who, HistoryEntry::Kind::FollowUp,
                                 dayText(before.followUp), dayText(after.followUp));
        // Going back to New and away again does not count a second time, because firstContact is
        // valid by then.
        if (written && !before.firstContact.isValid() && before.state == RequestState::New &&
            after.state != RequestState::New) {
            // Parsed from `moment` and not copied from `at`, which may be invalid; the row and its
            // history line then name the same moment.
            after.firstContact = QDateTime::fromString(moment, Qt::ISODate);
            written = addHistory(db, id, moment, who, HistoryEntry::Kind::FirstContact, {}, moment);
        }
        if (!written)
            return fail(u"写入"_s);
        // None of the parts differed, so no history line was added above either; skipping the
        // update keeps the version as it was.
        if (after == before)
            continue;
        update.reset();
        update.bind(1, qint64(after.state))
            .bind(2, after.reason.isNull() ? u""_s : after.reason)
            .bind(3, after.owner.isNull() ? u""_s : after.owner)
            .bind(4, dayText(after.followUp))
            .bind(5, after.shipment.carrier.isNull() ? u""_s : after.shipment.carrier)
            .bind(6, after.shipment.trackingNumber.isNull() ? u""_s : after.shipment.trackingNumber)
            .bind(7, dayText(after.shipment.shippedOn))
            .bind(8, after.shipment.quantity.isNull() ? u""_s : after.shipment.quantity)
            .bind(9, dateText(after.firstContact))
            .bind(10, id)
            .bind(11, before.version);
        // An UPDATE that matches no row also ends in SQLITE_DONE, so the count of changed rows is
        // what proves the write.
        if (update.step() != SQLITE_DONE || sqlite3_changes(db) != 1)
            return fail(u"写入"_s);
    }
    // Read back before the commit, while the write lock still keeps other desks out, so the
    // versions returned are those this change made. Requests that needed no update are returned
    // too.
    for (const SeenRequest& seen : requests) {
        std::optional<RequestProgress> now = progress(seen.id);
        if (!now)
            return fail(u"读取"_s);
        result.changed.push_back(*now);
    }
    if (!transaction.commit())
        return fail(u"写入"_s);
    return result;
}

ChangeResult RequestWork::setState(const std::vector<SeenRequest>& requests, RequestState state,
                                   const QString& reason, const QString& who, const QDateTime& at) {
    ProgressChange asked;
    asked.state = state;
    asked.reason = reason;
    return change(requests, asked, who, at);
}

// An empty owner still fills the optional, so it clears the stored one; only nullopt leaves a part
// alone.
ChangeResult RequestWork::setOwner(const std::vector<SeenRequest>& requests, const QString& owner,
                                   const QString& who, const QDateTime& at) {
    ProgressChange asked;
    asked.owner = owner;
    return change(requests, asked, who, at);
}

// An invalid day clears the stored date in the same way.
ChangeResult RequestWork::setFollowUp(const std::vector<SeenRequest>& requests, const QDate& day,
                                      const QString& who, const QDateTime& at) {
    ProgressChange asked;
    asked.followUp = day;
    return change(requests, asked, who, at);
}

// State and shipment go in one change, so the version rises once although two history lines may be
// added. For a request already in Shipped, a corrected shipment adds only the Shipment line.
ChangeResult RequestWork::ship(const SeenRequest& request, const Shipment& shipment,
                               const QString& who, const QDateTime& at) {
    ProgressChange asked;
    asked.state = RequestState::Shipped;
    asked.shipment = shipment;
    return change({request}, asked, who, at);
}

QString RequestWork::addNote(qint64 id, const QString& note, const QString& who,
                             const QDateTime& at) {
    const QString text = note.trimmed();
    if (text.isEmpty())
        return u"备注是空的，未记录"_s;
    sqlite3* db = m_archive.m_db;
    WorkTransaction transaction(db);
    if (!transaction.isOpen())
        return m_archive.failure(u"写入"_s);
    // `version` is left alone, so a desk that saw the row before the note can still change it
    // without a conflict.
    Statement update(db, "UPDATE request_work SET last_note = ? WHERE request_id = ?");
    update.bind(1, text).bind(2, id);
    if (update.step() != SQLITE_DONE)
        return m_archive.failure(u"写入"_s);
    // SQLite counts a matched row even when its value stays the same, so repeating the last note
    // passes; 0 means that the id has no row. Checked before the history line, so no line is
    // written for an unknown request.
    if (sqlite3_changes(db) != 1)
        return u"档案中没有这份申请（编号 %1）"_s.arg(id);
    // The commit is tried only when the history line went in; the note and its line are stored
    // together or not at all.
    if (!addHistory(db, id, momentText(at), who, HistoryEntry::Kind::Note, {}, {}, text) ||
        !transaction.commit())
        return m_archive.failure(u"写入"_s);
    return {};
}

// Looks and writes within one transaction, so two callers cannot both find the first contact
// unset. Like a note, it does not raise the version.
QString RequestWork::recordFirstContact(qint64 id, const QDateTime& when, const QString& who) {
    sqlite3* db = m_archive.m_db;
    WorkTransaction transaction(db);
    if (!transaction.isOpen())
        return m_archive.failure(u"写入"_s);
    QString problem;
    const std::optional<RequestProgress> now = progress(id, &problem);
    if (!problem.isEmpty())
        return problem;
    if (!now)
        return u"档案中没有这份申请（编号 %1）"_s.arg(id);
    // Already set counts as success; nothing was written, so there is nothing to commit.
    if (now->firstContact.isValid())
        return {};
    const QString moment = momentText(when);
    Statement update(db, "UPDATE request_work SET first_contact = ? WHERE request_id = ? AND "
                         "first_contact IS NULL");
    update.bind(1, moment).bind(2, id);
    if (update.step() != SQLITE_DONE ||
        !addHistory(db, id, moment, who, HistoryEntry::Kind::FirstContact, {}, moment) ||
        !transaction.commit())
        return m_archive.failure(u"写入"_s);
    return {};
}

std::vector<HistoryEntry> RequestWork::history(qint64 id, QString* problem) {
    // Ordered by id and not by `at`, because the lines of one change share their moment and would
    // have no fixed order among themselves.
    Statement query(m_archive.m_db,
                    "SELECT at, who, kind, before, after, detail FROM request_history "
                    "WHERE request_id = ? ORDER BY id");
    query.bind(1, id);
    std::vector<HistoryEntry> entries;
    const bool read = readEveryRow(query, entries, [id](const Statement& row) {
        return HistoryEntry{id,          QDateTime::fromString(row.text(0), Qt::ISODate),
                            row.text(1), HistoryEntry::Kind(row.number(2)),
                            row.text(3), row.text(4),
                            row.text(5)};
    });
    // The entries read before the failure are still returned, so a short list is complete only if
    // `problem` stayed empty.
    if (!read && problem)
        *problem = m_archive.failure(u"读取"_s);
    return entries;
}

std::vector<CustomerRequest> RequestWork::sameCustomer(qint64 id, QString* problem) {
    // One look-up by each key's index; a request found by several is listed once, with them all.
    const auto matching = [](const char* key, int match) {
        // Builds one SELECT that joins the asked request, `me`, to the others with an equal key.
        // In SQL a NULL key equals nothing, so it matches no one. Only fixed column names and
        // numbers from the calls below are put into the text; the id is bound, and the numbered ?1
        // lets all three parts share that one binding.
        return "SELECT o.request_id AS request_id, " + QByteArray::number(match) +
               " AS matched FROM request_work o JOIN request_work me ON me.request_id = ?1 "
               "WHERE o." +
               key + " = me." + key + " AND o.request_id <> me.request_id";
    };
    // The Match values are separate bits, and each key adds its own once, so the sum is the set of
    // matches: phone and company give 1 + 4 = 5. A key added later needs the next free bit, 8.
    Statement query(m_archive.m_db,
                    "SELECT w.request_id, w.reference, w.state, w.arrived, mail." +
                        fieldColumn(requestField(u"companyName")) + ", mail." +
                        fieldColumn(requestField(u"applicant")) + ", total(found.matched) FROM (" +
                        matching("phone_key", CustomerRequest::Phone) + " UNION ALL " +
                        matching("mail_key", CustomerRequest::Mail) + " UNION ALL " +
                        matching("company_key", CustomerRequest::Company) +
                        ") found JOIN request_work w ON w.request_id = found.request_id "
                        "JOIN mail ON mail.id = w.request_id GROUP BY w.request_id "
                        "ORDER BY w.arrived, w.request_id");
    query.bind(1, id);
    std::vector<CustomerRequest> others;
    // The indexes follow the SELECT list above. A state number that stateOfNumber does not know is
    // shown as New.
    const bool read = readEveryRow(query, others, [](const Statement& row) {
        return CustomerRequest{row.number(0),
                               row.text(1),
                               stateOfNumber(row.number(2)).value_or(RequestState::New),
                               QDateTime::fromString(row.text(3), Qt::ISODate),
                               row.text(4),
                               row.text(5),
                               int(row.number(6))};
    });
    if (!read && problem)
        *problem = m_archive.failure(u"读取"_s);
    return others;
}

QStringList RequestWork::choices(ChoiceList list, QString* problem) {
    Statement query(m_archive.m_db,
                    "SELECT entry FROM request_choices WHERE list = ? ORDER BY position");
    query.bind(1, qint64(list));
    QStringList entries;
    if (!readEveryRow(query, entries, [](const Statement& row) { return row.text(0); }) && problem)
        *problem = m_archive.failure(u"读取"_s);
    return entries;
}

// The old list is removed and the new one written in one transaction, so a failed insert does not
// leave a list half replaced. An empty `entries` empties the list.
QString RequestWork::setChoices(ChoiceList list, const QStringList& entries) {
    sqlite3* db = m_archive.m_db;
    WorkTransaction transaction(db);
    if (!transaction.isOpen())
        return m_archive.failure(u"写入"_s);
    Statement remove(db, "DELETE FROM request_choices WHERE list = ?");
    remove.bind(1, qint64(list));
    if (remove.step() != SQLITE_DONE)
        return m_archive.failure(u"写入"_s);
    Statement insert(db, "INSERT INTO request_choices (list, position, entry) VALUES (?, ?, ?)");
    QStringList kept;
    for (const QString& entry : entries) {
        const QString text = entry.trimmed();
        // Compared after trimming and with case. The position is the count kept so far, so skipped
        // entries leave no gaps: "A", " ", "A ", "B" stores A at 0 and B at 1.
        if (text.isEmpty() || kept.contains(text))
            continue;
        insert.reset();
        insert.bind(1, qint64(list)).bind(2, qint64(kept.size())).bind(3, text);
        if (insert.step() != SQLITE_DONE)
            return m_archive.failure(u"写入"_s);
        kept << text;
    }
    return transaction.commit() ? QString() : m_archive.failure(u"写入"_s);
}

qint64 RequestWork::changeStamp() {
    Statement query(m_archive.m_db, "SELECT stamp FROM archive_change");
    // Callers should compare stamps only for being different; a 0 from a failed read also differs
    // from the last stamp seen.
    return query.step() == SQLITE_ROW ? query.number(0) : 0;
}
