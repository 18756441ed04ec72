// How the archive's columns hold a request's follow-up row, for the reads of the table and of the
// maker's work.
#include "maker/archive/ArchiveColumns.h"

const QByteArray& workColumns() {
    static const QByteArray columns =
        "w.reference, w.state, w.reason, w.owner, w.follow_up, w.carrier, w.tracking_number, "
        "w.shipped_on, w.shipped_quantity, w.arrived, w.first_contact, w.last_note, w.version";
    return columns;
}

const QByteArray& progressColumns() {
    // Another request of the customer shares one of its keys; a null key matches none. Counted
    // up to sameCustomerShown only: a customer of thousands of requests (a distributor, one
    // mailbox for a whole group) would otherwise cost every row a scan of them all.
    static const QByteArray columns =
        workColumns() +
        ", (SELECT count(*) FROM (SELECT 1 FROM request_work o WHERE o.request_id <> w.request_id "
        "AND (o.phone_key = w.phone_key OR o.mail_key = w.mail_key OR "
        "o.company_key = w.company_key) LIMIT " +
        QByteArray::number(RequestProgress::sameCustomerShown) +
        ")), (SELECT count(*) FROM request_messages m WHERE m.request_id = w.request_id AND "
        "m.seen = 0)";
    return columns;
}

const QByteArray& withProgress() {
    static const QByteArray join = " LEFT JOIN request_work w ON w.request_id = mail.id";
    return join;
}

QString dayText(const QDate& day) {
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

RequestProgress progressAt(const Statement& row, int first) {
    RequestProgress progress;
    progress.reference = row.text(first);
    progress.state = stateOfNumber(row.number(first + 1)).value_or(RequestState::New);
    progress.reason = row.text(first + 2);
    progress.owner = row.text(first + 3);
    progress.followUp = QDate::fromString(row.text(first + 4), Qt::ISODate);
    progress.shipment = {row.text(first + 5), row.text(first + 6),
                         QDate::fromString(row.text(first + 7), Qt::ISODate), row.text(first + 8)};
    progress.arrived = QDateTime::fromString(row.text(first + 9), Qt::ISODate);
    progress.firstContact = QDateTime::fromString(row.text(first + 10), Qt::ISODate);
    progress.lastNote = row.text(first + 11);
    progress.version = row.number(first + 12);
    progress.sameCustomerCount = int(row.number(first + 13));
    progress.unreadReplies = int(row.number(first + 14));
    return progress;
}

ReceivedRequest requestWithProgressAt(const Statement& row) {
    ReceivedRequest request = requestAt(row);
    request.progress = progressAt(row, 12 + int(requestFields.size()));
    request.arrived = request.progress.arrived;
    return request;
}
