#include "maker/archive/WrittenTables.h"

#include "maker/archive/RequestArchive.h"
#include "maker/archive/SqliteStatement.h"

#include <QFileInfo>

#include <chrono>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>

namespace {

// The one key of a file, however it was named: its canonical path once it exists.
QString fileKey(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// A table of its own, made when the first record is kept: no other part of the archive refers
// to it, and an archive with or without it is the same archive to every program that opens it.
bool makeRecordTable(sqlite3* db) {
    return sqlite3_exec(db,
                        "CREATE TABLE IF NOT EXISTS written_table (path TEXT PRIMARY KEY, "
                        "stamp INTEGER NOT NULL, requests INTEGER NOT NULL, layout TEXT NOT NULL, "
                        "size INTEGER NOT NULL, modified INTEGER NOT NULL, "
                        "changed INTEGER NOT NULL)",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

TableFileState tableFileState(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    std::error_code error;
    const auto written =
        std::filesystem::last_write_time(std::filesystem::path(path.toStdU16String()), error);
    TableFileState state;
    state.size = info.size();
    state.modified =
        error ? info.lastModified().toMSecsSinceEpoch()
              : std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch())
                    .count();
    state.changed = info.metadataChangeTime().toMSecsSinceEpoch();
    return state;
}

std::optional<WrittenTable> WrittenTables::find(const QString& path) {
    const QString key = fileKey(path);
    if (key.isEmpty())
        return std::nullopt;
    // No such table yet: the statement does not prepare, and there is no record.
    Statement query(m_archive.m_db, "SELECT stamp, requests, layout, size, modified, changed "
                                    "FROM written_table WHERE path = ?");
    if (!query.ok())
        return std::nullopt;
    query.bind(1, key);
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    WrittenTable table;
    table.stamp = query.number(0);
    table.requests = query.number(1);
    table.layout = query.text(2);
    table.file = {query.number(3), query.number(4), query.number(5)};
    return table;
}

bool WrittenTables::record(const QString& path, const WrittenTable& table) {
    const QString key = fileKey(path);
    if (key.isEmpty() || !makeRecordTable(m_archive.m_db))
        return false;
    Statement keep(m_archive.m_db, "INSERT OR REPLACE INTO written_table (path, stamp, requests, "
                                   "layout, size, modified, changed) VALUES (?, ?, ?, ?, ?, ?, ?)");
    keep.bind(1, key)
        .bind(2, table.stamp)
        .bind(3, table.requests)
        .bind(4, table.layout)
        .bind(5, table.file.size)
        .bind(6, table.file.modified)
        .bind(7, table.file.changed);
    return keep.step() == SQLITE_DONE;
}
