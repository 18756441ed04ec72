// The statistics' one pass over the requests a filter lets through.
#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/RequestArchive.h"

using namespace Qt::StringLiterals;

namespace {

// The view points into SQLite's own buffer, which the next step or the finalize of the statement
// invalidates. The text is fetched before its length, so that the count is of the UTF-8 bytes; a
// NULL column gives an empty view.
std::string_view columnText(sqlite3_stmt* row, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return bytes ? std::string_view(bytes, size_t(sqlite3_column_bytes(row, column)))
                 : std::string_view();
}

} // namespace

bool RequestArchive::statisticsRows(const RequestFilter& filter,
                                    const std::function<void(const StatisticsRow&)>& take,
                                    QString* problem) {
    const FilterSql sql = filterSql(filter);
    // The loop below reads the columns by position, 0 to 8, so a change in this order has to be
    // made there too.
    const QByteArray query =
        "SELECT sent, " + fieldColumn(requestField(u"model")) + ", " +
        fieldColumn(requestField(u"province")) + ", " + fieldColumn(requestField(u"purpose")) +
        ", " + fieldColumn(requestField(u"companyKind")) +
        ", w.request_id IS NOT NULL, w.state, w.arrived, w.first_contact FROM mail" +
        withProgress() + " WHERE " + sql.condition;
    sqlite3_stmt* row = nullptr;
    if (sqlite3_prepare_v2(m_db, query.constData(), int(query.size()), &row, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(row);
        if (problem)
            *problem = failure(u"读取"_s);
        return false;
    }
    int index = 1;
    for (const QString& value : sql.values) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since `utf8` is gone at the end of each
        // round.
        sqlite3_bind_text(row, index++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    int step;
    StatisticsRow seen;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
        seen.sent = columnText(row, 0);
        seen.model = columnText(row, 1);
        seen.province = columnText(row, 2);
        seen.purpose = columnText(row, 3);
        seen.companyKind = columnText(row, 4);
        seen.hasProgress = sqlite3_column_int(row, 5) != 0;
        // Without a follow-up row this column is NULL and reads as 0, so only hasProgress tells
        // that from a stored 0.
        seen.state = sqlite3_column_int(row, 6);
        seen.arrived = columnText(row, 7);
        seen.firstContact = columnText(row, 8);
        // `take` must copy what it keeps: the next step ends these views.
        take(seen);
    }
    sqlite3_finalize(row);
    // The loop also ends on an error, and by then `take` may already have had some of the rows.
    if (step != SQLITE_DONE) {
        if (problem)
            *problem = failure(u"读取"_s);
        return false;
    }
    return true;
}
