#pragma once

#include <QDateTime>

struct ReceivedRequest;
struct sqlite3;

// Makes the follow-up row of a request just stored as mail `id`, inside the caller's write
// transaction: its arrival (the mailbox's time, else the mail's Date, else `storedAt`), its
// reference number (the next of that local day: the transaction holds the write lock, so two
// programs storing at once never take one number twice), state 新申请 and its customer's keys.
// False when the archive refused it; the caller then rolls the whole batch back.
bool enterRequest(sqlite3* db, qint64 id, const ReceivedRequest& request,
                  const QDateTime& storedAt);
