/*
 * Walks files and folders, lets GMime parse each mail and sorts the results into requests,
 * problems, test mails and skipped mails. Folders lead to files, and files to addMessage or
 * addMbox; both hand a parsed mail to ParsedMail::add, which passes a readable request to
 * addRequest for the check against copies. Counts, requests and messages add up over all calls, so
 * copies are found across paths too. The cancel flag is looked at between mails, and rows() sorts
 * a copy of what was kept.
 */
#include "maker/collect/RequestCollector.h"

#include "charset/Charset.h"
#include "mail/OutgoingMail.h"
#include "maker/bodyreader/RequestBodyReader.h"
#include "maker/collect/GMimeParts.h"
#include "settings/OutsideText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <gmime/gmime.h>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// GMimeParserOptions is not a GObject: it has a free function of its own instead of a reference
// count.
struct OptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

const QString requestSubjectStart = u"样品申请-"_s;
const QString requestFirstLine = u"样品申请"_s;

// What the parser said of the mail it was reading.
struct ParserWarnings {
    bool truncated = false;
};

void noteWarning(gint64 /*offset*/, GMimeParserWarning code, const gchar* /*item*/, gpointer data) {
    if (code == GMIME_WARN_TRUNCATED_MESSAGE)
        static_cast<ParserWarnings*>(data)->truncated = true;
}

// The options hold the address of m_warnings, so a Parser has to stay where it was built. Members
// are destroyed in reverse order: the parser goes first, then the options, and the warnings they
// write to last.
class Parser {
public:
    Parser(GMimeStream* stream, GMimeFormat format)
        : m_options(g_mime_parser_options_new()), m_parser(g_mime_parser_new_with_stream(stream)) {
        g_mime_parser_options_set_warning_callback(m_options.get(), noteWarning, &m_warnings);
        g_mime_parser_set_format(m_parser.get(), format);
    }

    // The next mail, or null at the end; warnings() then tells about it.
    GPtr<GMimeMessage> next() {
        // Cleared for each mail, or one truncated mail of an mbox would mark all those after it as
        // truncated.
        m_warnings = {};
        if (g_mime_parser_eos(m_parser.get()))
            return nullptr;
        return GPtr<GMimeMessage>(g_mime_parser_construct_message(m_parser.get(), m_options.get()));
    }
    const ParserWarnings& warnings() const { return m_warnings; }

private:
    ParserWarnings m_warnings;
    std::unique_ptr<GMimeParserOptions, OptionsFree> m_options;
    GPtr<GMimeParser> m_parser;
};

// The program sends from the maker's own account and names the customer in Reply-To.
QString replyAddress(GMimeMessage* message) {
    const QString replyTo = firstMailbox(g_mime_message_get_reply_to(message));
    return replyTo.isEmpty() ? firstMailbox(g_mime_message_get_from(message)) : replyTo;
}

bool markedAsTest(GMimeMessage* message) {
    const char* mark = g_mime_object_get_header(GMIME_OBJECT(message), testMailHeader);
    return mark &&
           QByteArray(mark).trimmed().compare(testMailHeaderValue, Qt::CaseInsensitive) == 0;
}

bool hasHeaders(GMimeMessage* message) {
    return g_mime_header_list_get_count(g_mime_object_get_header_list(GMIME_OBJECT(message))) > 0;
}

// A mail starts with a header field: a name of printable ASCII characters, then a colon.
bool startsWithHeaderField(const QByteArray& mail) {
    qsizetype i = 0;
    // Bytes from 128 up fail one of the two comparisons whether char is signed or not. "Subject:
    // x" stops at the colon at 7 and passes; "Dear Sir: x" stops at the space at 4 and does not.
    while (i < mail.size() && mail.at(i) > ' ' && mail.at(i) < 127 && mail.at(i) != ':')
        ++i;
    return i > 0 && i < mail.size() && mail.at(i) == ':';
}

