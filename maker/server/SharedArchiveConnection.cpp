/*
 * Holds one libpq connection to the shared archive and runs statements on it that block the
 * caller. open() stores the settings and password that connect() uses, and reconnect() uses them
 * again together with the list of channels. Between statements a socket notifier reads what the
 * server sends; exec() also delivers notices that came with an answer. A loss found by either goes
 * through noticeLoss(), and from then on statements fail with the stored reason until a new
 * connection or close() clears it.
 */
#include "maker/server/SharedArchiveConnection.h"

#include "settings/OutsideText.h"

#include <QSocketNotifier>

#include <libpq-fe.h>
#include <openssl/x509.h>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString libpqText(const char* text) {
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// Without a caFile the system's roots: libpq 15 reads no store of its own but a file, and
// OpenSSL knows where the system keeps it.
QByteArray rootCertificates(const SharedArchiveSettings& settings) {
    if (!settings.caFile.isEmpty())
        return settings.caFile.toLocal8Bit();
    return QByteArray(X509_get_default_cert_file());
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

} // namespace

SharedArchiveConnection::SharedArchiveConnection(QObject* parent) : QObject(parent) {}

SharedArchiveConnection::~SharedArchiveConnection() {
    close();
}

// close() empties the channel list, so listening starts anew with each open(). Settings and
// password stay stored when the attempt fails, so that reconnect() can try again.
QString SharedArchiveConnection::open(const SharedArchiveSettings& settings, QString password) {
    close();
    m_settings = settings;
    m_password = std::move(password);
    return connect();
}

void SharedArchiveConnection::close() {
    forget();
    m_channels.clear();
    m_lost = false;
    m_lostReason.clear();
    m_failure = ServerFailure::None;
    // fill() on a shared buffer would first make a copy and overwrite that, so the zeros are
    // written only where this string is the sole holder.
    if (m_password.isDetached())
        m_password.fill(u'\0');
    m_password.clear();
}

// The notifier goes first because PQfinish closes the socket it watches. Unlike close(), this
// keeps password and channels for reconnect().
void SharedArchiveConnection::forget() {
    m_notifier.reset();
    if (m_connection)
        PQfinish(m_connection);
    m_connection = nullptr;
}

// PQstatus reads libpq's local state without asking the server, so true means only that no loss
// has been noticed yet.
bool SharedArchiveConnection::isOpen() const {
    return m_connection && !m_lost && PQstatus(m_connection) == CONNECTION_OK;
}

