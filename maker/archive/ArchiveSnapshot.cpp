#include "maker/archive/ArchiveSnapshot.h"

#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/RequestArchive.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

ArchiveSnapshot::ArchiveSnapshot(RequestArchive& archive) : m_archive(archive) {
    // A deferred transaction takes its snapshot at its first read: the stamp's.
    m_open = sqlite3_exec(archive.m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (m_open) {
        Statement stamp(archive.m_db, "SELECT stamp FROM archive_change");
        if (stamp.step() == SQLITE_ROW) {
            m_stamp = stamp.number(0);
            return;
        }
    }
    m_problem = archive.failure(u"读取"_s);
}

void ArchiveSnapshot::end() {
    if (m_open)
        sqlite3_exec(m_archive.m_db, "COMMIT", nullptr, nullptr, nullptr);
    m_open = false;
}

bool ArchiveSnapshot::eachRequest(const std::function<bool(const ReceivedRequest&)>& take) {
    if (!m_problem.isEmpty())
        return false;
    // Two walks along the date index (kind, sent, id), each in its own order, so that nothing is
    // sorted apart and the rows pass one at a time: the dated requests oldest first, then those
    // without a date in the order read.
    const QByteArray columns =
        "SELECT " + requestColumns() + ", " + workColumns() + ", 0 FROM mail" + withProgress() +
        " WHERE kind = " + QByteArray::number(int(ReceivedRequest::Kind::Request));
    for (const QByteArray& part : {QByteArray(" AND sent IS NOT NULL ORDER BY sent, id"),
                                   QByteArray(" AND sent IS NULL ORDER BY id")}) {
        Statement query(m_archive.m_db, columns + part);
        int step;
        while ((step = query.step()) == SQLITE_ROW) {
            if (!take(requestWithProgressAt(query)))
                return false;
        }
        if (step != SQLITE_DONE) {
            m_problem = m_archive.failure(u"读取"_s);
            return false;
        }
    }
    return true;
}