// Without looking at the lines after it: a body may hold hundreds of thousands.
QStringView firstLine(const QString& text) {
    // The view points into `text`, which must outlive it. Trimming also takes off the '\r' of a
    // CRLF line end.
    const qsizetype end = text.indexOf(u'\n');
    return QStringView(text).first(end < 0 ? text.size() : end).trimmed();
}

bool startsWithFromLine(QFile& file) {
    // peek() leaves the position at the start, so addFile can still read the whole file
    // afterwards.
    return file.peek(5) == "From ";
}

} // namespace

// Turns one parsed mail into a request, a skipped mail or a problem.
struct ParsedMail {
    static void add(RequestCollector& collector, GMimeMessage* message,
                    const ParserWarnings& warnings, const QString& origin) {
        ++collector.m_mails;
        if (collector.m_progress)
            collector.m_progress(collector.m_mails);
        // Before the request checks, so that a test mail made to look like a request gives neither
        // a row nor a problem.
        if (markedAsTest(message)) {
            ++collector.m_testMails;
            return;
        }
        const QString subject = QString::fromUtf8(g_mime_message_get_subject(message));
        const BodyText body = bodyText(message);
        const bool bodyLooksLikeRequest = body.text && firstLine(*body.text) == requestFirstLine;
        // Skipped only when both signs are missing. With one of them the mail goes on, and every
        // way out below leaves a problem or a request.
        if (!subject.startsWith(requestSubjectStart) && !bodyLooksLikeRequest) {
            ++collector.m_skipped;
            return;
        }
        // Only after the skip, so a cut-off mail that is no request is not reported; and before
        // the body is read, so the maker hears of the truncation and not of an error that follows
        // from it.
        if (warnings.truncated)
            return collector.problem(origin, u"邮件不完整（可能被截断）"_s);
        // Getting here without the subject means that the body's first line matched.
        if (!subject.startsWith(requestSubjectStart))
            return collector.problem(origin, u"正文是申请，但主题不以“样品申请-”开头"_s);
        if (!body.text)
            return collector.problem(origin, body.problem);
        const RequestBodyReading reading = readRequestBody(*body.text);
        if (!reading.texts)
            return collector.problem(origin, u"正文无法识别为申请：%1"_s.arg(reading.problem));

        // A doubtful reading still makes a row: the warning names the fields to compare, and the
        // code goes on.
        if (!reading.fieldsInDoubt.isEmpty()) {
            QStringList fields;
            for (const QString& column : reading.fieldsInDoubt)
                fields << u"“"_s + column + u"”"_s;
            collector.m_warnings
                << u"%1：正文可以不止一种方式读取，表中是最可能的一种；另一种读法中这些字段不同，"
                   u"请对照原邮件核对：%2"_s.arg(QDir::toNativeSeparators(origin),
                                                 fields.join(u"、"_s));
        }
        ReceivedRequest request;
        request.kind = ReceivedRequest::Kind::Request;
        request.messageId = QString::fromUtf8(g_mime_message_get_message_id(message));
        request.sent = sentDate(message);
        request.replyAddress = replyAddress(message);
        request.texts = *reading.texts;
        request.origin.file = origin;
        collector.addRequest(std::move(request));
    }
};

RequestCollector::RequestCollector() {
    initialiseGMime();
}

void RequestCollector::problem(const QString& origin, const QString& why) {
    m_problems << u"%1：%2"_s.arg(QDir::toNativeSeparators(origin), why);
}

namespace {

// The same mail kept twice (in two folders, or an mbox and a Maildir) reads to the same request.
bool sameContent(const ReceivedRequest& a, const ReceivedRequest& b) {
    // The origin is left out, since copies lie in different places; the caller has already matched
    // the Message-ID.
    return a.sent == b.sent && a.replyAddress == b.replyAddress && a.texts == b.texts;
}

} // namespace

