#include "maker/archive/RequestArchive.h"

#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/ArchiveSchema.h"
#include "maker/archive/CustomerMatch.h"
#include "maker/archive/MessageJoining.h"
#include "maker/archive/RequestIntake.h"
#include "maker/archive/SearchFunction.h"
#include "maker/archive/SqliteStatement.h"
#include "maker/archive/StoredMail.h"
#include "request/OwnerOnlyFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;

// An invalid date gives a null QString. Milliseconds are dropped: 08:00 on 5 March 2024 at +08:00
// becomes "2024-03-05T00:00:00Z".
QString dateText(const QDateTime& date) {
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QString();
}

QByteArray fieldColumn(const RequestField& field) {
    return field.name.toLatin1();
}

// The form's fields, each in a column of its control's name: a table, or a filter, reads them
// as they are.
const QByteArray& fieldColumns() {
    static const QByteArray columns = [] {
        QByteArrayList names;
        for (const RequestField& field : requestFields)
            names << fieldColumn(field);
        return names.join(", ");
    }();
    return columns;
}

RequestTexts textsAt(const Statement& row, int first) {
    RequestTexts texts;
    // Each field names its member of RequestTexts by a pointer to member, and `first` moves one
    // column per field. A SELECT must therefore end with fieldColumns() unbroken, starting at the
    // column passed in.
    for (const RequestField& field : requestFields)
        texts.*field.text = row.text(first++);
    return texts;
}

const QByteArray& requestColumns() {
    static const QByteArray columns =
        "id, kind, note, message_id, sent, reply_address, mailbox, folder, uid_validity, uid, "
        "file, id IN unseen, " +
        fieldColumns();
    return columns;
}

ReceivedRequest requestAt(const Statement& row) {
    ReceivedRequest request;
    request.id = row.number(0);
    request.kind = ReceivedRequest::Kind(row.number(1));
    request.note = row.text(2);
    request.messageId = row.text(3);
    request.sent = QDateTime::fromString(row.text(4), Qt::ISODate);
    request.replyAddress = row.text(5);
    if (row.isNull(10))
        request.origin = {
            row.text(6), row.text(7), quint32(row.number(8)), quint32(row.number(9)), {}};
    else
        request.origin.file = row.text(10);
    request.unseen = row.number(11) != 0;
    request.texts = textsAt(row, 12);
    return request;
}

namespace {

void bindTexts(Statement& statement, int first, const RequestTexts& texts) {
    for (const RequestField& field : requestFields) {
        const QString& text = texts.*field.text;
        // A null text is bound as an empty one, because the field columns are NOT NULL.
        statement.bind(first++, text.isNull() ? u""_s : text);
    }
}

// The same request kept twice (sent twice by the mail system, or kept in two folders) reads the
// same, whatever its transport headers say.
bool sameRequest(const ReceivedRequest& a, const ReceivedRequest& b) {
    return a.sent == b.sent && a.replyAddress == b.replyAddress && a.texts == b.texts;
}

// What makes a mail the same as one held: its bytes; for a request read from a file whose bytes
// are not kept, its reading; for a mail left in the mailbox for its size, its place there.
QByteArray contentHash(const ArchiveMail& mail) {
    QByteArray identity;
    if (!mail.raw.isEmpty()) {
        identity = mail.raw;
    } else if (mail.request.kind == ReceivedRequest::Kind::TooLarge) {
        const MailOrigin& origin = mail.request.origin;
        identity = "too large\n" + origin.mailbox.toUtf8() + '\n' + origin.folder.toUtf8() + '\n' +
                   QByteArray::number(origin.uidValidity) + '\n' + QByteArray::number(origin.uid);
    } else {
        const ReceivedRequest& received = mail.request;
        QStringList parts{received.messageId, dateText(received.sent), received.replyAddress};
        for (const RequestField& field : requestFields)
            parts << received.texts.*field.text;
        identity = "reading\n" + parts.join(QChar(0x1f)).toUtf8();
    }
    return QCryptographicHash::hash(identity, QCryptographicHash::Sha256);
}

// What a mail is stored as, made before the batch takes the write lock: its hash and its bytes
// deflated, the work of a batch shared by a few threads, since storing waits on it.
struct PreparedMail {
    QByteArray hash;
    StoredRaw stored;
};

std::vector<PreparedMail> preparedMails(const std::vector<ArchiveMail>& mails) {
    std::vector<PreparedMail> prepared(mails.size());
    const auto prepare = [&](std::size_t first, std::size_t step) {
        RawStoring storing;
        for (std::size_t i = first; i < mails.size(); i += step) {
            if (mails[i].request.kind == ReceivedRequest::Kind::Sent)
                continue;
            prepared[i] = {contentHash(mails[i]), storing.stored(mails[i].raw)};
        }
    };
    const std::size_t workers =
        mails.size() < 64 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::jthread> helpers;
    for (std::size_t worker = 1; worker < workers; ++worker)
        helpers.emplace_back(prepare, worker, workers);
    prepare(0, workers);
    return prepared;
}

// Each statement of a batch keeps the pages it changes for its own undo, so that a refused mail
// leaves the batch as it was: in memory while a batch is stored, not in a temporary file written
// page by page (a batch of a thousand mails wrote twice its size to it). Only then: a sort of
// every request, for the table, would keep all it sorts in memory too.
class UndoInMemory {
public:
    explicit UndoInMemory(sqlite3* db) : m_db(db) {
        sqlite3_exec(m_db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    }
    ~UndoInMemory() {
        sqlite3_exec(m_db, "PRAGMA temp_store = DEFAULT", nullptr, nullptr, nullptr);
    }
    UndoInMemory(const UndoInMemory&) = delete;
    UndoInMemory& operator=(const UndoInMemory&) = delete;

private:
    sqlite3* m_db;
};

} // namespace

RequestArchive::~RequestArchive() {
    sqlite3_close(m_db);
}

void RequestArchive::interrupt() {
    // Nothing is open before open() has run, and then there is nothing to stop. The archive must
    // not be destroyed while another thread is in this call.
    if (m_db)
        sqlite3_interrupt(m_db);
}

QString RequestArchive::defaultPath() {
    // The collect command's folder whichever program asks: the desk shows the archive the
    // command fills.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty path is passed on as it is; open() turns it into a message that asks for --archive.
    return data.isEmpty() ? QString()
                          : QDir(data).filePath(u"sample-request-collect/requests.sqlite"_s);
}

QString RequestArchive::path() const {
    return QDir::toNativeSeparators(m_path);
}

QString RequestArchive::failure(const QString& doing) const {
    const int code = m_db ? sqlite3_errcode(m_db) : SQLITE_ERROR;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return u"档案 %1 正被另一个程序使用，%2失败，请稍后再试"_s.arg(path(), doing);
    if (code == SQLITE_FULL)
        return u"磁盘已满，档案 %1 %2失败，档案保持原样"_s.arg(path(), doing);
    if (code == SQLITE_READONLY)
        return u"档案 %1 是只读的，%2失败，档案保持原样"_s.arg(path(), doing);
    return u"档案 %1 %2失败：%3"_s.arg(path(), doing,
                                       QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : ""));
}

