#include "maker/mailbox/ImapReader.h"

#include "maker/mailbox/CertificateCheck.h"
#include "maker/mailbox/ImapCancel.h"
#include "maker/mailbox/ImapFolderName.h"
#include "maker/mailbox/ImapResponseBound.h"
#include "maker/mailbox/ImapMarkedFolders.h"
#include "maker/mailbox/ImapStreamGuard.h"
#include "maker/mailbox/SocketConnect.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <csignal>
#include <libetpan/libetpan.h>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The server's name for SNI: many servers show the certificate of the name asked for.
void nameServer(mailstream_ssl_context* context, void* host) {
    mailstream_ssl_set_server_name(context, static_cast<char*>(host));
}

std::vector<QByteArray> certificateChain(mailstream_low* low) {
    std::vector<QByteArray> chain;
    carray* certificates = mailstream_low_get_certificate_chain(low);
    if (!certificates)
        return chain;
    for (unsigned i = 0; i < carray_count(certificates); ++i) {
        auto* der = static_cast<MMAPString*>(carray_get(certificates, i));
        chain.emplace_back(der->str, qsizetype(der->len));
        mmap_string_free(der);
    }
    carray_free(certificates);
    return chain;
}

// What the answers to the commands of the session may hold. The greeting and the answers to
// STARTTLS, LOGIN, EXAMINE and LOGOUT are a few lines of a few hundred bytes from any server;
// room for many times that, and for a few updates the server may add.
constexpr qint64 shortAnswerBytes = 16 * 1024;
constexpr qint64 shortAnswerResponses = 100;
// A FETCH answer: one response a mail asked for, plus room for the server's news of the folder
// (EXISTS, RECENT, FLAGS) that may come meanwhile, each response line well under this.
constexpr qint64 updatesAllowed = 1000;
// The account's folders, for the one marked \Sent: more than any mail account keeps.
constexpr qint64 folderListResponses = 10'000;
constexpr qint64 folderListBytes = folderListResponses * 1024;
constexpr qint64 responseLineBytes = 256;
// A long answer has the time limit and, beyond it, the time its bytes take at this rate: a slow
// line brings a batch faster than that, a server that trickles does not.
constexpr qint64 bytesPerSecondAllowed = 64 * 1024;

} // namespace

struct ImapReader::Session {
    mailimap* imap = mailimap_new(0, nullptr);
    StreamWatch watch{maxLineLength, maxMailSize};
    ImapCancel* cancel = nullptr;
    qint64 bytesAllowed = 0;     // in the answer in progress
    qint64 responsesAllowed = 0; // in the answer in progress

    ~Session() {
        // A LOGOUT is polite where the server still listens; on a connection that is broken,
        // silent or ended by a cancel it would only wait out the time limit once more.
        expect(shortAnswerBytes, shortAnswerResponses);
        const bool alive = watch.broken == ImapResponseBound::Verdict::Fine && !watch.timedOut &&
                           !watch.ended && !watch.stopped();
        if (imap->imap_stream && alive)
            mailimap_logout(imap);
        releaseConnection();
        if (imap->imap_stream) {
            mailstream_close(imap->imap_stream);
            imap->imap_stream = nullptr;
        }
        mailimap_free(imap);
    }

    // A cancel from now on shuts the socket and wakes libetpan's wait on `low` (when given).
    void holdConnection(int fd, mailstream_low* low) {
        if (!cancel)
            return;
        cancel->hold([fd, low] {
            if (low)
                mailstream_low_cancel(low);
            shutDownSocket(fd);
        });
    }
    // Before the socket is closed or a stream freed: a cancel must not reach them after.
    void releaseConnection() {
        if (cancel)
            cancel->release();
    }

    // The bounds of the answer to the command about to be sent: its bytes, its responses, and
    // its time, the time limit plus what the bytes may take.
    void expect(qint64 bytes, qint64 responses) {
        bytesAllowed = bytes;
        responsesAllowed = responses;
        watch.bound.setAnswerBound(bytes, responses);
        const qint64 transfer = bytes > shortAnswerBytes ? bytes * 1000 / bytesPerSecondAllowed : 0;
        watch.answerDeadline = QDeadlineTimer(watch.timeoutMs + transfer);
    }