// A request without a Message-ID is never compared with others, so two copies of such a mail make
// two rows.
void RequestCollector::addRequest(ReceivedRequest request) {
    if (!request.messageId.isEmpty()) {
        std::vector<std::size_t>& sharing = m_byMessageId[request.messageId];
        // Compared with every request under this ID, not only the first: after contents A and B, a
        // second B is still found to be a copy.
        for (const std::size_t index : sharing) {
            if (sameContent(m_requests[index], request)) {
                ++m_copies;
                return;
            }
        }
        // A forged or reused Message-ID: neither mail may hide the other.
        if (!sharing.empty())
            m_warnings << u"%1 与 %2 的 Message-ID 相同（%3）而内容不同，两份申请都已列入表中"_s
                              .arg(m_requests[sharing.front()].origin.text(), request.origin.text(),
                                   outsideText(request.messageId));
        // The size before push_back is the index the request is about to get. Indexes stay right
        // when the vector grows, where pointers would not; nothing may reorder or erase
        // m_requests.
        sharing.push_back(m_requests.size());
    }
    m_requests.push_back(std::move(request));
}

// Opening a FIFO waits for a writer, and a device may never end: only regular files are read.
bool RequestCollector::isRegularFile(const QFileInfo& info) {
    if (info.isFile())
        return true;
    problem(info.filePath(), u"不是普通文件（管道、设备或套接字），已跳过"_s);
    return false;
}

void RequestCollector::watch(std::function<void(int mails)> progress,
                             const std::atomic<bool>* cancel) {
    m_progress = std::move(progress);
    m_cancel = cancel;
}

void RequestCollector::addPath(const QString& path) {
    if (stopped())
        return;
    const QFileInfo info(path);
    if (!info.exists()) {
        problem(path, u"找不到该文件或文件夹"_s);
    } else if (info.isDir()) {
        // The folder counts as empty only if neither number moved: skipped and test mails raise
        // m_mails too, and a folder that could not be read has already left its own problem.
        const int mailsBefore = m_mails;
        const qsizetype problemsBefore = m_problems.size();
        addFolder(path);
        if (m_mails == mailsBefore && m_problems.size() == problemsBefore && !stopped())
            problem(path, u"文件夹中没有邮件"_s);
    } else {
        addFile(path);
    }
}

void RequestCollector::addFolder(const QString& path) {
    const QDir folder(path);
    if (!QFileInfo(path).isReadable() || !folder.isReadable())
        return problem(path, u"无法读取该文件夹"_s);
    // Tested before the general walk, which would look at the files in cur and new by suffix or
    // "From " line and pass over most mails there.
    if (folder.exists(u"cur"_s) && folder.exists(u"new"_s))
        return addMaildir(path);

    // Sorted by name, so the order of reading, which rows() keeps for equal dates, does not hang
    // on the file system.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (stopped())
            return;
        if (entry.isDir()) {
            if (!entry.isSymLink()) // a link back up would never end
                addFolder(entry.filePath());
            continue;
        }
        if (!isRegularFile(entry))
            continue;
        if (entry.suffix().compare(u"eml"_s, Qt::CaseInsensitive) == 0) {
            addFile(entry.filePath());
            continue;
        }
        QFile file(entry.filePath());
        // Inside a folder, a file that is neither .eml nor starts like an mbox is passed over
        // without a problem; the same file given to addPath itself is reported.
        if (file.open(QIODevice::ReadOnly) && startsWithFromLine(file))
            addMbox(entry.filePath()); // an mbox file, as mail programs keep their folders
    }
}

void RequestCollector::addMaildir(const QString& path) {
    for (const QString& part : {u"cur"_s, u"new"_s}) {
        const QFileInfoList entries =
            QDir(QDir(path).filePath(part)).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (stopped())
                return;
            addFile(entry.filePath());
        }
    }
}