QString SharedArchiveConnection::connect() {
    forget();
    // libpq takes an empty host, or a folder, for a unix socket, where it speaks no TLS, and a
    // list for several servers: only one server's name or address is a shared archive's.
    const QString& server = m_settings.host;
    if (server.isEmpty() || server.startsWith(u'/') || server.startsWith(u'@') ||
        server.contains(u',') || m_settings.port < 1 || m_settings.port > 65535) {
        m_failure = ServerFailure::Other;
        return u"共享档案的服务器地址 %1:%2 不能用：应为一台服务器的名称或 IP 地址和 1 到 65535 "
               u"之间的端口。"_s.arg(outsideText(server))
                   .arg(m_settings.port);
    }
    // libpq takes an empty password for none and would look for one in the user's files.
    if (m_password.isEmpty()) {
        m_failure = ServerFailure::LoginRefused;
        return u"没有用户 %1 登录共享档案的密码。"_s.arg(outsideText(m_settings.userName));
    }
    // These byte arrays own the text that `values` points to, so they have to live until
    // PQconnectdbParams returns.
    const QByteArray host = m_settings.host.toUtf8();
    const QByteArray port = QByteArray::number(m_settings.port);
    const QByteArray database = m_settings.database.toUtf8();
    const QByteArray user = m_settings.userName.toUtf8();
    const QByteArray password = m_password.toUtf8();
    const QByteArray roots = rootCertificates(m_settings);
    // libpq takes a limit of 0 or less as no limit at all; the lower bound of 2 makes a setting of
    // 0 still end the wait.
    const QByteArray timeout = QByteArray::number(qMax(2, m_settings.timeoutSeconds));
    // A path cut without a word from either end is found by the keepalives, within about half
    // a minute, and by the user time-out for data that waits to be acknowledged.
    const QByteArray userTimeout = QByteArray::number(qMax(2, m_settings.timeoutSeconds) * 1000);
    // Read in parallel with `values`, 16 pairs and a closing null: an entry added to one needs its
    // partner at the same place in the other.
    const std::array<const char*, 17> keywords{
        "host", "port", "dbname", "user", "password", "sslmode", "sslrootcert",
        // Encryption by GSSAPI would take the place of TLS and its certificate check.
        "gssencmode", "connect_timeout", "client_encoding", "application_name", "keepalives",
        "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout", nullptr};
    // verify-full checks both the certificate's chain and the host name in it. The keepalives
    // start after 10 idle seconds and give up after 3 unanswered probes 5 seconds apart: 10 + 3 ×
    // 5 = 25 seconds.
    const std::array<const char*, 17> values{host.constData(),
                                             port.constData(),
                                             database.constData(),
                                             user.constData(),
                                             password.constData(),
                                             "verify-full",
                                             roots.constData(),
                                             "disable",
                                             timeout.constData(),
                                             "UTF8",
                                             "sample-request",
                                             "1",
                                             "10",
                                             "5",
                                             "3",
                                             userTimeout.constData(),
                                             nullptr};
    // The last argument, 0, keeps a database name that looks like a connection string from being
    // expanded into further settings.
    m_connection = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK) {
        // A failed attempt still leaves a connection object, which owns the message, so the text
        // is read before forget() frees it.
        const ServerProblem problem =
            connectionProblem(m_settings, m_connection ? libpqText(PQerrorMessage(m_connection))
                                                       : u"out of memory"_s);
        forget();
        m_failure = problem.failure;
        return problem.message;
    }
    m_failure = ServerFailure::None;
    m_lost = false;
    m_lostReason.clear();
    m_notifier = std::make_unique<QSocketNotifier>(PQsocket(m_connection), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this,
                     &SharedArchiveConnection::readSocket);
    return {};
}

QString SharedArchiveConnection::reconnect() {
    if (const QString problem = connect(); !problem.isEmpty())
        return problem;
    // listen() fills m_channels again one by one. If one fails, the full list goes back, so the
    // next attempt covers those not reached. Advisory locks end with the server session and are
    // not taken again here.
    const QStringList channels = std::exchange(m_channels, {});
    for (const QString& channel : channels) {
        if (const QString problem = listen(channel); !problem.isEmpty()) {
            m_channels = channels;
            return problem;
        }
    }
    Q_EMIT reconnected();
    return {};
}

// The flag makes a loss count once, whether a statement or the socket found it first. The notifier
// is dropped because a socket closed by the other end stays readable and would fire without pause.
void SharedArchiveConnection::noticeLoss(const QString& report) {
    if (m_lost)
        return;
    m_lost = true;
    m_notifier.reset();
    const ServerProblem problem = lostConnection(m_settings, report);
    m_failure = problem.failure;
    m_lostReason = problem.message;
    Q_EMIT connectionLost(m_lostReason);
}

void SharedArchiveConnection::readSocket() {
    if (!m_connection || m_lost)
        return;
    if (!PQconsumeInput(m_connection) || PQstatus(m_connection) != CONNECTION_OK) {
        noticeLoss(libpqText(PQerrorMessage(m_connection)));
        return;
    }
    deliverNotifications();
}

void SharedArchiveConnection::deliverNotifications() {
    while (PGnotify* notice = PQnotifies(m_connection)) {
        // Copied out and freed before the signal, since a slot may close the connection; the check
        // after it then ends the loop.
        const QString channel = QString::fromUtf8(notice->relname);
        const QString payload = QString::fromUtf8(notice->extra);
        const int pid = notice->be_pid;
        PQfreemem(notice);
        Q_EMIT notified(channel, payload, pid);
        if (!m_connection)
            return;
    }
}

