// What a reading brought, for the desk's notice of new requests.
#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/RequestArchive.h"

using namespace Qt::StringLiterals;

qint64 RequestArchive::lastStoredMailId(QString* problem) {
    // An empty table has a NULL maximum, which becomes 0. A failed query returns 0 too, so only
    // `problem` tells the two apart.
    Statement query(m_db, "SELECT coalesce(max(id), 0) FROM mail");
    if (query.step() == SQLITE_ROW)
        return query.number(0);
    if (problem)
        *problem = failure(u"读取"_s);
    return 0;
}

std::optional<ReceivedRequest> RequestArchive::newestStoredAfter(qint64 mailId, QString* problem) {
    // The id given is itself excluded, and a mail of another kind is passed over, though
    // lastStoredMailId() counts it.
    const QByteArray condition =
        "kind = " + QByteArray::number(int(ReceivedRequest::Kind::Request)) + " AND id > ?";
    std::vector<ReceivedRequest> rows =
        readRows("mail", condition, {QString::number(mailId)}, 1, problem);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}