QString RequestArchive::readOnlyNote() const {
    if (!m_readOnly)
        return {};
    return u"档案 %1 是只读的（文件或它所在的文件夹不能写入）：申请可以查看和导出，"
           u"但不能收取新申请，也不能标为已读"_s.arg(path());
}

namespace {

// The first read of a connection: SQLite opens the file, and for an archive in WAL mode its
// shared-memory file, only then.
int firstRead(sqlite3* db) {
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
}

// The file, and the two SQLite keeps beside it while it is open, the owner's alone; SQLite gives
// those two the rights of the archive when it makes them.
void keepArchiveForOwner(const QString& path) {
    if (!QFileInfo::exists(path))
        makeOwnerOnlyFile(path);
    for (const QString& file : {path, path + u"-wal"_s, path + u"-shm"_s}) {
        if (QFileInfo::exists(file))
            restrictToOwner(file);
    }
}

// The switch to WAL needs the file to itself, and SQLite gives up at once instead of waiting
// when two connections would otherwise wait for each other; a new archive opened by several
// programs at once meets that. The archive is whole in either mode, and the mode stays in the
// file: whichever program switches it does so for all, and one that cannot goes on in the old
// mode, with the full syncing that mode needs.
void useWriteAheadLog(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        wal =
            qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    if (wal)
        sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
}

// SQLite counts every allocation of every thread under one mutex, for figures nothing here reads;
// storing a batch allocates for each value it binds. The count is set before SQLite starts, by
// the first archive the process opens.
void withoutAllocationCount() {
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(once);
}

} // namespace

