#include "maker/archive/ArchiveSchema.h"

#include "maker/archive/Acknowledgements.h"
#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/ReceivedRequest.h"
#include "maker/archive/RequestStates.h"
#include "request/RequestMail.h"

#include <optional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Marks the file as ours ("SRQA"), so that another program's SQLite file is never taken for an
// archive and written into.
constexpr int applicationId = 0x53525141;

// The raw mail is the last column: reading a row's other columns (the table, the copies' check)
// then never walks through its overflow pages.
const char* const createSchema = R"(
CREATE TABLE IF NOT EXISTS folder_state (
    mailbox TEXT NOT NULL,
    folder TEXT NOT NULL,
    uid_validity INTEGER NOT NULL,
    last_uid INTEGER NOT NULL,
    PRIMARY KEY (mailbox, folder)
);
CREATE TABLE IF NOT EXISTS mail (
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
CREATE INDEX IF NOT EXISTS mail_by_message_id ON mail (message_id, kind);
)";

// A phone number's digits as a search compares them: spaces and dashes left out, and a leading
// +86 or 0086 (or any other +); the same rule as phoneDigits() of the search's words.
QByteArray phoneDigits(const QByteArray& column) {
    const QByteArray digits = "replace(replace(" + column + ", ' ', ''), '-', '')";
    return "CASE WHEN substr(" + digits + ", 1, 3) = '+86' THEN substr(" + digits +
           ", 4) WHEN substr(" + digits + ", 1, 4) = '0086' THEN substr(" + digits +
           ", 5) ELSE replace(" + digits + ", '+', '') END";
}

// The text with each NUL as the separator. SQLite's replace() takes a NUL for the end of its
// pattern; JSON writes a NUL as the escape \u0000, which is found once every backslash of the
// text, written twice, is written as an escape of its own.
QByteArray withoutNul(const QByteArray& text) {
    return R"(json_extract(replace(replace(json_quote()" + text +
           R"(), '\\', '\u005c'), '\u0000', '\u001f'), '$'))";
}

// Every column the desk's table shows of a request, as one text in lower case (as LIKE compares
// letters), for its search; `row` is "new" in a trigger, "mail" in a query. The date as the table
// shows it, in local time; after the columns, the phone numbers' digits alone, so that a number
// is found however it was written. (Version 4 put the reference number last; from version 5 on
// it is searched in the follow-up row, RequestFilter.cpp.) The separator keeps a word from
// matching across two columns; it stands for a NUL too, where the index would stop reading.
QByteArray searchedText(const QByteArray& row) {
    QByteArray text = "coalesce(strftime('%Y-%m-%d %H:%M:%S', " + row +
                      ".sent, 'localtime'), '') || char(31) || " + row + ".reply_address";
    for (const RequestField& field : requestFields)
        text += " || char(31) || " + row + '.' + fieldColumn(field);
    for (const RequestField* phone :
         {&requestField(u"companyPhone"), &requestField(u"mobilePhone")})
        text += " || char(31) || " + phoneDigits(row + '.' + fieldColumn(*phone));
    return withoutNul("lower(" + text + ')');
}

// The trigger that keeps the search index and the requests not yet seen as requests arrive.
QByteArray arrivalTrigger(const QByteArray& request) {
    return "CREATE TRIGGER mail_arrives AFTER INSERT ON mail WHEN new.kind = " + request +
           " BEGIN INSERT INTO unseen (id) VALUES (new.id);"
           " INSERT INTO request_search (rowid, text) VALUES (new.id, " +
           searchedText("new") + "); END;";
}

// The search index made anew, empty. FTS5 deletes row by row, reading and splitting every text it
// takes out (seconds for 100 000 requests): a table dropped and made again costs nothing.
QByteArray emptySearch() {
    return "DROP TABLE IF EXISTS request_search;"
           "CREATE VIRTUAL TABLE request_search USING fts5 (text, tokenize = 'trigram');";
}

QByteArray indexedRequests(const QByteArray& request) {
    return "INSERT INTO request_search (rowid, text) SELECT id, " + searchedText("mail") +
           " FROM mail WHERE kind = " + request + ';';
}

// A request is indexed with its follow-up row, in the same transaction as the mail.
QByteArray indexedWork(const QByteArray& condition = {}) {
    return "INSERT INTO request_search (rowid, text) SELECT mail.id, " + searchedText("mail") +
           " FROM mail JOIN request_work ON request_work.request_id = mail.id" + condition + ';';
}

