/*
 * Sets up and controls a private PostgreSQL cluster inside the object's folder. The first start()
 * hands over to initialise(), which makes the certificates, runs initdb, writes the settings,
 * calls start() again to launch the server and then creates the roles and the database; later
 * calls only launch it. stop() ends the server through pg_ctl, kill() ends it as a crash would,
 * and both keep the data for another start(). m_initialised and m_running steer these paths.
 * Functions that return a QString for their outcome give an empty one on success and the error
 * text otherwise.
 */
#include "PostgresServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <libpq-fe.h>

#include <algorithm>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The server refuses root; nobody owns its files then.
constexpr uid_t serverUid = 65534;
constexpr gid_t serverGid = 65534;

// The superuser's name has to agree in three places that all take it from here: initdb, the
// "local" rule of pg_hba.conf and connectAsAdministrator().
const QString administrator = u"admin"_s;

bool asRoot() {
    return geteuid() == 0;
}

// Listening without naming a port lets the system pick an unused one. The probe closes as it goes
// out of scope, which leaves the port for the server to bind.
quint16 freePort() {
    // Never the machine's own cluster's port, whatever the system hands out.
    for (;;) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        if (probe.serverPort() != 5432)
            return probe.serverPort();
    }
}

// Replaces the file's content unless `append` is set; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes, bool append = false) {
    QFile file(path);
    return file.open(append ? QIODevice::Append : QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// Without root the server runs as the caller, who owns the files already, so there is nothing to
// do.
QString ownToServerUser(const QString& path) {
    if (!asRoot())
        return {};
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), serverUid, serverGid) == 0 ? QString()
                                                                : u"chown %1 failed"_s.arg(path);
}

// The processes whose parent is `pid`: the server's backends and helpers.
QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> children;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(u"/proc/%1/stat"_s.arg(entry));
        // A process may end between the listing and this open; it is then passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid …; comm may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // Cutting after the last ')' keeps the fields aligned whatever comm holds: "812 (a) b) S
        // 790 …" leaves "S 790 …", so rest[0] is the state and rest[1] the parent, 790.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == pid)
            children << candidate;
    }
    return children;
}

// Gone, or a zombie nobody reaps: either way it holds nothing of the server's.
bool ended(qint64 pid) {
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

// A text as SQL writes it, by PQescapeLiteral ('…') or PQescapeIdentifier ("…").
QString quoted(PGconn* connection, const QString& text,
               char* (*escape)(PGconn*, const char*, size_t)) {
    // The escape function adds the quotes itself and follows the connection's encoding, hence the
    // need for an open connection. Its result is libpq's memory and goes back through PQfreemem.
    const QByteArray bytes = text.toUtf8();
    char* written = escape(connection, bytes.constData(), size_t(bytes.size()));
    const QString result = QString::fromUtf8(written);
    PQfreemem(written);
    return result;
}

// A host that is an absolute path makes libpq use the Unix socket in that folder, where the
// "trust" rule asks for no password. The caller must PQfinish the result even when the connection
// failed.
PGconn* connectAsAdministrator(const QString& socketFolder, quint16 port) {
    const QByteArray socket = QFile::encodeName(socketFolder);
    const QByteArray portText = QByteArray::number(port);
    const QByteArray user = administrator.toUtf8();
    const char* keywords[] = {"host", "port", "dbname", "user", nullptr};
    // These pointers lead into the byte arrays above, which therefore have to be named variables
    // that live until the call returns.
    const char* values[] = {socket.constData(), portText.constData(), "postgres", user.constData(),
                            nullptr};
    return PQconnectdbParams(keywords, values, 0);
}

} // namespace

PostgresServer::PostgresServer() = default;

// Falls back to SIGKILL when pg_ctl cannot stop the server.
PostgresServer::~PostgresServer() {
    if (m_running && !stop().isEmpty())
        kill();
}