    // What a libetpan result means, the guard's view first: a command's own refusal is `refused`.
    ImapFailure failure(int result, ImapFailure::Kind refused) const {
        using Verdict = ImapResponseBound::Verdict;
        if (watch.cancelled)
            return {ImapFailure::Kind::Cancelled, {}};
        switch (watch.broken) {
        case Verdict::LineTooLong:
            return {ImapFailure::Kind::OverBound, u"一行超过 %1 字节"_s.arg(maxLineLength)};
        case Verdict::LiteralTooLarge:
            return {ImapFailure::Kind::OverBound, u"一封邮件超过 %1 MB"_s.arg(maxMailSize >> 20)};
        case Verdict::OverBudget:
            return {ImapFailure::Kind::OverBound, u"邮件比服务器事先所说的大"_s};
        case Verdict::AnswerTooLarge:
            return {ImapFailure::Kind::OverBound, u"一次回应超过 %1 字节"_s.arg(bytesAllowed)};
        case Verdict::TooManyResponses:
            return {ImapFailure::Kind::OverBound, u"一次回应超过 %1 条"_s.arg(responsesAllowed)};
        case Verdict::Fine:
            break;
        }
        if (watch.timedOut)
            return {ImapFailure::Kind::Timeout, {}};
        switch (result) {
        case MAILIMAP_NO_ERROR:
        case MAILIMAP_NO_ERROR_AUTHENTICATED:
        case MAILIMAP_NO_ERROR_NON_AUTHENTICATED:
            return {};
        case MAILIMAP_ERROR_STREAM:
        case MAILIMAP_ERROR_FATAL: // BYE in the middle
            return {ImapFailure::Kind::ConnectionLost, {}};
        case MAILIMAP_ERROR_PARSE:
            return {watch.ended ? ImapFailure::Kind::ConnectionLost : ImapFailure::Kind::Protocol,
                    u"回应格式不对"_s};
        case MAILIMAP_ERROR_DONT_ACCEPT_CONNECTION:
            return {ImapFailure::Kind::Refused, {}};
        default:
            return {refused, {}};
        }
    }
};

ImapReader::ImapReader(MailboxSettings settings, ImapCancel* cancel)
    : m_settings(std::move(settings)), m_cancel(cancel) {}

ImapReader::~ImapReader() = default;

ImapFailure ImapReader::open(QString password) {
    if (ImapFailure failure = logIn(std::move(password)))
        return failure;
    Session& s = *m_session;
    if (m_stageListener)
        m_stageListener(ImapStage::OpeningFolder);
    QByteArray folder = imapFolderName(m_settings.folder);
    if (m_settings.preferMarkedSent) {
        s.watch.bound.setBudget(folderListBytes);
        s.expect(folderListBytes, folderListResponses);
        if (const QByteArray marked = sentFolderOf(s.imap); !marked.isEmpty())
            folder = marked;
    }
    s.expect(shortAnswerBytes, shortAnswerResponses);
    const int result = mailimap_examine(s.imap, folder.constData());
    if (ImapFailure failure = s.failure(result, ImapFailure::Kind::NoFolder))
        return failure;
    const mailimap_selection_info* info = s.imap->imap_selection_info;
    if (!info || info->sel_uidvalidity == 0)
        return {ImapFailure::Kind::Protocol, u"服务器没有给出文件夹的 UIDVALIDITY"_s};
    m_uidValidity = info->sel_uidvalidity;
    m_uidNext = info->sel_uidnext;
    m_messageCount = info->sel_exists;
    return {};
}

ImapFailure ImapReader::appendSeen(QString password, const QByteArray& message) {
    if (ImapFailure failure = logIn(std::move(password)))
        return failure;
    Session& s = *m_session;
    mailimap_flag_list* flags = mailimap_flag_list_new_empty();
    mailimap_flag_list_add(flags, mailimap_flag_new_seen());
    s.expect(shortAnswerBytes, shortAnswerResponses);
    const int result = mailimap_append(s.imap, imapFolderName(m_settings.folder).constData(), flags,
                                       nullptr, message.constData(), size_t(message.size()));
    mailimap_flag_list_free(flags);
    return s.failure(result, ImapFailure::Kind::NoFolder);
}

