// The archive's queries for the desk's table; kept apart from storing mails.
#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/RequestArchive.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void bindValues(Statement& statement, const QStringList& values) {
    int index = 1;
    for (const QString& value : values)
        statement.bind(index++, value);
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

std::vector<RequestRow> RequestArchive::requestRows(const RequestFilter& filter, qint64 offset,
                                                    qint64 limit, QString* problem) {
    const FilterSql sql = filterSql(filter);
    Statement query(m_db, "SELECT id, sent, reply_address, id IN unseen, " + fieldColumns() +
                              " FROM mail WHERE " + sql.condition +
                              " ORDER BY sent DESC, id DESC LIMIT ? OFFSET ?");
    bindValues(query, sql.values);
    query.bind(int(sql.values.size()) + 1, limit).bind(int(sql.values.size()) + 2, offset);
    std::vector<RequestRow> rows;
    int step;
    while ((step = query.step()) == SQLITE_ROW) {
        RequestRow row;
        row.id = query.number(0);
        row.sent = QDateTime::fromString(query.text(1), Qt::ISODate);
        row.replyAddress = query.text(2);
        row.unseen = query.number(3) != 0;
        row.texts = textsAt(query, 4);
        rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE && problem)
        *problem = failure(u"读取"_s);
    return rows;
}

QStringList RequestArchive::requestValues(QStringView field) {
    QStringList values;
    // Only a field's own name reaches the statement.
    if (std::none_of(requestFields.begin(), requestFields.end(),
                     [&](const RequestField& known) { return known.name == field; }))
        return values;
    const QByteArray column = field.toLatin1();
    Statement query(m_db, "SELECT DISTINCT " + column + " FROM mail WHERE kind = " +
                              QByteArray::number(int(MailReading::Kind::Request)) + " AND " +
                              column + " <> '' ORDER BY 1");
    while (query.step() == SQLITE_ROW)
        values << query.text(0);
    return values;
}

QByteArray RequestArchive::rawMail(qint64 id) {
    Statement query(m_db, "SELECT raw FROM mail WHERE id = ?");
    query.bind(1, id);
    return query.step() == SQLITE_ROW ? query.blob(0) : QByteArray();
}

bool RequestArchive::markSeen(qint64 id) {
    Statement remove(m_db, "DELETE FROM unseen WHERE id = ?");
    remove.bind(1, id);
    return remove.step() == SQLITE_DONE;
}
