#include "maker/archive/ArchiveSchema.h"

#include "request/RequestMail.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Marks the file as ours ("SRQA"), so that another program's SQLite file is never taken for an
// archive and written into.
constexpr int applicationId = 0x53525141;

// The raw mail is the last column: reading a row's other columns (the table, the copies' check)
// then never walks through its overflow pages.
const char* const createSchema = R"(
CREATE TABLE folder_state (
    mailbox TEXT NOT NULL,
    folder TEXT NOT NULL,
    uid_validity INTEGER NOT NULL,
    last_uid INTEGER NOT NULL,
    PRIMARY KEY (mailbox, folder)
);
CREATE TABLE mail (
    id INTEGER PRIMARY KEY,
    read_at TEXT NOT NULL,
    mailbox TEXT,
    folder TEXT,
    uid_validity INTEGER,
    uid INTEGER,
    file TEXT,
    message_id TEXT NOT NULL,
    content_hash BLOB NOT NULL UNIQUE,
    size INTEGER NOT NULL,
    kind INTEGER NOT NULL,
    note TEXT NOT NULL,
    sent TEXT,
    reply_address TEXT NOT NULL,
    %1
    raw BLOB
);
CREATE INDEX mail_by_message_id ON mail (message_id, kind);
)";

int pragma(sqlite3* db, const char* name) {
    sqlite3_stmt* statement = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, (QByteArray("PRAGMA ") + name).constData(), -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

int tableCount(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

QString sqliteError(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

QString prepareArchiveSchema(sqlite3* db, int schemaVersion) {
    // Reading the header is the first access: a file that is not SQLite fails here.
    const int tables = tableCount(db);
    if (tables < 0)
        return u"不是样品申请档案，或文件已损坏（%1）"_s.arg(sqliteError(db));
    const int version = pragma(db, "user_version");
    const int id = pragma(db, "application_id");
    if (tables > 0 && id != applicationId)
        return u"不是样品申请档案（是另一个程序的数据库），未作改动"_s;
    if (version > schemaVersion)
        return u"档案由较新版本的程序建立（格式版本 %1，本程序只认识到版本 %2），为免损坏未作改动；"
               "请使用较新版本的 sample-request-collect"_s.arg(version)
                   .arg(schemaVersion);
    if (tables > 0 && version == schemaVersion)
        return {};
    if (tables > 0)
        return u"档案的格式版本 %1 无法识别，未作改动"_s.arg(version);

    // Each of the form's fields in a column of its control's name.
    QByteArray fields;
    for (const RequestField& field : requestFields)
        fields += field.name.toLatin1() + " TEXT NOT NULL,\n    ";
    const QByteArray create =
        QByteArray("BEGIN IMMEDIATE;") + QByteArray(createSchema).replace("%1", fields.trimmed()) +
        "PRAGMA application_id = " + QByteArray::number(applicationId) +
        ";PRAGMA user_version = " + QByteArray::number(schemaVersion) + ";COMMIT;";
    char* message = nullptr;
    if (sqlite3_exec(db, create.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString why = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return u"无法建立档案（%1）"_s.arg(why);
    }
    return {};
}