const char* const workSchema = R"(
CREATE TABLE request_work (
    request_id INTEGER PRIMARY KEY REFERENCES mail (id),
    reference TEXT NOT NULL,
    state INTEGER NOT NULL DEFAULT 0,
    reason TEXT NOT NULL DEFAULT '',
    owner TEXT NOT NULL DEFAULT '',
    follow_up TEXT,
    carrier TEXT NOT NULL DEFAULT '',
    tracking_number TEXT NOT NULL DEFAULT '',
    shipped_on TEXT,
    shipped_quantity TEXT NOT NULL DEFAULT '',
    arrived TEXT NOT NULL,
    first_contact TEXT,
    last_note TEXT NOT NULL DEFAULT '',
    version INTEGER NOT NULL DEFAULT 1,
    phone_key TEXT,
    mail_key TEXT,
    company_key TEXT
);
CREATE UNIQUE INDEX request_work_by_reference ON request_work (reference);
CREATE INDEX request_work_by_state ON request_work (state);
CREATE INDEX request_work_by_owner ON request_work (owner);
CREATE INDEX request_work_by_follow_up ON request_work (follow_up);
CREATE INDEX request_work_waiting ON request_work (arrived) WHERE first_contact IS NULL;
CREATE INDEX request_work_by_phone ON request_work (phone_key);
CREATE INDEX request_work_by_mail ON request_work (mail_key);
CREATE INDEX request_work_by_company ON request_work (company_key);
CREATE TABLE request_history (
    id INTEGER PRIMARY KEY,
    request_id INTEGER NOT NULL REFERENCES request_work (request_id),
    at TEXT NOT NULL,
    who TEXT NOT NULL,
    kind INTEGER NOT NULL,
    before TEXT NOT NULL,
    after TEXT NOT NULL,
    detail TEXT NOT NULL
);
CREATE INDEX request_history_by_request ON request_history (request_id, id);
CREATE TRIGGER request_history_kept BEFORE UPDATE ON request_history
    BEGIN SELECT RAISE(ABORT, 'a request''s history is never rewritten'); END;
CREATE TRIGGER request_history_not_removed BEFORE DELETE ON request_history
    BEGIN SELECT RAISE(ABORT, 'a request''s history is never removed'); END;
-- INSERT OR REPLACE removes the row it replaces without the delete trigger.
CREATE TRIGGER request_history_not_replaced BEFORE INSERT ON request_history
    WHEN EXISTS (SELECT 1 FROM request_history WHERE id = new.id)
    BEGIN SELECT RAISE(ABORT, 'a request''s history is never rewritten'); END;
CREATE TABLE request_choices (
    list INTEGER NOT NULL,
    position INTEGER NOT NULL,
    entry TEXT NOT NULL,
    PRIMARY KEY (list, position)
);
CREATE TABLE archive_change (id INTEGER PRIMARY KEY CHECK (id = 1), stamp INTEGER NOT NULL);
INSERT INTO archive_change (id, stamp) VALUES (1, 0);
)";

// The triggers that raise the change stamp, one for each change a desk shows.
QByteArray stampTriggers() {
    const char* const changes[][3] = {
        {"mail_changes_archive", "INSERT", "mail"},
        {"work_changes_archive", "UPDATE", "request_work"},
        {"history_changes_archive", "INSERT", "request_history"},
        {"choices_change_archive", "INSERT", "request_choices"},
        {"choices_leave_archive", "DELETE", "request_choices"},
        {"seen_changes_archive", "DELETE", "unseen"},
    };
    QByteArray triggers;
    for (const auto& [name, event, table] : changes)
        triggers += QByteArray("CREATE TRIGGER ") + name + " AFTER " + event + " ON " + table +
                    " BEGIN UPDATE archive_change SET stamp = stamp + 1; END;";
    return triggers;
}

QByteArray sqlText(const QString& text) {
    return "'" + text.toUtf8().replace('\'', "''") + "'";
}

QByteArray defaultChoiceRows() {
    QByteArray rows;
    for (const ChoiceList list : {ChoiceList::Outcomes, ChoiceList::RefusalReasons}) {
        int position = 0;
        for (const QString& entry : defaultChoices(list))
            rows += "INSERT INTO request_choices (list, position, entry) VALUES (" +
                    QByteArray::number(int(list)) + ", " + QByteArray::number(position++) + ", " +
                    sqlText(entry) + ");";
    }
    return rows;
}

