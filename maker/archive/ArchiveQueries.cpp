// The archive's queries for the desk's table; kept apart from storing mails.
#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/StoredMail.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A search is read by testing the requests newest first when its words are found in at least one
// request in this many: a page of them is then due within this many pages of requests. The walk
// stops there; a search found more sparsely among the newest is listed from the index instead.
constexpr qint64 walkedPages = 10;
// A search found in no more requests than this is read by looking each of them up and sorting
// them, which costs less than passing the date index's every request to keep them.
constexpr qint64 lookedUpAtMost = 1000;
// A filter of the maker's work is read by testing the requests newest first when at least one
// request in this many has that work.
constexpr qint64 workOneIn = 25;

const QByteArray& requestKind() {
    static const QByteArray condition =
        "kind = " + QByteArray::number(int(ReceivedRequest::Kind::Request));
    return condition;
}

void bindValues(Statement& statement, const QStringList& values) {
    int index = 1;
    for (const QString& value : values)
        statement.bind(index++, value);
}

// The requests that come after `row` in the table's order: newest first, the later stored first
// among those sent at the same second, those without a date last. Its date is bound (appended to
// `values`); its number, an integer of ours, is written in.
QByteArray afterRow(const ReceivedRequest& row, QStringList& values) {
    const QByteArray id = QByteArray::number(row.id);
    const QString sent = dateText(row.sent);
    if (sent.isEmpty())
        return "(sent IS NULL AND id < " + id + ')';
    values << sent << sent;
    return "(sent < ? OR (sent = ? AND id < " + id + ") OR sent IS NULL)";
}

// How many requests the phrases of the search are found in, counted up to `enough`: the index
// lists no more of its matches than it takes to tell. (Shorter words narrow further.)
qint64 phraseMatches(sqlite3* db, const FilterSql& sql, qint64 enough) {
    Statement probe(db, "SELECT count(*) FROM (SELECT 1 FROM request_search "
                        "WHERE request_search MATCH ? LIMIT ?)");
    probe.bind(1, sql.searchValues.first()).bind(2, enough);
    return probe.step() == SQLITE_ROW ? probe.number(0) : enough;
}

// How many requests have the work the filter narrows by, counted up to `enough` from the follow-up
// rows' indexes.
qint64 workMatches(sqlite3* db, const FilterSql& sql, qint64 enough) {
    Statement probe(db, "SELECT count(*) FROM (SELECT 1 FROM request_work WHERE " + sql.work +
                            " LIMIT ?)");
    bindValues(probe, sql.workValues);
    probe.bind(int(sql.workValues.size()) + 1, enough);
    return probe.step() == SQLITE_ROW ? probe.number(0) : 0;
}

qint64 lastMailId(sqlite3* db) {
    Statement last(db, "SELECT max(id) FROM mail");
    return last.step() == SQLITE_ROW ? last.number(0) : 0;
}

// The request `skipped` places after `after` (or after the newest without it), by the date index
// alone; none when fewer requests follow.
std::optional<ReceivedRequest> requestAhead(sqlite3* db, const ReceivedRequest* after,
                                            qint64 skipped) {
    QStringList values;
    Statement query(db, "SELECT id, sent FROM mail WHERE " + requestKind() +
                            (after ? " AND " + afterRow(*after, values) : QByteArray()) +
                            " ORDER BY sent DESC, id DESC LIMIT 1 OFFSET ?");
    bindValues(query, values);
    query.bind(int(values.size()) + 1, skipped);
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    ReceivedRequest row;
    row.id = query.number(0);
    row.sent = QDateTime::fromString(query.text(1), Qt::ISODate);
    return row;
}

} // namespace

qint64 RequestArchive::countRequests(const RequestFilter& filter, QString* problem) {
    const FilterSql sql = filterSql(filter);
    // Words alone are counted in the index, without a look at the mails.
    Statement query(m_db, sql.searchOnly ? "SELECT count(*) FROM request_search WHERE " + sql.search
                                         : "SELECT count(*) FROM mail WHERE " + sql.condition);
    bindValues(query, sql.searchOnly ? sql.searchValues : sql.values);
    if (query.step() == SQLITE_ROW)
        return query.number(0);
    if (problem)
        *problem = failure(u"读取"_s);
    return 0;
}

