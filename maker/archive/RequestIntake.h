#pragma once

#include "maker/archive/SqliteStatement.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

struct ReceivedRequest;
struct sqlite3;

// The follow-up rows of the requests of one batch, made inside the caller's write transaction,
// with the statements prepared once for the batch. Each request gets its arrival (the mailbox's
// time, else the mail's Date, else `storedAt`), its reference number (the next of that local day:
// the transaction holds the write lock, so two programs storing at once never take one number
// twice), state 新申请 and its customer's keys. finish() then adds the batch's requests to the
// search index in one statement: the index takes a batch for little more than one request.
// Any false return leaves the batch to be rolled back by the caller.
class RequestIntake {
public:
    explicit RequestIntake(sqlite3* db);
    RequestIntake(const RequestIntake&) = delete;
    RequestIntake& operator=(const RequestIntake&) = delete;

    bool ok() const { return m_lastOfDay.ok() && m_insert.ok() && m_index.ok(); }
    // The request just stored as mail `id`: its follow-up row.
    bool enter(qint64 id, const ReceivedRequest& request, const QDateTime& storedAt);
    // The requests entered since the last call, in the search index.
    bool finish();

private:
    int nextSequence(const QDate& day);

    Statement m_lastOfDay;
    Statement m_insert;
    Statement m_index;
    // The last sequence given on each day met in this batch: read from the archive once a day.
    QHash<QDate, int> m_sequences;
    qint64 m_firstId = 0;
    qint64 m_lastId = 0;
};
