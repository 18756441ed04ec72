#pragma once

#include "maker/archive/StoredMail.h"

#include <QFile>
#include <QString>

#include <optional>

#include <sqlite3.h>

// The SQL function mail_as_received(raw, raw_form): a row's raw mail as an older format kept it.
inline void mailAsReceived(sqlite3_context* context, int, sqlite3_value** values) {
    const QByteArray stored(static_cast<const char*>(sqlite3_value_blob(values[0])),
                            sqlite3_value_bytes(values[0]));
    const std::optional<QByteArray> raw = rawFromStored(stored, sqlite3_value_int(values[1]));
    if (!raw)
        sqlite3_result_error(context, "a raw mail that cannot be read back", -1);
    else
        sqlite3_result_blob(context, raw->constData(), int(raw->size()), SQLITE_TRANSIENT);
}

// Runs SQL on an archive behind its program's back, as another program or an older version
// would; false when it could not.
inline bool executeOnArchive(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                      sqlite3_create_function(db, "mail_as_received", 2, SQLITE_UTF8, nullptr,
                                              mailAsReceived, nullptr, nullptr) == SQLITE_OK &&
                      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// What the third format had: none of the fourth's and fifth's tables (their indexes and triggers go
// with them), the arrival trigger as it was but for its feeding the search index; the index holds
// what the third's did, which the fifth keeps.
// What the fifth format adds to the fourth's tables: the joined mails, the acknowledgements, the
// index of the fields the charts count and the form of each raw mail, each mail then kept as it
// came.
#define SAMPLE_ARCHIVE_WITHOUT_FIFTH_TABLES                                                        \
    "DROP TABLE request_messages; DROP TABLE acknowledgement; DROP INDEX mail_statistics;"         \
    "UPDATE mail SET raw = mail_as_received(raw, raw_form) WHERE raw_form <> 0;"                   \
    "ALTER TABLE mail DROP COLUMN raw_form;"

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