// The requests held before version 4 in the order they arrived, each given its number of the day
// it arrived in local time, as a new one would have been. They arrived when sent, as far as the
// archive knows; one without a date when it was read.
QByteArray workOfHeldRequests(const QByteArray& request) {
    const QByteArray arrived = "coalesce(sent, read_at)";
    return "INSERT INTO request_work (request_id, reference, arrived, phone_key, mail_key, "
           "company_key) SELECT id, 'SR-' || strftime('%Y%m%d', arrived, 'localtime') || '-' || "
           "printf('%04d', row_number() OVER (PARTITION BY date(arrived, 'localtime') "
           "ORDER BY arrived, id)), arrived, customer_phone_key(" +
           fieldColumn(requestField(u"mobilePhone")) + "), customer_mail_key(" +
           fieldColumn(requestField(u"applicantEmail")) + "), customer_company_key(" +
           fieldColumn(requestField(u"companyName")) + ") FROM (SELECT *, " + arrived +
           " AS arrived FROM mail WHERE kind = " + request + ");";
}

// The local time zone as SQLite applies it to the index's times: a winter and a summer instant
// of two years, shown in local time. Another zone, or other rules, show one of them otherwise.
const char* const localZone = "datetime('2001-01-15 12:00:00', 'localtime') || ' ' || "
                              "datetime('2001-07-15 12:00:00', 'localtime') || ' ' || "
                              "datetime('2021-01-15 12:00:00', 'localtime') || ' ' || "
                              "datetime('2021-07-15 12:00:00', 'localtime')";

// Version 5: the program storing a batch feeds the index with the batch's requests in one
// statement (searchIndexFeed()); version 4's trigger fed it one request at a time, each a
// statement of the index's own, which cost more than all the rest of storing a mail. The index
// no longer holds the reference number: the search finds it in the follow-up row. An index of
// version 4 keeps the numbers it holds, found there as in the follow-up row, and one of version 3
// is kept as it is: it holds what version 5 indexes.
QByteArray searchIndexFedByBatch() {
    return "DROP TRIGGER IF EXISTS request_enters;";
}

// Version 5's parts, each a function of its own.

// The mails joined to a request: the answers of ours (sent from the desk, or found in the reply
// account's Sent folder) and the customers' answers (from the request mailbox, whose bytes stay
// in `mail`). One row per Message-ID, whichever way it was found first. The desk lists a
// request's mails by time and marks requests with a customer's mail not yet seen.
QByteArray joinedMessagesTable() {
    return "CREATE TABLE request_messages ("
           " id INTEGER PRIMARY KEY,"
           " request_id INTEGER NOT NULL REFERENCES request_work (request_id),"
           " message_id TEXT NOT NULL UNIQUE,"
           " direction INTEGER NOT NULL,"
           " source INTEGER NOT NULL,"
           " at TEXT NOT NULL,"
           " sender TEXT NOT NULL,"
           " recipients TEXT NOT NULL,"
           " subject TEXT NOT NULL,"
           " body TEXT NOT NULL,"
           " attachments TEXT NOT NULL,"
           " seen INTEGER NOT NULL,"
           " mail_id INTEGER REFERENCES mail (id));"
           "CREATE INDEX request_messages_by_request ON request_messages (request_id, at, id);"
           "CREATE INDEX request_messages_unread ON request_messages (request_id) WHERE seen = 0;"
           "CREATE TRIGGER messages_change_archive AFTER INSERT ON request_messages"
           " BEGIN UPDATE archive_change SET stamp = stamp + 1; END;"
           "CREATE TRIGGER messages_seen_change_archive AFTER UPDATE OF seen ON request_messages"
           " BEGIN UPDATE archive_change SET stamp = stamp + 1; END;";
}

// The fields the 统计 page counts lie beyond a request's first page in the mail table, beside its
// raw mail: without an index of their own every count reads every row's pages.
QByteArray countedFieldsIndex() {
    return "CREATE INDEX mail_statistics ON mail (kind, sent, cbb_Model, cbb_Region1, cbb_Purpose,"
           " cbb_Person);";
}

// How each row's raw mail is kept (StoredMail.h): the rows held before keep theirs as they came,
// the column's default, so that no row is rewritten; it follows the raw mail, read only with it.
QByteArray rawFormColumn() {
    return "ALTER TABLE mail ADD COLUMN raw_form INTEGER NOT NULL DEFAULT 0;";
}