void RequestCollector::addFile(const QString& path) {
    if (!isRegularFile(QFileInfo(path)))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return problem(path, u"无法读取：%1"_s.arg(file.errorString()));
    if (startsWithFromLine(file)) {
        // addMbox opens the path anew, for its own look at the end and then through GMime.
        file.close();
        return addMbox(path);
    }
    const QByteArray mail = file.readAll();
    // readAll() returns what it got even when reading failed midway, so only error() tells a whole
    // mail from a part.
    if (file.error() != QFileDevice::NoError)
        return problem(path, u"无法读取：%1"_s.arg(file.errorString()));
    addMessage(mail, path);
}

void RequestCollector::addMessage(const QByteArray& mail, const QString& origin) {
    // Checked on the raw bytes first, so that ordinary text is turned away before the parser tries
    // to make a mail of it.
    if (!startsWithHeaderField(mail))
        return problem(origin, u"不是邮件"_s);
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(mail.constData(), mail.size()));
    Parser parser(stream.get(), GMIME_FORMAT_MESSAGE);
    const GPtr<GMimeMessage> message = parser.next();
    if (!message && parser.warnings().truncated)
        return problem(origin, u"邮件不完整（可能被截断）"_s);
    if (!message || !hasHeaders(message.get()))
        return problem(origin, u"不是邮件"_s);
    ParsedMail::add(*this, message.get(), parser.warnings(), origin);
}

void RequestCollector::addMbox(const QString& path) {
    QFile file(path);
    // Goes to the last four bytes, enough for "\r\n\r\n"; a shorter file is read from its start.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qMax<qint64>(0, file.size() - 4)))
        return problem(path, u"无法读取：%1"_s.arg(file.errorString()));
    const QByteArray tail = file.read(4);
    // Every mail of an mbox ends with a line break, then an empty line parts it from the next.
    // GMime drops that line before a "From " line but not at the end of the file.
    gint64 end = file.size();
    // Only the separating empty line is left out: of 1000 bytes ending in "\n\n", 999 are parsed,
    // and with "\r\n\r\n" 998, so the last mail keeps its own line break.
    if (tail.endsWith("\r\n\r\n"))
        end -= 2;
    else if (tail.endsWith("\n\n"))
        end -= 1;
    const bool cutShort = !tail.endsWith('\n');
    file.close();

    GError* error = nullptr;
    GPtr<GMimeStream> whole(
        g_mime_stream_file_open(QFile::encodeName(path).constData(), "rb", &error));
    if (!whole) {
        problem(path, u"无法读取：%1"_s.arg(QString::fromUtf8(error ? error->message : "")));
        g_clear_error(&error);
        return;
    }
    GPtr<GMimeStream> stream(g_mime_stream_substream(whole.get(), 0, end));
    Parser parser(stream.get(), GMIME_FORMAT_MBOX);
    int count = 0;
    while (!stopped()) {
        const GPtr<GMimeMessage> message = parser.next();
        if (!message)
            break;
        // Counts every mail of the file, skipped ones too, so the number in the origin is the
        // mail's place in the mbox.
        ++count;
        ParsedMail::add(*this, message.get(), parser.warnings(),
                        u"%1（第 %2 封）"_s.arg(path).arg(count));
    }
    // After a stop the rest is unread: a count of 0 would not show that the file is no mbox.
    if (stopped())
        return;
    if (count == 0)
        problem(path, u"不是 mbox 邮件文件"_s);
    else if (cutShort)
        problem(path, u"文件末尾不完整（可能被截断），最后一封邮件可能缺少内容"_s);
}

// Sorts a copy, since m_byMessageId holds places in m_requests and more mails may be added later.
std::vector<ReceivedRequest> RequestCollector::rows() const {
    std::vector<ReceivedRequest> rows = m_requests;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ReceivedRequest& a, const ReceivedRequest& b) {
                         // Dated requests come before undated ones; the stable sort keeps undated
                         // ones in the order read.
                         if (a.sent.isValid() != b.sent.isValid())
                             return a.sent.isValid();
                         return a.sent < b.sent;
                     });
    return rows;
}