// Returns the first folder holding both initdb and pg_ctl: the one chosen by the environment, then
// version 15, then the other installed versions. Empty when none has both.
QString PostgresServer::binaries() {
    const QString chosen = qEnvironmentVariable("SAMPLE_POSTGRES_BINDIR");
    QStringList candidates;
    if (!chosen.isEmpty())
        candidates << chosen;
    candidates << u"/usr/lib/postgresql/15/bin"_s;
    QStringList versions =
        QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, newest first, since as text "9" would come before "15". A name like
    // "9.6" is no integer, counts as 0 and goes last.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions)
        candidates << u"/usr/lib/postgresql/%1/bin"_s.arg(version);
    for (const QString& folder : candidates) {
        if (QFileInfo(folder + u"/initdb"_s).isExecutable() &&
            QFileInfo(folder + u"/pg_ctl"_s).isExecutable())
            return folder;
    }
    return {};
}

// Runs one program to its end; a bare name is looked up in binaries(), one with a slash is taken
// as it is. Since the output is discarded, the error names only the command, and start() adds the
// server's log.
QString PostgresServer::run(const QString& program, const QStringList& arguments,
                            bool asServerUser) const {
    QProcess process;
    // The server keeps the caller's output open: nothing is read from it.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // initdb and pg_ctl look up the folder they start in, which the server's user must reach.
    process.setWorkingDirectory(m_dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C"_s);
    // Variables such as PGDATA, PGPORT or PGHOST from the caller's environment would otherwise
    // steer these programs. keys() returns a list of its own, so removing entries inside the loop
    // is fine.
    for (const QString& variable : environment.keys()) {
        if (variable.startsWith(u"PG"_s))
            environment.remove(variable);
    }
    process.setProcessEnvironment(environment);
    const QString path = program.contains(u'/') ? program : binaries() + u'/' + program;
    // setpriv changes user and group and drops root's supplementary groups before it executes the
    // program.
    if (asServerUser && asRoot())
        process.start(u"setpriv"_s,
                      QStringList{u"--reuid=%1"_s.arg(serverUid), u"--regid=%1"_s.arg(serverGid),
                                  u"--clear-groups"_s, u"--"_s, path} +
                          arguments);
    else
        process.start(path, arguments);
    // Also covers a program that never started, because waitForFinished() returns false then too.
    // The exit code means something only after a normal exit.
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return u"%1 %2 failed"_s.arg(program, arguments.join(u' '));
    return {};
}

// Only the tail, at most 600 bytes, where the reason for a failed start is likely to stand.
QString PostgresServer::log() const {
    QFile file(m_dir.filePath(u"cluster/server.log"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll().right(600));
}

QString PostgresServer::initialise() {
    if (!m_dir.isValid())
        return u"no folder"_s;
    if (binaries().isEmpty())
        return u"the PostgreSQL server's programs are not installed"_s;
    const QString dir = m_dir.path();
    // The server's user must enter the folder; what it writes lies in cluster/ and run/.
    QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ReadOther | QFile::ExeOther |
                                   QFile::ReadGroup | QFile::ExeGroup);
    for (const QString& part : {u"tls"_s, u"cluster"_s, u"run"_s})
        QDir(dir).mkdir(part);
    // tls/ stays with the caller, as openssl runs without the change of user; only the server's
    // own folders are handed over.
    for (const QString& part : {u"cluster"_s, u"run"_s}) {
        if (const QString failed = ownToServerUser(dir + u'/' + part); !failed.isEmpty())
            return failed;
        QFile::setPermissions(dir + u'/' + part,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    const QString tls = dir + u"/tls/"_s;
    const QString cluster = dir + u"/cluster/"_s;
    // "-nodes" leaves the keys without a passphrase, which the server would otherwise need at each
    // start.
    const QStringList key{u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                          u"-nodes"_s};
    const QStringList authority{u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                                u"keyUsage=critical,keyCertSign,cRLSign"_s};
    if (!writeFile(tls + u"server.ext"_s, "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                                          "basicConstraints=CA:FALSE\n"
                                          "keyUsage=digitalSignature\n"
                                          "extendedKeyUsage=serverAuth\n"))
        return u"cannot write the certificate's extensions"_s;
    // The order matters: the last step signs the request made by the third with the authority made
    // by the first. The second authority bears the same subject name but has another key and signs
    // nothing here, so the server's certificate does not verify against it.
    const QList<QStringList> steps{
        QStringList{u"req"_s, u"-x509"_s} + key + authority +
            QStringList{u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=Archive Test CA"_s, u"-keyout"_s,
                        tls + u"ca.key"_s, u"-out"_s, tls + u"ca.pem"_s},
        QStringList{u"req"_s, u"-x509"_s} + key + authority +
            QStringList{u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=Archive Test CA"_s, u"-keyout"_s,
                        tls + u"other-ca.key"_s, u"-out"_s, tls + u"other-ca.pem"_s},
        QStringList{u"req"_s} + key +
            QStringList{u"-subj"_s, u"/CN=localhost"_s, u"-keyout"_s, cluster + u"server.key"_s,
                        u"-out"_s, tls + u"server.csr"_s},
        {u"x509"_s, u"-req"_s, u"-in"_s, tls + u"server.csr"_s, u"-CA"_s, tls + u"ca.pem"_s,
         u"-CAkey"_s, tls + u"ca.key"_s, u"-CAcreateserial"_s, u"-days"_s, u"2"_s, u"-extfile"_s,
         tls + u"server.ext"_s, u"-out"_s, cluster + u"server.pem"_s},
    };
    for (const QStringList& step : steps) {
        if (const QString failed = run(u"/usr/bin/openssl"_s, step, false); !failed.isEmpty())
            return failed;
    }
    // The server reads its key only when nobody else can.
    for (const QString& file : {u"server.key"_s, u"server.pem"_s}) {
        if (const QString failed = ownToServerUser(cluster + file); !failed.isEmpty())
            return failed;
    }
    QFile::setPermissions(cluster + u"server.key"_s, QFile::ReadOwner | QFile::WriteOwner);

    const QString data = cluster + u"data"_s;
    if (const QString failed = run(u"initdb"_s,
                                   {u"-D"_s, data, u"-U"_s, administrator, u"-A"_s, u"trust"_s,
                                    u"-E"_s, u"UTF8"_s, u"--locale=C"_s, u"--no-sync"_s},
                                   true);
        !failed.isEmpty())
        return failed;

    // Chosen once and written into the settings, so the port stays the same over every later stop,
    // kill and start.
    m_port = freePort();
    const QByteArray c = QFile::encodeName(cluster);
    // These lines go after those initdb wrote, and PostgreSQL takes the last value given for a
    // setting. password_encryption has to be in force before the roles are created, because a
    // password is hashed at that moment and the access rules below demand SCRAM.
    const QByteArray settings =
        "\nlisten_addresses = '127.0.0.1,127.0.0.2'\nport = " + QByteArray::number(m_port) +
        "\nunix_socket_directories = '" + QFile::encodeName(dir) + "/run'\n" +
        "ssl = on\nssl_cert_file = '" + c + "server.pem'\nssl_key_file = '" + c +
        "server.key'\npassword_encryption = 'scram-sha-256'\n"
        "lc_messages = 'C'\nmax_connections = 30\nshared_buffers = 16MB\n"
        // A test's data need not survive the machine, only the server's crash.
        "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
    // The administrator over the folder's socket; everyone else by password over TLS alone.
    const QByteArray access = "local all " + administrator.toUtf8() +
                              " trust\n"
                              "hostssl all all 127.0.0.1/32 scram-sha-256\n"
                              "hostssl all all 127.0.0.2/32 scram-sha-256\n";
    // The settings are appended, but the access rules replace initdb's file: its "trust" lines
    // would otherwise still apply. A connection that matches no rule is refused.
    if (!writeFile(data + u"/postgresql.conf"_s, settings, true) ||
        !writeFile(data + u"/pg_hba.conf"_s, access))
        return u"cannot write the server's settings"_s;
    // Must be set before start(), which would otherwise call initialise() again without end.
    m_initialised = true;
    if (const QString failed = start(); !failed.isEmpty())
        return failed;

    // This connection serves only to quote names and passwords; administer() opens its own to run
    // the statements.
    PGconn* admin = connectAsAdministrator(dir + u"/run"_s, m_port);
    if (PQstatus(admin) != CONNECTION_OK) {
        const QString failed = QString::fromUtf8(PQerrorMessage(admin));
        PQfinish(admin);
        return failed;
    }
    // The team's logins, each a role of its own; the database belongs to their group, so that
    // each may make tables in it.
    QString sql = u"CREATE ROLE makers NOLOGIN;"_s;
    for (const Login& login : {wang, li})
        sql += u"CREATE ROLE %1 LOGIN PASSWORD %2 IN ROLE makers;"_s.arg(
            quoted(admin, login.user, PQescapeIdentifier),
            quoted(admin, login.password, PQescapeLiteral));
    PQfinish(admin);
    if (const QString failed = administer(sql); !failed.isEmpty())
        return failed;
    // Sent apart from the roles: several statements in one PQexec share a transaction, and CREATE
    // DATABASE refuses to run inside one.
    return administer(u"CREATE DATABASE %1 OWNER makers"_s.arg(database));
}

// Statements joined by semicolons succeed or fail together, as PQexec runs them in one transaction
// unless they control it themselves. The status checked is that of the last one executed, which is
// the failing one after an error.
QString PostgresServer::administer(const QString& sql) const {
    PGconn* admin = connectAsAdministrator(m_dir.filePath(u"run"_s), m_port);
    QString failed;
    if (PQstatus(admin) != CONNECTION_OK) {
        failed = QString::fromUtf8(PQerrorMessage(admin));
    } else {
        PGresult* result = PQexec(admin, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failed = QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
    }
    PQfinish(admin);
    return failed;
}

// Does nothing when the server already runs. pg_ctl waits up to 60 seconds for it to accept
// connections, well inside the 120 seconds that run() allows.
QString PostgresServer::start() {
    if (!m_initialised)
        return initialise();
    if (m_running)
        return {};
    const QString cluster = m_dir.filePath(u"cluster"_s);
    if (const QString failed =
            run(u"pg_ctl"_s,
                {u"-D"_s, cluster + u"/data"_s, u"-l"_s, cluster + u"/server.log"_s, u"-w"_s,
                 u"-t"_s, u"60"_s, u"start"_s},
                true);
        !failed.isEmpty())
        return failed + u'\n' + log();
    m_running = true;
    return {};
}

// "fast" disconnects the clients in place of waiting for them to leave. After a failure m_running
// stays true, so that the destructor tries again.
QString PostgresServer::stop() {
    if (!m_running)
        return {};
    const QString failed = run(
        u"pg_ctl"_s,
        {u"-D"_s, m_dir.filePath(u"cluster/data"_s), u"-m"_s, u"fast"_s, u"-w"_s, u"stop"_s}, true);
    if (failed.isEmpty())
        m_running = false;
    return failed;
}

// The first line of postmaster.pid is the main process's id; 0 means that the file cannot be
// opened or holds no number there.
qint64 PostgresServer::postmasterPid() const {
    QFile file(m_dir.filePath(u"cluster/data/postmaster.pid"_s));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

QString PostgresServer::kill() {
    const qint64 postmaster = postmasterPid();
    if (postmaster <= 0)
        return u"no server runs"_s;
    // The children are collected before the first signal: once the postmaster is dead they get
    // another parent and could no longer be found by its pid.
    const QList<qint64> processes = QList<qint64>{postmaster} + childrenOf(postmaster);
    for (const qint64 pid : processes)
        ::kill(pid_t(pid), SIGKILL);
    QElapsedTimer waited;
    waited.start();
    for (const qint64 pid : processes) {
        while (!ended(pid)) {
            // The 30 seconds are shared by all the processes, not granted to each.
            if (waited.hasExpired(30'000))
                return u"the server's process %1 did not end"_s.arg(pid);
            QThread::msleep(10);
        }
    }
    // Nobody may reap the killed server: its pid, in the lock files, could look alive to the next
    // start.
    QFile::remove(m_dir.filePath(u"cluster/data/postmaster.pid"_s));
    QFile::remove(m_dir.filePath(u"run/.s.PGSQL.%1.lock"_s.arg(m_port)));
    m_running = false;
    return {};
}
