#include "maker/archive/Acknowledgements.h"

#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/ReceivedRequest.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestWork.h"
#include "maker/archive/SqliteStatement.h"
#include "maker/archive/WorkRows.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A claim must be on the disk before the mail goes: one lost to a power cut would let it go
// twice. Every write here is synced, as the maker's own changes are (WorkTransaction).

// A note of the history that leaves the request's last note (the maker's) as it is.
bool historyLine(sqlite3* db, qint64 id, const QString& at, const QString& detail) {
    return addHistory(db, id, at, Acknowledgements::who, HistoryEntry::Kind::Note, {}, {}, detail);
}

QDateTime momentOf(const QString& text) {
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

QByteArray acknowledgementSchema() {
    return "CREATE TABLE acknowledgement ("
           " request_id INTEGER PRIMARY KEY REFERENCES request_work (request_id),"
           " address TEXT NOT NULL,"
           " state INTEGER NOT NULL,"
           " attempts INTEGER NOT NULL,"
           " message_id TEXT NOT NULL,"
           " claimed_at TEXT NOT NULL,"
           " sent_at TEXT,"
           " problem TEXT NOT NULL DEFAULT '');"
           "CREATE INDEX acknowledgement_by_address ON acknowledgement (address, claimed_at);";
}

std::vector<qint64> Acknowledgements::due(const QDateTime& since, QString* problem) {
    Statement query(m_archive.m_db,
                    "SELECT w.request_id FROM request_work w JOIN mail m ON m.id = w.request_id "
                    "LEFT JOIN acknowledgement a ON a.request_id = w.request_id "
                    "WHERE m.kind = ? AND w.arrived >= ? AND "
                    "(a.request_id IS NULL OR (a.state = ? AND a.attempts < ?)) "
                    "ORDER BY w.arrived, w.request_id");
    query.bind(1, qint64(ReceivedRequest::Kind::Request))
        .bind(2, dateText(since))
        .bind(3, qint64(State::Failed))
        .bind(4, qint64(mostAttempts));
    std::vector<qint64> ids;
    int step;
    while ((step = query.step()) == SQLITE_ROW)
        ids.push_back(query.number(0));
    if (step != SQLITE_DONE && problem)
        *problem = m_archive.failure(u"读取"_s);
    return ids;
}

Acknowledgements::ClaimResult Acknowledgements::claim(qint64 id, const QString& address,
                                                      const QByteArray& messageId,
                                                      const QDateTime& now) {
    sqlite3* db = m_archive.m_db;
    WorkTransaction transaction(db);
    if (!transaction.isOpen())
        return {Claim::Failed, {}, m_archive.failure(u"写入"_s)};
    const QString to = address.trimmed().toLower();
    const QString moment = dateText(now);

    Statement held(db, "SELECT state, attempts, message_id FROM acknowledgement "
                       "WHERE request_id = ?");
    held.bind(1, id);
    const int found = held.step();
    if (found != SQLITE_ROW && found != SQLITE_DONE)
        return {Claim::Failed, {}, m_archive.failure(u"读取"_s)};
    const bool retry = found == SQLITE_ROW;
    if (retry && (State(held.number(0)) != State::Failed || held.number(1) >= mostAttempts))
        return {Claim::Handled, {}, {}};
    const QByteArray id_ = retry ? held.text(2).toLatin1() : messageId;

    // What may have reached the address: sent, under way, or not known.
    Statement recent(db, "SELECT count(*) FROM acknowledgement WHERE address = ? AND "
                         "claimed_at > ? AND state IN (?, ?, ?) AND request_id <> ?");
    recent.bind(1, to)
        .bind(2, dateText(now.addSecs(-24 * 3600)))
        .bind(3, qint64(State::Claimed))
        .bind(4, qint64(State::Sent))
        .bind(5, qint64(State::Uncertain))
        .bind(6, id);
    if (recent.step() != SQLITE_ROW)
        return {Claim::Failed, {}, m_archive.failure(u"读取"_s)};
    if (recent.number(0) >= mostPerAddressPerDay)
        return {Claim::OverDailyBound, {}, {}};

    Statement write(db, retry ? "UPDATE acknowledgement SET address = ?2, state = ?3, attempts = "
                                "attempts + 1, claimed_at = ?4 WHERE request_id = ?1"
                              : "INSERT INTO acknowledgement (request_id, address, state, "
                                "attempts, message_id, claimed_at) VALUES (?1, ?2, ?3, 1, ?5, ?4)");
    write.bind(1, id).bind(2, to).bind(3, qint64(State::Claimed)).bind(4, moment);
    if (!retry)
        write.bind(5, QString::fromLatin1(messageId));
    if (write.step() != SQLITE_DONE || !transaction.commit())
        return {Claim::Failed, {}, m_archive.failure(u"写入"_s)};
    return {Claim::Won, id_, {}};
}

QString Acknowledgements::markSent(qint64 id, const QDateTime& at) {
    sqlite3* db = m_archive.m_db;
    WorkTransaction transaction(db);
    if (!transaction.isOpen())
        return m_archive.failure(u"写入"_s);
    const QString moment = dateText(at);
    Statement update(db, "UPDATE acknowledgement SET state = ?, sent_at = ?, problem = '' "
                         "WHERE request_id = ? AND state = ?");
    update.bind(1, qint64(State::Sent)).bind(2, moment).bind(3, id).bind(4, qint64(State::Claimed));
    if (update.step() != SQLITE_DONE)
        return m_archive.failure(u"写入"_s);
    Statement address(db, "SELECT address FROM acknowledgement WHERE request_id = ?");
    address.bind(1, id);
    if (sqlite3_changes(db) == 1 && address.step() == SQLITE_ROW &&
        !historyLine(db, id, moment,
                     u"已自动发出确认邮件（含申请编号）给 %1"_s.arg(address.text(0))))
        return m_archive.failure(u"写入"_s);
    return transaction.commit() ? QString() : m_archive.failure(u"写入"_s);
}

QString Acknowledgements::markFailed(qint64 id, const QString& problem) {
    sqlite3* db = m_archive.m_db;
    WorkTransaction transaction(db);
    if (!transaction.isOpen())
        return m_archive.failure(u"写入"_s);
    Statement update(db, "UPDATE acknowledgement SET state = ?, problem = ? "
                         "WHERE request_id = ? AND state = ?");
    update.bind(1, qint64(State::Failed))
        .bind(2, problem)
        .bind(3, id)
        .bind(4, qint64(State::Claimed));
    if (update.step() != SQLITE_DONE || !transaction.commit())
        return m_archive.failure(u"写入"_s);
    return {};
}

QString Acknowledgements::withhold(qint64 id, const QString& why, const QDateTime& now) {
    Statement insert(m_archive.m_db,
                     "INSERT OR IGNORE INTO acknowledgement (request_id, address, state, attempts, "
                     "message_id, claimed_at, problem) VALUES (?, '', ?, 0, '', ?, ?)");
    insert.bind(1, id).bind(2, qint64(State::Withheld)).bind(3, dateText(now)).bind(4, why);
    return insert.step() == SQLITE_DONE ? QString() : m_archive.failure(u"写入"_s);
}

int Acknowledgements::settleInterrupted(const QDateTime& now, QString* problem) {
    sqlite3* db = m_archive.m_db;
    WorkTransaction transaction(db);
    const auto failed = [&] {
        if (problem)
            *problem = m_archive.failure(u"写入"_s);
        return 0;
    };
    if (!transaction.isOpen())
        return failed();
    Statement stale(db, "SELECT request_id FROM acknowledgement WHERE state = ? AND "
                        "claimed_at < ?");
    stale.bind(1, qint64(State::Claimed)).bind(2, dateText(now.addSecs(-staleSeconds)));
    std::vector<qint64> ids;
    while (stale.step() == SQLITE_ROW)
        ids.push_back(stale.number(0));
    const QString moment = dateText(now);
    for (const qint64 id : ids) {
        Statement update(db, "UPDATE acknowledgement SET state = ? WHERE request_id = ?");
        update.bind(1, qint64(State::Uncertain)).bind(2, id);
        if (update.step() != SQLITE_DONE ||
            !historyLine(db, id, moment,
                         u"确认邮件发送时程序中断，不能确定是否已发出；为免重复不再自动发送。"
                         u"请在回复邮箱的“已发送”文件夹中查看"_s))
            return failed();
    }
    if (!transaction.commit())
        return failed();
    return int(ids.size());
}

std::optional<Acknowledgements::Record> Acknowledgements::record(qint64 id, QString* problem) {
    Statement query(m_archive.m_db,
                    "SELECT state, attempts, address, message_id, claimed_at, sent_at, problem "
                    "FROM acknowledgement WHERE request_id = ?");
    query.bind(1, id);
    const int step = query.step();
    if (step != SQLITE_ROW) {
        if (step != SQLITE_DONE && problem)
            *problem = m_archive.failure(u"读取"_s);
        return std::nullopt;
    }
    return Record{
        State(query.number(0)),  int(query.number(1)),    query.text(2), query.text(3).toLatin1(),
        momentOf(query.text(4)), momentOf(query.text(5)), query.text(6)};
}