std::vector<ReceivedRequest> RequestArchive::requestRows(const RequestFilter& filter,
                                                         const ReceivedRequest* after, qint64 limit,
                                                         QString* problem) {
    const FilterSql sql = filterSql(filter);
    QStringList afterValues;
    const QByteArray afterPart = after ? " AND " + afterRow(*after, afterValues) : QByteArray();
    // Listing the index's matches costs as many as there are; testing the requests newest first
    // costs as many as are passed over before the page is full. Words alone may be tested so,
    // and a word of less than three characters has no list in the index to start from anyway.
    if (limit > 0 && sql.searchOnly) {
        const qint64 enough = qMax(limit, lastMailId(m_db) / walkedPages);
        const qint64 found = sql.hasPhrases ? phraseMatches(m_db, sql, enough) : enough;
        if (found >= enough) {
            QStringList values = afterValues;
            QByteArray condition = requestKind() + afterPart;
            const std::optional<ReceivedRequest> stop =
                requestAhead(m_db, after, limit * walkedPages - 1);
            if (stop)
                condition += " AND NOT " + afterRow(*stop, values);
            condition += " AND EXISTS (SELECT 1 FROM request_search WHERE rowid = mail.id AND " +
                         sql.rowSearch + ')';
            values << sql.rowSearchValues;
            std::vector<ReceivedRequest> rows = readRows("mail", condition, values, limit, problem);
            if (qint64(rows.size()) == limit || !stop)
                return rows;
        } else if (found <= lookedUpAtMost) {
            return readRows("mail NOT INDEXED", sql.condition + afterPart, sql.values + afterValues,
                            limit, problem);
        }
    }
    // The work's requests are listed from their index and each looked for among the newest:
    // the list costs as many as have that work (most requests waiting past the promise, say).
    // Where at least one request in `workOneIn` has it, the newest are tested one by one
    // instead, up to twice as many as a page would take at that share: a work found mostly among
    // older requests (those done) is listed after all.
    if (limit > 0 && !sql.work.isEmpty()) {
        const qint64 enough = qMax(limit, lastMailId(m_db) / workOneIn);
        if (workMatches(m_db, sql, enough) >= enough) {
            QStringList values = sql.values + afterValues;
            QByteArray condition = sql.walkedCondition + afterPart;
            const std::optional<ReceivedRequest> stop =
                requestAhead(m_db, after, limit * workOneIn * 2 - 1);
            if (stop) {
                condition += " AND NOT " + afterRow(*stop, values);
                // Its date ends the walk of the date index there, not only each row's test.
                if (const QString sent = dateText(stop->sent); !sent.isEmpty()) {
                    condition += " AND sent >= ?";
                    values << sent;
                }
            }
            std::vector<ReceivedRequest> rows = readRows("mail", condition, values, limit, problem);
            if (qint64(rows.size()) == limit || !stop)
                return rows;
        }
    }
    return readRows("mail", sql.condition + afterPart, sql.values + afterValues, limit, problem);
}

std::vector<ReceivedRequest> RequestArchive::readRows(const QByteArray& table,
                                                      const QByteArray& condition,
                                                      const QStringList& values, qint64 limit,
                                                      QString* problem) {
    Statement query(m_db, "SELECT " + requestColumns() + ", " + progressColumns() + " FROM " +
                              table + withProgress() + " WHERE " + condition +
                              " ORDER BY sent DESC, id DESC LIMIT ?");
    bindValues(query, values);
    query.bind(int(values.size()) + 1, limit);
    std::vector<ReceivedRequest> rows;
    int step;
    while ((step = query.step()) == SQLITE_ROW)
        rows.push_back(requestWithProgressAt(query));
    if (step != SQLITE_DONE && problem)
        *problem = failure(u"读取"_s);
    return rows;
}

std::vector<std::pair<RequestState, qint64>>
RequestArchive::stateCounts(const RequestFilter& filter, QString* problem) {
    RequestFilter others = filter;
    others.states.clear();
    const FilterSql sql = filterSql(others);
    Statement query(m_db, "SELECT w.state, count(*) FROM mail JOIN request_work w ON "
                          "w.request_id = mail.id WHERE " +
                              sql.condition + " GROUP BY w.state ORDER BY w.state");
    bindValues(query, sql.values);
    std::vector<std::pair<RequestState, qint64>> counts;
    int step;
    while ((step = query.step()) == SQLITE_ROW)
        if (const std::optional<RequestState> state = stateOfNumber(query.number(0)))
            counts.emplace_back(*state, query.number(1));
    if (step != SQLITE_DONE && problem)
        *problem = failure(u"读取"_s);
    return counts;
}

qint64 RequestArchive::overdueCount(const QDateTime& now, QString* problem) {
    RequestFilter overdue;
    overdue.overdue = true;
    overdue.now = now;
    return countRequests(overdue, problem);
}

QStringList RequestArchive::requestValues(const RequestField& field) {
    QStringList values;
    // Only a field of the table reaches the statement.
    if (std::none_of(requestFields.begin(), requestFields.end(),
                     [&](const RequestField& known) { return known.name == field.name; }))
        return values;
    const QByteArray column = fieldColumn(field);
    Statement query(m_db, "SELECT DISTINCT " + column + " FROM mail WHERE " + requestKind() +
                              " AND " + column + " <> '' ORDER BY 1");
    while (query.step() == SQLITE_ROW)
        values << query.text(0);
    return values;
}

std::optional<ReceivedRequest> RequestArchive::request(qint64 id, QString* problem) {
    std::vector<ReceivedRequest> rows =
        readRows("mail", requestKind() + " AND mail.id = CAST(? AS INTEGER)", {QString::number(id)},
                 1, problem);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

QByteArray RequestArchive::rawMail(qint64 id) {
    Statement query(m_db, "SELECT raw, raw_form FROM mail WHERE id = ?");
    query.bind(1, id);
    if (query.step() != SQLITE_ROW)
        return {};
    return rawFromStored(query.blob(0), int(query.number(1))).value_or(QByteArray());
}

bool RequestArchive::markSeen(qint64 id) {
    Statement remove(m_db, "DELETE FROM unseen WHERE id = ?");
    remove.bind(1, id);
    return remove.step() == SQLITE_DONE;
}

bool RequestArchive::markAllSeen() {
    Statement remove(m_db, "DELETE FROM unseen");
    return remove.step() == SQLITE_DONE;
}