ImapFailure ImapReader::logIn(QString password) {
#ifdef _WIN32
    static const bool socketsReady = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    Q_UNUSED(socketsReady);
#else
    // A server that closes the connection while a command is written must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    m_session = std::make_unique<Session>();
    Session& s = *m_session;
    s.cancel = m_cancel;
    s.watch.cancel = m_cancel;
    const time_t timeout = m_settings.timeoutSeconds;
    s.watch.timeoutMs = qint64(timeout) * 1000;
    mailimap_set_timeout(s.imap, timeout);
    QByteArray host = m_settings.host.toUtf8();
    auto reached = [this](ImapStage stage) {
        if (m_stageListener)
            m_stageListener(stage);
    };

    reached(ImapStage::Connecting);
    const SocketConnect connected =
        connectSocket(host, quint16(m_settings.port), s.watch.timeoutMs, m_cancel);
    if (s.watch.stopped()) {
        if (connected.fd >= 0)
            closeSocket(connected.fd);
        return {ImapFailure::Kind::Cancelled, {}};
    }
    const int fd = connected.fd;
    if (fd < 0)
        return {connected.timedOut ? ImapFailure::Kind::Timeout : ImapFailure::Kind::NoConnection,
                {}};
    s.holdConnection(fd, nullptr);
    auto closeUnheld = [&](mailstream_low* low) {
        s.releaseConnection();
        if (low) {
            mailstream_low_close(low);
            mailstream_low_free(low);
        } else {
            closeSocket(fd);
        }
    };

    auto startTls = [&](bool implicit) -> mailstream_low* {
        QElapsedTimer shaking;
        shaking.start();
        SocketDeadline handshake(fd, s.watch.timeoutMs);
        mailstream_low* tls = implicit ? mailstream_low_ssl_open_with_callback_timeout(
                                             fd, timeout, nameServer, host.data())
                                       : mailstream_low_tls_open_with_callback_timeout(
                                             fd, timeout, nameServer, host.data());
        if (tls && handshake.expired()) { // in the same moment: the socket is shut all the same
            mailstream_low_free(tls);
            tls = nullptr;
        }
        s.watch.timedOut =
            !tls && (handshake.expired() || shaking.elapsed() >= s.watch.timeoutMs - 100);
        return tls;
    };
    auto tlsFailure = [&] {
        if (s.watch.stopped())
            return ImapFailure{ImapFailure::Kind::Cancelled, {}};
        return ImapFailure{
            s.watch.timedOut ? ImapFailure::Kind::Timeout : ImapFailure::Kind::TlsFailed, {}};
    };
    auto certificateFailure = [&](mailstream_low* tls) -> ImapFailure {
        const QString why =
            checkServerCertificate(certificateChain(tls), m_settings.host, m_settings.caFile);
        if (why.isEmpty())
            return {};
        return {ImapFailure::Kind::Certificate, why};
    };

    mailstream_low* low = nullptr;
    if (m_settings.tls == MailboxSettings::Tls::Implicit) {
        low = startTls(true);
        if (!low) {
            closeUnheld(nullptr);
            return tlsFailure();
        }
        if (ImapFailure failure = certificateFailure(low)) {
            closeUnheld(low);
            return failure;
        }
    } else {
        low = mailstream_low_socket_open(fd);
        if (!low) {
            closeUnheld(nullptr);
            return {ImapFailure::Kind::NoConnection, {}};
        }
    }
    s.holdConnection(fd, low);
    mailstream* stream = mailstream_new(guardedStream(low, &s.watch, timeout), 8192);
    s.expect(shortAnswerBytes, shortAnswerResponses);
    int result = mailimap_connect(s.imap, stream);
    if (ImapFailure failure = s.failure(result, ImapFailure::Kind::Refused))
        return failure;

    reached(ImapStage::LoggingIn);
    // Auto is no value of mailbox.ini: given it all the same, the login waits for TLS.
    if (m_settings.tls == MailboxSettings::Tls::StartTls ||
        m_settings.tls == MailboxSettings::Tls::Auto) {
        s.expect(shortAnswerBytes, shortAnswerResponses);
        result = mailimap_starttls(s.imap);
        if (result == MAILIMAP_ERROR_STARTTLS && !s.watch.stopped())
            return {ImapFailure::Kind::StartTlsRefused, {}};
        if (ImapFailure failure = s.failure(result, ImapFailure::Kind::StartTlsRefused))
            return failure;
        // Bytes after the server's consent, sent before TLS, would pass for bytes inside it.
        if (s.imap->imap_stream->read_buffer_len != 0)
            return {ImapFailure::Kind::Protocol, u"STARTTLS 之后、加密之前收到了多余的数据"_s};
        mailstream_low* plain = mailstream_get_low(s.imap->imap_stream);
        mailstream_low* tls = startTls(false);
        if (!tls)
            return tlsFailure();
        // The guard over the plain socket goes; the socket stays open under TLS.
        s.holdConnection(fd, tls);
        mailstream_low_free(plain);
        mailstream_set_low(s.imap->imap_stream, guardedStream(tls, &s.watch, timeout));
        if (ImapFailure failure = certificateFailure(tls))
            return failure;
    }

    QByteArray user = m_settings.userName.toUtf8();
    QByteArray secret = password.toUtf8();
    s.expect(shortAnswerBytes, shortAnswerResponses);
    result = mailimap_login(s.imap, user.constData(), secret.constData());
    secret.fill('\0');
    password.fill(u'\0');
    return s.failure(result, ImapFailure::Kind::LoginRefused);
}

