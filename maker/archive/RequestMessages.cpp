/*
 * Keeps the mails that belong to a request and moves the request on when one of ours answers it.
 * joinedMessageOf() turns a parsed mail into a row's values, MessageJoiner::join() inserts them
 * and calls firstAnswer() for a new mail of ours, and RequestMessages::record() wraps that in a
 * transaction with a problem text. join() opens no transaction itself, so a caller using it
 * directly needs one around it to keep message, state and history together. The remaining methods
 * read the rows back, count the unseen ones or mark them seen.
 */
#include "maker/archive/RequestMessages.h"

#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/MessageJoining.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/SqliteStatement.h"
#include "maker/archive/WorkRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A cut text ends up one character longer than `most`, because of the ellipsis. A null text comes
// back empty but not null.
QString bounded(const QString& text, int most) {
    if (text.size() <= most)
        return text.isNull() ? u""_s : text;
    // Never half of a surrogate pair.
    int end = most;
    // With `most` at 5 and a high surrogate at index 4, only four characters are kept: its low
    // half at index 5 would be lost.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.first(end) + u"…"_s;
}

// Attachments past maxAttachments are dropped without a trace in the row; attachmentsOf() reads
// the same "name" and "size" keys back.
QString attachmentsText(const std::vector<AttachmentNote>& attachments) {
    QJsonArray list;
    for (const AttachmentNote& attachment : attachments) {
        if (list.size() >= JoinedMessage::maxAttachments)
            break;
        list.append(QJsonObject{{u"name"_s, bounded(attachment.name, JoinedMessage::maxLine)},
                                {u"size"_s, attachment.size}});
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array gives an empty list, not an error. Sizes pass through a double,
// which is exact up to 2^53 bytes.
std::vector<AttachmentNote> attachmentsOf(const QString& text) {
    std::vector<AttachmentNote> attachments;
    for (const QJsonValue& value : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject attachment = value.toObject();
        attachments.push_back({attachment.value(u"name"_s).toString(),
                               qint64(attachment.value(u"size"_s).toDouble())});
    }
    return attachments;
}

// messageAt() reads these by position, from 0 for id to 12 for seen: a column added or moved here
// must be changed there too.
const char* const messageColumns =
    "id, request_id, mail_id, message_id, direction, source, at, sender, recipients, subject, "
    "body, attachments, seen";

JoinedMessage messageAt(const Statement& row) {
    JoinedMessage message;
    message.id = row.number(0);
    message.request = row.number(1);
    // join() stores NULL for a message without a stored mail, and 0 says the same in memory.
    message.mail = row.isNull(2) ? 0 : row.number(2);
    message.messageId = row.text(3);
    message.direction = JoinedMessage::Direction(row.number(4));
    message.source = JoinedMessage::Source(row.number(5));
    message.at = QDateTime::fromString(row.text(6), Qt::ISODate);
    message.from = row.text(7);
    message.to = row.text(8);
    message.subject = row.text(9);
    message.text = row.text(10);
    message.attachments = attachmentsOf(row.text(11));
    message.seen = row.number(12) != 0;
    return message;
}

} // namespace

// Prepared once per joiner and reused, so each use starts with reset(). `insert` takes mail_id as
// its last value, unlike messageColumns, where it comes third. `contact` keeps a first contact
// already stored, through coalesce(), and raises the row's version by one.
struct MessageJoiner::Statements {
    explicit Statements(sqlite3* db)
        : byMessageId(db, "SELECT w.request_id FROM mail m JOIN request_work w ON w.request_id = "
                          "m.id WHERE m.message_id = ?1 AND m.kind = " +
                              QByteArray::number(int(ReceivedRequest::Kind::Request)) +
                              " UNION ALL SELECT request_id FROM request_messages WHERE "
                              "message_id = ?1 LIMIT 1"),
          byReference(db, "SELECT request_id FROM request_work WHERE reference = ?"),
          insert(db, "INSERT OR IGNORE INTO request_messages (request_id, message_id, direction, "
                     "source, at, sender, recipients, subject, body, attachments, seen, mail_id) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          work(db, "SELECT state, first_contact IS NULL FROM request_work WHERE request_id = ?"),
          contact(db, "UPDATE request_work SET state = ?, first_contact = "
                      "coalesce(first_contact, ?), version = version + 1 WHERE request_id = ?"),
          history(db, historyInsert) {}
    Statement byMessageId;
    Statement byReference;
    Statement insert;
    Statement work;
    Statement contact;
    Statement history;
};

namespace {

// Nothing found and a failed query both give nullopt: a caller cannot tell them apart.
std::optional<qint64> firstNumber(Statement& query, const QString& value) {
    query.reset();
    query.bind(1, value);
    if (query.step() == SQLITE_ROW)
        return query.number(0);
    return std::nullopt;
}

} // namespace

MessageJoiner::MessageJoiner(sqlite3* db)
    : m_db(db), m_statements(std::make_unique<Statements>(db)) {
    Statements* statements = m_statements.get();
    // The lookups hold a plain pointer to the statements, which the joiner owns: they must not be
    // called once the joiner is gone.
    m_lookup.byMessageId = [statements](const QString& id) {
        return firstNumber(statements->byMessageId, id);
    };
    m_lookup.byReference = [statements](const QString& reference) {
        return firstNumber(statements->byReference, reference);
    };
}

MessageJoiner::~MessageJoiner() = default;

// The first answer of ours: the first contact at its time, and 新申请 → 已联系, as the maker's
// own change would write them; a state the maker set already stays.
bool MessageJoiner::firstAnswer(qint64 request, const QString& moment, const QString& who,
                                bool& firstContact) {
    Statements& s = *m_statements;
    s.work.reset();
    s.work.bind(1, request);
    const int step = s.work.step();
    // No follow-up row means there is no state to move on, which is not a failure.
    if (step == SQLITE_DONE)
        return true;
    if (step != SQLITE_ROW)
        return false;
    const qint64 stored = s.work.number(0);
    const bool isNew = stored == qint64(RequestState::New);
    const bool noContact = s.work.number(1) != 0;
    // A later answer of ours ends here, leaving the version and the history unchanged.
    if (!isNew && !noContact)
        return true;
    s.contact.reset();
    // One update serves three cases: a new request without a contact changes both columns, a new
    // one with a contact only its state, and any other state without a contact is written back as
    // it was while first_contact is filled.
    s.contact.bind(1, isNew ? qint64(RequestState::Contacted) : stored)
        .bind(2, moment)
        .bind(3, request);
    if (s.contact.step() != SQLITE_DONE)
        return false;
    if (isNew && !addHistory(s.history, request, moment, who, HistoryEntry::Kind::State,
                             stateText(RequestState::New), stateText(RequestState::Contacted)))
        return false;
    // A new request answered for the first time gets two history rows but a single rise of its
    // version.
    if (noContact) {
        if (!addHistory(s.history, request, moment, who, HistoryEntry::Kind::FirstContact, {},
                        moment))
            return false;
        firstContact = true;
    }
    return true;
}

JoinOutcome MessageJoiner::join(const JoinedMessage& message, const QString& who) {
    JoinOutcome outcome;
    const QString id = bareMessageId(message.messageId);
    // Without an id the message could not be recognised when it is met again, so nothing is
    // written and the outcome stays as built.
    if (id.isEmpty() || message.request == 0)
        return outcome;
    // The same text goes into the message row, first_contact and the history, so the three agree
    // even when the current time stands in for a missing one.
    const QString moment =
        dateText(message.at.isValid() ? message.at : QDateTime::currentDateTimeUtc());
    Statement& insert = m_statements->insert;
    insert.reset();
    insert.bind(1, message.request)
        .bind(2, id)
        .bind(3, qint64(message.direction))
        .bind(4, qint64(message.source))
        .bind(5, moment)
        .bind(6, bounded(message.from, JoinedMessage::maxLine))
        .bind(7, bounded(message.to, JoinedMessage::maxLine))
        .bind(8, bounded(message.subject, JoinedMessage::maxLine))
        .bind(9, bounded(message.text, JoinedMessage::maxText))
        .bind(10, attachmentsText(message.attachments))
        .bind(11, qint64(message.seen ? 1 : 0));
    if (message.mail)
        insert.bind(12, message.mail);
    else
        insert.bindNull(12);
    if (insert.step() != SQLITE_DONE)
        return outcome;
    // OR IGNORE ends in SQLITE_DONE for a skipped row too; only the change count tells. It has to
    // be read before firstAnswer() runs statements that replace it.
    outcome.added = sqlite3_changes(m_db) == 1;
    // The order of the tests matters: a Message-ID known already, or a customer's mail, succeeds
    // without reaching firstAnswer(), so finding a reply twice cannot write its history twice.
    outcome.ok = !outcome.added || message.direction != JoinedMessage::Direction::Ours ||
                 firstAnswer(message.request, moment, who, outcome.firstContact);
    return outcome;
}

// Texts and Message-ID are passed on as they came; join() bounds the first and strips the second.
// `mail` is not set here, so a caller with a stored mail's id adds it.
JoinedMessage joinedMessageOf(const AnsweringMail& mail, qint64 request,
                              JoinedMessage::Direction direction, JoinedMessage::Source source,
                              const QDateTime& arrived) {
    JoinedMessage message;
    message.request = request;
    message.messageId = mail.headers.messageId;
    message.direction = direction;
    message.source = source;
    // Ours at the moment it was sent; the customer's when it reached the mailbox, as a request.
    message.at = direction == JoinedMessage::Direction::Ours
                     ? (mail.date.isValid() ? mail.date : arrived)
                     : (arrived.isValid() ? arrived : mail.date);
    message.from = mail.from;
    message.to = mail.to;
    message.subject = mail.headers.subject;
    message.text = mail.text;
    message.attachments = mail.attachments;
    // The unread counts look at `seen` alone, so ours must start as seen to stay out of them.
    message.seen = direction == JoinedMessage::Direction::Ours;
    return message;
}

RequestMessages::RecordResult RequestMessages::record(const JoinedMessage& message,
                                                      const QString& who) {
    RecordResult result;
    // Checked ahead of join(), which would refuse the message too but leave only the general write
    // failure to report.
    if (bareMessageId(message.messageId).isEmpty()) {
        result.problem = u"邮件没有 Message-ID，无法记入申请"_s;
        return result;
    }
    const auto failed = [&] {
        result.problem = m_archive.failure(u"写入"_s);
        return result;
    };
    sqlite3* db = m_archive.m_db;
    WorkTransaction transaction(db);
    if (!transaction.isOpen())
        return failed();
    Statement exists(db, "SELECT 1 FROM request_work WHERE request_id = ?");
    exists.bind(1, message.request);
    const int found = exists.step();
    // Only SQLITE_DONE proves that the request is missing. Any other step than a row falls through
    // to an empty outcome below and is reported as a failed write.
    if (found == SQLITE_DONE) {
        result.problem = u"档案中没有这份申请（编号 %1）"_s.arg(message.request);
        return result;
    }
    const JoinOutcome outcome =
        found == SQLITE_ROW ? MessageJoiner(db).join(message, who) : JoinOutcome{};
    if (!outcome.ok || !transaction.commit())
        return failed();
    // Copied only after the commit, so a result with a problem never claims that something was
    // added.
    result.added = outcome.added;
    result.firstContact = outcome.firstContact;
    return result;
}

ThreadMatch RequestMessages::answeredRequest(const ThreadHeaders& mail) {
    // The joiner has to live through the call, since its lookup runs its statements. The leading
    // :: picks the free function, which this method's own name hides.
    const MessageJoiner joiner(m_archive.m_db);
    return ::answeredRequest(mail, joiner.lookup());
}

// Mails of the same moment keep the order in which they got their ids.
std::vector<JoinedMessage> RequestMessages::forRequest(qint64 request, QString* problem) {
    Statement query(m_archive.m_db, QByteArray("SELECT ") + messageColumns +
                                        " FROM request_messages WHERE request_id = ? "
                                        "ORDER BY at, id");
    query.bind(1, request);
    std::vector<JoinedMessage> messages;
    int step;
    while ((step = query.step()) == SQLITE_ROW)
        messages.push_back(messageAt(query));
    // The rows read before a failure are still returned, so only `problem` shows that the list may
    // be short. It is left untouched on success.
    if (step != SQLITE_DONE && problem)
        *problem = m_archive.failure(u"读取"_s);
    return messages;
}

// A failed read gives 0 as well, the same as nothing unread.
qint64 RequestMessages::unreadCount(qint64 request) {
    Statement query(m_archive.m_db,
                    "SELECT count(*) FROM request_messages WHERE request_id = ? AND seen = 0");
    query.bind(1, request);
    return query.step() == SQLITE_ROW ? query.number(0) : 0;
}

// A request with three unseen mails counts once.
qint64 RequestMessages::requestsWithUnread() {
    Statement query(m_archive.m_db,
                    "SELECT count(DISTINCT request_id) FROM request_messages WHERE seen = 0");
    return query.step() == SQLITE_ROW ? query.number(0) : 0;
}

// Having nothing left to mark is also a success: the result tells whether the statement ran, not
// whether a row changed.
bool RequestMessages::markSeen(qint64 request) {
    Statement update(m_archive.m_db,
                     "UPDATE request_messages SET seen = 1 WHERE request_id = ? AND seen = 0");
    update.bind(1, request);
    return update.step() == SQLITE_DONE;
}