// Version 5: the search index fed once a batch, the mails joined to requests, the
// acknowledgement of each request, the index of the fields the charts count, and the raw mail
// deflated.
QByteArray versionFive() {
    return searchIndexFedByBatch() + joinedMessagesTable() + acknowledgementSchema() +
           countedFieldsIndex() + rawFormColumn();
}

// What each version adds to the one before it, from version 2 on. Each step runs in the
// transaction that raises user_version, so an archive is at one version or the next, never
// between. Version 2, for the desk's table: newest first and the pick-list filters without
// reading every row; the requests not yet seen, in a table of their own so that the raw mail
// stays the last column of a row; and a trigram index of every shown column, so that a search
// finds a word of three or more characters without reading the rows (a shorter word reads this
// narrow table, not the mails). Triggers keep both whatever program stores the mail. The
// requests held before are taken as seen: the maker had them in the table already. Version 3:
// the index holds what the table shows (the local time, not UTC; the text after a NUL) and the
// phone numbers' digits; every request is indexed again, and the zone its times are shown in is
// kept, so that they are indexed again when it changes. Version 4, a request carried to its end:
// a follow-up row per request (its reference number, state, owner, follow-up date, shipment,
// arrival and first contact, last note, a version for two desks, the keys of its customer), made
// with the mail by the program that stores it; the history, which refuses to be rewritten; the
// two lists the maker edits; and a stamp every change raises. (As handed out, version 4 also
// indexed every request anew, with its reference number; this program goes on to version 5.)
QByteArray upgradeTo(int version) {
    const QByteArray request = QByteArray::number(int(ReceivedRequest::Kind::Request));
    if (version == 2)
        return "CREATE INDEX mail_requests_newest ON mail (kind, sent DESC, id DESC);"
               "CREATE INDEX mail_requests_by_province ON mail (kind, " +
               fieldColumn(requestField(u"province")) +
               ");"
               "CREATE INDEX mail_requests_by_model ON mail (kind, " +
               fieldColumn(requestField(u"model")) +
               ");"
               "CREATE TABLE unseen (id INTEGER PRIMARY KEY);" +
               emptySearch() + indexedRequests(request) + arrivalTrigger(request) +
               "CREATE TRIGGER mail_leaves AFTER DELETE ON mail"
               " BEGIN DELETE FROM unseen WHERE id = old.id;"
               " DELETE FROM request_search WHERE rowid = old.id; END;";
    if (version == 3)
        return "DROP TRIGGER mail_arrives;" + arrivalTrigger(request) + emptySearch() +
               indexedRequests(request) +
               "CREATE TABLE search_zone (shown TEXT NOT NULL);"
               "INSERT INTO search_zone (shown) VALUES (" +
               localZone + ");";
    if (version == 4)
        return QByteArray(workSchema) + stampTriggers() + defaultChoiceRows() +
               "DROP TRIGGER mail_arrives;"
               "CREATE TRIGGER mail_arrives AFTER INSERT ON mail WHEN new.kind = " +
               request + " BEGIN INSERT INTO unseen (id) VALUES (new.id); END;" +
               workOfHeldRequests(request);
    if (version == 5)
        return versionFive();
    return {};
}