namespace {

// The UID and the body of one FETCH answer, as far as it carries them.
struct FetchItems {
    quint32 uid = 0;
    qint64 size = -1;
    const char* body = nullptr;
    std::size_t bodyLength = 0;
    QDateTime arrived;
};

// INTERNALDATE: when the server received the mail, with the server's zone ("+0800" read as 800).
// Invalid for a date no calendar has.
QDateTime arrivalOf(const mailimap_date_time* date) {
    if (!date)
        return {};
    const QDate day(date->dt_year, date->dt_month, date->dt_day);
    const QTime time(date->dt_hour, date->dt_min, date->dt_sec);
    const int zone = date->dt_zone;
    const int offset = (zone < 0 ? -1 : 1) * ((qAbs(zone) / 100) * 3600 + (qAbs(zone) % 100) * 60);
    if (!day.isValid() || !time.isValid() || qAbs(offset) > 14 * 3600)
        return {};
    return QDateTime(day, time, Qt::OffsetFromUTC, offset).toUTC();
}

FetchItems itemsOf(mailimap_msg_att* attributes) {
    FetchItems items;
    for (clistiter* cell = clist_begin(attributes->att_list); cell; cell = clist_next(cell)) {
        auto* item = static_cast<mailimap_msg_att_item*>(clist_content(cell));
        if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC)
            continue;
        const mailimap_msg_att_static* value = item->att_data.att_static;
        switch (value->att_type) {
        case MAILIMAP_MSG_ATT_UID:
            items.uid = value->att_data.att_uid;
            break;
        case MAILIMAP_MSG_ATT_RFC822_SIZE:
            items.size = value->att_data.att_rfc822_size;
            break;
        case MAILIMAP_MSG_ATT_INTERNALDATE:
            items.arrived = arrivalOf(value->att_data.att_internal_date);
            break;
        case MAILIMAP_MSG_ATT_BODY_SECTION:
            items.body = value->att_data.att_body_section->sec_body_part;
            items.bodyLength = value->att_data.att_body_section->sec_length;
            break;
        default:
            break;
        }
    }
    return items;
}

struct SetFree {
    void operator()(mailimap_set* set) const { mailimap_set_free(set); }
};
struct FetchTypeFree {
    void operator()(mailimap_fetch_type* type) const { mailimap_fetch_type_free(type); }
};

// What one UID FETCH brought, handed over message by message as libetpan parses them, so that
// the answer to a batch never piles up in the library.
struct FetchContext {
    QSet<quint32> wanted;
    const ImapReader::Receiver* received = nullptr;
    std::vector<MailboxMessage>* listed = nullptr;
    quint32 firstUid = 0;
};

