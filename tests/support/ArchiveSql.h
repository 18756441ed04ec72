#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

// Runs SQL on an archive behind its program's back, as another program or an older version
// would; false when it could not.
inline bool executeOnArchive(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// What the third format had: none of the fourth's and fifth's tables (their indexes and triggers go
// with them), the arrival trigger as it was but for its feeding the search index; the index holds
// what the third's did, which the fifth keeps.
// What the fifth format adds to the fourth's tables: the joined mails, the acknowledgements and the
// index of the fields the charts count.
#define SAMPLE_ARCHIVE_WITHOUT_FIFTH_TABLES                                                        \
    "DROP TABLE request_messages; DROP TABLE acknowledgement; DROP INDEX mail_statistics;"

#define SAMPLE_ARCHIVE_BACK_TO_THIRD_FORMAT                                                        \
    SAMPLE_ARCHIVE_WITHOUT_FIFTH_TABLES                                                            \
    "DROP TABLE request_history; DROP TABLE request_work; DROP TABLE request_choices;"             \
    "DROP TABLE archive_change; DROP TRIGGER mail_changes_archive; DROP TRIGGER mail_arrives;"     \
    "DROP TRIGGER seen_changes_archive;"                                                           \
    "CREATE TRIGGER mail_arrives AFTER INSERT ON mail WHEN new.kind = 0"                           \
    " BEGIN INSERT INTO unseen (id) VALUES (new.id); END;"

// What the fourth format had beside the fifth's tables: the trigger that indexed each request as
// its follow-up row was made (its text here the reference alone; the index it fed is the fifth's).
#define SAMPLE_ARCHIVE_BACK_TO_FOURTH_FORMAT                                                       \
    SAMPLE_ARCHIVE_WITHOUT_FIFTH_TABLES                                                            \
    "CREATE TRIGGER request_enters AFTER INSERT ON request_work"                                   \
    " BEGIN INSERT INTO request_search (rowid, text) VALUES (new.request_id, new.reference); END;" \
    "PRAGMA user_version = 4;"