QString runInTransaction(sqlite3* db, const QByteArray& statements) {
    const QByteArray script = "BEGIN IMMEDIATE;" + statements + "COMMIT;";
    char* message = nullptr;
    if (sqlite3_exec(db, script.constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return {};
    const QString why = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return why;
}

std::optional<int> pragma(sqlite3* db, const char* name) {
    sqlite3_stmt* statement = nullptr;
    std::optional<int> value;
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

struct SchemaState {
    int tables = 0;
    int version = 0;
    int id = 0;
};

QString unreadable(sqlite3* db) {
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return u"正被另一个程序使用，请稍后再试"_s;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        return u"不是样品申请档案，或文件已损坏（%1）"_s.arg(sqliteError(db));
    return u"无法读取（%1）"_s.arg(sqliteError(db));
}

// Reading the header is the first access: a file that is not SQLite fails here.
QString readState(sqlite3* db, SchemaState& state) {
    state.tables = tableCount(db);
    if (state.tables < 0)
        return unreadable(db);
    const std::optional<int> version = pragma(db, "user_version");
    const std::optional<int> id = pragma(db, "application_id");
    if (!version || !id)
        return unreadable(db);
    state.version = *version;
    state.id = *id;
    return {};
}

// Why the archive is not to be opened by this program, or empty.
QString refusal(const SchemaState& state, int schemaVersion) {
    if (state.tables > 0 && state.id != applicationId)
        return u"不是样品申请档案（是另一个程序的数据库），未作改动"_s;
    if (state.version > schemaVersion)
        return u"档案由较新版本的程序建立（格式版本 %1，本程序只认识到版本 %2），为免损坏未作改动；"
               "请使用较新版本的 sample-request-collect"_s.arg(state.version)
                   .arg(schemaVersion);
    if (state.tables > 0 && state.version < 1)
        return u"档案的格式版本 %1 无法识别，未作改动"_s.arg(state.version);
    return {};
}

bool isCurrent(const SchemaState& state, int schemaVersion) {
    return state.tables > 0 && state.version == schemaVersion;
}

// What brings the file from `state` to `schemaVersion`.
QByteArray schemaChange(const SchemaState& state, int schemaVersion) {
    QByteArray statements;
    if (state.tables == 0) {
        // Each of the form's fields in a column of its control's name.
        QByteArray fields;
        for (const RequestField& field : requestFields)
            fields += fieldColumn(field) + " TEXT NOT NULL,\n    ";
        statements = QByteArray(createSchema).replace("%1", fields.trimmed()) +
                     "PRAGMA application_id = " + QByteArray::number(applicationId) + ";";
    }
    for (int next = qMax(state.version, 1) + 1; next <= schemaVersion; ++next)
        statements += upgradeTo(next);
    return statements + "PRAGMA user_version = " + QByteArray::number(schemaVersion) + ";";
}

} // namespace

QString prepareArchiveSchema(sqlite3* db, int schemaVersion, bool readOnly) {
    // A first look without the write lock: an archive at this version, the usual case, opens
    // while another program writes a batch into it.
    SchemaState state;
    if (const QString why = readState(db, state); !why.isEmpty())
        return why;
    if (const QString refused = refusal(state, schemaVersion); !refused.isEmpty())
        return refused;
    if (isCurrent(state, schemaVersion))
        return {};
    if (readOnly)
        return state.tables == 0
                   ? u"文件不能写入（或它所在的文件夹不能写入），无法在其中建立档案"_s
                   : u"档案的格式版本 %1 要升级后才能打开，但它不能写入：请让本用户可以写入档案和"
                     u"它所在的文件夹"_s.arg(state.version);

    // A request's row is a kilobyte or two: on pages of 4 KB two of them fill a page to half or
    // a little more, on larger pages the space left over is a fraction of one row. SQLite takes
    // the size only before a new file's first page is written, outside a transaction; a file
    // another program makes first keeps its own.
    if (state.tables == 0)
        sqlite3_exec(db, "PRAGMA page_size = 16384", nullptr, nullptr, nullptr);
    // Another program may be making or upgrading the same archive at this moment: what to do is
    // decided again inside the write transaction, on what the file holds then, and done in it.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return unreadable(db);
    const auto finish = [db](const QString& why) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return why;
    };
    if (const QString why = readState(db, state); !why.isEmpty())
        return finish(why);
    if (const QString refused = refusal(state, schemaVersion); !refused.isEmpty())
        return finish(refused);
    if (isCurrent(state, schemaVersion))
        return finish({});

    const int from = state.tables == 0 ? 0 : state.version;
    char* message = nullptr;
    if (sqlite3_exec(db, schemaChange(state, schemaVersion).constData(), nullptr, nullptr,
                     &message) != SQLITE_OK ||
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, &message) != SQLITE_OK) {
        const QString why = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        return finish(from == 0
                          ? u"无法建立档案（%1）"_s.arg(why)
                          : u"无法把档案从格式版本 %1 升级到版本 %2（%3），档案保持原样"_s.arg(from)
                                .arg(schemaVersion)
                                .arg(why));
    }
    return {};
}

QByteArray searchIndexFeed() {
    return indexedWork(" WHERE mail.id BETWEEN ?1 AND ?2");
}

bool indexInLocalTime(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray same =
        QByteArray("SELECT count(*) FROM search_zone WHERE shown = ") + localZone;
    bool indexed = false;
    if (sqlite3_prepare_v2(db, same.constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        indexed = sqlite3_column_int(statement, 0) > 0;
    sqlite3_finalize(statement);
    if (indexed)
        return true;
    return runInTransaction(db, emptySearch() + indexedWork() +
                                    "UPDATE search_zone SET shown = " + localZone + ';')
        .isEmpty();
}