// Runs one statement with its parameters kept apart from the SQL text. A null QString is sent as
// NULL and an empty one as an empty string, and rows come back with the same distinction.
QueryResult SharedArchiveConnection::exec(const char* sql, const QStringList& parameters) {
    QueryResult answer;
    if (!isOpen()) {
        answer.problem = m_lost ? m_lostReason : u"没有连接共享档案的服务器。"_s;
        return answer;
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(parameters.size());
    for (const QString& parameter : parameters) {
        texts.push_back(parameter.toUtf8());
        values.push_back(parameter.isNull() ? nullptr : texts.back().constData());
    }
    // No types are given, so the server infers them, and the final 0 asks for results as text:
    // true comes back as "t".
    const Result result(PQexecParams(m_connection, sql, int(values.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // Tells a dead connection from a refused statement: the first marks the loss, the second
        // leaves the connection open and passes on the SQLSTATE.
        if (PQstatus(m_connection) != CONNECTION_OK) {
            noticeLoss(libpqText(PQerrorMessage(m_connection)));
            answer.problem = m_lostReason;
            return answer;
        }
        answer.sqlState = libpqText(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE));
        answer.problem =
            u"共享档案的服务器没有执行这一步。\n详情："_s +
            shownLines(libpqText(PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY)), 4,
                       240);
        return answer;
    }
    const int rows = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    answer.rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QStringList values;
        for (int column = 0; column < columns; ++column)
            values << (PQgetisnull(result.get(), row, column)
                           ? QString()
                           : QString::fromUtf8(PQgetvalue(result.get(), row, column),
                                               PQgetlength(result.get(), row, column)));
        answer.rows.push_back(std::move(values));
    }
    // PQcmdTuples gives an empty string for commands that count no rows, such as LISTEN, and
    // toInt() makes that 0.
    answer.affectedRows = QByteArray(PQcmdTuples(result.get())).toInt();
    // A statement may have read notices off the socket before its answer.
    deliverNotifications();
    return answer;
}

QString SharedArchiveConnection::listen(const QString& channel) {
    if (!isOpen())
        return m_lost ? m_lostReason : u"没有连接共享档案的服务器。"_s;
    // LISTEN takes a name, not a parameter: libpq quotes it.
    const QByteArray name = channel.toUtf8();
    // Quoting also keeps capitals: bare, Requests would be folded to requests and miss what
    // pg_notify sends to Requests.
    char* quoted = PQescapeIdentifier(m_connection, name.constData(), size_t(name.size()));
    if (!quoted)
        return u"频道名称 %1 不能用。"_s.arg(outsideText(channel));
    const QByteArray statement = "LISTEN " + QByteArray(quoted);
    PQfreemem(quoted);
    const QueryResult result = exec(statement.constData());
    if (!result.ok())
        return result.problem;
    if (!m_channels.contains(channel))
        m_channels << channel;
    return {};
}

QString SharedArchiveConnection::notify(const QString& channel, const QString& payload) {
    return exec("SELECT pg_notify($1, $2)", {channel, payload}).problem;
}

// Returns at once instead of waiting. False with an empty problem means another session holds the
// lock; a set problem means the statement failed. PostgreSQL counts repeated locks of one session,
// so each success needs its own unlockAdvisory().
LockAttempt SharedArchiveConnection::tryAdvisoryLock(qint64 key) {
    const QueryResult result =
        exec("SELECT pg_try_advisory_lock($1::bigint)", {QString::number(key)});
    if (!result.ok())
        return {false, result.problem};
    return {!result.rows.empty() && result.rows.front().value(0) == u"t"_s, {}};
}

QString SharedArchiveConnection::unlockAdvisory(qint64 key) {
    return exec("SELECT pg_advisory_unlock($1::bigint)", {QString::number(key)}).problem;
}