QString RequestArchive::open(const QString& path) {
    m_path = path;
    m_readOnly = false;
    if (path.isEmpty())
        return u"系统没有提供存放档案的文件夹，请用 --archive 指定档案文件"_s;
    const QFileInfo info(path);
    // SQLite's name for an archive in memory, which has no file (the fuzz target's).
    const bool inMemory = path == u":memory:"_s;
    if (!inMemory && !makeOwnerOnlyFolderFor(path))
        return u"无法建立档案所在的文件夹 %1"_s.arg(QDir::toNativeSeparators(info.absolutePath()));
    // The default folder is the program's own: one made before its rights were kept is made
    // private now. A folder the maker chose keeps the rights the maker gave it.
    if (const QString standard = defaultPath();
        !standard.isEmpty() && QFileInfo(standard).absolutePath() == info.absolutePath())
        restrictToOwner(info.absolutePath());
    if (!inMemory && info.exists() && !info.isFile())
        return u"档案 %1 不是普通文件"_s.arg(this->path());
    if (!inMemory)
        keepArchiveForOwner(path);

    withoutAllocationCount();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        return failure(u"打开"_s);
    // Another run writing at the same moment is waited for, not failed at once.
    sqlite3_busy_timeout(m_db, 10'000);
    // SQLite opens a file it may not write for reading by itself.
    m_readOnly = sqlite3_db_readonly(m_db, "main") == 1;
    if (firstRead(m_db) == SQLITE_CANTOPEN && QFileInfo(path).isFile()) {
        // An archive in a folder that refuses new files: SQLite cannot make the shared-memory
        // file that WAL needs, not even to read. Nothing can write such an archive without that
        // file, so it is read as it stands.
        sqlite3_close(m_db);
        m_db = nullptr;
        const QByteArray uri =
            QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded() + "?immutable=1";
        if (sqlite3_open_v2(uri.constData(), &m_db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
            return failure(u"打开"_s);
        m_readOnly = true;
    }
    if (!addCustomerKeyFunctions(m_db))
        return failure(u"打开"_s);
    const QString refused = prepareArchiveSchema(m_db, schemaVersion, m_readOnly);
    if (!refused.isEmpty())
        return u"档案 %1：%2"_s.arg(this->path(), refused);
    if (!addSearchFunction(m_db))
        return u"档案 %1 无法打开：所用的 SQLite 没有全文搜索（FTS5）"_s.arg(this->path());
    if (!m_readOnly)
        indexInLocalTime(m_db);
    // WAL: a run killed in the middle of a batch leaves the last committed batch whole, and the
    // table can be read while a batch is written. NORMAL keeps every committed batch across a
    // killed process; a power cut may lose the last one, and the folder's state with it, so
    // that batch is read again.
    if (!m_readOnly)
        useWriteAheadLog(m_db);
    return {};
}

std::optional<FolderState> RequestArchive::folderState(const QString& mailbox,
                                                       const QString& folder) {
    Statement query(m_db, "SELECT uid_validity, last_uid FROM folder_state "
                          "WHERE mailbox = ? AND folder = ?");
    query.bind(1, mailbox).bind(2, folder);
    // A folder never read and a query that failed both give nullopt.
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    return FolderState{quint32(query.number(0)), quint32(query.number(1))};
}

RequestArchive::StoreResult RequestArchive::store(const std::vector<ArchiveMail>& mails,
                                                  const MailOrigin* folder,
                                                  const FolderState* state) {
    StoreResult result;
    const std::vector<PreparedMail> prepared = preparedMails(mails);
    const UndoInMemory undo(m_db);
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        result.problem = failure(u"写入"_s);
        return result;
    }
    auto fail = [&](const QString& doing) {
        result = StoreResult{};
        result.problem = failure(doing);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    };

    Statement byHash(m_db, "SELECT 1 FROM mail WHERE content_hash = ?");
    Statement byMessageId(m_db, "SELECT " + requestColumns() +
                                    " FROM mail WHERE message_id = ? AND kind = ?");
    QByteArray placeholders = "?";
    for (std::size_t i = 1; i < 15 + requestFields.size(); ++i)
        placeholders += ", ?";
    Statement insert(m_db, "INSERT INTO mail (read_at, mailbox, folder, uid_validity, uid, file, "
                           "message_id, content_hash, size, raw, raw_form, kind, note, sent, "
                           "reply_address, " +
                               fieldColumns() + ") VALUES (" + placeholders + ")");
    RequestIntake intake(m_db);
    if (!byHash.ok() || !byMessageId.ok() || !insert.ok() || !intake.ok())
        return fail(u"写入"_s);

    const QDateTime storedAt = QDateTime::currentDateTimeUtc();
    const QString now = dateText(storedAt);
    // Made at the first mail that may answer a request.
    std::optional<MessageJoiner> joiner;
    const auto answered = [&](const ReceivedRequest& mail) -> qint64 {
        if (!mail.answer)
            return 0;
        if (!joiner)
            joiner.emplace(m_db);
        return answeredRequest(mail.answer->headers, joiner->lookup()).request;
    };
    const auto join = [&](const ReceivedRequest& mail, qint64 request, qint64 mailId) {
        const bool ours = mail.kind == ReceivedRequest::Kind::Sent;
        JoinedMessage message = joinedMessageOf(
            *mail.answer, request,
            ours ? JoinedMessage::Direction::Ours : JoinedMessage::Direction::Customer,
            ours ? JoinedMessage::Source::SentFolder : JoinedMessage::Source::RequestMailbox,
            mail.arrived);
        message.mail = mailId;
        const JoinOutcome joined = joiner->join(message, u"发件箱"_s);
        result.answers += joined.added ? 1 : 0;
        return joined.ok;
    };
    for (std::size_t at = 0; at < mails.size(); ++at) {
        const ArchiveMail& mail = mails[at];
        const ReceivedRequest& received = mail.request;
        if (received.kind == ReceivedRequest::Kind::Sent) {
            const qint64 request = answered(received);
            if (request && !join(received, request, 0))
                return fail(u"写入"_s);
            continue;
        }
        const QByteArray& hash = prepared[at].hash;
        byHash.reset();
        byHash.bindBlob(1, hash);
        const int found = byHash.step();
        if (found == SQLITE_ROW) {
            ++result.copies;
            continue;
        }
        if (found != SQLITE_DONE)
            return fail(u"读取"_s);
        if (received.kind == ReceivedRequest::Kind::Request && !received.messageId.isEmpty()) {
            byMessageId.reset();
            byMessageId.bind(1, received.messageId).bind(2, qint64(received.kind));
            bool copy = false;
            QString other;
            while (!copy && byMessageId.step() == SQLITE_ROW) {
                const ReceivedRequest held = requestAt(byMessageId);
                copy = sameRequest(held, received);
                other = held.origin.text();
            }
            if (copy) {
                ++result.copies;
                continue;
            }
            // A forged or reused Message-ID: neither request may hide the other.
            if (!other.isEmpty())
                result.warnings
                    << u"%1 与 %2 的 Message-ID 相同（%3）而内容不同，两份申请都已列入表中"_s.arg(
                           other, received.origin.text(), received.messageId);
        }

        const qint64 answers =
            received.kind == ReceivedRequest::Kind::NotRequest ? answered(received) : 0;
        const ReceivedRequest::Kind kind = answers ? ReceivedRequest::Kind::Reply : received.kind;
        const StoredRaw& stored = prepared[at].stored;
        insert.reset();
        const MailOrigin& origin = received.origin;
        insert.bind(1, now);
        if (origin.mailbox.isEmpty()) {
            insert.bindNull(2).bindNull(3).bindNull(4).bindNull(5).bind(6, origin.file);
        } else {
            insert.bind(2, origin.mailbox)
                .bind(3, origin.folder)
                .bind(4, qint64(origin.uidValidity))
                .bind(5, qint64(origin.uid))
                .bindNull(6);
        }
        insert.bind(7, received.messageId.isNull() ? u""_s : received.messageId)
            .bindBlob(8, hash)
            .bind(9, mail.size)
            .bindBlob(10, stored.bytes)
            .bind(11, qint64(stored.form))
            .bind(12, qint64(kind))
            .bind(13, received.note.isNull() ? u""_s : received.note)
            .bind(14, dateText(received.sent))
            .bind(15, received.replyAddress.isNull() ? u""_s : received.replyAddress);
        bindTexts(insert, 16, received.texts);
        if (insert.step() != SQLITE_DONE)
            return fail(u"写入"_s);
        ++result.added;
        if (answers && !join(received, answers, sqlite3_last_insert_rowid(m_db)))
            return fail(u"写入"_s);
        if (received.kind == ReceivedRequest::Kind::Request) {
            if (!intake.enter(sqlite3_last_insert_rowid(m_db), received, storedAt))
                return fail(u"写入"_s);
            ++result.newRequests;
        }
    }

    if (!intake.finish())
        return fail(u"写入"_s);
    if (folder && state) {
        Statement update(m_db, "INSERT OR REPLACE INTO folder_state "
                               "(mailbox, folder, uid_validity, last_uid) VALUES (?, ?, ?, ?)");
        update.bind(1, folder->mailbox)
            .bind(2, folder->folder)
            .bind(3, qint64(state->uidValidity))
            .bind(4, qint64(state->lastUid));
        if (update.step() != SQLITE_DONE)
            return fail(u"写入"_s);
    }
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(u"写入"_s);
    return result;
}

std::vector<ReceivedRequest> RequestArchive::requests(QString* problem) {
    std::vector<ReceivedRequest> requests;
    Statement query(m_db, "SELECT " + requestColumns() + ", " + progressColumns() + " FROM mail" +
                              withProgress() + " WHERE kind = ? ORDER BY sent IS NULL, sent, id");
    query.bind(1, qint64(ReceivedRequest::Kind::Request));
    int step;
    while ((step = query.step()) == SQLITE_ROW)
        requests.push_back(requestWithProgressAt(query));
    if (step != SQLITE_DONE && problem)
        *problem = failure(u"读取"_s);
    return requests;
}

qint64 RequestArchive::mailCount() {
    Statement query(m_db, "SELECT count(*) FROM mail");
    // Counts mails of every kind, not just requests; a failed query also gives 0.
    return query.step() == SQLITE_ROW ? query.number(0) : 0;
}
