/*
 * Numbers each stored request, writes its follow-up row and feeds the search index. enter() picks
 * the arrival, takes that day's next number from nextSequence() and widens the id range which
 * finish() indexes in one statement. No transaction is opened or committed here, and finish() has
 * to follow the last enter().
 */
#include "maker/archive/RequestIntake.h"

#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/ArchiveSchema.h"
#include "maker/archive/CustomerMatch.h"
#include "maker/archive/ReceivedRequest.h"
#include "maker/archive/ReferenceNumber.h"

// The numbers of one day sort together: "SR-20270104-" up to, not including, "SR-20270104.".
RequestIntake::RequestIntake(sqlite3* db)
    : m_lastOfDay(db, "SELECT max(CAST(substr(reference, ?) AS INTEGER)) FROM request_work "
                      "WHERE reference >= ? AND reference < ?"),
      m_insert(db, "INSERT INTO request_work (request_id, reference, arrived, phone_key, "
                   "mail_key, company_key) VALUES (?, ?, ?, ?, ?, ?)"),
      m_index(db, searchIndexFeed()) {}

int RequestIntake::nextSequence(const QDate& day) {
    if (const auto known = m_sequences.find(day); known != m_sequences.end())
        return ++*known;
    // Dropping the four digits of sequence 0 leaves "SR-20270104-", 12 characters; substr() counts
    // from 1, so the number is read from 13.
    const QString prefix = referenceNumber(day, 0).chopped(4);
    m_lastOfDay.reset();
    m_lastOfDay.bind(1, qint64(prefix.size() + 1))
        .bind(2, prefix)
        .bind(3, prefix.chopped(1) + u'.');
    if (m_lastOfDay.step() != SQLITE_ROW)
        return -1;
    // max() over no rows still gives one row, holding NULL, which SQLite converts to 0: a day's
    // first number is 1.
    const int next = int(m_lastOfDay.number(0)) + 1;
    m_sequences.insert(day, next);
    return next;
}

bool RequestIntake::enter(qint64 id, const ReceivedRequest& request, const QDateTime& storedAt) {
    const QDateTime arrived = request.arrived.isValid() ? request.arrived
                              : request.sent.isValid()  ? request.sent
                                                        : storedAt;
    const QDate day = arrived.toLocalTime().date();
    const int sequence = nextSequence(day);
    if (sequence < 0)
        return false;
    const CustomerKeys keys = customerKeys(request);
    m_insert.reset();
    m_insert.bind(1, id)
        .bind(2, referenceNumber(day, sequence))
        .bind(3, dateText(arrived))
        .bind(4, keys.phone)
        .bind(5, keys.mail)
        .bind(6, keys.company);
    if (m_insert.step() != SQLITE_DONE)
        return false;
    // 0 stands for nothing entered, so the first id is taken as it is: qMin() would keep the 0.
    m_firstId = m_firstId == 0 ? id : qMin(m_firstId, id);
    m_lastId = qMax(m_lastId, id);
    return true;
}

bool RequestIntake::finish() {
    if (m_firstId == 0)
        return true;
    // Every mail between the two was stored by this transaction: it holds the write lock.
    m_index.reset();
    m_index.bind(1, m_firstId).bind(2, m_lastId);
    // The bound values stay in the statement; clearing the range now lets the next enter() start a
    // new one, even when the step fails.
    m_firstId = m_lastId = 0;
    return m_index.step() == SQLITE_DONE;
}