void onMessage(mailimap_msg_att* attributes, void* data) {
    auto& context = *static_cast<FetchContext*>(data);
    const FetchItems items = itemsOf(attributes);
    if (context.listed) {
        if (items.uid >= context.firstUid && items.size >= 0)
            context.listed->push_back({items.uid, items.size});
        return;
    }
    // Each asked-for UID once: a repeated or unasked body is not taken for a mail of the folder.
    if (!items.body || !context.wanted.remove(items.uid))
        return;
    (*context.received)(items.uid, QByteArray(items.body, qsizetype(items.bodyLength)),
                        items.arrived);
}

void noProgress(size_t, size_t, void*) {}

// Sends one UID FETCH with the handler set; libetpan calls it only while a progress function is.
int uidFetch(mailimap* imap, mailimap_set* set, mailimap_fetch_type* type, FetchContext& context) {
    mailimap_set_msg_att_handler(imap, onMessage, &context);
    mailimap_set_progress_callback(imap, noProgress, nullptr, nullptr);
    clist* unhandled = nullptr;
    const int result = mailimap_uid_fetch(imap, set, type, &unhandled);
    mailimap_set_msg_att_handler(imap, nullptr, nullptr);
    mailimap_set_progress_callback(imap, nullptr, nullptr, nullptr);
    if (unhandled)
        mailimap_fetch_list_free(unhandled);
    return result;
}

} // namespace

ImapFailure ImapReader::list(quint32 firstUid, std::vector<MailboxMessage>& messages) {
    Session& s = *m_session;
    // "n:*" names the last mail even when its UID is below n: those are left out.
    std::unique_ptr<mailimap_set, SetFree> set(mailimap_set_new_interval(firstUid, 0));
    std::unique_ptr<mailimap_fetch_type, FetchTypeFree> type(
        mailimap_fetch_type_new_fetch_att_list_empty());
    mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_rfc822_size());
    FetchContext context;
    context.listed = &messages;
    context.firstUid = firstUid;
    s.watch.bound.setBudget(0); // UIDs and sizes are numbers: no literal belongs in the answer
    // One response a mail of the folder at most, as EXAMINE counted them.
    const qint64 responses = qint64(m_messageCount) + updatesAllowed;
    s.expect(responses * responseLineBytes, responses);
    const int result = uidFetch(s.imap, set.get(), type.get(), context);
    std::sort(messages.begin(), messages.end(),
              [](const MailboxMessage& a, const MailboxMessage& b) { return a.uid < b.uid; });
    messages.erase(std::unique(messages.begin(), messages.end(),
                               [](const MailboxMessage& a, const MailboxMessage& b) {
                                   return a.uid == b.uid;
                               }),
                   messages.end());
    return s.failure(result, ImapFailure::Kind::Protocol);
}

ImapFailure ImapReader::fetch(const std::vector<MailboxMessage>& messages,
                              const Receiver& received) {
    Session& s = *m_session;
    if (messages.empty())
        return {};
    std::unique_ptr<mailimap_set, SetFree> set(mailimap_set_new_empty());
    FetchContext context;
    context.received = &received;
    qint64 announced = 0;
    for (const MailboxMessage& message : messages) {
        mailimap_set_add_single(set.get(), message.uid);
        context.wanted.insert(message.uid);
        announced += message.size;
    }
    std::unique_ptr<mailimap_fetch_type, FetchTypeFree> type(
        mailimap_fetch_type_new_fetch_att_list_empty());
    mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_uid());
    // The arrival the 24-hour promise counts from: the server's clock, not the customer's.
    mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_internaldate());
    mailimap_fetch_type_new_fetch_att_list_add(
        type.get(), mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
    // Servers count a mail's size their own way (line ends, headers they add): room for that,
    // yet a server that sends far more than it announced is stopped.
    const qint64 budget = 2 * announced + qint64(messages.size()) * 4096;
    s.watch.bound.setBudget(budget);
    const qint64 responses = qint64(messages.size()) + updatesAllowed;
    s.expect(budget + responses * responseLineBytes, responses);
    const int result = uidFetch(s.imap, set.get(), type.get(), context);
    return s.failure(result, ImapFailure::Kind::Protocol);
}
