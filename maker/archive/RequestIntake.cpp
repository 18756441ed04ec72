#include "maker/archive/RequestIntake.h"

#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/CustomerMatch.h"
#include "maker/archive/ReceivedRequest.h"
#include "maker/archive/ReferenceNumber.h"
#include "maker/archive/SqliteStatement.h"

namespace {

// The numbers of one day sort together: "SR-20270104-" up to, not including, "SR-20270104.".
int lastSequence(sqlite3* db, const QDate& day) {
    const QString prefix = referenceNumber(day, 0).chopped(4);
    Statement last(db, "SELECT max(CAST(substr(reference, ?) AS INTEGER)) FROM request_work "
                       "WHERE reference >= ? AND reference < ?");
    last.bind(1, qint64(prefix.size() + 1)).bind(2, prefix).bind(3, prefix.chopped(1) + u'.');
    return last.step() == SQLITE_ROW ? int(last.number(0)) : -1;
}

} // namespace

bool enterRequest(sqlite3* db, qint64 id, const ReceivedRequest& request,
                  const QDateTime& storedAt) {
    const QDateTime arrived = request.arrived.isValid() ? request.arrived
                              : request.sent.isValid()  ? request.sent
                                                        : storedAt;
    const QDate day = arrived.toLocalTime().date();
    const int last = lastSequence(db, day);
    if (last < 0)
        return false;
    const CustomerKeys keys = customerKeys(request);
    Statement insert(db, "INSERT INTO request_work (request_id, reference, arrived, phone_key, "
                         "mail_key, company_key) VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, id)
        .bind(2, referenceNumber(day, last + 1))
        .bind(3, dateText(arrived))
        .bind(4, keys.phone)
        .bind(5, keys.mail)
        .bind(6, keys.company);
    return insert.step() == SQLITE_DONE;
}
